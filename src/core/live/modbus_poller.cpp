/*
 * Drives one libmodbus TCP context for reading and writing holding registers. read() and write()
 * first call connect(), which opens a context only when none is held, then split the range into
 * requests that each pass through exchange(), which times and counts them. A short answer or an
 * error goes to fail(), which fills the request's log entry, raises one counter and closes the
 * context unless the gateway answered with an exception, so the next call reconnects. Each
 * finished request, good or failed, reaches the logger (when one is set) as one RequestLog.
 */
#include "core/live/modbus_poller.h"

#include <modbus.h>

#include <algorithm>
#include <cerrno>

#include "core/live/live_plan.h"

namespace orv::live {
namespace {

using Steady = std::chrono::steady_clock;

// Fractional milliseconds on the monotonic clock, used for round-trip times.
double ms_since(Steady::time_point t0) {
  return std::chrono::duration<double, std::milli>(Steady::now() - t0).count();
}

// libmodbus numbers Modbus exception answers from just above MODBUS_ENOBASE up to EMBXGTAR; errno
// values and its other codes above EMBXGTAR, such as EMBMDATA, are transport or protocol failures.
bool is_exception(int e) {
  return e > MODBUS_ENOBASE && e <= EMBXGTAR;
}

// Each register becomes four hex digits, high byte first whatever the area's register order,
// separated by spaces: {0x00d7, 0} gives "00d7 0000".
std::string registers_hex(std::span<const uint16_t> values) {
  std::string s;
  for (uint16_t v : values) {
    if (!s.empty()) s += ' ';
    const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    s += hex(b);
  }
  return s;
}

}  // namespace

ModbusPoller::ModbusPoller(ModbusOptions options, Logger log)
    : options_(std::move(options)), log_(std::move(log)) {
  // A step of 0 would make read() loop forever without asking for anything, so it is raised to at
  // least 1 and capped at what one read request can carry; a timeout of at least 1 ms keeps the
  // limits set in connect() non-zero.
  options_.max_per_request = std::clamp(options_.max_per_request, 1, MODBUS_MAX_READ_REGISTERS);
  options_.timeout_ms = std::max(options_.timeout_ms, 1);
}

ModbusPoller::~ModbusPoller() {
  close();
}

// Does nothing when no context is held, so the destructor, fail() and callers may all call it;
// clearing the pointer makes connect() build a new context.
void ModbusPoller::close() {
  if (!ctx_) return;
  modbus_close(ctx_);
  modbus_free(ctx_);
  ctx_ = nullptr;
}

// The entry is logged here, so callers that return this Error must not log it again; the message
// is prefixed with host:port and `what`.
Error ModbusPoller::fail(const std::string& what, int error_number, RequestLog& entry) {
  entry.ok = false;
  entry.exception = is_exception(error_number);
  entry.answer = entry.exception ? std::string("exception: ") + modbus_strerror(error_number)
                                 : modbus_strerror(error_number);
  if (entry.exception)
    ++counters_.exceptions;
  else if (error_number == ETIMEDOUT)
    ++counters_.timeouts;
  else
    ++counters_.errors;
  // An exception answer leaves the connection in step; anything else may leave a late answer
  // or a broken stream behind: the next request starts on a fresh context.
  if (!entry.exception) close();
  if (log_) log_(entry);
  return make_error(options_.host + ":" + std::to_string(options_.port) + ": " + what + ": " +
                    entry.answer);
}

Status ModbusPoller::connect() {
  if (ctx_) return std::nullopt;
  RequestLog entry;
  entry.time = std::chrono::system_clock::now();
  entry.request = "connect " + options_.host + ":" + std::to_string(options_.port);
  const auto t0 = Steady::now();
  ctx_ = modbus_new_tcp(options_.host.c_str(), options_.port);
  // modbus_new_tcp returns null for an address it cannot parse; nothing was opened, so only the
  // log and the error counter record it.
  if (!ctx_) {
    entry.answer = "not an IPv4 address";
    if (log_) log_(entry);
    ++counters_.errors;
    return make_error(options_.host + ": not an IPv4 address");
  }
  // 1500 ms becomes 1 s and 500000 µs; the same limit bounds the wait for an answer and the gap
  // between its bytes.
  const auto sec = static_cast<uint32_t>(options_.timeout_ms / 1000);
  const auto usec = static_cast<uint32_t>(options_.timeout_ms % 1000 * 1000);
  modbus_set_response_timeout(ctx_, sec, usec);
  modbus_set_byte_timeout(ctx_, sec, usec);
  // Recovery is not left to libmodbus: fail() drops the context instead.
  modbus_set_error_recovery(ctx_, MODBUS_ERROR_RECOVERY_NONE);
  if (modbus_connect(ctx_) != 0) {
    // Saved at once, before logging or string building can change errno.
    const int e = errno;
    entry.round_trip_ms = ms_since(t0);
    return fail("connecting", e, entry);
  }
  ++counters_.connects;
  entry.ok = true;
  entry.answer = "connected";
  entry.round_trip_ms = ms_since(t0);
  if (log_) log_(entry);
  return std::nullopt;
}

Status ModbusPoller::exchange(RequestLog& entry, std::size_t n, const std::function<int()>& call) {
  entry.time = std::chrono::system_clock::now();
  ++counters_.requests;
  const auto t0 = Steady::now();
  const int got = call();
  entry.round_trip_ms = ms_since(t0);
  // A negative result is a libmodbus error read from errno; a non-negative count other than n is
  // reported as EMBMDATA. Requests are counted before the call, answers only on success.
  if (got != static_cast<int>(n)) {
    const int e = got < 0 ? errno : EMBMDATA;
    return fail(entry.request, e, entry);
  }
  ++counters_.answers;
  entry.ok = true;
  return std::nullopt;
}

// Example: count 300 with a maximum of 125 sends 125 at first, 125 at first+125 and 50 at
// first+250, each filling its slice of `out`; a failing part returns its Error and the parts
// already read are dropped.
Result<std::vector<uint16_t>> ModbusPoller::read(std::size_t first, std::size_t count) {
  if (auto e = connect()) return *e;
  std::vector<uint16_t> out(count);
  const auto step = static_cast<std::size_t>(options_.max_per_request);
  for (std::size_t done = 0; done < count;) {
    const std::size_t n = std::min(step, count - done);
    RequestLog entry;
    entry.request = "read " + std::to_string(first + done) + "+" + std::to_string(n);
    if (auto e = exchange(entry, n, [&] {
          return modbus_read_registers(ctx_, static_cast<int>(first + done), static_cast<int>(n),
                                       out.data() + done);
        })) {
      return *e;
    }
    if (log_) {
      // The hex text is built only when a logger listens.
      entry.answer = registers_hex(std::span(out).subspan(done, n));
      log_(entry);
    }
    done += n;
  }
  return out;
}

Status ModbusPoller::write(std::size_t first, std::span<const uint16_t> values) {
  if (auto e = connect()) return *e;
  for (std::size_t done = 0; done < values.size();) {
    // Writes are split by libmodbus's write limit, not by max_per_request, which bounds reads
    // only.
    const std::size_t n = std::min<std::size_t>(MODBUS_MAX_WRITE_REGISTERS, values.size() - done);
    const auto part = values.subspan(done, n);
    RequestLog entry;
    entry.request = "write " + std::to_string(first + done) + "+" + std::to_string(n) + " = " +
                    registers_hex(part);
    if (auto e = exchange(entry, n, [&] {
          return modbus_write_registers(ctx_, static_cast<int>(first + done), static_cast<int>(n),
                                        part.data());
        })) {
      return e;
    }
    entry.answer = "written";
    if (log_) log_(entry);
    done += n;
  }
  return std::nullopt;
}

}  // namespace orv::live
