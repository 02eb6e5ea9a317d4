// The seed pass of a fuzz target where the compiler has no libFuzzer (GCC): each file named, and
// each file directly inside a folder named, is given to LLVMFuzzerTestOneInput once, in name
// order, after the empty input, as `fuzz_<name> -runs=0 FOLDER` does with libFuzzer. Arguments
// starting with '-' (libFuzzer's options) are passed over. A finding ends the program: the target
// traps, or a sanitizer of the build reports it. Exit 1 when a file cannot be read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

// One input in a buffer of exactly its size, so that a read past its end is the sanitizer's.
void run_one(const std::string& bytes) {
  auto buffer = std::make_unique<uint8_t[]>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), buffer.get());
  LLVMFuzzerTestOneInput(buffer.get(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with('-')) continue;
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      std::vector<fs::path> found;
      for (const auto& entry : fs::directory_iterator(arg, ec)) {
        if (entry.is_regular_file(ec)) found.push_back(entry.path());
      }
      std::sort(found.begin(), found.end());
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else {
      inputs.emplace_back(arg);
    }
  }
  run_one({});
  for (const fs::path& p : inputs) {
    std::ifstream in(p, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: cannot read %s\n", argv[0], p.string().c_str());
      return 1;
    }
    run_one(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  std::printf("%s: %zu inputs and the empty one, no finding\n", argv[0], inputs.size());
  return 0;
}
