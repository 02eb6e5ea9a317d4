// The tunnelling client against a scripted server on loopback: the exchanges knxd does not
// produce on demand (a repeated telegram, a missing acknowledge, a sequence that does not fit, a
// refusal, a stranger's datagram).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/knxnet/frames.h"
#include "core/knxnet/group_link.h"

namespace orv::knxnet {
namespace {

using Bytes = std::vector<uint8_t>;

// Plays the tunnelling server on a UDP socket. Every datagram it receives overwrites peer_, so
// send() always answers whoever spoke last, normally the client under test.
class FakeServer {
 public:
  // sin_port stays 0 from value-initialisation, so bind picks a free port, and getsockname reads
  // it back for port_ and self_.
  explicit FakeServer(const char* ip = "127.0.0.1") {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_pton(AF_INET, ip, &sa.sin_addr);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    // The address is copied in network byte order, as it sits in sin_addr, and self_ goes back to
    // the client as the data endpoint of each ConnectResponse.
    std::memcpy(self_.ip.data(), &sa.sin_addr.s_addr, 4);
    self_.port = port_;
  }
  ~FakeServer() { ::close(fd_); }
  uint16_t port() const { return port_; }
  Endpoint self() const { return self_; }

  // The next frame within `ms`, and who sent it.
  std::optional<Frame> next(int ms = 2000) {
    pollfd p{fd_, POLLIN, 0};
    // A timeout or a poll error both give nullopt, so next(300) being empty means nothing arrived
    // within 300 ms.
    if (::poll(&p, 1, ms) <= 0) return std::nullopt;
    Bytes buf(1024);
    // recvfrom writes the sender's address length back, so len is reset on each call before peer_
    // is overwritten.
    socklen_t len = sizeof peer_;
    const ssize_t n =
        ::recvfrom(fd_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&peer_), &len);
    if (n <= 0) return std::nullopt;
    buf.resize(static_cast<size_t>(n));
    auto f = read_frame(buf);
    // A datagram that read_frame rejects fails the test here. The stranger test therefore calls
    // next only where no datagram should reach the server at all.
    EXPECT_TRUE(f) << f.error().message;
    if (!f) return std::nullopt;
    return *f;
  }
  // The next frame of type F, skipping heartbeats (answered) on the way.
  template <class F>
  std::optional<F> expect(int ms = 2000) {
    // The deadline is fixed once, and each next() gets only the time left, so answering heartbeats
    // never stretches the total wait beyond ms.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      auto f = next(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         until - std::chrono::steady_clock::now())
                                         .count()));
      if (!f) break;
      if (auto* x = std::get_if<F>(&*f)) return *x;
      // Heartbeats are answered with no error, so a client with a short heartbeat period keeps its
      // connection while a test waits for some other frame.
      if (auto* hb = std::get_if<ConnectionStateRequest>(&*f)) {
        send(ConnectionStateResponse{hb->channel, kNoError});
        continue;
      }
      // Any other frame is recorded as a failure, but the loop keeps looking for F until the
      // deadline.
      ADD_FAILURE() << "unexpected frame " << f->index();
    }
    return std::nullopt;
  }
  void send(const Frame& f) { send_bytes(write_frame(f)); }
  void send_bytes(const Bytes& b) {
    ::sendto(fd_, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&peer_), sizeof peer_);
  }
  // Answers the client's connection request.
  void accept(uint8_t channel = 5) {
    // ASSERT_TRUE in a void helper returns only from accept, not from the calling test, so callers
    // go on and fail at their next expectation.
    auto req = expect<ConnectRequest>();
    ASSERT_TRUE(req);
    // 0x1105 is the individual address the client then reports, and the events show it as 1.1.5.
    send(ConnectResponse{channel, kNoError, self_, 0x1105});
  }
  sockaddr_in peer() const { return peer_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  Endpoint self_;
  sockaddr_in peer_{};
};

// Wraps a group write from source 0x1001 as an L_Data.ind, the way a server passes bus traffic to
// the client under the given channel and sequence.
TunnellingRequest indication(uint8_t channel, uint8_t seq, uint16_t ga, Bytes payload) {
  GroupTelegram t = group_telegram(ga, Apci::Write, payload, payload.size() == 1 ? 8 : 16);
  t.source = 0x1001;
  return TunnellingRequest{channel, seq, cemi_of(t, kLDataInd)};
}

