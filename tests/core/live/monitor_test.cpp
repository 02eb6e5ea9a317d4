// The Modbus side against the twin (gateway-sim --image) on loopback addresses 127.0.0.70 to
// 127.0.0.79: the area in as few requests as allowed, a fresh connection after an error, no stray
// answer taken for a value, the reconnection after a restart, a gateway that answers only some
// requests, and writes by function code 16 that keep the neighbouring bytes.
#include "core/live/monitor.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/temp_dir.h"
#include "support/twin_image.h"
#include "twin_process.h"

namespace orv::live {
namespace {

using namespace std::chrono_literals;
using test::twin_record;
constexpr uint16_t kPort = 15020;

constexpr uint16_t ga(int main, int middle, int sub) {
  return static_cast<uint16_t>(main << 11 | middle << 8 | sub);
}

std::vector<KnxObjectRecord> records() {
  return {twin_record(ga(1, 0, 1), 12, 2, 0x7000, 0x0080, 10.0f),  // 9.001, f 10 at register 6
          twin_record(ga(1, 0, 2), 14, 1),                         // 5.001 at byte 14
          twin_record(ga(1, 0, 3), 15, 1),                         // its neighbour, byte 15
          twin_record(ga(1, 0, 4), 1430, 2)};                      // near the end: register 715
}

Plan plan() {
  auto p = make_plan(test::twin_image(records()), {"temp", "valve", "next", "last"},
                     {{ga(1, 0, 1), {9, 1}}, {ga(1, 0, 2), {5, 1}}});
  EXPECT_TRUE(p);
  return *p;
}

ModbusOptions options(const std::string& host, int timeout_ms = 1000) {
  ModbusOptions o;
  o.host = host;
  o.port = kPort;
  o.timeout_ms = timeout_ms;
  return o;
}

template <class F>
bool eventually(F f, std::chrono::milliseconds limit = 5s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (f()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return f();
}

TEST(ModbusPoller, TheAreaInAsFewRequestsAsAllowed) {
  test::TempDir dir;
  test::TwinProcess twin(dir.path(), test::twin_image(records()), "127.0.0.70", kPort);
  const struct {
    int max;
    uint64_t requests;
  } cases[] = {{125, 6}, {100, 8}, {720, 6}, {1, 720}};
  for (const auto& c : cases) {
    ModbusOptions o = options("127.0.0.70");
    o.max_per_request = c.max;
    ModbusPoller p(o);
    const uint16_t values[] = {0x1234, 0xABCD};
    ASSERT_FALSE(p.write(718, values));
    const auto before = p.counters().requests;
    const auto area = p.read(0, 720);
    ASSERT_TRUE(area) << area.error().message;
    EXPECT_EQ(p.counters().requests - before, c.requests) << c.max;
    EXPECT_EQ((*area)[718], 0x1234);
    EXPECT_EQ((*area)[719], 0xAB00);  // the last register's low byte is not in the area
    EXPECT_EQ(p.counters().connects, 1u);
  }
}

TEST(ModbusPoller, ErrorsNameTheGatewayAndAFreshConnectionFollows) {
  test::TempDir dir;
  test::TwinProcess twin(dir.path(), test::twin_image(records()), "127.0.0.71", kPort);
  std::vector<RequestLog> log;
  ModbusPoller p(options("127.0.0.71"), [&](const RequestLog& r) { log.push_back(r); });
  // An exception answer: the connection stays.
  const auto beyond = p.read(700, 21);
  ASSERT_FALSE(beyond);
  EXPECT_NE(beyond.error().message.find("127.0.0.71:15020"), std::string::npos);
  EXPECT_NE(beyond.error().message.find("Illegal data address"), std::string::npos);
  EXPECT_TRUE(log.back().exception);
  EXPECT_TRUE(p.connected());
  EXPECT_EQ(p.counters().exceptions, 1u);
  // The gateway goes away: the error drops the context; it comes back: a new connection.
  twin.stop();
  EXPECT_FALSE(p.read(0, 1));
  EXPECT_FALSE(p.connected());
  EXPECT_FALSE(p.read(0, 1));  // refused: no context is reused
  twin.start();
  ASSERT_TRUE(p.read(0, 1));
  EXPECT_EQ(p.counters().connects, 2u);
  // Not an address: an error, nothing sent anywhere.
  ModbusPoller bad(options("gateway.example"));
  const auto r = bad.read(0, 1);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("gateway.example"), std::string::npos);
}

TEST(ModbusPoller, ALateAnswerIsNeverTakenForTheNextOne) {
  test::TempDir dir;
  test::TwinProcess twin(dir.path(), test::twin_image(records()), "127.0.0.72", kPort,
                         {"--modbus-delay", "150"});
  {
    ModbusPoller writer(options("127.0.0.72"));
    const uint16_t values[] = {0x1111, 0x2222};
    ASSERT_FALSE(writer.write(0, values));
  }
  // Every answer comes after the time-out: each request fails on its own connection, and the
  // answer to register 0 is never read as register 1's.
  ModbusPoller p(options("127.0.0.72", 100));
  for (int i = 0; i < 3; ++i) {
    const auto a = p.read(0, 1);
    EXPECT_FALSE(a);
    const auto b = p.read(1, 1);
    if (b) {
      EXPECT_EQ((*b)[0], 0x2222);
    }
    EXPECT_FALSE(b);
  }
  EXPECT_EQ(p.counters().timeouts, 6u);
  EXPECT_EQ(p.counters().connects, 6u);
  // With time enough, the answer is there.
  std::this_thread::sleep_for(200ms);
  ModbusPoller patient(options("127.0.0.72", 1000));
  const auto b = patient.read(1, 1);
  ASSERT_TRUE(b);
  EXPECT_EQ((*b)[0], 0x2222);
}

TEST(Monitor, ValuesTheirChangesAndWrites) {
  test::TempDir dir;
  test::TwinProcess twin(dir.path(), test::twin_image(records()), "127.0.0.73", kPort);
  std::mutex m;
  std::vector<Event> values;
  MonitorOptions o;
  o.modbus = options("127.0.0.73");
  o.period_ms = 50;
  Monitor mon(plan(), o, [&](const Event& e) {
    std::lock_guard lock(m);
    if (e.kind == Event::Kind::Value) values.push_back(e);
  });
  ASSERT_FALSE(mon.start());
  ASSERT_TRUE(eventually([&] { return mon.rows()[0].modbus.present; }));
  {
    std::lock_guard lock(m);
    EXPECT_EQ(values.size(), 4u);  // each object once, then nothing while nothing changes
  }
  // 21.5 °C through the factor 10: 215 in the registers, the neighbour untouched.
  ModbusPoller other(options("127.0.0.73"));
  const uint16_t seven = 0x0007;
  ASSERT_FALSE(other.write(7, std::span(&seven, 1)));  // byte 14 = 00, byte 15 = 07
  ASSERT_FALSE(mon.write(0, Side::Modbus, "21.5"));
  ASSERT_FALSE(mon.write(1, Side::Modbus, "100 %"));
  const auto regs = other.read(6, 2);
  ASSERT_TRUE(regs);
  EXPECT_EQ((*regs)[0], 215);
  EXPECT_EQ((*regs)[1], 0xFF07);
  ASSERT_TRUE(eventually([&] { return mon.rows()[0].modbus.raw == std::vector<uint8_t>{0, 215}; }));
  const RowState row = mon.rows()[0];
  EXPECT_EQ(std::get<double>(row.modbus.value.value), 21.5);
  EXPECT_EQ(row.modbus.changes, 2u);
  // Refused, never clamped: nothing is written.
  EXPECT_TRUE(mon.write(1, Side::Modbus, "101 %"));
  EXPECT_TRUE(mon.write(0, Side::Modbus, "1e9"));
  EXPECT_TRUE(mon.write(0, Side::Knx, "1"));  // no KNX side
  const auto after = other.read(6, 2);
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, *regs);
  // The object near the end: register 715 and its neighbour.
  ASSERT_FALSE(mon.write(3, Side::Modbus, "513"));
  const auto last = other.read(715, 1);
  ASSERT_TRUE(last);
  EXPECT_EQ((*last)[0], 0x0201);
  mon.stop();
}

TEST(Monitor, ReconnectsWithinTwoPeriodsAfterARestart) {
  test::TempDir dir;
  test::TwinProcess twin(dir.path(), test::twin_image(records()), "127.0.0.74", kPort);
  MonitorOptions o;
  o.modbus = options("127.0.0.74");
  o.period_ms = 200;
  Monitor mon(plan(), o);
  ASSERT_FALSE(mon.start());
  ASSERT_TRUE(eventually([&] { return mon.stats().gateway_answering; }));
  twin.stop();
  ASSERT_TRUE(eventually([&] { return !mon.stats().gateway_answering; }));
  EXPECT_NE(mon.stats().gateway_state.find("not answering"), std::string::npos);
  // The last values stay, with their age.
  EXPECT_TRUE(mon.rows()[0].modbus.present);
  twin.start();
  const auto back = std::chrono::steady_clock::now();
  ASSERT_TRUE(eventually([&] { return mon.stats().gateway_answering; }));
  EXPECT_LE(std::chrono::steady_clock::now() - back, 2 * 200ms + 200ms);
  mon.stop();
}

TEST(Monitor, AGatewayThatAnswersOnlySomeRequests) {
  test::TempDir dir;
  test::TwinProcess twin(dir.path(), test::twin_image(records()), "127.0.0.75", kPort,
                         {"--modbus-drop", "0.5", "--seed", "7"});
  std::mutex m;
  std::vector<std::string> console;
  MonitorOptions o;
  o.modbus = options("127.0.0.75", 60);
  o.period_ms = 100;
  Monitor mon(plan(), o, [&](const Event& e) {
    std::lock_guard lock(m);
    if (e.kind == Event::Kind::Request && !e.request.ok) console.push_back(e.request.answer);
  });
  ASSERT_FALSE(mon.start());
  std::this_thread::sleep_for(2s);
  const MonitorStats s = mon.stats();
  mon.stop();
  EXPECT_GT(s.modbus.answers, 0u);
  EXPECT_GT(s.modbus.timeouts, 0u);
  EXPECT_GT(s.polls, s.good_polls);
  // The period holds: about 20 refreshes in 2 s, whether answered or not.
  EXPECT_GE(s.polls, 12u);
  // Every object has been read: the refreshes take up the area where the last one stopped.
  for (const RowState& r : mon.rows())
    EXPECT_TRUE(r.modbus.present);
  std::lock_guard lock(m);
  ASSERT_FALSE(console.empty());
  EXPECT_NE(console.front().find("timed out"), std::string::npos) << console.front();
}

}  // namespace
}  // namespace orv::live
