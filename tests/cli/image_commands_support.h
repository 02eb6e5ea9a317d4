// Helpers of the compile, validate and dump command tests: run orvendal-cli in this process or
// as the built program, and copy a fixture configuration into a temporary folder.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace orv::test {

struct CommandRun {
  int code;
  std::string out;
  std::string err;
};

// orvendal-cli COMMAND ARGS... in this process, for a build of product type 4.
inline CommandRun cli(std::vector<std::string> args) {
  args.insert(args.begin(), "orvendal-cli");
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  std::ostringstream out;
  std::ostringstream err;
  const int code = orv::cli::run(static_cast<int>(argv.size()), argv.data(), 4, out, err);
  return {code, out.str(), err.str()};
}

// The built program with `args` (already quoted for the shell); its exit code and stdout.
inline CommandRun program(const std::string& args) {
  const std::string command =
      (std::filesystem::path(ORVENDAL_PROGRAM_DIR) / "orvendal-cli").string() + " " + args +
      " 2>/dev/null";
  ShellRun r = run_shell(command);
  return {r.code, std::move(r.out), ""};
}

// A copy of tests/data/configs/`name` in `dir` (an empty folder when there is no such fixture).
inline std::filesystem::path config(const TempDir& dir, const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(ORVENDAL_TEST_DATA_DIR) / "configs" / name;
  const fs::path to = dir.path() / name;
  fs::create_directories(to);
  if (fs::exists(from)) fs::copy(from, to, fs::copy_options::recursive);
  return to;
}

}  // namespace orv::test
