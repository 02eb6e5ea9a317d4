// gateway-sim: a gateway of the Arvelon family without hardware, for rehearsing an update.
//
//   gateway-sim --flash FILE [--product-type N] [--address A] [--boot]
//               [--drop P] [--duplicate P] [--seed S] [--corrupt-reads] [--verbose]

#include <arpa/inet.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/product/product.h"
#include "core/util/command_line.h"
#include "gateway.h"
#include "orvendal_build.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void on_signal(int) {
  g_stop = 1;
}

constexpr const char* kUsage =
    "usage: gateway-sim --flash FILE [options]\n"
    "\n"
    "A simulated gateway: its application answers on the application port, its boot loader\n"
    "takes control requests and TFTP transfers on the two boot ports, and its memory is FILE.\n"
    "\n"
    "  --flash FILE          the gateway's memory (created erased when missing)\n"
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
    "  --verbose             log every datagram decision\n"
    "  --version             print the version and end\n";

bool parse_number(std::string_view text, unsigned long long max, unsigned long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const std::string s(text);
  errno = 0;
  out = std::strtoull(s.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0' && out <= max && s[0] != '-';
}

bool parse_probability(std::string_view text, double& out) {
  const std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return !s.empty() && end && *end == '\0' && out >= 0.0 && out <= 1.0;
}

// The options of `args` into `o`; a usage error says why on stderr and gives 2.
std::optional<int> read_options(const std::vector<std::string>& args, orv::sim::GatewayOptions& o) {
  const orv::CommandArgs a = orv::parse_command_args(
      args,
      {"--flash FILE", "--flash-size", "--product-type", "--address", "--app-port", "--boot-port",
       "--boot-port-sec", "--drop", "--duplicate", "--seed"},
      {"--boot", "--verbose", "--corrupt-reads"});
  auto usage_error = [](const std::string& message) {
    std::cerr << "gateway-sim: " << message << "\n" << kUsage;
    return 2;
  };
  if (!a.error.empty()) return usage_error(a.error);
  if (a.help) {
    std::cout << kUsage;
    return 0;
  }
  if (!a.positional.empty()) {
    return usage_error("unexpected argument \"" + a.positional.front() + "\"");
  }
  const std::string* flash = a.value("--flash");
  if (flash == nullptr) return usage_error("--flash FILE is required");
  o.flash = *flash;
  o.start_in_boot = a.has("--boot");
  o.verbose = a.has("--verbose");
  o.corrupt_reads = a.has("--corrupt-reads");

  for (const auto& [option, value] : a.values) {
    unsigned long long n = 0;
    auto bad = [&](const char* what) {
      std::cerr << "gateway-sim: " << option << " \"" << value << "\" is not " << what << "\n";
      return 2;
    };
    if (option == "--flash-size") {
      if (!parse_number(value, 64ull << 20, n) || n == 0) return bad("a size up to 64 MiB");
      o.flash_size = n;
    } else if (option == "--product-type") {
      if (!parse_number(value, 100000, n) || !orv::find_product(static_cast<int>(n))) {
        return bad("a product type of the family");
      }
      o.product_type = static_cast<int>(n);
    } else if (option == "--address") {
      in_addr address{};
      if (inet_pton(AF_INET, value.c_str(), &address) != 1) return bad("an IPv4 address");
      o.address = ntohl(address.s_addr);
    } else if (option == "--app-port" || option == "--boot-port" || option == "--boot-port-sec") {
      if (!parse_number(value, 65535, n) || n == 0) return bad("a port");
      (option == "--app-port"    ? o.application_port
       : option == "--boot-port" ? o.boot_port
                                 : o.boot_port_sec) = static_cast<uint16_t>(n);
    } else if (option == "--drop") {
      if (!parse_probability(value, o.drop)) return bad("a probability from 0 to 1");
    } else if (option == "--duplicate") {
      if (!parse_probability(value, o.duplicate)) return bad("a probability from 0 to 1");
    } else if (option == "--seed") {
      if (!parse_number(value, ~0ull, n)) return bad("a number");
      o.seed = n;
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << orv::build::kVersion << '\n';
    return 0;
  }
  orv::sim::GatewayOptions o;
  if (const auto done = read_options(std::vector<std::string>(argv + 1, argv + argc), o)) {
    return *done;
  }

  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  orv::sim::Gateway gateway(o);
  if (auto st = gateway.open()) {
    std::cerr << "gateway-sim: " << st->message << "\n";
    return 1;
  }
  gateway.run(g_stop);
  return 0;
}
