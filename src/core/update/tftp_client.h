// TFTP transfers to and from the gateway's boot loader through libcurl (RFC 1350 with the block
// size option of RFC 2348). A transfer that times out is started again a few times; a refusal by
// the gateway is final and its text is returned.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/util/result.h"

namespace orv::updater {

struct TftpOptions {
  long block_size = 1428;                           // fits one Ethernet frame
  std::chrono::milliseconds request_timeout{5000};  // the request is sent up to 4 times
  // For every 256 KiB, at least once. libcurl repeats a lost block after a third of it (at least
  // one second), so it stays short.
  std::chrono::milliseconds transfer_timeout{5000};
  int attempts = 3;
};

// Called with the bytes done and the total; returns false to stop the transfer.
using TftpProgress = std::function<bool(std::size_t done, std::size_t total)>;
using TftpLog = std::function<void(const std::string&)>;

// One call to curl_global_init for the whole program.
void tftp_global_init();

Status tftp_put(std::array<uint8_t, 4> address, uint16_t port, const std::string& remote_name,
                const std::vector<uint8_t>& bytes, const TftpOptions& options,
                const TftpProgress& progress, const TftpLog& log);

Result<std::vector<uint8_t>> tftp_get(std::array<uint8_t, 4> address, uint16_t port,
                                      const std::string& remote_name, std::size_t expected,
                                      const TftpOptions& options, const TftpProgress& progress,
                                      const TftpLog& log);

}  // namespace orv::updater
