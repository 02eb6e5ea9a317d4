/*
 * Helpers for tests that need knxd. They read the environment that the namespace script sets, and
 * run knxd's control script and knxtool through the shell. Each helper returns an exit status or
 * the captured output rather than throwing.
 */
#include "support/knxd_fixture.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace orv::test {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  // Returns -1 when the shell did not exit normally, for example when it was killed by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool knxd_running() {
  return env("ORV_NETNS") == "1" && !env("ORV_KNXD_PORT").empty();
}

std::string knxd_skip_reason() {
  return "needs knxd in a private network namespace: run through tests/support/knxd_netns.sh";
}

knxnet::LinkOptions knxd_options() {
  knxnet::LinkOptions o;
  o.host = env("ORV_KNXD_HOST");
  o.port = static_cast<uint16_t>(std::atoi(env("ORV_KNXD_PORT").c_str()));
  o.connect_timeout_ms = 3000;
  return o;
}

int knxd_ctl(const std::string& command) {
  return run(env("ORV_KNXD_CTL") + " " + command);
}

int knxtool(const std::string& arguments) {
  const std::string socket = env("ORV_KNXD_SOCKET");
  const auto space = arguments.find(' ');
  // The socket goes right after the subcommand: "groupswrite 1/2/3 1" becomes "knxtool groupswrite
  // local:SOCKET 1/2/3 1". `arguments` must contain a space, because substr of npos throws.
  return run("knxtool " + arguments.substr(0, space) + " local:" + socket +
             arguments.substr(space) + " >/dev/null");
}

std::string knxtool_listen(const std::string& group_address, const std::function<void()>& action) {
  const std::string command = "timeout 2 knxtool grouplisten local:" + env("ORV_KNXD_SOCKET") +
                              " " + group_address + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return "popen failed";
  // The pause gives the listener time to attach before `action` sends. `timeout 2` then ends the
  // listener, which closes the pipe and ends the read loop.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  action();
  std::string out;
  char buf[256];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  ::pclose(p);
  return out;
}

bool routing_allowed() {
  return env("ORV_NETNS") == "1";
}

}  // namespace orv::test
