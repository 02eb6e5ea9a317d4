/*
 * Carries out the updater's operations on one or more gateways, and performs one-off memory reads.
 * Session keeps a Device record per address, so later operations skip steps already done: entering
 * the boot loader and checking protection. It also caches one BootClient per address and port.
 * Each operation first brings the gateway into its boot loader (enter_boot). It then checks
 * protection once, optionally erases, writes the file over TFTP, optionally reads it back and
 * compares, sends the optional CSS and internal-data requests, and finally starts the application
 * if asked. Each step reports through SessionEvents. Progress is per operation, in percent.
 */
#include "core/update/update_session.h"

#include <cstdio>
#include <map>
#include <memory>
#include <optional>

#include "core/image/image_compiler.h"
#include "core/update/boot_client.h"
#include "core/update/boot_protocol.h"
#include "core/update/sim_firmware.h"
#include "core/update/tftp_client.h"
#include "core/util/atomic_write.h"
#include "core/util/texts.h"

namespace orv::updater {
namespace {

using boot::Code;
using boot::Command;
using namespace std::chrono_literals;

// Time-outs and attempts of the control requests.
constexpr Attempts kEnterBootOnApplication{300ms, 3};
constexpr Attempts kHello{400ms, 5};
constexpr Attempts kControl{500ms, 5};
// The erase gets the longest wait per try: 3000 ms, against 300 to 500 ms for the other requests.
constexpr Attempts kErase{3000ms, 3};

using Address = std::array<uint8_t, 4>;

// BootClient's words when the peer's system answered that no program listens on the port.
constexpr std::string_view kNothingListens = "nothing listens on that port";

// Blank or unparsable text yields 0. The parameter reader has already checked these fields, so 0
// here normally means the text really was 0 or was allowed to be empty.
uint32_t number(const std::string& text) {
  return parse_parameter_number(text).value_or(0);
}

// Takes the string's bytes as UTF-8, so non-ASCII file names in the parameter file reach the file
// system unchanged.
std::filesystem::path from_utf8(const std::string& s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

// What the session has learned about one gateway. It lives in devices_ for the whole session, so a
// second operation on the same address sees the first one's results.
struct Device {
  enum class State { Unknown, Boot, Application };
  // Unknown makes enter_boot ask the application again. Boot means a Hello was answered on
  // boot_port.
  State state = State::Unknown;
  uint16_t boot_port = 0;  // the boot port that answered
  // Set after a protection code was accepted, so later operations on the same device skip the
  // check.
  bool protection_checked = false;
  bool handed_over = false;  // its application answered that it starts the boot loader
};

// Holds references to the parameters and events, so it must not outlive them. Both entry points
// below use it as a temporary for a single call.
class Session {
 public:
  Session(const UpdaterParameters& p, const SessionEvents& e) : p_(p), e_(e) {}

  Status run() {
    const auto device = parse_device_address(p_.IP_Address_Dev);
    if (!device) return make_error("\"" + p_.IP_Address_Dev + "\" is not an IPv4 address");
    // An empty list is a success that does nothing.
    if (p_.Operations.empty()) {
      log("The parameter file lists no operation: nothing to do.");
      return std::nullopt;
    }
    log("Device " + format_device_address(*device) + ", " + std::to_string(p_.Operations.size()) +
        " operation(s).");
    for (std::size_t i = 0; i < p_.Operations.size(); ++i) {
      index_ = static_cast<int>(i);
      progress(0);
      const auto& op = p_.Operations[i];
      const auto own = parse_device_address(op.Ope_IP_Address);
      // A blank or whitespace-only Ope_IP_Address means "use the file's device address". Any other
      // text must parse, or the run stops before touching the device.
      const bool blank = op.Ope_IP_Address.find_first_not_of(" \t") == std::string::npos;
      if (!blank && !own) {
        return make_error("\"" + op.Ope_IP_Address + "\" is not an IPv4 address");
      }
      const auto target = own ? *own : *device;
      log("Operation " + std::to_string(i + 1) + ": " + describe_operation(op));
      // The first failing operation ends the run. Later operations are not tried, and its error is
      // prefixed with the operation's number and description.
      if (auto st = operation(target, op)) {
        return make_error("Operation " + std::to_string(i + 1) + " (" + describe_operation(op) +
                          ") failed: " + st->message);
      }
      progress(100);
    }
    log("Update completed.");
    return std::nullopt;
  }

  // Whatever becomes of the read (done, refused, cut short, cancelled), a gateway this session
  // sent to its boot loader is left running its application again, as it was found.
  Result<std::vector<uint8_t>> read(const MemoryRead& rd) {
    // Progress for a read runs 0, 10, 90, 100 on operation 0. The TFTP download fills 10 to 90.
    Device& dev = devices_[rd.address];
    log("Reading " + std::to_string(rd.length) + " bytes at " + hex_text(rd.start) + " from " +
        format_device_address(rd.address) + ".");
    progress(0);
    if (auto st = enter_boot(rd.address, dev, rd.boot_port, rd.boot_port_sec)) {
      return restarted(rd, dev, *st);
    }
    progress(10);
    auto back = tftp_get(rd.address, dev.boot_port, boot::read_name(rd.memory, rd.start, rd.length),
                         rd.length, TftpOptions{}, progress_between(10, 90), tftp_log());
    if (!back) return restarted(rd, dev, back.error());
    // tftp_get allows a shorter answer, so the length is checked here. A short read also restarts
    // the application.
    if (back->size() != rd.length) {
      return restarted(rd, dev,
                       make_error("the gateway sent " + std::to_string(back->size()) + " of the " +
                                  std::to_string(rd.length) + " bytes asked for"));
    }
    progress(90);
    // This final restart is not wrapped in restarted: if it fails, its error is returned instead
    // of the bytes.
    if (auto st = start_application(rd.address, dev)) return *st;
    progress(100);
    log("Read " + std::to_string(back->size()) + " bytes.");
    return back;
  }

 private:
  // `failure`, after the application of a gateway left in its boot loader has been started
  // again. The restart is not cancelled with the read; when it fails, the message says so too.
  Error restarted(const MemoryRead& rd, Device& dev, Error failure) {
    // Picks the ports to try. If a boot loader answered, only its port is used. If the application
    // only said it would hand over, both configured boot ports are tried, since it is unknown
    // which one came up. If neither happened, there is nothing to undo.
    std::vector<uint16_t> ports;
    if (dev.state == Device::State::Boot) {
      ports.push_back(dev.boot_port);
    } else if (dev.handed_over) {
      // The application handed over, but no boot loader was heard yet: it starts on one of these.
      ports.push_back(rd.boot_port);
      if (rd.boot_port_sec != rd.boot_port) ports.push_back(rd.boot_port_sec);
    }
    if (ports.empty()) return failure;
    std::string why;
    for (uint16_t port : ports) {
      auto r = client(rd.address, port)
                   .request(Command::StartApplication, {}, kControl, /*cancelled=*/{});
      if (r && r->status == Code::Ok) {
        log("  " + std::string(boot::command_name(Command::StartApplication)) + ": " +
            boot::text_of(*r));
        dev.state = Device::State::Application;
        dev.handed_over = false;
        return failure;
      }
      // Only the last port's reason survives into the message.
      why =
          r ? std::string(boot::code_name(r->status)) + " " + boot::text_of(*r) : r.error().message;
    }
    failure.message += "; the gateway's application could not be started again (" + why +
                       "): its boot loader may still be running";
    return failure;
  }

  // Steps run in a fixed order, and the first failure returns at once. For example, a write error
  // leaves the device in its boot loader, with no CSS request and no application start.
  Status operation(const Address& target, const UpdaterOperation& op) {
    Device& dev = devices_[target];
    const auto port = static_cast<uint16_t>(number(op.Ope_Port));
    const std::optional<uint16_t> port_sec =
        op.Ope_Port_Sec.empty()
            ? std::nullopt
            : std::optional<uint16_t>(static_cast<uint16_t>(number(op.Ope_Port_Sec)));

    // Starts the application only when the session itself knows a boot loader is running. From
    // Unknown this does nothing.
    if (op.Ope_GoToApp_Before == "1" && dev.state == Device::State::Boot) {
      if (auto st = start_application(target, dev)) return st;
    }
    // Forgetting the state forces enter_boot to ask the application again, even when a boot loader
    // answered earlier.
    if (op.Ope_GoToBoot_Before == "1") dev.state = Device::State::Unknown;
    if (auto st = enter_boot(target, dev, port, port_sec)) return st;
    // Any value other than "0", including an empty one, asks for the check. The check runs at most
    // once per device in a session.
    if (op.Ope_Protection_Enabled != "0" && !dev.protection_checked) {
      if (auto st = check_protection(target, dev)) return st;
    }

    const auto path = from_utf8(op.Ope_FileName);
    auto file = read_file(path);
    if (!file) return make_error("cannot read the file: " + file.error().message);
    // An empty file is refused before any erase or write reaches the device.
    if (file->empty()) return make_error("the file " + op.Ope_FileName + " is empty");
    const std::vector<uint8_t> bytes(file->begin(), file->end());
    std::string about = std::to_string(bytes.size()) + " bytes";
    // The header, when present, only enriches the log line. A file without one is still written.
    if (auto h = parse_sim_firmware_header(bytes)) {
      about += ", firmware " + h->name + " for product type " + std::to_string(h->product_type);
    }
    log("  file " + op.Ope_FileName + ": " + about);

    const uint32_t start = number(op.Ope_Start_Address);
    const uint32_t memory = number(op.Ope_Memory_Type);
    const bool read_back = op.Ope_Read_Back == "1";
    if (op.Ope_Erase_Memory == "1") {
      auto r = control(target, dev, Command::Erase,
                       boot::erase_payload(start, static_cast<uint32_t>(bytes.size())), kErase);
      if (!r) return r.error();
    }

    // Without read-back the write fills 0 to 90 percent. With read-back it fills 0 to 60 and the
    // read-back fills 60 to 90.
    const int write_end = read_back ? 60 : 90;
    log("  writing " + std::to_string(bytes.size()) + " bytes at " + hex_text(start) +
        " over TFTP");
    if (auto st = tftp_put(target, dev.boot_port,
                           boot::write_name(memory, number(op.Ope_Bank_Type), start), bytes,
                           TftpOptions{}, progress_between(0, write_end), tftp_log())) {
      return st;
    }
    progress(write_end);
    if (read_back) {
      log("  reading the " + std::to_string(bytes.size()) + " bytes back");
      auto back =
          tftp_get(target, dev.boot_port,
                   boot::read_name(memory, start, static_cast<uint32_t>(bytes.size())),
                   bytes.size(), TftpOptions{}, progress_between(write_end, 90), tftp_log());
      if (!back) return back.error();
      if (auto st = compare(bytes, *back, start)) return st;
      log("  read-back identical");
    }
    progress(90);
    if (op.Ope_Write_CSS == "1") {
      auto r = control(target, dev, Command::WriteCss,
                       boot::write_css_payload(number(op.Ope_Address_CSS),
                                               static_cast<uint8_t>(number(op.Ope_Command_CSS))),
                       kControl);
      if (!r) return r.error();
    }
    // Needs both the internal-data group in the file and its write flag set to "1". The new-boot
    // builder sets the flag to "0".
    if (op.internal_data && op.Ope_Write_Internal_Data == "1") {
      // An unparsable list is sent as an empty payload. The parameter reader rejects such lists
      // earlier.
      const auto data = parse_byte_list(op.Ope_WID_Data).value_or(std::vector<uint8_t>{});
      auto r = control(
          target, dev, Command::WriteInternalData,
          boot::internal_data_payload(number(op.Ope_WID_Address),
                                      static_cast<uint8_t>(number(op.Ope_WID_Command)), data),
          kControl);
      if (!r) return r.error();
    }
    if (op.Ope_GoToApp_After == "1") {
      if (auto st = start_application(target, dev)) return st;
    }
    return std::nullopt;
  }

  // Reports the first differing byte within the common length, then any length difference. For
  // example, start 0x8000 and a difference at i = 3 report address 0x8003.
  static Status compare(const std::vector<uint8_t>& wrote, const std::vector<uint8_t>& read,
                        uint32_t start) {
    const std::size_t n = std::min(wrote.size(), read.size());
    for (std::size_t i = 0; i < n; ++i) {
      if (wrote[i] != read[i]) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "the read-back differs from the file at byte %zu (address 0x%zX): "
                      "written 0x%02X, read 0x%02X",
                      i, static_cast<std::size_t>(start) + i, wrote[i], read[i]);
        return make_error(buf);
      }
    }
    if (wrote.size() != read.size()) {
      return make_error("the read-back returned " + std::to_string(read.size()) + " of the " +
                        std::to_string(wrote.size()) + " bytes written");
    }
    return std::nullopt;
  }

