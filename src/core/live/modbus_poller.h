// The Modbus TCP side of the live view: one connection to a gateway's slave (libmodbus), holding
// registers read in as few requests as the gateway takes and written by function code 16.
//
// libmodbus keeps failing on a context whose connection broke, and an answer that comes after its
// time-out would be taken for the answer to the next request: after any error the context is
// closed and freed, and the next request opens a fresh one. An answer whose transaction number is
// not the request's is an error like any other (libmodbus checks it), so a stray answer is never
// read as a value.
//
// Not thread-safe: one thread uses a poller (libmodbus contexts are one per thread).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/util/result.h"

struct _modbus;

namespace orv::live {

struct ModbusOptions {
  std::string host;  // IPv4 address of the gateway
  uint16_t port = 502;
  int max_per_request =
      125;                // registers a read request asks for (1..125; some gateways take fewer)
  int timeout_ms = 1000;  // for the connection and for each answer
};

// One request and what came of it, for the communication console.
struct RequestLog {
  std::chrono::system_clock::time_point time;
  std::string request;  // "read 0+125", "write 12+2 = 00d7 0000", "connect 127.0.0.1:502"
  bool ok = false;
  std::string answer;      // the registers in hex, or the error ("Connection timed out",
                           // "exception: Illegal data address")
  bool exception = false;  // the gateway answered with an exception
  double round_trip_ms = 0;
};

struct ModbusCounters {
  uint64_t requests = 0;
  uint64_t answers = 0;
  uint64_t timeouts = 0;    // no answer in time
  uint64_t exceptions = 0;  // an exception answer
  uint64_t errors = 0;      // any other failure (refused connection, broken answer)
  uint64_t connects = 0;    // connections opened
};

class ModbusPoller {
 public:
  using Logger = std::function<void(const RequestLog&)>;
  explicit ModbusPoller(ModbusOptions options, Logger log = {});
  ~ModbusPoller();
  ModbusPoller(const ModbusPoller&) = delete;
  ModbusPoller& operator=(const ModbusPoller&) = delete;

  // Registers [first, first + count) by function code 3, in ceil(count / max_per_request)
  // requests. An Error names the gateway and what failed; the connection is then dropped.
  Result<std::vector<uint16_t>> read(std::size_t first, std::size_t count);
  // Function code 16 (at most 123 registers a request).
  Status write(std::size_t first, std::span<const uint16_t> values);

  bool connected() const { return ctx_ != nullptr; }
  void close();
  const ModbusCounters& counters() const { return counters_; }
  const ModbusOptions& options() const { return options_; }

 private:
  Status connect();
  Error fail(const std::string& what, int error_number, RequestLog& entry);
  // One request of `n` registers, sent by `call` (what libmodbus returns): counted and timed in
  // `entry`; any other answer than `n` registers fails as fail() does.
  Status exchange(RequestLog& entry, std::size_t n, const std::function<int()>& call);

  ModbusOptions options_;
  Logger log_;
  _modbus* ctx_ = nullptr;
  ModbusCounters counters_;
};

}  // namespace orv::live
