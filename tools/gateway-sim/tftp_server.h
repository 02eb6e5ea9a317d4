// The boot loader's TFTP server (RFC 1350, options RFC 2347, block size RFC 2348, transfer size
// RFC 2349), octet mode only. A request arrives on a boot port; each transfer then runs on its
// own socket (its transfer identifier), is retransmitted on silence and survives lost and
// duplicated datagrams. What a file name means, and whether a transfer is accepted, is the
// backend's business.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "udp.h"

namespace orv::sim {

using Clock = std::chrono::steady_clock;

// TFTP error codes.
enum TftpErrorCode : uint16_t {
  kTftpUndefined = 0,
  kTftpNotFound = 1,
  kTftpAccessViolation = 2,
  kTftpDiskFull = 3,
  kTftpIllegal = 4,
  kTftpUnknownTid = 5,
};

struct TftpFailure {
  uint16_t code = kTftpUndefined;
  std::string message;
};

class TftpBackend {
 public:
  virtual ~TftpBackend() = default;
  // A read request: the bytes to send, or why not.
  virtual std::variant<std::vector<uint8_t>, TftpFailure> open_read(const std::string& name) = 0;
  // A write request: the most bytes the area takes, or why not.
  virtual std::variant<std::size_t, TftpFailure> open_write(const std::string& name) = 0;
  // The first block of a write, so that a wrong file is refused at once.
  virtual std::optional<TftpFailure> check_write_start(const std::string& name,
                                                       std::span<const uint8_t> first) = 0;
  // The whole file of a write. Called before the last block is acknowledged: a failure here
  // reaches the client as the answer to its last block.
  virtual std::optional<TftpFailure> finish_write(const std::string& name,
                                                  std::vector<uint8_t> data) = 0;
  virtual void log(const std::string& line) = 0;
  virtual bool verbose() const { return false; }
};

struct TftpTimings {
  std::chrono::milliseconds retransmit{150};  // silence before the last packet is sent again
  int max_retransmits = 20;                   // then the transfer is abandoned
  std::chrono::milliseconds reanswer{400};    // a repeated request or block earlier than this
                                              // after our answer is a duplicate: ignored
  std::chrono::milliseconds dally{2000};      // a finished write stays to re-acknowledge
};

class TftpServer {
 public:
  TftpServer(TftpBackend& backend, uint32_t address, TftpTimings timings = {});
  ~TftpServer();

  // A datagram that arrived on a boot port (not a control datagram).
  void on_request(std::span<const uint8_t> datagram, const Endpoint& from, int listen_fd);

  // The sockets of the running transfers, for poll().
  std::vector<int> transfer_sockets() const;
  // A datagram that arrived on a transfer's socket.
  void on_transfer_datagram(int fd, std::span<const uint8_t> datagram, const Endpoint& from);
  // Retransmissions and clean-up; returns the time of the next deadline.
  Clock::time_point tick();

  std::size_t active_transfers() const;

  class Transfer;

 private:
  TftpBackend& backend_;
  uint32_t address_;
  TftpTimings timings_;
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace orv::sim
