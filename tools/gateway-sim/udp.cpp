/*
 * Helpers for IPv4 UDP. Endpoint keeps address and port in host order and converts to and from
 * sockaddr_in, which holds both in network order. open_udp makes a non-blocking, close-on-exec
 * socket and binds it, bound_port reads back the port in use, and send_to sends one datagram
 * without checking the result.
 */
#include "udp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orv::sim {

std::string Endpoint::text() const {
  in_addr a{};
  a.s_addr = htonl(address);
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(port);
}

sockaddr_in Endpoint::sockaddr() const {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  return sa;
}

Endpoint Endpoint::from(const sockaddr_in& sa) {
  return Endpoint{ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port)};
}

int open_udp(uint32_t address, uint16_t port, std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("cannot create a UDP socket: ") + std::strerror(errno);
    return -1;
  }
  const auto sa = Endpoint{address, port}.sockaddr();
  if (::bind(fd, reinterpret_cast<const ::sockaddr*>(&sa), sizeof sa) != 0) {
    // The socket is closed on a failed bind, so the caller gets -1 and no open descriptor.
    error = "cannot bind " + Endpoint{address, port}.text() + ": " + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

uint16_t bound_port(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  // Returns 0 when the name cannot be read.
  if (::getsockname(fd, reinterpret_cast<::sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

void send_to(int fd, const Endpoint& to, std::span<const uint8_t> bytes) {
  const auto sa = to.sockaddr();
  (void)::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const ::sockaddr*>(&sa),
                 sizeof sa);
}

}  // namespace orv::sim
