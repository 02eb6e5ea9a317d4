// A telegram through knxd into the twin's registers, against knxd's own forwarding between two
// plain tunnel clients (target: at most 2), in wall-clock time. Runs only where
// tests/support/knxd_netns.sh started it (knxd in a network namespace of its own); elsewhere it
// says so and ends.
//
//   base:     client S sends a GroupValueWrite, client R hears it
//   measured: client S sends a GroupValueWrite to the twin's object, and a libmodbus client
//             reads the object's register until it holds the value
#include <modbus.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "core/knxnet/group_link.h"
#include "knx_side.h"
#include "ratio_reporter.h"
#include "support/twin_image.h"
#include "twin_server.h"

namespace {

constexpr int kTwinPort = 15603;
constexpr uint16_t kTwinGroup = (4 << 11) | 1;     // 4/0/1
constexpr uint16_t kPlainGroup = (4 << 11) | 256;  // 4/1/0

// g_stop ends the twin thread's loop; g_twin_ready mirrors whether the KNX side is connected.
std::atomic<bool> g_stop{false};
std::atomic<bool> g_twin_ready{false};

// The host and port come from the environment variables that the namespace script sets.
orv::knxnet::LinkOptions knxd() {
  orv::knxnet::LinkOptions o;
  o.host = std::getenv("ORV_KNXD_HOST");
  o.port = static_cast<uint16_t>(std::atoi(std::getenv("ORV_KNXD_PORT")));
  return o;
}

// The image holds one object of length 2 at position 0 on the twin group, and the benchmark reads
// it back from register 0.
void twin_thread() {
  orv::sim::TwinOptions o;
  o.address = 0x7F000001;
  o.modbus_port = kTwinPort;
  orv::sim::TwinServer server(o, [](const std::string&) {});
  // If the image fails to run, the thread ends at once and g_twin_ready stays false.
  if (server.run_image(orv::test::twin_image({orv::test::twin_record(kTwinGroup, 0, 2)}))) return;
  orv::sim::KnxOptions k;
  k.link = knxd();
  orv::sim::KnxSide side(k, [](const std::string&) {});
  // The bus joins the KNX side to the server. The wake descriptor joins the poll set, take
  // converts heard telegrams into bus values, and send forwards the twin's own telegrams.
  orv::sim::TwinServer::Bus bus;
  bus.fd = side.wake_fd();
  bus.take = [&side] {
    std::vector<orv::sim::TwinServer::BusValue> values;
    for (auto& t : side.take())
      values.push_back({t.destination, orv::twin::Payload{t.payload, t.short_form}});
    return values;
  };
  bus.send = [&side](const orv::twin::Telegram& t) { side.send(t); };
  server.attach_bus(std::move(bus));
  side.start();
  while (!g_stop) {
    // Refreshed on every pass, so the flag falls back to false if the link drops.
    g_twin_ready = side.connected();
    std::vector<pollfd> fds;
    server.add_poll_fds(fds);
    ::poll(fds.data(), fds.size(), 20);
    server.handle(fds);
    server.tick();
  }
  side.stop();
}

// What client R hears: the last value on the plain group.
struct Heard {
  // All three fields are shared with the receiver's callback; value is read and written only under
  // mu.
  std::mutex mu;
  std::condition_variable cv;
  uint16_t value = 0;
};

orv::knxnet::GroupTelegram write_of(uint16_t group, uint16_t value) {
  orv::knxnet::GroupTelegram t;
  t.destination = group;
  t.apci = orv::knxnet::Apci::Write;
  // Big-endian: for example 0x0102 becomes {0x01, 0x02}.
  t.payload = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return t;
}

Heard g_heard;
// The two tunnels are created in main before any benchmark runs; the benchmark functions and the
// receiver callback share them.
std::unique_ptr<orv::knxnet::GroupLink> g_sender, g_receiver;

// Each iteration writes a new value, starting at 2, so a value left over from an earlier round
// cannot end the wait.
void BM_KnxdForwarding(benchmark::State& state) {
  uint16_t value = 1;
  for (auto _ : state) {
    ++value;
    if (g_sender->send(write_of(kPlainGroup, value))) state.SkipWithError("not sent");
    std::unique_lock lock(g_heard.mu);
    // The predicate covers a notification that arrives before the wait starts; after 2 s the
    // benchmark stops with an error.
    if (!g_heard.cv.wait_for(lock, std::chrono::seconds(2),
                             [&] { return g_heard.value == value; })) {
      state.SkipWithError("not heard");
      break;
    }
  }
}
BENCHMARK(BM_KnxdForwarding)->UseRealTime();

void BM_TelegramToTwinRegister(benchmark::State& state) {
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", kTwinPort);
  if (modbus_connect(ctx) != 0) {
    state.SkipWithError("no Modbus connection");
    modbus_free(ctx);
    return;
  }
  uint16_t value = 1;
  for (auto _ : state) {
    ++value;
    if (g_sender->send(write_of(kTwinGroup, value))) state.SkipWithError("not sent");
    uint16_t reg = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The register is read back to back with no pause, so the time resolves to one Modbus round
    // trip. A read error or the 2 s deadline ends the loop.
    while (reg != value && std::chrono::steady_clock::now() < give_up) {
      if (modbus_read_registers(ctx, 0, 1, &reg) != 1) break;
    }
    // This catches both a timeout and a failed read.
    if (reg != value) {
      state.SkipWithError("the register did not change");
      break;
    }
  }
  modbus_close(ctx);
  modbus_free(ctx);
}
BENCHMARK(BM_TelegramToTwinRegister)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Outside the namespace script the program reports the skip and exits with status 0.
  if (std::getenv("ORV_NETNS") == nullptr || std::getenv("ORV_KNXD_HOST") == nullptr) {
    std::printf(
        "bench_twin_knx: run it through tests/support/knxd_netns.sh (knxd in a network "
        "namespace of its own); skipped\n");
    return 0;
  }
  std::thread twin(twin_thread);
  g_sender = orv::knxnet::make_tunnel(knxd(), [](const orv::knxnet::GroupTelegram&) {});
  // The callback keeps only two-byte writes to the plain group and joins the bytes big-endian.
  g_receiver = orv::knxnet::make_tunnel(knxd(), [](const orv::knxnet::GroupTelegram& t) {
    if (t.destination != kPlainGroup || t.payload.size() != 2) return;
    std::lock_guard lock(g_heard.mu);
    g_heard.value = static_cast<uint16_t>(t.payload[0] << 8 | t.payload[1]);
    g_heard.cv.notify_all();
  });
  int rc = 0;
  // Each start returns an error when it fails; the first failure ends the run with status 1.
  if (auto st = g_sender->start()) {
    std::printf("bench_twin_knx: %s\n", st->message.c_str());
    rc = 1;
  } else if (auto st2 = g_receiver->start()) {
    std::printf("bench_twin_knx: %s\n", st2->message.c_str());
    rc = 1;
  } else {
    // The program waits at most 200 × 20 ms = 4 s for the twin's link, then runs the benchmarks
    // whether or not it connected.
    for (int i = 0; i < 200 && !g_twin_ready; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    benchmark::Initialize(&argc, argv);
    orv::bench::RealTimeRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    reporter.report_ratio("BM_TelegramToTwinRegister/real_time", "BM_KnxdForwarding/real_time",
                          2.0);
    benchmark::Shutdown();
  }
  // Both tunnels are stopped before the twin thread is told to stop and joined.
  g_sender->stop();
  g_receiver->stop();
  g_stop = true;
  twin.join();
  return rc;
}