  // The boot loader must run before anything is written: the application is asked to start it;
  // when the application does not answer, the boot loader may already be running.
  Status enter_boot(const Address& target, Device& dev, uint16_t port,
                    std::optional<uint16_t> port_sec) {
    // Already in the boot loader on one of the requested ports: nothing to do. A different port
    // triggers the whole handshake again.
    if (dev.state == Device::State::Boot && (dev.boot_port == port || dev.boot_port == port_sec)) {
      return std::nullopt;
    }
    const auto app_port = static_cast<uint16_t>(number(p_.Application_Port));
    log("  asking the application at " + format_device_address(target) + " port " +
        std::to_string(app_port) + " to start the boot loader");
    auto r = client(target, app_port)
                 .request(Command::EnterBoot, {}, kEnterBootOnApplication, e_.cancelled);
    // Recorded before the cancellation check, so that restarted can still start the application if
    // the user cancels now.
    if (r && r->status == Code::Ok) dev.handed_over = true;
    if (cancelled()) return make_error("cancelled");
    if (r && r->status == Code::Ok) {
      log("  device: " + boot::text_of(*r));
    } else if (r) {
      log("  the application answered " + std::string(boot::code_name(r->status)) + ": " +
          boot::text_of(*r));
    } else {
      log("  no answer on the application port; the boot loader may be running already");
    }
    // silent stays true only if neither the application nor any boot port produced a reply.
    // nothing_listens stays true only if every failure carried BootClient's "nothing listens"
    // wording.
    bool silent = !r;
    bool nothing_listens = !r && r.error().message.find(kNothingListens) != std::string::npos;
    std::string why;
    std::vector<uint16_t> ports{port};
    if (port_sec && *port_sec != port) ports.push_back(*port_sec);
    // The primary port is tried first. The secondary port is tried only when it is given and
    // differs. The first Ok Hello wins and fixes boot_port for the later TFTP transfers.
    for (uint16_t boot_port : ports) {
      auto hello = client(target, boot_port).request(Command::Hello, {}, kHello, e_.cancelled);
      if (cancelled()) return make_error("cancelled");
      if (hello && hello->status == Code::Ok) {
        dev.state = Device::State::Boot;
        dev.boot_port = boot_port;
        dev.handed_over = false;
        log("  boot loader on port " + std::to_string(boot_port) + ": " + boot::text_of(*hello));
        return std::nullopt;
      }
      const std::string reason =
          hello ? std::string(boot::code_name(hello->status)) + " " + boot::text_of(*hello)
                : hello.error().message;
      silent = silent && !hello;
      nothing_listens =
          nothing_listens && !hello && reason.find(kNothingListens) != std::string::npos;
      why += (why.empty() ? "" : "; ") + reason;
      log("  " + reason);
    }
    // No reply at all points to address, cable or power. Otherwise some reply came but none was an
    // Ok Hello, and the collected reasons are reported.
    if (silent) {
      std::string ports_text = std::to_string(port);
      if (ports.size() > 1) ports_text += " and " + std::to_string(ports[1]);
      return make_error(
          "no device answers at " + format_device_address(target) +
          ": neither its application (port " + std::to_string(app_port) +
          ") nor its boot loader (port " + ports_text + ") replied within the time-outs" +
          (nothing_listens ? "; the computer at that address reports that nothing listens there"
                           : "") +
          ". Check the address, the cable and that the gateway is powered.");
    }
    return make_error("the device at " + format_device_address(target) +
                      " does not answer as a boot loader: " + why);
  }

