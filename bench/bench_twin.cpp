// The twin's speed, in wall-clock time (its work is network round trips), as ratios:
//
//   reading the whole area (720 registers, 6 requests) from the twin's Modbus slave, against the
//   same 6 requests answered by a bare libmodbus slave that only copies its registers
//                                                                          (target: at most 1.3)
//   reading the configuration of an image with 1024 objects, against one area read
//                                                                          (target: at most 0.05)
//
// Both slaves run in threads of this process on 127.0.0.1, each answered by the same plain
// libmodbus client; accepted connections set TCP_NODELAY on both.
#include <modbus.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/twin/twin_rules.h"
#include "ratio_reporter.h"
#include "twin_thread.h"

namespace {

constexpr const char* kHost = "127.0.0.1";
constexpr int kBarePort = 15601;
constexpr int kTwinPort = 15602;
constexpr int kRegisters = 720;

std::atomic<bool> g_stop{false};

// A slave that does nothing but answer from a mapping.
void bare_slave() {
  modbus_t* ctx = modbus_new_tcp(kHost, kBarePort);
  modbus_mapping_t* map = modbus_mapping_new(0, 0, kRegisters, 0);
  const int server = modbus_tcp_listen(ctx, 4);
  std::vector<int> clients;
  while (!g_stop) {
    std::vector<pollfd> fds{{server, POLLIN, 0}};
    for (int c : clients)
      fds.push_back({c, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const int c = ::accept(server, nullptr, nullptr);
      const int one = 1;
      ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      clients.push_back(c);
    }
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      uint8_t q[MODBUS_TCP_MAX_ADU_LENGTH];
      modbus_set_socket(ctx, fds[i].fd);
      const int n = modbus_receive(ctx, q);
      if (n > 0) modbus_reply(ctx, q, n, map);
      if (n < 0) {
        ::close(fds[i].fd);
        std::erase(clients, fds[i].fd);
      }
    }
  }
  for (int c : clients)
    ::close(c);
  ::close(server);
  modbus_mapping_free(map);
  modbus_free(ctx);
}

modbus_t* connect(int port) {
  modbus_t* ctx = modbus_new_tcp(kHost, port);
  for (int i = 0; i < 100 && modbus_connect(ctx) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return ctx;
}

// The area in requests of at most 125 registers: 6.
int read_area(modbus_t* ctx, uint16_t* regs) {
  int requests = 0;
  for (int done = 0; done < kRegisters; ++requests) {
    const int n = std::min(kRegisters - done, MODBUS_MAX_READ_REGISTERS);
    if (modbus_read_registers(ctx, done, n, regs + done) != n) return -1;
    done += n;
  }
  return requests;
}

void area_read(benchmark::State& state, int port) {
  modbus_t* ctx = connect(port);
  std::vector<uint16_t> regs(kRegisters);
  int requests = 0;
  for (auto _ : state) {
    requests = read_area(ctx, regs.data());
    if (requests < 0) state.SkipWithError("the read failed");
  }
  state.counters["requests"] = requests;
  modbus_close(ctx);
  modbus_free(ctx);
}

void BM_BareSlaveAreaRead(benchmark::State& state) {
  area_read(state, kBarePort);
}
BENCHMARK(BM_BareSlaveAreaRead)->UseRealTime();

void BM_TwinAreaRead(benchmark::State& state) {
  area_read(state, kTwinPort);
}
BENCHMARK(BM_TwinAreaRead)->UseRealTime();

void BM_ReadConfiguration1024(benchmark::State& state) {
  const auto image = orv::bench::one_byte_objects_image(1024, kTwinPort);
  for (auto _ : state) {
    auto c = orv::twin::read_configuration(image);
    benchmark::DoNotOptimize(c);
  }
}
BENCHMARK(BM_ReadConfiguration1024)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  orv::bench::RealTimeRatioReporter reporter;
  {
    std::thread bare(bare_slave);
    orv::sim::TwinOptions o;
    o.address = 0x7F000001;
    const orv::bench::TwinThread twin(o, orv::bench::one_byte_objects_image(1024, kTwinPort));
    if (twin.ready()) {
      benchmark::Initialize(&argc, argv);
      benchmark::RunSpecifiedBenchmarks(&reporter);
    }
    g_stop = true;
    bare.join();
    if (!twin.ready()) {
      std::fprintf(stderr, "the twin does not run the image\n");
      return 1;
    }
  }
  std::printf("\n");
  reporter.report_ratio("BM_TwinAreaRead/real_time", "BM_BareSlaveAreaRead/real_time", 1.3);
  reporter.report_ratio("BM_ReadConfiguration1024/real_time", "BM_TwinAreaRead/real_time", 0.05);
  benchmark::Shutdown();
  return 0;
}
