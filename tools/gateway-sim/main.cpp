// gateway-sim: a gateway of the Arvelon family without hardware, for rehearsing an update.
//
//   gateway-sim --flash FILE [--product-type N] [--address A] [--boot]
//               [--drop P] [--duplicate P] [--seed S] [--corrupt-reads] [--verbose]
//               [--modbus-port P] [--modbus-drop P] [--modbus-delay MS] [--register-order O]
//               [--knx HOST[:PORT]] [--knx-drop P] [--knx-heartbeat MS]
//   gateway-sim --image FILE [--address A] [--modbus-port P] ...   (the configuration alone)

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/knxnet/group_link.h"
#include "core/product/product.h"
#include "core/util/command_line.h"
#include "gateway.h"
#include "knx_side.h"
#include "orvendal_build.h"

namespace {

// Set only by on_signal and read by both run loops to end them; a volatile sig_atomic_t is the
// type a signal handler may write.
volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) {
  g_stop = 1;
}

// Printed on stdout for help, and on stderr after every usage error.
constexpr const char* kUsage =
    "usage: gateway-sim --flash FILE [options]\n"
    "       gateway-sim --image FILE [options]\n"
    "\n"
    "A simulated gateway: its application answers on the application port, its boot loader\n"
    "takes control requests and TFTP transfers on the two boot ports, and its memory is FILE.\n"
    "A type 4 gateway runs the configuration its flash holds (from the start, and from the\n"
    "moment an update writes one): a Modbus TCP slave serves its data area. With --image it\n"
    "runs the configuration of a device image, without flash and update protocol.\n"
    "\n"
    "  --flash FILE          the gateway's memory (created erased when missing)\n"
    "  --image FILE          a type 4 device image to run\n"
    "  --flash-size BYTES    size of a new flash file (default 524288)\n"
    "  --product-type N      product type of the gateway (default 4)\n"
    "  --address A           IPv4 address to listen on (default 127.0.0.1)\n"
    "  --app-port P          application port (default 10000)\n"
    "  --boot-port P         boot port (default 2008)\n"
    "  --boot-port-sec P     secondary boot port (default 2007)\n"
    "  --boot                start in the boot loader instead of the application\n"
    "  --drop P              lose each incoming datagram with probability P (0 to 1)\n"
    "  --duplicate P         deliver each incoming datagram twice with probability P\n"
    "  --seed S              seed of the fault injection (default 1)\n"
    "  --corrupt-reads       change one byte of every read (to show read-back checks)\n"
    "  --modbus-port P       port of the Modbus TCP slave (default: the configuration's)\n"
    "  --modbus-drop P       do not send each Modbus answer with probability P (0 to 1)\n"
    "  --modbus-delay MS     send every Modbus answer MS milliseconds late\n"
    "  --register-order O    high-first (default: byte 2r is the high byte of register r)\n"
    "                        or low-first\n"
    "  --knx HOST[:PORT]     the KNXnet/IP server of the KNX side (port 3671 by default);\n"
    "                        without it the KNX side is idle and its telegrams are logged\n"
    "  --knx-drop P          lose each telegram, either way, with probability P (0 to 1)\n"
    "  --knx-heartbeat MS    period of the tunnel's heartbeat (default 60000)\n"
    "  --verbose             log every datagram decision\n"
    "  --version             print the version and end\n";

