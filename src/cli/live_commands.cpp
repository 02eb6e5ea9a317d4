// orvendal-cli monitor and write: both sides of a running gateway's objects, and a value written
// to either side (core/live).
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/knxnet/frames.h"
#include "core/live/console_log.h"
#include "core/live/monitor.h"
#include "core/update/updater_params.h"

namespace orv::cli {
namespace {

using Json = nlohmann::ordered_json;

// monitor's help text. --address, shown as required, is checked in cmd_monitor, not by the parser.
constexpr std::string_view kMonitorUsage =
    "usage: orvendal-cli monitor DIR --address A [--port P] [--knx HOST[:PORT]] [--period MS]\n"
    "                            [--duration S] [--register-order high-first|low-first]\n"
    "                            [--knx-heartbeat MS] [--json]\n"
    "\n"
    "Reads the registers of the gateway at A every period and, with --knx, listens to the group\n"
    "telegrams through a KNXnet/IP server. Prints one line for each change of an object's value\n"
    "on the Modbus side and for each telegram on an object's group address, decoded by the\n"
    "object's Format and datapoint type.\n"
    "\n"
    "options:\n"
    "  --address A              the gateway's IPv4 address\n"
    "  --port P                 its Modbus TCP port (default: the configuration's slave port)\n"
    "  --knx HOST[:PORT]        a KNXnet/IP server (IP interface, router or knxd; port 3671)\n"
    "  --period MS              the poll period (default 500)\n"
    "  --duration S             stop after S seconds (default: at Ctrl-C)\n"
    "  --register-order O       high-first (default): byte 2r is the high byte of register r\n"
    "  --knx-heartbeat MS       the tunnel's connection-state period (default 60000)\n"
    "  --timeout MS             the time an answer is waited for (default 1000)\n"
    "  --max-per-request N      registers a read request asks for, 1..125 (default 125)\n"
    "  --others                 print the telegrams to other group addresses too\n"
    "  --json                   one JSON object a line\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 at the end of the duration, 1 the gateway never answered (or the\n"
    "configuration cannot be read), 2 usage error\n";

// write's help text. Exactly one of --address and --knx is enforced in cmd_write.
constexpr std::string_view kWriteUsage =
    "usage: orvendal-cli write DIR OBJECT VALUE (--address A [--port P] [--register-order O]\n"
    "                                            | --knx HOST[:PORT])\n"
    "\n"
    "Writes VALUE to one object of the configuration DIR: to the gateway's registers (function\n"
    "code 16, through the object's Format and Multiplication Factor, as the gateway holds it)\n"
    "with --address, or as a GroupValueWrite on the bus with --knx, from the address the server\n"
    "gives the tunnel. OBJECT is the KNX Access window's N number, a mnemonic or a group\n"
    "address; VALUE is in the object's datapoint type (\"21.5\", \"on\", \"75 %\"). A value the\n"
    "type cannot carry is refused, never clamped. A negative VALUE follows \"--\"\n"
    "(orvendal-cli write DIR --address A -- 8 -0.5).\n"
    "\n"
    "options:\n"
    "  --address A              the gateway's IPv4 address\n"
    "  --port P                 its Modbus TCP port (default: the configuration's slave port)\n"
    "  --register-order O       high-first (default) or low-first\n"
    "  --knx HOST[:PORT]        a KNXnet/IP server (port 3671)\n"
    "  --knx-heartbeat MS       the tunnel's connection-state period (default 60000)\n"
    "  --timeout MS             the time an answer is waited for (default 1000)\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 written, 1 refused or not answered (the reason on stderr), 2 usage error\n";

// kWrite is local to cmd_write; only monitor's usage lives here.
constexpr CommandUsage kMonitor{"monitor", kMonitorUsage, "DIR"};

// Set by the handler and polled every 20 ms by cmd_monitor's wait loop.
std::atomic<bool> g_interrupted{false};
// C linkage for std::signal. The handler only stores to the atomic flag.
extern "C" void on_interrupt(int) {
  g_interrupted = true;
}

// A whole number within [lo, hi], or nothing.
std::optional<long> number_option(const CommandArgs& a, std::string_view name, long lo, long hi,
                                  std::string& error) {
  // An absent option gives nullopt and leaves `error` as it is.
  const std::string* text = a.value(name);
  if (!text) return std::nullopt;
  char* end = nullptr;
  // errno is cleared so that an out-of-range number (ERANGE) can be told apart from a real value.
  errno = 0;
  const long v = std::strtol(text->c_str(), &end, 10);
  // Refused: empty text, trailing characters ("12ms" leaves *end at 'm'), overflow, or a value
  // outside [lo, hi] (--period 5 against lo 10).
  if (text->empty() || *end != '\0' || errno != 0 || v < lo || v > hi) {
    // Only the first error is kept, so the message names the first bad option in checking order.
    if (error.empty())
      error = std::string(name) + " takes a whole number from " + std::to_string(lo) + " to " +
              std::to_string(hi) + ", not \"" + *text + "\"";
    // A bad value also gives nullopt, like an absent one; callers must check `error` before using
    // defaults.
    return std::nullopt;
  }
  return v;
}

// The options both commands share.
struct Target {
  // `modbus` is set only by --address and `knx` only by --knx; write uses which one is set to
  // choose the side.
  std::optional<live::ModbusOptions> modbus;
  std::optional<knxnet::LinkOptions> knx;
  twin::RegisterOrder order = twin::RegisterOrder::HighFirst;
  // Kept apart from `modbus` because the default, the plan's slave port, is known only after
  // load_plan.
  std::optional<uint16_t> port;
};

// Returns the error text, empty on success. Some errors return at once; those from number_option
// are stored in `error` while the remaining options are still read.
std::string target_options(const CommandArgs& a, Target& t) {
  std::string error;
  if (const std::string* address = a.value("--address")) {
    const auto ip = parse_device_address(*address);
    if (!ip) return "\"" + *address + "\" is not an IPv4 address";
    t.modbus.emplace();
    // The host is stored as format_device_address writes it, not as typed.
    t.modbus->host = format_device_address(*ip);
  }
  if (const auto port = number_option(a, "--port", 1, 65535, error))
    t.port = static_cast<uint16_t>(*port);
  // --timeout and --max-per-request are parsed either way but applied only when --address gave a
  // Modbus target.
  if (const auto timeout = number_option(a, "--timeout", 1, 600000, error); timeout && t.modbus)
    t.modbus->timeout_ms = static_cast<int>(*timeout);
  if (const auto max = number_option(a, "--max-per-request", 1, 125, error); max && t.modbus)
    t.modbus->max_per_request = static_cast<int>(*max);
  if (const std::string* order = a.value("--register-order")) {
    // The comparison is case-sensitive; anything but the two exact words is refused.
    if (*order == "low-first")
      t.order = twin::RegisterOrder::LowFirst;
    else if (*order != "high-first")
      return "--register-order takes high-first or low-first, not \"" + *order + "\"";
  }
  if (const std::string* knx = a.value("--knx")) {
    t.knx.emplace();
    if (auto e = knxnet::parse_server(*knx, *t.knx)) return "--knx: " + e->message;
    if (const auto hb = number_option(a, "--knx-heartbeat", 100, 600000, error))
      t.knx->heartbeat_ms = static_cast<int>(*hb);
    // The acknowledgement timeout is capped at a quarter of the heartbeat, and the cap is never
    // below 25 ms. Heartbeat 100 gives a cap of 25; heartbeat 60000 gives 15000, which keeps any
    // smaller default.
    t.knx->ack_timeout_ms = std::min(t.knx->ack_timeout_ms, std::max(t.knx->heartbeat_ms / 4, 25));
  } else if (a.has("--knx-heartbeat") && error.empty()) {
    return "--knx-heartbeat needs --knx";
  }
  if (!t.modbus && (a.has("--port") || a.has("--register-order") || a.has("--timeout")))
    if (error.empty()) error = "--port, --register-order and --timeout need --address";
  return error;
}

// Any APCI other than Read or Response is shown as "write".
const char* apci_name(knxnet::Apci a) {
  switch (a) {
    case knxnet::Apci::Read:
      return "read";
    case knxnet::Apci::Response:
      return "response";
    default:
      return "write";
  }
}

// A double, bool or string becomes the matching JSON value; any other alternative becomes null.
Json scalar_json(const live::Scalar& v) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  if (const bool* b = std::get_if<bool>(&v)) return *b;
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  return nullptr;
}

// Control characters of a text from outside never reach the terminal.
std::string printable(std::string s) {
  // Bytes below 0x20 and DEL become '?'. Bytes from 0x80 up are left alone, so UTF-8 text passes
  // through.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return s;
}

}  // namespace

