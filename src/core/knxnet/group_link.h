// A connection to a KNX bus through KNXnet/IP that carries group telegrams both ways: a
// tunnelling connection to a server (a KNX IP interface, a router's tunnel, knxd), or routing
// (multicast to every KNX IP router of the network).
//
// A link runs its own thread once started: it keeps the tunnel alive with the connection-state
// heartbeat, acknowledges what the server sends, and connects again by itself when the server
// has restarted. Telegrams from the bus reach the handler on that thread, each exactly once;
// send() may be called from any thread and returns when the server has acknowledged the telegram.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/knxnet/frames.h"
#include "core/util/result.h"

namespace orv::knxnet {

struct LinkOptions {
  // The server (tunnelling) as an IPv4 address, and its port.
  std::string host;
  uint16_t port = kDefaultPort;
  // Period of the connection-state heartbeat (--knx-heartbeat); 60000 ms as KNXnet/IP prescribes.
  // A restarted server is noticed, and the tunnel connected again, within two periods.
  int heartbeat_ms = 60000;
  // How long an acknowledge or a connection-state answer is waited for (1000 ms as prescribed;
  // never more than a quarter of the heartbeat period), and a connection answer.
  int ack_timeout_ms = 1000;
  int connect_timeout_ms = 10000;
  // The local address to send from; empty: the one the system routes to the server by.
  std::string local_ip;
  // Routing: the interface address whose network the multicast group is joined on (empty: the
  // system's choice), and the group's port.
  std::string routing_interface;
};

// What a link has seen, for the monitor and the tests.
struct LinkStats {
  uint64_t received = 0;        // telegrams handed to the handler
  uint64_t sent = 0;            // telegrams the server acknowledged
  uint64_t repeats = 0;         // requests sent a second time for want of an acknowledge
  uint64_t duplicates = 0;      // telegrams the server sent again and that were not reported
  uint64_t dropped_frames = 0;  // datagrams refused: unreadable, from a stranger, another channel
  uint64_t connects = 0;        // tunnels opened (the first one and each reconnection)
  uint64_t heartbeats = 0;      // connection-state requests the server answered "no error"
};

class GroupLink {
 public:
  using TelegramHandler = std::function<void(const GroupTelegram&)>;
  // Changes of the connection as sentences: "connected to 127.0.0.1:3671, channel 1, as 1.1.255",
  // "127.0.0.1:3671: no answer to the connection-state request; connecting again".
  using EventHandler = std::function<void(const std::string&)>;

  virtual ~GroupLink() = default;

  // Opens the link (waits for the server's answer) and starts its thread; an Error names the
  // server's address and what failed.
  virtual Status start() = 0;
  // Sends a telegram (its source is the tunnel's address when 0) and waits for the server's
  // acknowledge; repeated once when it does not come.
  virtual Status send(const GroupTelegram& telegram) = 0;
  // Disconnects and ends the thread; also done by the destructor.
  virtual void stop() = 0;

  virtual bool connected() const = 0;
  // The individual address the server gave the tunnel (0 before the first connection).
  virtual uint16_t individual_address() const = 0;
  virtual LinkStats stats() const = 0;
};

// A tunnelling connection to options.host:options.port.
std::unique_ptr<GroupLink> make_tunnel(LinkOptions options, GroupLink::TelegramHandler on_telegram,
                                       GroupLink::EventHandler on_event = {});

// Routing on the multicast group 224.0.23.12:options.port. Only in a network that allows
// multicast (the tests run it in a private network namespace).
std::unique_ptr<GroupLink> make_router(LinkOptions options, GroupLink::TelegramHandler on_telegram,
                                       GroupLink::EventHandler on_event = {});

// The --knx-heartbeat option: milliseconds from 100 to 120000 (a server closes a tunnel that has
// been silent for 120 s) into options.heartbeat_ms; an Error for anything else.
Status parse_heartbeat(std::string_view text, LinkOptions& options);

// "HOST" or "HOST:PORT" (the --knx option) into options.host and options.port; an Error for
// anything else.
Status parse_server(std::string_view text, LinkOptions& options);

}  // namespace orv::knxnet
