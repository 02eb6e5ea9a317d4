// The documents and the image compiler on the largest configuration the gateway holds: 1024
// enabled KNX objects, a ParGen.xml with every element of the product type and, for the Modbus
// TCP master (type 3), 512 read and 512 write requests. The steps, each measured in the same run
// as pugixml parsing the same files:
//
//   Floor          pugixml loads the documents (file read + parse), nothing else
//   ParseAndWalk   the same, then every attribute touched once
//   Load           the windows' loading: ParGen.xml into the Set Communication values,
//                  KNX_SetAccess.xml into the grid's rows, the Modbus document into its tables
//   Validate       the windows' OK checks on the loaded values
//   LoadValidate   both, as one "open the window and press OK"
//   Compile        "Update Device" without the file write: read + convert + serialise
//   WriteDocuments the windows' writers and the image, whole and atomic (flushed to disk)
//
// They have no targets: what a user waits for is a whole process, which scripts/bench times.
// They show where the time inside one goes; `bench_documents --run STEP TYPE N` runs a step
// without the benchmark library, for a profiler.
//
// The heap is kept warm (see keep_heap_warm); `--default-heap` measures with glibc's defaults.
// `bench_documents --make-config DIR TYPE` writes the largest configuration of TYPE into DIR
// (scripts/bench compiles it).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "core/image/image_compiler.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/modbus/modbus_check.h"
#include "core/parameters/par_gen_checks.h"
#include "core/parameters/par_gen_document.h"
#include "core/projects/projects.h"
#include "core/text/text_table.h"
#include "core/util/atomic_write.h"
#include "core/util/xml.h"

namespace fs = std::filesystem;

namespace {

constexpr char kSeparator = '.';

std::string fixture(const char* relative) {
  auto bytes = orv::read_file(fs::path(ORVENDAL_TEST_DATA_DIR) / relative);
  if (!bytes) {
    std::fprintf(stderr, "bench_documents: %s\n", bytes.error().message.c_str());
    std::exit(1);
  }
  return *bytes;
}

// Writes the largest configuration of `type` (4 or 3) into `dir`.
bool make_config(const fs::path& dir, orv::ProductType type) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return false;
  const orv::DocumentPaths paths = orv::Set_Files(dir);
  // Every element of the product type, each holding its default.
  if (orv::save_par_gen(paths.par_gen, orv::ParGenValues(type))) return false;
  if (orv::write_file_atomic(paths.knx_access, fixture("knx/large_1024.xml"))) return false;
  if (type == 3 && orv::write_file_atomic(paths.modbus_tcp, fixture("modbus/tcp_full.xml"))) {
    return false;
  }
  return true;
}

// One configuration folder per product type, made once for the whole run.
const fs::path& config(orv::ProductType type) {
  static std::map<orv::ProductType, fs::path> folders;
  auto it = folders.find(type);
  if (it != folders.end()) return it->second;
  const fs::path dir = fs::temp_directory_path() /
                       ("orv-bench-" + std::to_string(::getpid()) + "-" + std::to_string(type));
  if (!make_config(dir, type)) {
    std::fprintf(stderr, "bench_documents: cannot write %s\n", dir.c_str());
    std::exit(1);
  }
  return folders.emplace(type, dir).first->second;
}

std::vector<fs::path> documents(orv::ProductType type) {
  const orv::DocumentPaths paths = orv::Set_Files(config(type));
  std::vector<fs::path> out = {paths.par_gen, paths.knx_access};
  if (type == 3) out.push_back(paths.modbus_tcp);
  return out;
}

// What the windows hold after loading.
struct Loaded {
  orv::ParGenValues par_gen{4};
  orv::knx::WindowSetup setup;
  std::vector<orv::knx::ObjectRow> knx;
  orv::ModbusAccess modbus;
};

