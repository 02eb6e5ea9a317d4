// The KNXnet/IP client against knxd, an independent implementation, started by
// tests/support/knxd_netns.sh in a network namespace of its own (only loopback): group telegrams
// between two of our tunnels and knxd's own tool, short-form bits, the heartbeat, the reconnection
// after knxd restarts, routing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/dpt/dpt.h"
#include "core/knxnet/group_link.h"
#include "support/knxd_fixture.h"

namespace orv::knxnet {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// What a link hears, and a wait for it.
class Inbox {
 public:
  GroupLink::TelegramHandler handler() {
    return [this](const GroupTelegram& t) {
      std::lock_guard lock(mu_);
      got_.push_back(t);
      cv_.notify_all();
    };
  }
  // The first telegram to `ga` that arrives within `wait`.
  std::optional<GroupTelegram> wait_for(uint16_t ga, std::chrono::milliseconds wait = 3000ms) {
    std::unique_lock lock(mu_);
    std::optional<GroupTelegram> found;
    cv_.wait_for(lock, wait, [&] {
      for (const auto& t : got_)
        if (t.destination == ga) {
          found = t;
          return true;
        }
      return false;
    });
    return found;
  }
  size_t count(uint16_t ga) {
    std::lock_guard lock(mu_);
    return static_cast<size_t>(std::count_if(got_.begin(), got_.end(),
                                             [&](const auto& t) { return t.destination == ga; }));
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<GroupTelegram> got_;
};

uint16_t ga(const char* text) {
  unsigned a = 0, b = 0, c = 0;
  std::sscanf(text, "%u/%u/%u", &a, &b, &c);
  return static_cast<uint16_t>(a << 11 | b << 8 | c);
}

class KnxdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::knxd_running()) GTEST_SKIP() << test::knxd_skip_reason();
  }
  std::unique_ptr<GroupLink> tunnel(Inbox& inbox, int heartbeat_ms = 60000) {
    LinkOptions o = test::knxd_options();
    o.heartbeat_ms = heartbeat_ms;
    auto link = make_tunnel(o, inbox.handler(), [](const std::string& e) {
      std::fprintf(stderr, "  link: %s\n", e.c_str());
    });
    const Status s = link->start();
    EXPECT_FALSE(s) << s->message;
    return link;
  }
};

