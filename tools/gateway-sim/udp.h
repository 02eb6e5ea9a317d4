// Small helpers around IPv4 UDP sockets for the gateway simulator.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <span>
#include <string>

namespace orv::sim {

struct Endpoint {
  uint32_t address = 0;  // host byte order
  uint16_t port = 0;

  bool operator==(const Endpoint&) const = default;
  auto operator<=>(const Endpoint&) const = default;
  std::string text() const;
  sockaddr_in sockaddr() const;
  static Endpoint from(const sockaddr_in& sa);
};

// A non-blocking UDP socket bound to `address`:`port` (0: any free port). Returns -1 and sets
// `error` on failure.
int open_udp(uint32_t address, uint16_t port, std::string& error);

// The port a socket is bound to.
uint16_t bound_port(int fd);

// Sends one datagram; failures (an unreachable peer) are ignored, as UDP allows.
void send_to(int fd, const Endpoint& to, std::span<const uint8_t> bytes);

}  // namespace orv::sim
