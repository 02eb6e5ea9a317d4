// Importing the group addresses of a generated 5000-address project (three levels, devices
// linked to the addresses as in a real project) into an empty KNX table, measured in the same run
// as pugixml parsing the project's 0.xml:
//
//   ParseInstallation  pugixml parses 0.xml from memory, nothing else (the floor)
//   ReadPlain          the reading alone of the unprotected project (no mapping, no merge)
//   ImportPlain        the whole import of the unprotected project: open the archive, inflate
//                      project.xml and 0.xml, parse, take the addresses, map and merge them
//   ImportZipCrypto    the same, the project protected with classic zip encryption
//   ImportAes          the same, AES-protected, the derived password given (no derivation)
//   KeyDerivation      the derivation of the AES password from the typed one, on its own
//
// After the run the program prints each import / ParseInstallation (target: at most 3) and the
// key derivation's time on its own, from the CPU time of each.
//
// The heap is kept warm for every step, floor included, as in bench_documents (a long-running
// window's heap stays warm too); `--default-heap` measures with glibc's defaults, where each
// megabyte freed and taken again pays the kernel's page zeroing.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "core/ets/group_addresses.h"
#include "core/ets/knx_import.h"
#include "ratio_reporter.h"
#include "support/ets_fixtures.h"

namespace {

using namespace orv;

constexpr int kAddresses = 5000;
constexpr const char* kPassword = "Projekt-Passwort";

const std::string& installation() {
  static const std::string xml = test::generated_installation(kAddresses);
  return xml;
}

const std::string& project(test::Protection protection) {
  static std::map<test::Protection, std::string> projects;
  auto it = projects.find(protection);
  if (it == projects.end()) {
    test::ProjectFixture f;
    f.installation_xml = installation();
    f.protection = protection;
    f.password = kPassword;
    f.schema = protection == test::Protection::Aes ? 21 : 20;
    it = projects.emplace(protection, test::project_bytes(f)).first;
  }
  return it->second;
}

void ParseInstallation(benchmark::State& state) {
  const std::string& xml = installation();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(xml.data(), xml.size()));
  }
}

// The import as the command-line tool and the window run it, the password already at hand.
void import(benchmark::State& state, test::Protection protection,
            const std::optional<std::string>& password,
            ets::PasswordForm form = ets::PasswordForm::Typed) {
  const std::string& bytes = project(protection);
  for (auto _ : state) {
    ets::ReadResult read = ets::read_project(bytes, password, form);
    if (!read.ok() || read.data.addresses.size() != kAddresses) {
      state.SkipWithError(read.message.c_str());
      break;
    }
    ets::MergeResult merged = ets::merge_into_table({}, read.data, {}, 1439);
    benchmark::DoNotOptimize(merged);
  }
}

void ReadPlain(benchmark::State& state) {
  const std::string& bytes = project(test::Protection::None);
  for (auto _ : state)
    benchmark::DoNotOptimize(ets::read_project(bytes, std::nullopt));
}

void ImportPlain(benchmark::State& state) {
  import(state, test::Protection::None, std::nullopt);
}
void ImportZipCrypto(benchmark::State& state) {
  import(state, test::Protection::ZipCrypto, std::string(kPassword));
}

// The AES project opened with the derived password itself: the derivation is left out.
void ImportAes(benchmark::State& state) {
  import(state, test::Protection::Aes, ets::derived_project_password(kPassword),
         ets::PasswordForm::ZipPassword);
}

void KeyDerivation(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(ets::derived_project_password(kPassword));
}

BENCHMARK(ParseInstallation)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportZipCrypto)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportAes)->Unit(benchmark::kMillisecond);
BENCHMARK(KeyDerivation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bool default_heap = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--default-heap") {
      default_heap = true;
      for (int k = i; k + 1 < argc; ++k)
        argv[k] = argv[k + 1];
      --argc;
      break;
    }
  }
#ifdef __GLIBC__
  if (!default_heap) {
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
  }
#endif
  orv::bench::RatioReporter reporter;
  if (!orv::bench::run_benchmarks(argc, argv, reporter)) return 1;

  const auto& t = reporter.times;
  int status = 0;
  for (const char* name : {"ReadPlain", "ImportPlain", "ImportZipCrypto", "ImportAes"}) {
    if (!reporter.report_ratio(name, "ParseInstallation", 3.0)) status = 2;
  }
  if (const auto kd = t.find("KeyDerivation"); kd != t.end()) {
    std::printf("key derivation on its own (65536 rounds of HMAC-SHA256): %.1f ms\n", kd->second);
  }
  return status;
}