TEST_F(KnxdTest, TheNamespaceHasOnlyLoopback) {
  // /proc/net/dev lists the interfaces of this process's network namespace (/sys/class/net may
  // still show the machine's).
  std::ifstream dev("/proc/net/dev");
  std::vector<std::string> names;
  std::string line;
  while (std::getline(dev, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const auto start = line.find_first_not_of(' ');
    names.push_back(line.substr(start, colon - start));
  }
  EXPECT_EQ(names, std::vector<std::string>{"lo"});
}

TEST_F(KnxdTest, TwoTunnelsExchangeGroupTelegrams) {
  Inbox a_in, b_in;
  auto a = tunnel(a_in);
  auto b = tunnel(b_in);
  ASSERT_NE(a->individual_address(), b->individual_address());

  // A temperature, in the long form.
  auto temp = dpt::encode(dpt::Type{9, 1}, "21.5");
  ASSERT_TRUE(temp);
  ASSERT_FALSE(a->send(group_telegram(ga("1/2/3"), Apci::Write, *temp, 16)));
  auto t = b_in.wait_for(ga("1/2/3"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->apci, Apci::Write);
  EXPECT_FALSE(t->short_form);
  EXPECT_EQ(t->payload, (Bytes{0x0C, 0x33}));
  EXPECT_EQ(t->source, a->individual_address());
  EXPECT_EQ(dpt::decode(dpt::Type{9, 1}, t->payload)->display(), "21.5 °C");

  // A switch, in the short form, the other way.
  ASSERT_FALSE(b->send(group_telegram(ga("1/2/4"), Apci::Write, Bytes{1}, 1)));
  t = a_in.wait_for(ga("1/2/4"));
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->short_form);
  EXPECT_EQ(t->payload, Bytes{1});

  // A read and its response.
  ASSERT_FALSE(a->send(group_telegram(ga("1/2/5"), Apci::Read, {}, 0)));
  t = b_in.wait_for(ga("1/2/5"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->apci, Apci::Read);
  ASSERT_FALSE(b->send(group_telegram(ga("1/2/6"), Apci::Response, Bytes{0x0B}, 4)));
  t = a_in.wait_for(ga("1/2/6"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->apci, Apci::Response);
  EXPECT_TRUE(t->short_form);
  EXPECT_EQ(t->payload, Bytes{0x0B});

  // Each exactly once, and nothing of our own comes back.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(b_in.count(ga("1/2/3")), 1u);
  EXPECT_EQ(a_in.count(ga("1/2/3")), 0u);
  EXPECT_EQ(a_in.count(ga("1/2/4")), 1u);
}

TEST_F(KnxdTest, KnxdsOwnToolAndOurTunnelUnderstandEachOther) {
  Inbox in;
  auto a = tunnel(in);
  ASSERT_EQ(test::knxtool("groupswrite 2/0/1 1"), 0);
  auto t = in.wait_for(ga("2/0/1"));
  ASSERT_TRUE(t);
  EXPECT_TRUE(t->short_form);
  EXPECT_EQ(t->payload, Bytes{1});
  ASSERT_EQ(test::knxtool("groupwrite 2/0/2 0c 33"), 0);
  t = in.wait_for(ga("2/0/2"));
  ASSERT_TRUE(t);
  EXPECT_FALSE(t->short_form);
  EXPECT_EQ(t->payload, (Bytes{0x0C, 0x33}));

  // knxtool hears what we send: one write of a byte, its value printed.
  auto listen = test::knxtool_listen("2/0/3", [&] {
    EXPECT_FALSE(a->send(group_telegram(ga("2/0/3"), Apci::Write, Bytes{0x2A}, 8)));
  });
  EXPECT_NE(listen.find("Write from"), std::string::npos) << listen;
  EXPECT_NE(listen.find("2A"), std::string::npos) << listen;
}

TEST_F(KnxdTest, TheHeartbeatKeepsTheTunnel) {
  Inbox in;
  auto a = tunnel(in, 300);
  std::this_thread::sleep_for(1200ms);
  const LinkStats s = a->stats();
  EXPECT_GE(s.heartbeats, 2u);
  EXPECT_EQ(s.connects, 1u);
  EXPECT_TRUE(a->connected());
}

// knxd restarts; the tunnel is open again within two heartbeat periods and carries telegrams.
TEST_F(KnxdTest, ReconnectsAfterKnxdRestarts) {
  const int period = 1000;
  Inbox a_in, b_in;
  auto a = tunnel(a_in, period);
  ASSERT_FALSE(a->send(group_telegram(ga("3/0/1"), Apci::Write, Bytes{1}, 1)));
  ASSERT_EQ(test::knxd_ctl("restart"), 0);
  const auto restarted = std::chrono::steady_clock::now();
  while (a->stats().connects < 2 && std::chrono::steady_clock::now() - restarted < 4 * period * 1ms)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(a->stats().connects, 2u);
  EXPECT_LE(std::chrono::steady_clock::now() - restarted, 2 * period * 1ms + 500ms);

  auto b = tunnel(b_in, period);
  ASSERT_FALSE(b->send(group_telegram(ga("3/0/2"), Apci::Write, Bytes{0x0C, 0x33}, 16)));
  ASSERT_TRUE(a_in.wait_for(ga("3/0/2")));
  ASSERT_FALSE(a->send(group_telegram(ga("3/0/3"), Apci::Write, Bytes{0}, 1)));
  ASSERT_TRUE(b_in.wait_for(ga("3/0/3")));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(a_in.count(ga("3/0/2")), 1u);
  EXPECT_EQ(b_in.count(ga("3/0/3")), 1u);
}

// After a restart another client connects first and gets the channel number our tunnel had; knxd
// answers our heartbeat "no error". Our next telegram finds it out; it reaches the bus once.
TEST_F(KnxdTest, NoticesARestartBehindAHeartbeatThatAnswersNoError) {
  Inbox a_in, b_in;
  auto a = tunnel(a_in, 60000);
  ASSERT_FALSE(a->send(group_telegram(ga("4/0/1"), Apci::Write, Bytes{1}, 1)));
  ASSERT_FALSE(a->send(group_telegram(ga("4/0/1"), Apci::Write, Bytes{0}, 1)));
  ASSERT_EQ(test::knxd_ctl("restart"), 0);
  auto b = tunnel(b_in, 60000);
  ASSERT_EQ(a->stats().connects, 1u);  // a has noticed nothing yet

  const Status first = a->send(group_telegram(ga("4/0/2"), Apci::Write, Bytes{0x0C, 0x33}, 16));
  if (first) {
    // Refused as not acknowledged: the tunnel is open again, and the next one goes through.
    EXPECT_NE(first->message.find("127.0.0.1"), std::string::npos) << first->message;
    ASSERT_FALSE(a->send(group_telegram(ga("4/0/2"), Apci::Write, Bytes{0x0C, 0x33}, 16)));
  }
  ASSERT_TRUE(b_in.wait_for(ga("4/0/2")));
  EXPECT_EQ(a->stats().connects, 2u);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(b_in.count(ga("4/0/2")), 1u);
}

TEST_F(KnxdTest, RoutingBetweenTwoRouters) {
  if (!test::routing_allowed()) GTEST_SKIP() << test::knxd_skip_reason();
  Inbox a_in, b_in;
  LinkOptions o;
  o.port = 3672;  // not knxd's own router
  o.routing_interface = "127.0.0.1";
  auto a = make_router(o, a_in.handler());
  auto b = make_router(o, b_in.handler());
  ASSERT_FALSE(a->start());
  ASSERT_FALSE(b->start());
  GroupTelegram t = group_telegram(ga("5/0/1"), Apci::Write, Bytes{1}, 1);
  t.source = 0x1201;
  ASSERT_FALSE(a->send(t));
  auto got = b_in.wait_for(ga("5/0/1"));
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, t);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(a_in.count(ga("5/0/1")), 0u);  // not our own back
  EXPECT_EQ(b_in.count(ga("5/0/1")), 1u);
}

}  // namespace
}  // namespace orv::knxnet
