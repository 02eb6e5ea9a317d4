// The data-area model on the largest configuration of a Modbus master gateway: 1024 KNX objects
// and 512 read + 512 write requests (the documents of bench_documents' type 3).
//
//   LoadDocuments   the windows' loading of KNX_SetAccess.xml and ModbusTCPM_SetAccess.xml
//   BuildDataArea   the model and its findings from the loaded tables
//
// After the run the program prints BuildDataArea / LoadDocuments (target: at most 0.5): the model
// is rebuilt after every edit in the windows, so it must cost well below a loading.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "core/area/data_area.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/util/atomic_write.h"
#include "ratio_reporter.h"

namespace fs = std::filesystem;

namespace {

struct Documents {
  fs::path knx;
  fs::path modbus;
};

const Documents& documents() {
  static const Documents docs = [] {
    const fs::path dir =
        fs::temp_directory_path() / ("orv-bench-area-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Documents d{dir / "KNX_SetAccess.xml", dir / "ModbusTCPM_SetAccess.xml"};
    for (const auto& [from, to] :
         {std::pair{"knx/large_1024.xml", d.knx}, std::pair{"modbus/tcp_full.xml", d.modbus}}) {
      auto bytes = orv::read_file(fs::path(ORVENDAL_TEST_DATA_DIR) / from);
      if (!bytes || orv::write_file_atomic(to, *bytes)) {
        std::fprintf(stderr, "bench_data_area: cannot copy %s\n", from);
        std::exit(1);
      }
    }
    std::atexit([] { fs::remove_all(documents().knx.parent_path()); });
    return d;
  }();
  return docs;
}

struct Tables {
  std::vector<orv::knx::ObjectRow> knx;
  orv::ModbusAccess modbus;
};

Tables load() {
  Tables t;
  t.knx = orv::knx::load_document(documents().knx).rows;
  t.modbus = orv::load_modbus_access(documents().modbus, orv::ModbusMaster::Tcp).rows;
  return t;
}

void LoadDocuments(benchmark::State& state) {
  for (auto _ : state) {
    Tables t = load();
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(LoadDocuments)->Unit(benchmark::kMicrosecond);

void BuildDataArea(benchmark::State& state) {
  const Tables t = load();
  if (t.knx.size() != 1024 || t.modbus.read.size() != 512 || t.modbus.write.size() != 512) {
    state.SkipWithError("the largest configuration did not load whole");
    return;
  }
  orv::area::Sources s;
  s.knx = t.knx;
  s.modbus = &t.modbus;
  s.master = orv::ModbusMaster::Tcp;
  std::size_t items = 0;
  for (auto _ : state) {
    orv::area::DataArea area = orv::area::build_data_area(s);
    items = area.items.size();
    benchmark::DoNotOptimize(area);
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BuildDataArea)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  orv::bench::RatioReporter reporter;
  if (!orv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  return reporter.report_ratio("BuildDataArea", "LoadDocuments", 0.5) ? 0 : 2;
}
