// The live view's refresh against the twin, in wall-clock time (its work is network round trips),
// as ratios:
//
//   a full refresh of 1024 objects (the block of registers read by the poller, every object's
//   bytes decoded), against the same requests sent by a plain libmodbus client to the same twin
//                                                                          (target: at most 1.3)
//   the requests a refresh takes, against ceil(area registers / 125)      (target: at most 1)
//   the decoding of the 1024 objects alone, against a full refresh        (reported, no target)
//
// The twin runs in a thread of this process on 127.0.0.71 with an image of 1024 one-byte objects.
#include <modbus.h>

#include <cstdio>
#include <thread>
#include <vector>

#include "core/live/live_plan.h"
#include "core/live/modbus_poller.h"
#include "ratio_reporter.h"
#include "twin_thread.h"

namespace {

constexpr const char* kHost = "127.0.0.71";
constexpr uint32_t kHostAddress = 0x7F000047;
constexpr uint16_t kPort = 15611;
constexpr std::size_t kObjects = 1024;

const orv::live::Plan& plan() {
  static const orv::live::Plan p = [] {
    auto made = orv::live::make_plan(orv::bench::one_byte_objects_image(kObjects, kPort), {}, {});
    return made ? std::move(*made) : orv::live::Plan{};
  }();
  return p;
}

std::size_t expected_requests() {
  return (plan().register_count + MODBUS_MAX_READ_REGISTERS - 1) / MODBUS_MAX_READ_REGISTERS;
}

// The same requests as the poller's, from a plain libmodbus client.
void BM_BareRoundTrips(benchmark::State& state) {
  modbus_t* ctx = modbus_new_tcp(kHost, kPort);
  for (int i = 0; i < 100 && modbus_connect(ctx) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const orv::live::Plan& p = plan();
  std::vector<uint16_t> regs(p.register_count);
  std::size_t requests = 0;
  for (auto _ : state) {
    requests = 0;
    for (std::size_t done = 0; done < p.register_count; ++requests) {
      const std::size_t n =
          std::min<std::size_t>(p.register_count - done, MODBUS_MAX_READ_REGISTERS);
      if (modbus_read_registers(ctx, static_cast<int>(p.first_register + done), static_cast<int>(n),
                                regs.data() + done) != static_cast<int>(n)) {
        state.SkipWithError("the read failed");
        break;
      }
      done += n;
    }
  }
  state.counters["requests"] = static_cast<double>(requests);
  modbus_close(ctx);
  modbus_free(ctx);
}
BENCHMARK(BM_BareRoundTrips)->UseRealTime();

std::size_t g_refresh_requests = 0;

// What a refresh of the live view does: the block read by the poller, every object decoded.
void BM_LiveRefresh1024(benchmark::State& state) {
  const orv::live::Plan& p = plan();
  if (p.objects.size() != kObjects) {
    state.SkipWithError("no plan of 1024 objects");
    return;
  }
  orv::live::ModbusOptions o;
  o.host = kHost;
  o.port = kPort;
  orv::live::ModbusPoller poller(o);
  const std::size_t base = p.first_register * 2;
  for (auto _ : state) {
    const uint64_t before = poller.counters().requests;
    auto regs = poller.read(p.first_register, p.register_count);
    if (!regs) {
      state.SkipWithError("the read failed");
      break;
    }
    const std::vector<uint8_t> area =
        orv::live::area_of_registers(*regs, orv::twin::RegisterOrder::HighFirst);
    for (const orv::live::LiveObject& obj : p.objects) {
      const std::size_t at = obj.object.first_byte - base;
      auto value = orv::live::decode_area(
          obj, std::span<const uint8_t>(area).subspan(at, obj.object.byte_count));
      benchmark::DoNotOptimize(value);
    }
    // The first request also opens the connection (not counted as a request).
    g_refresh_requests = static_cast<std::size_t>(poller.counters().requests - before);
  }
  state.counters["requests"] = static_cast<double>(g_refresh_requests);
}
BENCHMARK(BM_LiveRefresh1024)->UseRealTime();

// The decoding alone (no network): where a refresh's time beyond the round trips goes.
void BM_DecodeArea1024(benchmark::State& state) {
  const orv::live::Plan& p = plan();
  const std::vector<uint8_t> area(p.register_count * 2, 0x17);
  const std::size_t base = p.first_register * 2;
  for (auto _ : state) {
    for (const orv::live::LiveObject& obj : p.objects) {
      auto value =
          orv::live::decode_area(obj, std::span<const uint8_t>(area).subspan(
                                          obj.object.first_byte - base, obj.object.byte_count));
      benchmark::DoNotOptimize(value);
    }
  }
}
BENCHMARK(BM_DecodeArea1024)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  orv::bench::RealTimeRatioReporter reporter;
  {
    orv::sim::TwinOptions o;
    o.address = kHostAddress;
    const orv::bench::TwinThread twin(o, orv::bench::one_byte_objects_image(kObjects, kPort));
    if (!twin.ready()) {
      std::fprintf(stderr, "the twin does not run the image\n");
      return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  std::printf("\n");
  if (g_refresh_requests > 0) {
    const double r =
        static_cast<double>(g_refresh_requests) / static_cast<double>(expected_requests());
    std::printf("ratio %-34s = %.2f (target <= 1)%s   [%zu requests for %zu registers]\n",
                "refresh requests/ceil(registers/125)", r, r <= 1.0 ? "" : "  MISSED",
                g_refresh_requests, plan().register_count);
  }
  reporter.report_ratio("BM_LiveRefresh1024/real_time", "BM_BareRoundTrips/real_time", 1.3);
  // Reported, no target: the decoding's share of a refresh.
  const double decode =
      reporter.ratio("BM_DecodeArea1024/real_time", "BM_LiveRefresh1024/real_time");
  if (decode >= 0) std::printf("decoding 1024 objects / a full refresh = %.2f\n", decode);
  benchmark::Shutdown();
  return 0;
}