  // Tries the file's protection codes in order. An Ok accepts. A Protection refusal moves on to
  // the next code. Any other status or a transport error fails at once. If every code is refused,
  // the last refusal text is reported.
  Status check_protection(const Address& target, Device& dev) {
    const uint32_t address = number(p_.Address_Protection);
    std::string refusal;
    for (const auto& code : p_.Protections) {
      auto r =
          client(target, dev.boot_port)
              .request(Command::CheckProtection,
                       boot::check_protection_payload(address, static_cast<uint16_t>(number(code))),
                       kControl, e_.cancelled);
      if (!r) return r.error();
      if (r->status == Code::Ok) {
        log("  protection: " + boot::text_of(*r));
        dev.protection_checked = true;
        return std::nullopt;
      }
      if (r->status != Code::Protection) {
        return make_error("the device refused CHECK_PROTECTION (" +
                          std::string(boot::code_name(r->status)) + "): " + boot::text_of(*r));
      }
      refusal = boot::text_of(*r);
    }
    return make_error("the gateway refused the update: " + refusal);
  }

  // The state changes only after an Ok answer. On failure it stays Boot, so a later GoToApp_Before
  // can try again.
  Status start_application(const Address& target, Device& dev) {
    auto r = control(target, dev, Command::StartApplication, {}, kControl);
    if (!r) return r.error();
    dev.state = Device::State::Application;
    return std::nullopt;
  }