// Whether `ready` holds within two seconds (the client's thread acts after the server has heard
// it).
template <class F>
bool eventually(F ready) {
  // Polls every 5 ms, because the client's callbacks and counters are updated on its own thread,
  // after the server has already seen its reply.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Filled by the client's callbacks on its thread and read by the test thread, so mu guards both
// vectors.
struct Received {
  std::mutex mu;
  std::vector<GroupTelegram> telegrams;
  std::vector<std::string> events;
  size_t count() {
    std::lock_guard lock(mu);
    return telegrams.size();
  }
};

class TunnelTest : public ::testing::Test {
 protected:
  // An acknowledge timeout of 150 ms keeps the missing-acknowledge tests short. The default
  // heartbeat of 60 s keeps heartbeats out of any test that does not ask for a shorter one.
  std::unique_ptr<GroupLink> make(int heartbeat_ms = 60000) {
    LinkOptions o;
    o.host = "127.0.0.1";
    o.port = server.port();
    o.heartbeat_ms = heartbeat_ms;
    o.ack_timeout_ms = 150;
    o.connect_timeout_ms = 1000;
    return make_tunnel(
        o,
        [this](const GroupTelegram& t) {
          std::lock_guard lock(got.mu);
          got.telegrams.push_back(t);
        },
        [this](const std::string& e) {
          std::lock_guard lock(got.mu);
          got.events.push_back(e);
        });
  }
  // Starts a client and accepts its connection.
  std::unique_ptr<GroupLink> connected(int heartbeat_ms = 60000) {
    auto link = make(heartbeat_ms);
    // start() waits for the connect response, so it runs on another thread while the fake server
    // answers on this one.
    auto started = std::async(std::launch::async, [&] { return link->start(); });
    server.accept();
    // An empty result means success; every error comes back as a truthy value carrying a message.
    EXPECT_FALSE(started.get());
    return link;
  }
  // The client prefixes its messages with this host:port, which the expected strings below build
  // on.
  std::string where() const { return "127.0.0.1:" + std::to_string(server.port()); }

  FakeServer server;
  Received got;
};

// With a 200 ms heartbeat, two connection-state requests each arrive within the 1000 ms next()
// allows. Answering both brings the heartbeat counter to 2.
TEST_F(TunnelTest, ConnectsKeepsTheHeartbeatAndDisconnects) {
  auto link = connected(200);
  EXPECT_TRUE(link->connected());
  EXPECT_EQ(link->individual_address(), 0x1105);
  for (int i = 0; i < 2; ++i) {
    auto hb = server.next(1000);
    ASSERT_TRUE(hb);
    auto* req = std::get_if<ConnectionStateRequest>(&*hb);
    ASSERT_TRUE(req);
    EXPECT_EQ(req->channel, 5);
    server.send(ConnectionStateResponse{5, kNoError});
  }
  EXPECT_TRUE(eventually([&] { return link->stats().heartbeats == 2; }));
  // stop() waits for the disconnect response, so it runs apart from the server's answer.
  auto stopping = std::async(std::launch::async, [&] { link->stop(); });
  auto dr = server.expect<DisconnectRequest>();
  ASSERT_TRUE(dr);
  EXPECT_EQ(dr->channel, 5);
  server.send(DisconnectResponse{5, kNoError});
  stopping.get();
  EXPECT_EQ(got.events.front(), "connected to " + where() + ", channel 5, as 1.1.5");
}

TEST_F(TunnelTest, ReportsEachTelegramOnceAndAcknowledgesRepeats) {
  auto link = connected();
  // The first request on a channel carries sequence 0, and the client acknowledges with that same
  // number.
  server.send(indication(5, 0, 0x0A03, {0x0C, 0x33}));
  auto ack = server.expect<TunnellingAck>();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->sequence, 0);
  // The same request again (our acknowledge lost): acknowledged, not reported.
  server.send(indication(5, 0, 0x0A03, {0x0C, 0x33}));
  ack = server.expect<TunnellingAck>();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->sequence, 0);
  // A confirmation of our own telegram is acknowledged, not reported.
  auto con = indication(5, 1, 0x0A04, {1});
  // Only the message code changes, to L_Data.con. The client acknowledges it with sequence 1 yet
  // neither reports it nor counts it as dropped, as the totals below show.
  con.cemi.code = kLDataCon;
  server.send(con);
  ASSERT_TRUE(server.expect<TunnellingAck>());
  server.send(indication(5, 2, 0x0A05, {7}));
  ack = server.expect<TunnellingAck>();
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->sequence, 2);
  // Another channel's request is no concern of ours.
  server.send(indication(6, 3, 0x0A06, {8}));
  // No acknowledge comes for the channel-6 request, which is the single dropped frame counted
  // below.
  EXPECT_FALSE(server.next(300));

  // Only 0x0A03 and 0x0A05 reach the callback: the repeat of sequence 0 counts as a duplicate, and
  // the confirmation is left out.
  ASSERT_TRUE(eventually([&] { return got.count() == 2; }));
  EXPECT_EQ(got.telegrams[0].destination, 0x0A03);
  EXPECT_EQ(got.telegrams[0].payload, (Bytes{0x0C, 0x33}));
  EXPECT_EQ(got.telegrams[1].destination, 0x0A05);
  const LinkStats s = link->stats();
  EXPECT_EQ(s.received, 2u);
  EXPECT_EQ(s.duplicates, 1u);
  EXPECT_EQ(s.dropped_frames, 1u);
}

