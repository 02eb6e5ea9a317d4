/*
 * Sends one boot-protocol request over a connected UDP socket and waits for the matching response,
 * resending the same encoded datagram up to attempts.count times. The constructor opens the socket
 * once and keeps any failure in open_error_, which every later request returns instead of sending.
 * The sequence starts at a random value and rises by one per request call, so a response is
 * matched by sequence and command. When no answer comes, the error names the address, the command,
 * the attempts and the total time, and says whether the device refused the port.
 */
#include "core/update/boot_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <thread>

#include "core/update/updater_params.h"
#include "core/util/texts.h"

namespace orv::updater {

BootClient::BootClient(std::array<uint8_t, 4> address, uint16_t port)
    : address_(address), port_(port), sequence_(static_cast<uint16_t>(std::random_device{}())) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // On failure fd_ stays negative, so request returns open_error_ without sending anything.
  if (fd_ < 0) {
    open_error_ = std::string("cannot create a UDP socket: ") + std::strerror(errno);
    return;
  }
  // A connected socket hears the "port unreachable" answer of a device where nothing listens.
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  std::memcpy(&sa.sin_addr.s_addr, address_.data(), 4);
  sa.sin_port = htons(port_);
  // Connecting a UDP socket sends nothing; it fixes the peer, so send and recv need no address and
  // the kernel drops datagrams from other senders.
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    open_error_ = "cannot address " + where() + ": " + std::strerror(errno);
    ::close(fd_);
    // Reset to -1 so the destructor does not close the descriptor again and request reports the
    // stored error.
    fd_ = -1;
  }
}

BootClient::~BootClient() {
  if (fd_ >= 0) ::close(fd_);
}

std::string BootClient::where() const {
  return format_device_address(address_) + " port " + std::to_string(port_);
}

Result<boot::Message> BootClient::request(boot::Command command, std::vector<uint8_t> payload,
                                          Attempts attempts,
                                          const std::function<bool()>& cancelled) {
  using Clock = std::chrono::steady_clock;
  if (fd_ < 0) return make_error(open_error_);
  // Incremented once per call, before the loop, so every attempt sends identical bytes; the
  // uint16_t wraps from 65535 to 0.
  const auto req = boot::request(++sequence_, command, std::move(payload));
  const auto bytes = boot::encode(req);
  bool refused = false;
  // One byte more than any valid datagram, so an oversize datagram arrives longer than
  // kMaxDatagram and decode rejects it rather than seeing a truncated copy.
  std::vector<uint8_t> buf(boot::kMaxDatagram + 1);
  for (int attempt = 0; attempt < attempts.count; ++attempt) {
    if (cancelled && cancelled()) return make_error("cancelled");
    const auto deadline = Clock::now() + attempts.timeout;
    // Other send errors are not reported; the attempt still waits its full time.
    if (::send(fd_, bytes.data(), bytes.size(), 0) < 0 && errno == ECONNREFUSED) refused = true;
    while (true) {
      // Recomputed on each pass so ignored datagrams do not extend the attempt: with a 500 ms
      // timeout and a stray datagram at 300 ms, the next poll waits 200 ms.
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      const int n = ::poll(&p, 1, static_cast<int>(left));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      const ssize_t got = ::recv(fd_, buf.data(), buf.size(), 0);
      if (got < 0) {
        if (errno == ECONNREFUSED) {
          // Nothing listens there now; a device that is restarting may listen soon: wait out
          // this attempt's time before the next one.
          refused = true;
          std::this_thread::sleep_until(deadline);
          break;
        }
        // Other receive errors keep waiting until this attempt's deadline.
        continue;
      }
      const auto answer =
          boot::decode(std::span<const uint8_t>(buf.data(), static_cast<std::size_t>(got)));
      if (!answer || answer->kind != boot::Kind::Response || answer->sequence != req.sequence ||
          answer->command != command) {
        continue;  // a late answer to an earlier request, or something else
      }
      return *answer;
    }
  }
  // The nominal total, not the measured time: 500 ms × 5 attempts gives 2.5 seconds.
  const double seconds = std::chrono::duration<double>(attempts.timeout).count() * attempts.count;
  std::string message = std::string("no answer from ") + where() + " to " +
                        boot::command_name(command) + " after " + std::to_string(attempts.count) +
                        " attempts (" + seconds_text(seconds) + ")";
  if (refused) message += "; the device reports that nothing listens on that port";
  return make_error(message);
}

}  // namespace orv::updater