  // A request to the boot loader that must succeed.
  Result<boot::Message> control(const Address& target, Device& dev, Command command,
                                std::vector<uint8_t> payload, Attempts attempts) {
    // Turns any non-Ok status into an error naming the command and the status, so callers only
    // need to check the Result.
    auto r =
        client(target, dev.boot_port).request(command, std::move(payload), attempts, e_.cancelled);
    if (!r) return r.error();
    if (r->status != Code::Ok) {
      return make_error("the device refused " + std::string(boot::command_name(command)) + " (" +
                        boot::code_name(r->status) + "): " + boot::text_of(*r));
    }
    log("  " + std::string(boot::command_name(command)) + ": " + boot::text_of(*r));
    return r;
  }

  // Creates the client on first use of an address and port and reuses it afterwards. The reference
  // stays valid because the map owns it through unique_ptr.
  BootClient& client(const Address& target, uint16_t port) {
    auto& c = clients_[{target, port}];
    if (!c) c = std::make_unique<BootClient>(target, port);
    return *c;
  }

  // Maps TFTP progress onto a slice of the percent range. For example, from 10 to 90 with 500 of
  // 1000 bytes gives 10 + 80 × 500 / 1000 = 50. Returning false on cancellation makes the transfer
  // abort.
  TftpProgress progress_between(int from, int to) {
    return [this, from, to](std::size_t done, std::size_t total) {
      if (total > 0)
        progress(from + static_cast<int>(static_cast<std::size_t>(to - from) * done / total));
      return !cancelled();
    };
  }
  TftpLog tftp_log() {
    return [this](const std::string& line) { log("  " + line); };
  }

