// A gateway-sim --image running as a child process for the live view's tests: the twin's Modbus
// slave on a loopback address.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::test {

class TwinProcess {
 public:
  // Writes `image` beside the log in `dir` and starts gateway-sim on `address`:`port` with the
  // extra options; waits until it says "ready" (fails the test when it does not).
  TwinProcess(const std::filesystem::path& dir, const std::vector<uint8_t>& image,
              std::string address, uint16_t port, std::vector<std::string> extra = {});
  ~TwinProcess();
  TwinProcess(const TwinProcess&) = delete;
  TwinProcess& operator=(const TwinProcess&) = delete;

  void start();
  void stop();  // SIGTERM, and waits
  bool running() const { return pid_ > 0; }

 private:
  std::filesystem::path image_, log_;
  std::vector<std::string> args_;
  pid_t pid_ = -1;
};

}  // namespace orv::test
