// orvendal-cli report: started as its own program, orvendal-report beside orvendal-cli, which
// writes the PDF with Qt's PDF writer; orvendal-cli itself loads no Qt.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/settings/settings.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace orv::cli {

int cmd_report(const std::vector<std::string>& args, Io io) {
  const std::filesystem::path program = running_program_folder() / "orvendal-report";
  std::error_code ec;
  if (!std::filesystem::exists(program, ec)) {
    io.err << "orvendal-cli report: " << program.string()
           << " is missing; it is built and installed with the configurator's windows\n";
    return 2;
  }
  std::vector<std::string> words{program.string(), "report"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  io.out.flush();
  io.err.flush();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    io.err << "orvendal-cli report: " << program.string()
           << " cannot be started: " << std::strerror(rc) << "\n";
    return 2;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 2;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  io.err << "orvendal-cli report: " << program.string() << " ended abnormally\n";
  return 1;
}

}  // namespace orv::cli
