// The comparison of the two largest configurations of type 4 (1024 KNX objects each, every
// eighth object changed in the second) against one compile of one of them.
//
//   Compile   compile_image of one folder, as `orvendal-cli compile` does in its process
//   Diff      both folders compiled and their documents loaded, then compared (`diff A B`)
//
// After the run the program prints Diff / Compile (target: at most 3). The ratio is printed,
// never asserted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/compare/compare.h"
#include "core/image/image_compiler.h"
#include "core/text/text_table.h"
#include "core/util/atomic_write.h"
#include "ratio_reporter.h"

namespace fs = std::filesystem;

namespace {

struct Folders {
  fs::path a;
  fs::path b;
};

const Folders& folders() {
  static const Folders f = [] {
    const fs::path dir =
        fs::temp_directory_path() / ("orv-bench-compare-" + std::to_string(::getpid()));
    Folders out{dir / "a", dir / "b"};
    auto knx = orv::read_file(fs::path(ORVENDAL_TEST_DATA_DIR) / "knx" / "large_1024.xml");
    if (!knx) {
      std::fprintf(stderr, "bench_compare: %s\n", knx.error().message.c_str());
      std::exit(1);
    }
    // Every eighth object's priority changed in the second folder.
    std::string changed = *knx;
    std::size_t at = 0;
    for (int n = 0; (at = changed.find("Priority=\"", at)) != std::string::npos; ++n) {
      at += 10;
      if (n % 8 != 0) continue;
      const std::size_t end = changed.find('"', at);
      changed.replace(at, end - at,
                      changed.compare(at, end - at, "Urgent") == 0 ? "Low" : "Urgent");
    }
    fs::create_directories(out.a);
    fs::create_directories(out.b);
    if (orv::write_file_atomic(out.a / "KNX_SetAccess.xml", *knx) ||
        orv::write_file_atomic(out.b / "KNX_SetAccess.xml", changed)) {
      std::fprintf(stderr, "bench_compare: cannot write the folders\n");
      std::exit(1);
    }
    std::atexit([] { fs::remove_all(folders().a.parent_path()); });
    return out;
  }();
  return f;
}

void Compile(benchmark::State& state) {
  for (auto _ : state) {
    auto image = orv::compile_image(folders().a, 4, '.');
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(Compile)->Unit(benchmark::kMicrosecond);

void Diff(benchmark::State& state) {
  const orv::TextTable texts;
  std::size_t differences = 0;
  for (auto _ : state) {
    auto a = orv::compare::load_folder(folders().a, 4);
    auto b = orv::compare::load_folder(folders().b, 4);
    if (!a || !b) {
      state.SkipWithError("a folder does not compile");
      return;
    }
    const auto c = orv::compare::compare_sides(*a, *b, 4, texts);
    differences = c.differences.size();
    benchmark::DoNotOptimize(c);
  }
  state.counters["differences"] = static_cast<double>(differences);
}
BENCHMARK(Diff)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  orv::bench::RatioReporter reporter;
  if (!orv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  reporter.report_ratio("Diff", "Compile", 3);
  return 0;
}
