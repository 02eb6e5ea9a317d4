// The control datagrams between the updater and the gateway's boot loader, and the TFTP file names
// that say which memory area a transfer reads or writes. docs/updater-protocol.md describes the
// whole exchange; this file is its single encoder and decoder, shared by the updater and the
// gateway simulator.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::boot {

// Every control datagram starts with these four bytes ("ORVB"), then the version.
inline constexpr std::array<uint8_t, 4> kMagic = {'O', 'R', 'V', 'B'};
inline constexpr uint8_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
// No control datagram is longer (header included).
inline constexpr std::size_t kMaxDatagram = 512;
inline constexpr std::size_t kMaxPayload = kMaxDatagram - kHeaderSize;
// The most bytes one internal-data request carries.
inline constexpr std::size_t kMaxInternalData = 64;

enum class Kind : uint8_t { Request = 0, Response = 1 };

enum class Command : uint8_t {
  Hello = 1,              // who are you, in which state (application or boot loader)
  EnterBoot = 2,          // leave the application, start the boot loader
  CheckProtection = 3,    // does the code at this address match
  Erase = 4,              // set an area to 0xFF
  WriteCss = 5,           // write the CSS command byte
  WriteInternalData = 6,  // write a few bytes of internal data with a command
  StartApplication = 7,   // leave the boot loader, start the application
};

enum class Code : uint8_t {
  Ok = 0,
  BadRequest = 1,  // malformed datagram, unknown command or version
  WrongState = 2,  // the request needs the boot loader (or the application)
  Protection = 3,  // the protection code does not match this gateway
  Address = 4,     // the area is outside the memory or protected
  Firmware = 5,    // the firmware is not for this gateway or is damaged
  Device = 6,      // the gateway failed to carry the request out
};

struct Message {
  uint8_t version = kVersion;
  Kind kind = Kind::Request;
  uint16_t sequence = 0;
  Command command = Command::Hello;
  Code status = Code::Ok;
  std::vector<uint8_t> payload;

  bool operator==(const Message&) const = default;
};

// The datagram of a message. The payload is cut to kMaxPayload bytes.
std::vector<uint8_t> encode(const Message& message);

// Whether a datagram starts with the magic (a control datagram rather than TFTP).
bool is_control(std::span<const uint8_t> datagram);

// The message of a datagram, or nullopt when it is too short, lacks the magic, has an unknown kind
// or a payload length that does not match. The version is returned as sent (not checked here).
std::optional<Message> decode(std::span<const uint8_t> datagram);

Message request(uint16_t sequence, Command command, std::vector<uint8_t> payload = {});
Message response(const Message& to, Code status, std::string_view text);

// A response's payload as text.
std::string text_of(const Message& message);

const char* command_name(Command command);
const char* code_name(Code code);

// Request payloads (all numbers big-endian, as everything on the wire).
std::vector<uint8_t> check_protection_payload(uint32_t address, uint16_t code);
std::vector<uint8_t> erase_payload(uint32_t address, uint32_t length);
std::vector<uint8_t> write_css_payload(uint32_t address, uint8_t command);
std::vector<uint8_t> internal_data_payload(uint32_t address, uint8_t command,
                                           std::span<const uint8_t> data);

struct CheckProtection {
  uint32_t address;
  uint16_t code;
};
struct Erase {
  uint32_t address;
  uint32_t length;
};
struct WriteCss {
  uint32_t address;
  uint8_t command;
};
struct InternalData {
  uint32_t address;
  uint8_t command;
  std::vector<uint8_t> data;
};
std::optional<CheckProtection> parse_check_protection(std::span<const uint8_t> payload);
std::optional<Erase> parse_erase(std::span<const uint8_t> payload);
std::optional<WriteCss> parse_write_css(std::span<const uint8_t> payload);
std::optional<InternalData> parse_internal_data(std::span<const uint8_t> payload);

// ---- TFTP file names
// ------------------------------------------------------------------------------

// A write request names the memory, the bank and the start address:
//   "write/m=0,b=1,a=0x00008000"
// a read request the memory, the start address and the number of bytes:
//   "read/m=0,a=0x00008000,n=26624"
struct TransferName {
  bool write = false;
  uint32_t memory = 0;
  uint32_t bank = 0;  // writes only
  uint32_t address = 0;
  uint32_t length = 0;  // reads only
};
std::string write_name(uint32_t memory, uint32_t bank, uint32_t address);
std::string read_name(uint32_t memory, uint32_t address, uint32_t length);
std::optional<TransferName> parse_transfer_name(std::string_view name);

}  // namespace orv::boot