Loaded load(orv::ProductType type) {
  const orv::DocumentPaths paths = orv::Set_Files(config(type));
  Loaded out;
  auto values = orv::load_par_gen(paths.par_gen, type);
  if (values) out.par_gen = std::move(*values);
  out.setup = orv::knx::window_setup(type, orv::knx::read_general_values(paths.par_gen, type));
  out.knx = orv::knx::window_table(std::move(orv::knx::load_document(paths.knx_access).rows));
  if (type == 3)
    out.modbus = orv::load_modbus_access(paths.modbus_tcp, orv::ModbusMaster::Tcp).rows;
  return out;
}

std::size_t validate(const Loaded& in, orv::ProductType type, const orv::TextTable& texts) {
  const auto mode = orv::CheckMode::FirstFailure;
  std::size_t failures = orv::check_par_gen(in.par_gen, texts, mode).size();
  failures += orv::knx::Controllo_dati(in.knx, in.setup, kSeparator, texts, mode).size();
  if (type == 3) failures += orv::check_modbus_access(in.modbus, type, texts, mode).size();
  return failures;
}

orv::ProductType type_of(const benchmark::State& state) {
  return static_cast<orv::ProductType>(state.range(0));
}

void Floor(benchmark::State& state) {
  const auto files = documents(type_of(state));
  for (auto _ : state) {
    for (const fs::path& file : files) {
      pugi::xml_document doc;
      auto r = doc.load_file(file.c_str(), orv::kDocumentParseOptions, pugi::encoding_auto);
      benchmark::DoNotOptimize(r.status);
      benchmark::DoNotOptimize(doc.first_child());
    }
  }
}

// Parse + touch the first byte of every attribute's name and value: what any reader of the DOM
// pays at least. Not a target; tells how much of a step is the walk itself.
void ParseAndWalk(benchmark::State& state) {
  const auto files = documents(type_of(state));
  for (auto _ : state) {
    for (const fs::path& file : files) {
      pugi::xml_document doc;
      doc.load_file(file.c_str(), orv::kDocumentParseOptions, pugi::encoding_auto);
      std::size_t sum = 0;
      for (pugi::xml_node n = doc.first_child(); n;) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
          sum += std::size_t{static_cast<unsigned char>(a.name()[0])} +
                 std::size_t{static_cast<unsigned char>(a.value()[0])};
        if (n.first_child()) {
          n = n.first_child();
          continue;
        }
        while (n && !n.next_sibling())
          n = n.parent();
        if (n) n = n.next_sibling();
      }
      benchmark::DoNotOptimize(sum);
    }
  }
}

void Load(benchmark::State& state) {
  const orv::ProductType type = type_of(state);
  for (auto _ : state) {
    Loaded l = load(type);
    benchmark::DoNotOptimize(l.knx.data());
  }
}

void Validate(benchmark::State& state) {
  const orv::ProductType type = type_of(state);
  const orv::TextTable texts;
  const Loaded loaded = load(type);
  if (validate(loaded, type, texts) != 0) state.SkipWithError("the largest configuration fails");
  for (auto _ : state) {
    benchmark::DoNotOptimize(validate(loaded, type, texts));
  }
}

void LoadValidate(benchmark::State& state) {
  const orv::ProductType type = type_of(state);
  const orv::TextTable texts;
  for (auto _ : state) {
    Loaded l = load(type);
    benchmark::DoNotOptimize(validate(l, type, texts));
  }
}

void Compile(benchmark::State& state) {
  const orv::ProductType type = type_of(state);
  const fs::path& folder = config(type);
  // The compiler lives for the whole run, as in the program.
  orv::ImageCompiler compiler;
  for (auto _ : state) {
    auto summary = compiler.Compile_Bin(folder, type, kSeparator);
    if (!summary || summary->knx_objects != 1024) {
      state.SkipWithError("the largest configuration does not compile");
      break;
    }
    benchmark::DoNotOptimize(compiler.image().data());
  }
}