TEST_F(TunnelTest, SendsWithSequenceNumbersAndRepeatsOnce) {
  auto link = connected();
  // A one-byte value of 1 fits the short form, so the TPDU is 00 81: the write bits 0x80 or-ed
  // with the value 1.
  const GroupTelegram t = group_telegram(0x0801, Apci::Write, Bytes{1}, 1);
  for (uint8_t seq = 0; seq < 2; ++seq) {
    // send() blocks until acknowledged or given up, so it runs on another thread.
    auto sent = std::async(std::launch::async, [&] { return link->send(t); });
    auto req = server.expect<TunnellingRequest>();
    ASSERT_TRUE(req);
    EXPECT_EQ(req->sequence, seq);
    EXPECT_EQ(req->cemi.source, 0x1105);  // the tunnel's address when the telegram has none
    EXPECT_EQ(req->cemi.tpdu, (Bytes{0x00, 0x81}));
    // For sequence 1 the server withholds the acknowledge past the 150 ms acknowledge timeout, so
    // the same sequence is sent a second time. This is the one repeat counted at the end.
    if (seq == 1) {
      // No acknowledge: the same request once more.
      auto again = server.expect<TunnellingRequest>(1000);
      ASSERT_TRUE(again);
      EXPECT_EQ(again->sequence, seq);
    }
    server.send(TunnellingAck{5, seq, kNoError});
    EXPECT_FALSE(sent.get());
  }
  EXPECT_EQ(link->stats().sent, 2u);
  EXPECT_EQ(link->stats().repeats, 1u);
}

TEST_F(TunnelTest, NoAcknowledgeTwiceIsAnErrorAndAReconnection) {
  auto link = connected();
  auto sent = std::async(std::launch::async, [&] {
    return link->send(group_telegram(0x0801, Apci::Write, Bytes{0x0C, 0x33}, 16));
  });
  // Neither request is acknowledged, so send() gives up after the second and returns the error
  // below.
  ASSERT_TRUE(server.expect<TunnellingRequest>());
  ASSERT_TRUE(server.expect<TunnellingRequest>());
  auto result = sent.get();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message,
            where() + ": no acknowledge for GroupValueWrite 1.1.5 → 1/0/1: 0C 33 (sent twice)");
  // After the failure the client connects again by itself; this answers it on channel 6.
  server.accept(6);
  // The new connection counts from 0 again.
  auto next = std::async(std::launch::async, [&] {
    return link->send(group_telegram(0x0801, Apci::Write, Bytes{0}, 1));
  });
  auto req = server.expect<TunnellingRequest>();
  ASSERT_TRUE(req);
  EXPECT_EQ(req->channel, 6);
  // The sequence starts again at 0 on the new channel, rather than going on from the lost
  // connection.
  EXPECT_EQ(req->sequence, 0);
  server.send(TunnellingAck{6, 0, kNoError});
  EXPECT_FALSE(next.get());
  EXPECT_TRUE(eventually([&] { return link->stats().connects == 2; }));
}

// A server that restarted and gave our channel number to someone else still answers our heartbeat
// "no error"; its sequence numbers give it away.
TEST_F(TunnelTest, ASequenceThatDoesNotFitMeansTheServerRestarted) {
  // After sequence 0 the client expects 1, so 7 does not fit. No acknowledge follows, or accept's
  // expect would flag it. Instead a new connection request comes, and the telegram with sequence 7
  // is never reported.
  auto link = connected();
  server.send(indication(5, 0, 0x0A03, {1}));
  ASSERT_TRUE(server.expect<TunnellingAck>());
  server.send(indication(5, 7, 0x0A03, {2}));
  server.accept(1);
  server.send(indication(1, 0, 0x0A03, {3}));
  ASSERT_TRUE(server.expect<TunnellingAck>());
  ASSERT_TRUE(eventually([&] { return got.count() == 2; }));
  EXPECT_EQ(got.telegrams[1].payload, Bytes{3});

  // An acknowledge of a sequence we did not send: the same.
  auto sent = std::async(std::launch::async, [&] {
    return link->send(group_telegram(0x0801, Apci::Write, Bytes{1}, 1));
  });
  auto req = server.expect<TunnellingRequest>();
  ASSERT_TRUE(req);
  // The pending telegram had sequence 0, so an acknowledge for 9 triggers a reconnection. The
  // telegram then goes out once on channel 2, again with sequence 0.
  server.send(TunnellingAck{1, 9, kNoError});
  server.accept(2);
  // The telegram goes out on the new connection, once.
  req = server.expect<TunnellingRequest>();
  ASSERT_TRUE(req);
  EXPECT_EQ(req->channel, 2);
  EXPECT_EQ(req->sequence, 0);
  server.send(TunnellingAck{2, 0, kNoError});
  EXPECT_FALSE(sent.get());
}