// Reads an unsigned number up to max in any form strtoull takes with base 0, so "0x10" gives 16
// and "010" gives 8. Empty text, trailing characters, overflow and a leading minus, which strtoull
// would turn into a huge value, are refused.
bool parse_number(std::string_view text, unsigned long long max, unsigned long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const std::string s(text);
  // strtoull sets errno only on failure, so a stale value must be cleared first.
  errno = 0;
  out = std::strtoull(s.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0' && out <= max && s[0] != '-';
}

// Takes any strtod form from 0 to 1, so "0.25" and "1e-2" pass. NaN fails both comparisons and is
// refused, as is trailing text.
bool parse_probability(std::string_view text, double& out) {
  const std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == '\0' && out >= 0.0 && out <= 1.0;
}

// The options of `args` into `o`; a usage error says why on stderr and gives 2.
std::optional<int> read_options(const std::vector<std::string>& args, orv::sim::GatewayOptions& o,
                                std::string& image_file, std::optional<orv::sim::KnxOptions>& knx) {
  // The first list names the options that take a value and the second the flags; "--flash FILE"
  // and "--image FILE" are looked up below as "--flash" and "--image".
  const orv::CommandArgs a = orv::parse_command_args(
      args,
      {"--flash FILE", "--image FILE", "--flash-size", "--product-type", "--address", "--app-port",
       "--boot-port", "--boot-port-sec", "--drop", "--duplicate", "--seed", "--modbus-port",
       "--modbus-drop", "--modbus-delay", "--register-order", "--knx", "--knx-drop",
       "--knx-heartbeat"},
      {"--boot", "--verbose", "--corrupt-reads"});
  auto usage_error = [](const std::string& message) {
    std::cerr << "gateway-sim: " << message << "\n" << kUsage;
    return 2;
  };
  if (!a.error.empty()) return usage_error(a.error);
  // Help ends the program with 0 through the caller, like any value returned here.
  if (a.help) {
    std::cout << kUsage;
    return 0;
  }
  if (!a.positional.empty()) {
    return usage_error("unexpected argument \"" + a.positional.front() + "\"");
  }
  const std::string* flash = a.value("--flash");
  const std::string* image = a.value("--image");
  // Exactly one of the two: both or neither is a usage error.
  if ((flash == nullptr) == (image == nullptr)) {
    return usage_error("one of --flash FILE and --image FILE is required");
  }
  if (flash) o.flash = *flash;
  if (image) image_file = *image;
  o.start_in_boot = a.has("--boot");
  o.verbose = a.has("--verbose");
  o.corrupt_reads = a.has("--corrupt-reads");

  double knx_drop = 0.0;
  int knx_heartbeat = 60000;
  for (const auto& [option, value] : a.values) {
    unsigned long long n = 0;
    auto bad = [&](const char* what) {
      std::cerr << "gateway-sim: " << option << " \"" << value << "\" is not " << what << "\n";
      return 2;
    };
    if (option == "--flash-size") {
      // The cap 64ull << 20 is 67108864 bytes; zero is refused as well.
      if (!parse_number(value, 64ull << 20, n) || n == 0) return bad("a size up to 64 MiB");
      o.flash_size = n;
    } else if (option == "--product-type") {
      // The type must be one find_product knows; the cap of 100000 keeps the int cast exact.
      if (!parse_number(value, 100000, n) || !orv::find_product(static_cast<int>(n))) {
        return bad("a product type of the family");
      }
      o.product_type = static_cast<int>(n);
    } else if (option == "--address") {
      in_addr address{};
      if (inet_pton(AF_INET, value.c_str(), &address) != 1) return bad("an IPv4 address");
      o.address = ntohl(address.s_addr);
    } else if (option == "--app-port" || option == "--boot-port" || option == "--boot-port-sec") {
      // The conditional chooses which field gets the port; port 0 is refused.
      if (!parse_number(value, 65535, n) || n == 0) return bad("a port");
      (option == "--app-port"    ? o.application_port
       : option == "--boot-port" ? o.boot_port
                                 : o.boot_port_sec) = static_cast<uint16_t>(n);
    } else if (option == "--drop") {
      if (!parse_probability(value, o.drop)) return bad("a probability from 0 to 1");
    } else if (option == "--duplicate") {
      if (!parse_probability(value, o.duplicate)) return bad("a probability from 0 to 1");
    } else if (option == "--seed") {
      // ~0ull admits any 64-bit seed.
      if (!parse_number(value, ~0ull, n)) return bad("a number");
      o.seed = n;
    } else if (option == "--modbus-port") {
      if (!parse_number(value, 65535, n) || n == 0) return bad("a port");
      o.twin.modbus_port = static_cast<uint16_t>(n);
    } else if (option == "--modbus-drop") {
      if (!parse_probability(value, o.twin.modbus_drop)) return bad("a probability from 0 to 1");
    } else if (option == "--modbus-delay") {
      // A delay of 0 is allowed.
      if (!parse_number(value, 60000, n)) return bad("a delay from 0 to 60000 ms");
      o.twin.modbus_delay_ms = static_cast<unsigned>(n);
    } else if (option == "--knx") {
      // KnxOptions exists once --knx is seen, so that parse_server can fill its link; drop, seed
      // and heartbeat are set after the loop.
      knx.emplace();
      if (orv::knxnet::parse_server(value, knx->link)) return bad("HOST or HOST:PORT (IPv4)");
    } else if (option == "--knx-drop") {
      if (!parse_probability(value, knx_drop)) return bad("a probability from 0 to 1");
    } else if (option == "--knx-heartbeat") {
      if (!parse_number(value, 3600000, n) || n < 100)
        return bad("a period from 100 to 3600000 ms");
      knx_heartbeat = static_cast<int>(n);
    } else if (option == "--register-order") {
      if (value != "high-first" && value != "low-first") return bad("high-first or low-first");
      o.twin.order = value == "high-first" ? orv::twin::RegisterOrder::HighFirst
                                           : orv::twin::RegisterOrder::LowFirst;
    }
  }
  // These are copied after the loop so the twin gets address, seed and verbosity whatever order
  // the options came in; the KNX side shares the same seed.
  o.twin.address = o.address;
  o.twin.seed = o.seed;
  o.twin.verbose = o.verbose;
  if (knx) {
    knx->drop = knx_drop;
    knx->seed = o.seed;
    knx->verbose = o.verbose;
    knx->link.heartbeat_ms = knx_heartbeat;
    // The acknowledgement timeout is a quarter of the heartbeat, at most 1 s: 60000 gives 1000 ms,
    // 2000 gives 500 ms, 100 gives 25 ms.
    knx->link.ack_timeout_ms = std::min(1000, knx_heartbeat / 4);
    // A server that is not there holds up a stop at most this long.
    knx->link.connect_timeout_ms = 3000;
  } else if (a.value("--knx-drop") || a.value("--knx-heartbeat")) {
    // KNX-only options without --knx are refused even though their values passed the checks above.
    return usage_error("--knx-drop and --knx-heartbeat need --knx");
  }
  // No value means go on running.
  return std::nullopt;
}

// Set during static initialisation before main, so log stamps count from program start.
const auto g_started = std::chrono::steady_clock::now();

// One line of the log, written whole (the KNX side logs from its own threads).
void log_line(const std::string& line) {
  const double t =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - g_started).count();
  char stamp[32];
  // %8.3f pads to eight characters: 2.5 s gives "[   2.500] ".
  std::snprintf(stamp, sizeof stamp, "[%8.3f] ", t);
  const std::string whole = stamp + line + "\n";
  // Stamp, text and newline leave in one fwrite and are flushed at once.
  std::fwrite(whole.data(), 1, whole.size(), stdout);
  std::fflush(stdout);
}

