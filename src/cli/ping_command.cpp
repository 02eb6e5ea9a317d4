// orvendal-cli ping: the Update Device window's echo, sent COUNT times, one line per answer.
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/formats/formats.h"
#include "core/text/text_table.h"
#include "core/update/echo_client.h"

namespace orv::cli {
namespace {

// Help text for kCommand. Status 2 covers both usage errors and an echo the address or system
// refuses, which stops the loop at once.
constexpr std::string_view kUsage =
    "usage: orvendal-cli ping ADDRESS [--count N] [--timeout MS]\n"
    "\n"
    "Sends the ICMP echo of the Update Device window to ADDRESS, N times (default 4), one second\n"
    "apart, and prints one line per answer: \"reply from ADDRESS: 89 bytes in 0.4 ms\" or\n"
    "\"no reply from ADDRESS within 400 ms\". Where the system allows no ICMP socket, the "
    "system's\n"
    "ping program sends the echo: the line then says so, with the round-trip time that program\n"
    "measured (\"reply from ADDRESS: 89 bytes in 0.045 ms (by the system's ping program)\").\n"
    "\n"
    "options:\n"
    "  --count N                echoes to send, 1 to 1000 (default 4)\n"
    "  --timeout MS             wait for each reply, 1 to 60000 ms (default 400)\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 at least one reply, 1 none, 2 usage error, or the address or the system\n"
    "refuses the echo\n";

constexpr CommandUsage kCommand{"ping", kUsage, "ADDRESS"};

// Returns fallback when the option is absent. Text that does not parse as int32, or lies outside
// lo..hi, sets error and yields nullopt. Example: --count 0 gives "--count must be a whole number
// from 1 to 1000, not "0"".
std::optional<int> number_option(const CommandArgs& a, std::string_view name, int fallback, int lo,
                                 int hi, std::string& error) {
  const std::string* text = a.value(name);
  if (!text) return fallback;
  int v = 0;
  if (!parse_int32(*text, v) || v < lo || v > hi) {
    error = std::string(name) + " must be a whole number from " + std::to_string(lo) + " to " +
            std::to_string(hi) + ", not \"" + *text + "\"";
    return std::nullopt;
  }
  return v;
}

}  // namespace

int cmd_ping(const std::vector<std::string>& args, Io io) {
  const CommandArgs a = parse_command_args(args, {"--count", "--timeout"}, {});
  if (const auto done = usage_or_help(a, io, kCommand)) return *done;
  std::string error;
  const auto count = number_option(a, "--count", 4, 1, 1000, error);
  const auto timeout = number_option(a, "--timeout", kEchoTimeoutMs, 1, 60000, error);
  // *count and *timeout are read only after this check: each is nullopt only when error was
  // filled.
  if (!error.empty()) return usage_error(io, kCommand, error);
  const std::string& address = a.positional[0];

  EchoOptions options;
  options.timeout_ms = *timeout;
  const TextTable texts;
  int replies = 0;
  for (int i = 0; i < *count; ++i) {
    // One second passes between echoes, with no wait before the first, so four echoes take about
    // three seconds plus their replies.
    if (i > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
    const auto start = std::chrono::steady_clock::now();
    const EchoResult r = icmp_echo(address, options);
    // Wall time around the whole icmp_echo call. That is the figure printed unless the system's
    // ping program reported its own time.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    switch (r.outcome) {
      case EchoOutcome::Found: {
        // The ping program's own measure: the time of starting it is not the echo's.
        char took[32];
        // The program's own time gets three decimals, e.g. 0.045; the locally measured time gets
        // one, e.g. 0.4.
        if (r.by_ping_program && r.program_round_trip_ms) {
          std::snprintf(took, sizeof took, "%.3f", *r.program_round_trip_ms);
        } else {
          std::snprintf(took, sizeof took, "%.1f", ms);
        }
        io.out << "reply from " << address << ": " << r.bytes_received << " bytes";
        // A reply from the ping program without a reported time prints no " in ... ms" part at
        // all.
        if (!r.by_ping_program || r.program_round_trip_ms) io.out << " in " << took << " ms";
        if (r.by_ping_program) io.out << " (by the system's ping program)";
        // std::endl flushes, so each line shows up as its answer arrives instead of after the
        // loop.
        io.out << std::endl;
        ++replies;
        break;
      }
      case EchoOutcome::NotFound:
        io.out << "no reply from " << address << " within " << *timeout << " ms"
               << (r.by_ping_program ? " (by the system's ping program)" : "") << std::endl;
        break;
      default: {
        // The address or the system refuses the echo: sending again changes nothing.
        std::string why = r.text >= 0 ? texts.text(r.text) + r.suffix : r.detail;
        if (why.empty()) why = r.detail;
        io.err << "orvendal-cli ping: " << address << ": " << why << "\n";
        return 2;
      }
    }
  }
  // A single reply among many echoes is enough for status 0.
  return replies > 0 ? 0 : 1;
}

}  // namespace orv::cli