  void log(const std::string& line) {
    if (e_.log) e_.log(line);
  }
  void progress(int percent) {
    if (e_.progress) e_.progress(index_, percent);
  }
  // With no cancellation callback set, the session is never cancelled.
  bool cancelled() const { return e_.cancelled && e_.cancelled(); }

  const UpdaterParameters& p_;
  const SessionEvents& e_;
  int index_ = 0;
  std::map<Address, Device> devices_;
  // Keyed by address and port, so the application and each boot port of one gateway have separate
  // clients.
  std::map<std::pair<Address, uint16_t>, std::unique_ptr<BootClient>> clients_;
};

}  // namespace

// tftp_global_init comes first so that libcurl's global setup precedes any transfer.
Status run_update(const UpdaterParameters& params, const SessionEvents& events) {
  tftp_global_init();
  return Session(params, events).run();
}

Result<std::vector<uint8_t>> read_device_memory(const MemoryRead& read,
                                                const SessionEvents& events) {
  tftp_global_init();
  // Only Application_Port is filled in: the read uses no other field of the parameters, and the
  // boot ports come from `read` itself.
  UpdaterParameters params;
  params.Application_Port = std::to_string(read.application_port);
  return Session(params, events).read(read);
}

// Returns nothing for an unknown type, a zero image length or a configuration start address that
// does not parse.
std::optional<ConfigurationArea> configuration_area(ProductType type) {
  const auto* row = updater_type_values(type);
  const std::size_t length = image_length(type);
  if (!row || length == 0) return std::nullopt;
  const auto start = parse_parameter_number(row->conf_start);
  if (!start) return std::nullopt;
  return ConfigurationArea{*start, static_cast<uint32_t>(length)};
}

std::string describe_operation(const UpdaterOperation& op) {
  // Only the file name is shown, without its folder, followed by the start address as written in
  // the file.
  const auto name = from_utf8(op.Ope_FileName).filename().u8string();
  std::string text(name.begin(), name.end());
  text += " to " + op.Ope_Start_Address;
  if (op.Ope_Read_Back == "1") text += ", read back";
  return text;
}

}  // namespace orv::updater