// The KNX side of `server`, when --knx names one.
std::unique_ptr<orv::sim::KnxSide> attach_knx(const std::optional<orv::sim::KnxOptions>& options,
                                              orv::sim::TwinServer& server) {
  // Without --knx the server gets no bus at all.
  if (!options) return nullptr;
  auto knx = std::make_unique<orv::sim::KnxSide>(*options, log_line);
  // The bus callbacks hold this raw pointer, so the caller keeps the returned object and stops it
  // at the end of its run.
  orv::sim::KnxSide* k = knx.get();
  orv::sim::TwinServer::Bus bus;
  // The server polls this descriptor to learn that telegrams are waiting, then calls take.
  bus.fd = k->wake_fd();
  bus.take = [k] {
    std::vector<orv::sim::TwinServer::BusValue> values;
    for (auto& t : k->take()) {
      if (t.apci == orv::knxnet::Apci::Read) continue;  // the twin answers no reads
      values.push_back({t.destination, orv::twin::Payload{std::move(t.payload), t.short_form}});
    }
    return values;
  };
  bus.connected = [k] { return k->connected(); };
  bus.lost = [k] { return k->lost(); };
  bus.send = [k](const orv::twin::Telegram& t) { k->send(t); };
  server.attach_bus(std::move(bus));
  k->start();
  return knx;
}