int cmd_monitor(const std::vector<std::string>& args, Io io) {
  const CommandArgs a = parse_command_args(
      args,
      {"--address", "--port", "--knx", "--period", "--duration", "--register-order",
       "--knx-heartbeat", "--timeout", "--max-per-request", "--product-type"},
      {"--json", "--others"});
  if (const auto done = usage_or_help(a, io, kMonitor)) return *done;
  // Because --address is required, t.modbus holds a value once target_options succeeds; the
  // dereferences below rely on that.
  if (!a.has("--address")) return usage_error(io, kMonitor, "--address is missing");
  Target t;
  std::string error = target_options(a, t);
  // These share target_options' `error`, so the first bad option of all is the one reported.
  const auto period = number_option(a, "--period", 10, 3600000, error);
  // With --duration 0, `end` is already reached and the wait loop never sleeps. Without
  // --duration, only a signal ends it.
  const auto duration = number_option(a, "--duration", 0, 31536000, error);
  const ProductType type = product_type_option(a, io.build_type, error);
  if (!error.empty()) return usage_error(io, kMonitor, error);
  const bool json = a.has("--json");
  const bool others = a.has("--others");

  auto plan = live::load_plan(a.positional[0], type);
  if (!plan) {
    io.err << "orvendal-cli monitor: " << plan.error().message << "\n";
    return 1;
  }
  // Plan entries that were skipped are reported, and monitoring goes on without them.
  for (const std::string& s : plan->skipped)
    io.err << "orvendal-cli monitor: " << s << "\n";
  t.modbus->port = t.port.value_or(plan->slave_port);
  live::MonitorOptions o;
  o.modbus = t.modbus;
  o.knx = t.knx;
  o.order = t.order;
  o.period_ms = static_cast<int>(period.value_or(500));

  // Serialises print's output with the start error printed under the same lock, so lines from both
  // never interleave.
  std::mutex out_mutex;
  // Filled in right after the Monitor is built and before start(), since the plan is moved into
  // the Monitor.
  const live::Plan* p = nullptr;
  auto print = [&](const live::Event& e) {
    std::lock_guard lock(out_mutex);
    if (e.kind == live::Event::Kind::Connection) {
      io.err << live::time_text(e.time) << " " << live::side_name(e.side) << ": "
             << printable(e.text) << std::endl;
      return;
    }
    if (e.kind == live::Event::Kind::Request) {
      // Only failed requests are shown; successful ones print nothing.
      if (!e.request.ok)
        io.err << live::time_text(e.time) << " modbus: " << e.request.request << ": "
               << e.request.answer << std::endl;
      return;
    }
    if (e.kind == live::Event::Kind::Telegram) {
      // Telegrams to addresses outside the configuration are shown only with --others.
      if (!others) return;
      if (json) {
        Json j;
        j["time"] = live::time_text(e.time);
        j["side"] = "knx";
        j["group_address"] = knxnet::group_address_text(e.telegram.destination);
        j["raw"] = live::hex(e.raw);
        j["source"] = knxnet::individual_address_text(e.telegram.source);
        j["apci"] = apci_name(e.telegram.apci);
        io.out << j.dump() << std::endl;
      } else {
        io.out << live::time_text(e.time) << " knx (not in the configuration) "
               << knxnet::telegram_text(e.telegram) << std::endl;
      }
      return;
    }
    // The remaining kind is an object's event; e.object indexes the plan's objects.
    const live::LiveObject& obj = p->objects[e.object];
    // A group read carries no value: the JSON gets null and an empty text, and the text form shows
    // only the raw bytes.
    const bool read = e.side == live::Side::Knx && e.telegram.apci == knxnet::Apci::Read;
    if (json) {
      Json j;
      j["time"] = live::time_text(e.time);
      j["side"] = live::side_name(e.side);
      j["row"] = obj.row;
      j["group_address"] = obj.group_address;
      j["mnemonic"] = obj.mnemonic;
      j["raw"] = live::hex(e.raw);
      j["value"] = read ? Json(nullptr) : scalar_json(e.value.value);
      j["text"] = read ? "" : e.value.text;
      if (e.side == live::Side::Knx) {
        j["source"] = knxnet::individual_address_text(e.telegram.source);
        j["apci"] = apci_name(e.telegram.apci);
      }
      // The replace handler matters here because the mnemonic comes from the configuration and may
      // not be valid UTF-8.
      io.out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
    } else {
      io.out << live::time_text(e.time) << " " << live::side_name(e.side) << " row " << obj.row
             << " " << obj.group_address << " " << printable(obj.mnemonic) << ": ";
      if (e.side == live::Side::Knx)
        io.out << apci_name(e.telegram.apci) << " from "
               << knxnet::individual_address_text(e.telegram.source) << " ";
      io.out << live::hex(e.raw);
      if (!read) io.out << " = " << printable(e.value.text);
      io.out << std::endl;
    }
  };

  live::Monitor monitor(std::move(*plan), o, print);
  p = &monitor.plan();
  // Cleared so that a signal from an earlier run in the same process does not end this one at
  // once.
  g_interrupted = false;
  // The previous handlers are kept and put back after stop().
  auto old_int = std::signal(SIGINT, on_interrupt);
  auto old_term = std::signal(SIGTERM, on_interrupt);
  // A start error is printed but the wait goes on; whether the gateway ever answered decides the
  // exit status.
  if (auto e = monitor.start()) {
    std::lock_guard lock(out_mutex);
    io.err << "orvendal-cli monitor: " << e->message << "\n";
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(duration.value_or(0));
  while (!g_interrupted && (!duration || std::chrono::steady_clock::now() < end))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  monitor.stop();
  std::signal(SIGINT, old_int);
  std::signal(SIGTERM, old_term);
  // Read after stop(), so the counts are final.
  const live::MonitorStats s = monitor.stats();
  io.err << "orvendal-cli monitor: " << s.polls << " refreshes, " << s.good_polls << " whole, "
         << s.modbus.timeouts << " time-outs, " << s.modbus.connects << " connections; "
         << s.other_telegrams << " telegrams to other addresses\n";
  // Exit 1 when no Modbus answer ever came, whatever the KNX side saw.
  if (!s.ever_answered()) {
    io.err << "orvendal-cli monitor: the gateway at " << o.modbus->host << ":" << o.modbus->port
           << " never answered\n";
    return 1;
  }
  return 0;
}

int cmd_write(const std::vector<std::string>& args, Io io) {
  constexpr CommandUsage kWrite{"write", kWriteUsage, "DIR"};
  const CommandArgs a = parse_command_args(args,
                                           {"--address", "--port", "--knx", "--register-order",
                                            "--knx-heartbeat", "--timeout", "--product-type"},
                                           {});
  // Unlike monitor, the positional count is checked here, as exactly DIR, OBJECT and VALUE.
  if (const auto done = parse_error_or_help(a, io, kWrite)) return *done;
  if (a.positional.size() != 3)
    return usage_error(io, kWrite, "DIR, OBJECT and VALUE are needed, and nothing more");
  // True when both or neither are given.
  if (a.has("--address") == a.has("--knx"))
    return usage_error(io, kWrite, "give either --address or --knx");
  Target t;
  std::string error = target_options(a, t);
  const ProductType type = product_type_option(a, io.build_type, error);
  if (!error.empty()) return usage_error(io, kWrite, error);

  auto plan = live::load_plan(a.positional[0], type);
  if (!plan) {
    io.err << "orvendal-cli write: " << plan.error().message << "\n";
    return 1;
  }
  // A mnemonic or group address can name several objects; for the bus only the first is used.
  const auto found = live::find_objects(*plan, a.positional[1]);
  if (!found) {
    io.err << "orvendal-cli write: " << found.error().message << "\n";
    return 1;
  }
  // A register write needs exactly one object, so the rows are listed for the user to choose from.
  if (t.modbus && found->size() > 1) {
    std::string rows;
    for (const live::LiveObject* obj : *found)
      rows += (rows.empty() ? "" : ", ") + std::to_string(obj->row);
    io.err << "orvendal-cli write: \"" << a.positional[1] << "\" names " << found->size()
           << " objects (rows " << rows << "); give the N number of one\n";
    return 1;
  }
  const live::LiveObject& obj = *found->front();
  // The index, row and group address are taken before the plan is moved into the Monitor, because
  // `obj` points into that plan.
  const std::size_t index = static_cast<std::size_t>(&obj - plan->objects.data());
  const int row = obj.row;
  const std::string ga = obj.group_address;
  if (t.modbus) t.modbus->port = t.port.value_or(plan->slave_port);
  live::MonitorOptions o;
  o.modbus = t.modbus;
  o.knx = t.knx;
  o.order = t.order;
  live::Monitor monitor(std::move(*plan), o);
  const live::Side side = t.modbus ? live::Side::Modbus : live::Side::Knx;
  // Only the bus side needs the tunnel started before writing; the Modbus write is made without
  // start().
  if (side == live::Side::Knx) {
    if (auto e = monitor.start()) {
      io.err << "orvendal-cli write: " << e->message << "\n";
      return 1;
    }
  }
  // VALUE is handed over as text; the Monitor parses it by the object's type and refuses what the
  // type cannot carry.
  if (auto e = monitor.write(index, side, a.positional[2])) {
    io.err << "orvendal-cli write: row " << row << " (" << ga << "): " << e->message << "\n";
    return 1;
  }
  // Names the place written: host and port for registers, the KNXnet/IP server's host for the bus.
  io.out << "row " << row << " (" << ga << "): " << a.positional[2] << " written to "
         << (t.modbus ? "the registers of " + t.modbus->host + ":" + std::to_string(t.modbus->port)
                      : "the bus through " + t.knx->host)
         << "\n";
  return 0;
}

}  // namespace orv::cli
