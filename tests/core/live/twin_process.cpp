/*
 * Runs gateway-sim as a child process for tests. The constructor writes the image to a file,
 * builds the command line and calls start. start forks, sends the child's standard output to a log
 * file and polls that log for "ready". stop sends SIGTERM and reaps the child, and the destructor
 * calls stop. A pid_ above zero marks a running child, which makes start and stop safe to call
 * twice.
 */
#include "twin_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace orv::test {

TwinProcess::TwinProcess(const std::filesystem::path& dir, const std::vector<uint8_t>& image,
                         std::string address, uint16_t port, std::vector<std::string> extra)
    : image_(dir / ("twin-" + address + ".bin")), log_(dir / ("twin-" + address + ".log")) {
  std::ofstream(image_, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
  args_ = {std::string(ORVENDAL_PROGRAM_DIR) + "/gateway-sim",
           "--image",
           image_.string(),
           "--address",
           std::move(address),
           "--modbus-port",
           std::to_string(port)};
  args_.insert(args_.end(), extra.begin(), extra.end());
  start();
}

TwinProcess::~TwinProcess() {
  stop();
}

void TwinProcess::start() {
  if (pid_ > 0) return;
  // Removing the old log keeps a "ready" from an earlier run from ending the wait at once.
  std::filesystem::remove(log_);
  pid_ = fork();
  if (pid_ == 0) {
    const std::string log = log_.string();
    FILE* f = std::freopen(log.c_str(), "w", stdout);
    (void)f;
    std::vector<char*> argv;
    for (auto& a : args_)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // This is reached only when execv fails, and it keeps the child from returning into the test.
    _exit(127);
  }
  // The log is polled up to 200 times every 20 ms, so the wait lasts about four seconds.
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    if (s.str().find("ready") != std::string::npos) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "gateway-sim did not start: " << args_[0];
}

void TwinProcess::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

}  // namespace orv::test
