// A plain Modbus TCP client for the end-to-end tests, on libmodbus alone (none of our code talks
// Modbus here, so the twin is checked by an implementation that is not ours).
//
//   modbus-probe HOST PORT read FIRST COUNT [--input]   the registers in hex, one line, split into
//                                                       requests of at most 125 registers
//   modbus-probe HOST PORT write FIRST VALUE...         function 16 (function 6 for one value)
//   Options before the command: --timeout MS (default 2000).
// Exit 0; 3 with "exception: <text>" when the slave refuses; 4 when no answer comes; 2 usage.
#include <modbus.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: modbus-probe [--timeout MS] HOST PORT read FIRST COUNT [--input]\n"
               "       modbus-probe [--timeout MS] HOST PORT write FIRST VALUE...\n");
  return 2;
}

int failed(const char* what) {
  const int e = errno;
  const bool exception = e > MODBUS_ENOBASE && e <= EMBXGTAR;
  std::printf("%s: %s\n", exception ? "exception" : what, modbus_strerror(e));
  return exception ? 3 : 4;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  long timeout_ms = 2000;
  if (args.size() >= 2 && args[0] == "--timeout") {
    timeout_ms = std::strtol(args[1].c_str(), nullptr, 10);
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() < 4) return usage();
  modbus_t* ctx = modbus_new_tcp(args[0].c_str(), std::atoi(args[1].c_str()));
  if (!ctx) return usage();
  modbus_set_response_timeout(ctx, static_cast<uint32_t>(timeout_ms / 1000),
                              static_cast<uint32_t>(timeout_ms % 1000 * 1000));
  if (modbus_connect(ctx) != 0) {
    std::printf("connect: %s\n", modbus_strerror(errno));
    modbus_free(ctx);
    return 4;
  }
  int rc = 0;
  const int first = std::atoi(args[3].c_str());
  if (args[2] == "read" && args.size() >= 5) {
    const int count = std::atoi(args[4].c_str());
    const bool input = args.size() > 5 && args[5] == "--input";
    std::vector<uint16_t> regs(static_cast<std::size_t>(count > 0 ? count : 0));
    for (int done = 0; done < count && rc == 0;) {
      const int n = std::min(count - done, MODBUS_MAX_READ_REGISTERS);
      const int got = input ? modbus_read_input_registers(ctx, first + done, n, regs.data() + done)
                            : modbus_read_registers(ctx, first + done, n, regs.data() + done);
      if (got != n) {
        rc = failed("read");
        break;
      }
      done += n;
    }
    if (rc == 0) {
      for (std::size_t i = 0; i < regs.size(); ++i)
        std::printf("%s%04X", i ? " " : "", regs[i]);
      std::printf("\n");
    }
  } else if (args[2] == "write" && args.size() >= 5) {
    std::vector<uint16_t> values;
    for (std::size_t i = 4; i < args.size(); ++i)
      values.push_back(static_cast<uint16_t>(std::strtoul(args[i].c_str(), nullptr, 0)));
    const int n = static_cast<int>(values.size());
    const int got = n == 1 ? modbus_write_register(ctx, first, values[0])
                           : modbus_write_registers(ctx, first, n, values.data());
    if (got != (n == 1 ? 1 : n)) rc = failed("write");
  } else {
    rc = usage();
  }
  modbus_close(ctx);
  modbus_free(ctx);
  return rc;
}
