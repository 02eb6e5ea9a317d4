// gateway-sim: a gateway of the Arvelon family without hardware, for rehearsing an update.
//
//   gateway-sim --flash FILE [--product-type N] [--address A] [--boot]
//               [--drop P] [--duplicate P] [--seed S] [--corrupt-reads] [--verbose]

#include <arpa/inet.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "core/product/product.h"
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
    "  --verbose             log every datagram decision\n";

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

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::cout << orv::build::kVersion << '\n';
    return 0;
  }
  orv::sim::GatewayOptions o;
  bool have_flash = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--boot") {
      o.start_in_boot = true;
      continue;
    }
    if (arg == "--verbose") {
      o.verbose = true;
      continue;
    }
    if (arg == "--corrupt-reads") {
      o.corrupt_reads = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::cerr << "gateway-sim: " << arg << " needs a value\n" << kUsage;
      return 2;
    }
    const std::string_view value = argv[++i];
    unsigned long long n = 0;
    auto bad = [&](const char* what) {
      std::cerr << "gateway-sim: " << arg << " \"" << value << "\" is not " << what << "\n";
      return 2;
    };
    if (arg == "--flash") {
      o.flash = std::string(value);
      have_flash = true;
    } else if (arg == "--flash-size") {
      if (!parse_number(value, 64ull << 20, n) || n == 0) return bad("a size up to 64 MiB");
      o.flash_size = n;
    } else if (arg == "--product-type") {
      if (!parse_number(value, 100000, n) || !orv::find_product(static_cast<int>(n))) {
        return bad("a product type of the family");
      }
      o.product_type = static_cast<int>(n);
    } else if (arg == "--address") {
      in_addr a{};
      if (inet_pton(AF_INET, std::string(value).c_str(), &a) != 1) return bad("an IPv4 address");
      o.address = ntohl(a.s_addr);
    } else if (arg == "--app-port" || arg == "--boot-port" || arg == "--boot-port-sec") {
      if (!parse_number(value, 65535, n) || n == 0) return bad("a port");
      (arg == "--app-port"    ? o.application_port
       : arg == "--boot-port" ? o.boot_port
                              : o.boot_port_sec) = static_cast<uint16_t>(n);
    } else if (arg == "--drop") {
      if (!parse_probability(value, o.drop)) return bad("a probability from 0 to 1");
    } else if (arg == "--duplicate") {
      if (!parse_probability(value, o.duplicate)) return bad("a probability from 0 to 1");
    } else if (arg == "--seed") {
      if (!parse_number(value, ~0ull, n)) return bad("a number");
      o.seed = n;
    } else {
      std::cerr << "gateway-sim: unknown option " << arg << "\n" << kUsage;
      return 2;
    }
  }
  if (!have_flash) {
    std::cerr << "gateway-sim: --flash FILE is required\n" << kUsage;
    return 2;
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