// --image: the configuration of FILE alone, until a signal.
int run_image(const std::string& file, const orv::sim::GatewayOptions& o,
              const std::optional<orv::sim::KnxOptions>& knx_options) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::cerr << "gateway-sim: cannot read " << file << "\n";
    return 1;
  }
  // An image is 26624 bytes; a few more are read only to say that the file is not one.
  std::vector<uint8_t> bytes(orv::twin::kImageBytes + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // gcount keeps what was actually read: a file of exactly 26624 bytes passes, a longer one fills
  // all 26625 bytes and a shorter one stays short, and both fail.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() != orv::twin::kImageBytes) {
    std::cerr << "gateway-sim: " << file << " is not a type 4 device image ("
              << orv::twin::kImageBytes << " bytes)\n";
    return 1;
  }
  orv::sim::TwinServer server(o.twin, log_line);
  // A returned status is a failure with its message.
  if (auto st = server.run_image(bytes)) {
    std::cerr << "gateway-sim: " << st->message << "\n";
    return 1;
  }
  // A server that is not running after a start without status ends the program with 1 and no
  // message.
  if (!server.running()) return 1;
  const auto knx = attach_knx(knx_options, server);
  log_line("ready");
  while (!g_stop) {
    std::vector<pollfd> fds;
    server.add_poll_fds(fds);
    // At most 200 ms per wait, so g_stop is looked at that often even without traffic or
    // deadlines.
    int timeout = 200;
    if (const auto due = server.next_deadline()) {
      // Rounded up so poll does not wake just before the deadline: 35.2 ms gives 36. A passed
      // deadline clamps to 0.
      const auto ms =
          std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now())
              .count();
      timeout = static_cast<int>(std::clamp<long long>(ms, 0, timeout));
    }
    // EINTR from a signal goes on to the g_stop test; any other poll error ends the loop, still
    // followed by the orderly stop below and exit 0.
    if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
    // Runs after a timeout too, when no descriptor is ready; tick then does the deadline work.
    server.handle(fds);
    server.tick();
  }
  // The KNX side stops before the server whose bus callbacks it serves.
  if (knx) knx->stop();
  server.stop();
  log_line("stopped");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --version counts only as the sole argument; it is in neither option list of read_options.
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << orv::build::kVersion << '\n';
    return 0;
  }
  orv::sim::GatewayOptions o;
  std::string image_file;
  std::optional<orv::sim::KnxOptions> knx_options;
  // Any value from read_options ends the program with it: 0 after help, 2 after a usage error.
  if (const auto done = read_options(std::vector<std::string>(argv + 1, argv + argc), o, image_file,
                                     knx_options)) {
    return *done;
  }

  // The flags stay zero and the handler only sets g_stop; a poll it interrupts returns EINTR to
  // the loop.
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);  // a Modbus client that leaves mid-answer ends its connection only

  // Image mode builds no Gateway: no flash, no boot ports.
  if (!image_file.empty()) return run_image(image_file, o, knx_options);

  orv::sim::Gateway gateway(o);
  std::unique_ptr<orv::sim::KnxSide> knx;
  // Without a twin the KNX options are accepted but never used.
  if (gateway.twin()) knx = attach_knx(knx_options, *gateway.twin());
  // An open failure ends the program with 1 and its message.
  if (auto st = gateway.open()) {
    std::cerr << "gateway-sim: " << st->message << "\n";
    return 1;
  }
  // Runs until a signal sets g_stop.
  gateway.run(g_stop);
  if (knx) knx->stop();
  return 0;
}
