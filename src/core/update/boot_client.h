// The updater's side of the control datagrams: one request, its answer, with a time-out per
// attempt and a fixed number of attempts. A repeated request keeps its sequence number, so the
// gateway answers it again without carrying it out twice; late or duplicated answers are ignored.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/update/boot_protocol.h"
#include "core/util/result.h"

namespace orv::updater {

struct Attempts {
  std::chrono::milliseconds timeout{500};  // wait for the answer of one attempt
  int count = 5;                           // attempts before giving up
};

class BootClient {
 public:
  BootClient(std::array<uint8_t, 4> address, uint16_t port);
  ~BootClient();
  BootClient(const BootClient&) = delete;
  BootClient& operator=(const BootClient&) = delete;

  // The gateway's answer (any status), or an Error when no answer came after every attempt.
  // `cancelled` is asked between waits.
  Result<boot::Message> request(boot::Command command, std::vector<uint8_t> payload,
                                Attempts attempts, const std::function<bool()>& cancelled = {});

  std::string where() const;  // "127.0.0.2 port 2008"

 private:
  std::array<uint8_t, 4> address_;
  uint16_t port_;
  int fd_ = -1;
  std::string open_error_;
  uint16_t sequence_;
};

}  // namespace orv::updater