void WriteDocuments(benchmark::State& state) {
  const orv::ProductType type = type_of(state);
  const Loaded loaded = load(type);
  orv::ImageCompiler compiler;
  if (!compiler.Compile_Bin(config(type), type, kSeparator)) {
    state.SkipWithError("the largest configuration does not compile");
    return;
  }
  const fs::path out = config(type) / "written";
  fs::create_directories(out);
  const orv::DocumentPaths paths = orv::Set_Files(out);
  for (auto _ : state) {
    bool failed = orv::save_par_gen(paths.par_gen, loaded.par_gen).has_value();
    failed |= orv::knx::save_document(paths.knx_access, loaded.knx, loaded.setup).has_value();
    if (type == 3)
      failed |= orv::save_modbus_access(paths.modbus_tcp, loaded.modbus, type).has_value();
    failed |= compiler.Save_Bin(out).has_value();
    if (failed) {
      state.SkipWithError("a write failed");
      break;
    }
  }
}

void types(benchmark::internal::Benchmark* b) {
  b->ArgName("type")->Arg(4)->Arg(3)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Floor)->Apply(types);
BENCHMARK(ParseAndWalk)->Apply(types);
BENCHMARK(Load)->Apply(types);
BENCHMARK(Validate)->Apply(types);
BENCHMARK(LoadValidate)->Apply(types);
BENCHMARK(Compile)->Apply(types);
BENCHMARK(WriteDocuments)->Apply(types);

}  // namespace

// `--run STEP TYPE N`: runs one step N times without the benchmark library, for a profiler
// (valgrind --tool=callgrind) or an instruction count.
int run_step(const std::string& step, orv::ProductType type, int n) {
  const orv::TextTable texts;
  const Loaded loaded = load(type);
  orv::ImageCompiler compiler;
  std::size_t sink = 0;
  for (int i = 0; i < n; ++i) {
    if (step == "Floor") {
      for (const fs::path& file : documents(type)) {
        pugi::xml_document doc;
        sink += static_cast<std::size_t>(
            doc.load_file(file.c_str(), orv::kDocumentParseOptions, pugi::encoding_auto).offset);
      }
    } else if (step == "Load") {
      sink += load(type).knx.size();
    } else if (step == "Validate") {
      sink += validate(loaded, type, texts);
    } else if (step == "Compile") {
      sink += compiler.Compile_Bin(config(type), type, kSeparator).ok();
    } else {
      std::fprintf(stderr, "bench_documents: no step %s\n", step.c_str());
      return 2;
    }
  }
  std::printf("%zu\n", sink);
  return 0;
}

// glibc gives freed memory back to the system as soon as more than 128 KiB lies free at the top
// of the heap, and takes it again, page fault after page fault, at the next iteration: a step
// that frees 1 MiB pays the kernel's page zeroing at every iteration, another that happens to
// free it in a different order does not. A long-running program's heap stays warm; so does the
// benchmark's, for every step alike, floor included (--default-heap measures without this).
void keep_heap_warm(int& argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--default-heap") {
      for (int k = i; k + 1 < argc; ++k)
        argv[k] = argv[k + 1];
      --argc;
      return;
    }
  }
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
#endif
}

int main(int argc, char** argv) {
  keep_heap_warm(argc, argv);
  if (argc == 5 && std::string(argv[1]) == "--run") {
    return run_step(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  if (argc == 4 && std::string(argv[1]) == "--make-config") {
    const int type = std::atoi(argv[3]);
    if (type != 3 && type != 4) {
      std::fprintf(stderr, "bench_documents: --make-config DIR TYPE takes type 3 or 4\n");
      return 2;
    }
    return make_config(argv[2], type) ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  for (const orv::ProductType type : {3, 4}) {
    const fs::path dir = fs::temp_directory_path() /
                         ("orv-bench-" + std::to_string(::getpid()) + "-" + std::to_string(type));
    fs::remove_all(dir, ec);
  }
  return 0;
}
