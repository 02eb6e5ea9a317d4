// The system's ping program as the fallback of the echo when no ICMP socket can be had: run with
// an argument vector (no shell), only ever with a dotted address, read by its exit code. The
// programs here are fakes written by the tests; the real one is run only as a normal user
// towards 127.0.0.1.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/update/echo_client.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Kind = PingProgramResult::Kind;

// A fake ping program: writes its arguments, one a line, to `args` beside it, then runs `body`.
class FakePing : public ::testing::Test {
 protected:
  fs::path make(const std::string& name, const std::string& body) {
    const fs::path program =
        dir_.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                             args_file().string() + "\"\n" + body + "\n");
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }
  fs::path args_file() const { return dir_.path() / "args"; }
  std::string args() const {
    std::ifstream in(args_file());
    std::string all;
    for (std::string line; std::getline(in, line);)
      all += (all.empty() ? "" : " ") + line;
    return all;
  }
  static EchoOptions program_only(const fs::path& program) {
    return {kEchoTimeoutMs, false, false, program.string()};
  }

  test::TempDir dir_;
};

TEST_F(FakePing, ExitCodeIsTheAnswer) {
  struct Case {
    const char* name;
    std::string body;
    Kind kind;
    const char* reason;  // part of the reason of a failure
  };
  const Case cases[] = {
      {"a reply", "exit 0", Kind::Answered, ""},
      {"no reply", "exit 1", Kind::Silent, ""},
      {"refused by the system", "echo 'ping: socket: Operation not permitted' >&2\nexit 2",
       Kind::Failed, "ended with exit code 2 (ping: socket: Operation not permitted)"},
      {"killed", "kill -9 $$", Kind::Failed, "ended by signal 9"},
      {"hangs", "exec sleep 30", Kind::Silent, "did not end in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = make("fake-ping", c.body);
    const PingProgramResult r = run_ping_program("127.0.0.1", program_only(program));
    EXPECT_EQ(r.kind, c.kind) << r.reason;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    EXPECT_EQ(args(), "-n -q -c 1 -W 1 -s 89 127.0.0.1");
    fs::remove(args_file());
  }
}

TEST_F(FakePing, ProgramThatCannotStart) {
  struct Case {
    const char* name;
    std::string program;
    const char* reason;
  };
  const fs::path not_executable = dir_.write("not-executable", "#!/bin/sh\nexit 0\n");
  const Case cases[] = {
      {"missing", (dir_.path() / "missing-ping").string(), "No such file or directory"},
      {"not executable", not_executable.string(), "Permission denied"},
      {"not on PATH", "orv-no-such-ping-program", "No such file or directory"},
      {"none configured", "", "no ping program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PingProgramResult r =
        run_ping_program("127.0.0.1", {kEchoTimeoutMs, true, true, c.program});
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
  }
}

// Nothing but four decimal octets ever reaches the program's arguments.
TEST_F(FakePing, OnlyADottedAddressIsPassed) {
  const fs::path program = make("fake-ping", "exit 0");
  for (const char* address : {"127.0.0.1; touch /tmp/x", "-f", "127.0.0.1 -f", "", "256.0.0.1",
                              "localhost", "127.0.0", "$(reboot)"}) {
    SCOPED_TRACE(address);
    const PingProgramResult r = run_ping_program(address, program_only(program));
    EXPECT_EQ(r.kind, Kind::Failed);
    EXPECT_FALSE(fs::exists(args_file())) << "the program ran with " << args();
  }
}

TEST_F(FakePing, BareNameIsLookedUpOnPath) {
  make("orv-fake-ping", "exit 0");
  const char* old = std::getenv("PATH");
  const std::string saved = old ? old : "";
  ::setenv("PATH", (dir_.path().string() + ":" + saved).c_str(), 1);
  const PingProgramResult r = run_ping_program("127.0.0.1", program_only("orv-fake-ping"));
  ::setenv("PATH", saved.c_str(), 1);
  EXPECT_EQ(r.kind, Kind::Answered) << r.reason;
}

// The echo with no socket of ours: the typed address reaches the program in its plain form, and
// its answer is the echo's.
TEST_F(FakePing, EchoFallsBackToTheProgram) {
  struct Case {
    const char* name;
    std::string body;
    EchoOutcome outcome;
    std::size_t bytes;
    bool by_program;
  };
  const Case cases[] = {
      {"a reply", "exit 0", EchoOutcome::Found, kEchoPayload.size(), true},
      {"no reply", "exit 1", EchoOutcome::NotFound, 0, true},
      {"the program fails", "exit 2", EchoOutcome::NoSocket, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path program = make("fake-ping", c.body);
    const EchoResult r = icmp_echo(" 127.000.0.01 ", program_only(program));
    EXPECT_EQ(r.outcome, c.outcome) << r.detail;
    EXPECT_EQ(r.bytes_received, c.bytes);
    EXPECT_EQ(r.by_ping_program, c.by_program);
    EXPECT_EQ(args(), "-n -q -c 1 -W 1 -s 89 127.0.0.1");
  }
}

// The program's own round-trip time reaches the echo's result; its header and errors do not
// confuse it, and a summary it does not print leaves none.
TEST_F(FakePing, TheProgramsRoundTripTimeIsKept) {
  const fs::path program =
      make("fake-ping",
           "echo 'PING 127.0.0.1 (127.0.0.1) 89(117) bytes of data.'\n"
           "echo 'warning: something' >&2\n"
           "echo '1 packets transmitted, 1 received, 0% packet loss, time 0ms'\n"
           "echo 'rtt min/avg/max/mdev = 0.041/0.052/0.060/0.000 ms'\nexit 0");
  const PingProgramResult r = run_ping_program("127.0.0.1", program_only(program));
  EXPECT_EQ(r.kind, Kind::Answered);
  ASSERT_TRUE(r.round_trip_ms);
  EXPECT_DOUBLE_EQ(*r.round_trip_ms, 0.052);
  const EchoResult echo = icmp_echo("127.0.0.1", program_only(program));
  ASSERT_TRUE(echo.program_round_trip_ms);
  EXPECT_DOUBLE_EQ(*echo.program_round_trip_ms, 0.052);

  const fs::path quiet = make("quiet-ping", "exit 0");
  EXPECT_FALSE(run_ping_program("127.0.0.1", program_only(quiet)).round_trip_ms);
}

TEST(PingRoundTrip, SummaryLinesOfPingPrograms) {
  struct Case {
    const char* name;
    const char* output;
    std::optional<double> ms;
  };
  const Case cases[] = {
      {"iputils", "rtt min/avg/max/mdev = 0.045/0.051/0.060/0.004 ms\n", 0.051},
      {"busybox", "round-trip min/avg/max = 0.1/0.2/0.3 ms\n", 0.2},
      {"no summary", "1 packets transmitted, 0 received\n", std::nullopt},
      {"no number", "rtt min/avg/max/mdev = 1/x/2/3 ms", std::nullopt},
      {"cut short", "rtt min/avg/max/mdev = 0.045", std::nullopt},
      {"absurd", "rtt min/avg/max/mdev = 1/99999999999/2/3 ms", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ping_round_trip_ms(c.output), c.ms);
  }
}

// Only when neither a socket nor the program works does the user read the cause and the fix.
TEST(PingProgramFallback, ResultWithoutASocket) {
  const PingProgramResult answered{Kind::Answered, "", std::nullopt};
  const PingProgramResult silent{Kind::Silent, "", std::nullopt};
  const PingProgramResult failed{Kind::Failed, "cannot start \"ping\": No such file or directory",
                                 std::nullopt};
  struct Case {
    const char* name;
    int datagram_errno;
    int raw_errno;
    const PingProgramResult* program;
    EchoOutcome outcome;
    int text;
    const char* suffix;
  };
  const Case cases[] = {
      {"the program answers", EACCES, EPERM, &answered, EchoOutcome::Found, -1, ""},
      {"the program hears nothing", EACCES, EPERM, &silent, EchoOutcome::NotFound, -1, ""},
      {"forbidden and no program", EACCES, EPERM, &failed, EchoOutcome::NotPermitted,
       kTextPingNotPermittedAtAll,
       "ICMP datagram socket: Permission denied, raw ICMP socket: Operation not permitted, ping "
       "program: cannot start \"ping\": No such file or directory"},
      {"out of descriptors and no program", EMFILE, 0, &failed, EchoOutcome::NoSocket,
       kTextPingNoSocket,
       "ICMP datagram socket: Too many open files, ping program: cannot start \"ping\": No such "
       "file or directory"},
      {"the program not tried", EACCES, EPERM, nullptr, EchoOutcome::NotPermitted,
       kTextPingNotPermitted,
       "ICMP datagram socket: Permission denied, raw ICMP socket: Operation not permitted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EchoResult r = no_socket_result(c.datagram_errno, c.raw_errno, c.program);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.suffix, c.suffix);
  }
}

// A normal user (nobody), who has neither an ICMP datagram socket (unless the system's
// net.ipv4.ping_group_range lets every group have one) nor a raw socket: the echo to the loopback
// is found through the system's ping program, or, where that cannot be used either, the message
// names the cause and the fix.
TEST(PingProgramFallback, NormalUserReachesTheLoopback) {
  constexpr unsigned kNobody = 65534;
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to become another user";
  int pipe_fd[2];
  ASSERT_EQ(::pipe(pipe_fd), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fd[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(2);
    }
    const EchoResult r = icmp_echo("127.0.0.1");
    const int answer[3] = {static_cast<int>(r.outcome), r.text, r.by_ping_program ? 1 : 0};
    ::_exit(::write(pipe_fd[1], answer, sizeof answer) == sizeof answer ? 0 : 3);
  }
  ::close(pipe_fd[1]);
  int answer[3] = {-1, -1, -1};
  const ssize_t got = ::read(pipe_fd[0], answer, sizeof answer);
  ::close(pipe_fd[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof answer));
  if (answer[0] == static_cast<int>(EchoOutcome::NotPermitted)) {
    EXPECT_EQ(answer[1], kTextPingNotPermittedAtAll) << "the message names the fix";
    GTEST_SKIP() << "this system lets a normal user ping neither with a socket nor its program";
  }
  EXPECT_EQ(answer[0], static_cast<int>(EchoOutcome::Found));
}

}  // namespace
}  // namespace orv