TEST_F(TunnelTest, AHeartbeatRefusedMeansConnectingAgain) {
  auto link = connected(150);
  auto hb = server.expect<ConnectionStateRequest>(1000);
  ASSERT_TRUE(hb);
  // The event names this refusal as connection id error (0x21), and the client connects again.
  server.send(ConnectionStateResponse{5, kConnectionIdError});
  server.accept(3);
  EXPECT_TRUE(eventually([&] { return link->stats().connects == 2; }));
  std::lock_guard lock(got.mu);
  EXPECT_NE(
      std::find(
          got.events.begin(), got.events.end(),
          where() +
              ": the connection-state answer is connection id error (0x21); connecting again"),
      got.events.end());
}

TEST_F(TunnelTest, ErrorsNameTheServer) {
  auto link = make();
  auto started = std::async(std::launch::async, [&] { return link->start(); });
  ASSERT_TRUE(server.expect<ConnectRequest>());
  // Refused with no more connections, which the message shows as 0x24; start() returns that error
  // rather than retrying.
  server.send(ConnectResponse{0, kNoMoreConnections, {}, 0});
  auto e = started.get();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message,
            where() + ": the server refused the connection: no more connections (0x24)");

  LinkOptions o;
  o.host = "127.0.0.1";
  o.port = server.port();
  o.connect_timeout_ms = 200;
  // The fake server never answers this second client, so start() runs into the 200 ms connect
  // timeout. Its callbacks are empty.
  auto silent = make_tunnel(o, {});
  e = silent->start();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->message, where() + ": no answer to the connection request within 200 ms");
  // send() on a link that never connected returns an error.
  EXPECT_TRUE(silent->send(group_telegram(1, Apci::Read, {}, 0)));
}

TEST_F(TunnelTest, DatagramsFromStrangersAreDropped) {
  auto link = connected();
  // The stranger learns the client's port and sends a well-formed telegram from its own address.
  const sockaddr_in client = server.peer();
  const Bytes frame = write_frame(indication(5, 0, 0x0A03, {1}));
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
  ::sendto(fd, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&client),
           sizeof client);
  ::close(fd);
  // From the server, but no frame.
  server.send_bytes({0x06, 0x10, 0x04, 0x20, 0x00, 0x40, 0x04});
  // Neither datagram draws an answer, and both count as dropped frames.
  EXPECT_FALSE(server.next(300));
  EXPECT_EQ(got.count(), 0u);
  EXPECT_EQ(link->stats().dropped_frames, 2u);
}

TEST(KnxnetServer, ParsesTheHeartbeatPeriod) {
  LinkOptions o;
  EXPECT_EQ(o.heartbeat_ms, 60000);
  // On success heartbeat_ms is set. Each bad text below returns an error and leaves the earlier
  // 500 in place; the range is 100 to 120000, so 99 and 120001 fail, as do units, signs and a
  // trailing space.
  EXPECT_FALSE(parse_heartbeat("500", o));
  EXPECT_EQ(o.heartbeat_ms, 500);
  for (const char* bad : {"99", "120001", "", "1s", "-5", "60000 "}) {
    auto e = parse_heartbeat(bad, o);
    ASSERT_TRUE(e) << bad;
    EXPECT_EQ(e->message, std::string("--knx-heartbeat \"") + bad +
                              "\": not a number of milliseconds from 100 to 120000");
  }
  EXPECT_EQ(o.heartbeat_ms, 500);
}

TEST(KnxnetServer, ParsesHostAndPort) {
  LinkOptions o;
  // A given port replaces the one in o; a host alone sets kDefaultPort. Port 0, port 65536, an
  // empty port, a name and a three-part address are all refused.
  EXPECT_FALSE(parse_server("127.0.0.1:3700", o));
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.port, 3700);
  EXPECT_FALSE(parse_server("10.1.2.3", o));
  EXPECT_EQ(o.port, kDefaultPort);
  for (const char* bad :
       {"127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:", "knx-router", "", "1.2.3:4"}) {
    EXPECT_TRUE(parse_server(bad, o)) << bad;
  }
}

}  // namespace
}  // namespace orv::knxnet
