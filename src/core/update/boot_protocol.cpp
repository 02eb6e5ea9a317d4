/*
 * Builds and parses the control datagrams and the request payloads they carry, and builds and
 * parses the TFTP file names of memory transfers. A datagram is the magic, version, kind, a
 * big-endian sequence, command, status and a big-endian payload length, then the payload. encode
 * cuts the payload so the length field always fits kMaxDatagram, and decode accepts only a
 * datagram whose length field matches its size exactly. Each payload builder has a parse function
 * that accepts only the size that builder produces, and parse_transfer_name accepts the names
 * write_name and read_name produce.
 */
#include "core/update/boot_protocol.h"

#include <algorithm>
#include <cstdio>

#include "core/update/updater_params.h"
#include "core/util/byte_order.h"
#include "core/util/control_chars.h"

namespace orv::boot {

std::vector<uint8_t> encode(const Message& m) {
  // Cut so header plus payload never exceed kMaxDatagram: a 600-byte payload goes out as 500 bytes
  // with a length field of 500.
  const std::size_t n = std::min(m.payload.size(), kMaxPayload);
  std::vector<uint8_t> out(kMagic.begin(), kMagic.end());
  out.push_back(m.version);
  out.push_back(static_cast<uint8_t>(m.kind));
  append_be16(out, m.sequence);
  out.push_back(static_cast<uint8_t>(m.command));
  out.push_back(static_cast<uint8_t>(m.status));
  append_be16(out, static_cast<uint16_t>(n));
  out.insert(out.end(), m.payload.begin(), m.payload.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

bool is_control(std::span<const uint8_t> d) {
  return d.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), d.begin());
}

std::optional<Message> decode(std::span<const uint8_t> d) {
  // Size is checked first, so the reads of bytes 4 to 11 below stay in range.
  if (d.size() < kHeaderSize || d.size() > kMaxDatagram || !is_control(d)) return std::nullopt;
  Message m;
  m.version = d[4];
  // Only the two kinds are accepted; command and status are cast unchecked, so an unknown value
  // passes through and command_name or code_name returns "UNKNOWN".
  if (d[5] > 1) return std::nullopt;
  m.kind = static_cast<Kind>(d[5]);
  m.sequence = load_be16(d.data() + 6);
  m.command = static_cast<Command>(d[8]);
  m.status = static_cast<Code>(d[9]);
  const std::size_t n = load_be16(d.data() + 10);
  // Trailing or missing bytes are refused: a length field of 6 in a 20-byte datagram gives 12 + 6
  // ≠ 20, so nullopt.
  if (kHeaderSize + n != d.size()) return std::nullopt;
  m.payload.assign(d.begin() + kHeaderSize, d.end());
  return m;
}

// Version, kind Request and status Ok come from the Message defaults.
Message request(uint16_t sequence, Command command, std::vector<uint8_t> payload) {
  Message m;
  m.sequence = sequence;
  m.command = command;
  m.payload = std::move(payload);
  return m;
}

// Sequence and command are copied from the request because BootClient::request matches a response
// on both.
Message response(const Message& to, Code status, std::string_view text) {
  Message m;
  m.kind = Kind::Response;
  m.sequence = to.sequence;
  m.command = to.command;
  m.status = status;
  m.payload.assign(text.begin(),
                   text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), kMaxPayload)));
  return m;
}

std::string text_of(const Message& m) {
  // The gateway's text goes to logs, terminals and windows: no control character of it does.
  return without_control_chars(
      std::string_view(reinterpret_cast<const char*>(m.payload.data()), m.payload.size()),
      LineBreaks::Blank);
}

const char* command_name(Command c) {
  switch (c) {
    case Command::Hello:
      return "HELLO";
    case Command::EnterBoot:
      return "ENTER_BOOT";
    case Command::CheckProtection:
      return "CHECK_PROTECTION";
    case Command::Erase:
      return "ERASE";
    case Command::WriteCss:
      return "WRITE_CSS";
    case Command::WriteInternalData:
      return "WRITE_INTERNAL_DATA";
    case Command::StartApplication:
      return "START_APPLICATION";
  }
  // Reached for any byte outside the enumerators, since decode casts it unchecked.
  return "UNKNOWN";
}

const char* code_name(Code c) {
  switch (c) {
    case Code::Ok:
      return "OK";
    case Code::BadRequest:
      return "BAD_REQUEST";
    case Code::WrongState:
      return "WRONG_STATE";
    case Code::Protection:
      return "PROTECTION";
    case Code::Address:
      return "ADDRESS";
    case Code::Firmware:
      return "FIRMWARE";
    case Code::Device:
      return "DEVICE";
  }
  return "UNKNOWN";
}

// 4-byte address plus 2-byte code, the 6 bytes parse_check_protection requires.
std::vector<uint8_t> check_protection_payload(uint32_t address, uint16_t code) {
  std::vector<uint8_t> out;
  append_be32(out, address);
  append_be16(out, code);
  return out;
}

std::vector<uint8_t> erase_payload(uint32_t address, uint32_t length) {
  std::vector<uint8_t> out;
  append_be32(out, address);
  append_be32(out, length);
  return out;
}

std::vector<uint8_t> write_css_payload(uint32_t address, uint8_t command) {
  std::vector<uint8_t> out;
  append_be32(out, address);
  out.push_back(command);
  return out;
}

std::vector<uint8_t> internal_data_payload(uint32_t address, uint8_t command,
                                           std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  append_be32(out, address);
  out.push_back(command);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::optional<CheckProtection> parse_check_protection(std::span<const uint8_t> p) {
  if (p.size() != 6) return std::nullopt;
  return CheckProtection{load_be32(p.data()), load_be16(p.data() + 4)};
}

std::optional<Erase> parse_erase(std::span<const uint8_t> p) {
  if (p.size() != 8) return std::nullopt;
  return Erase{load_be32(p.data()), load_be32(p.data() + 4)};
}

std::optional<WriteCss> parse_write_css(std::span<const uint8_t> p) {
  if (p.size() != 5) return std::nullopt;
  return WriteCss{load_be32(p.data()), p[4]};
}

std::optional<InternalData> parse_internal_data(std::span<const uint8_t> p) {
  // At least address, command and one data byte; at most 5 + kMaxInternalData = 69 bytes.
  if (p.size() < 6 || p.size() > 5 + kMaxInternalData) return std::nullopt;
  return InternalData{load_be32(p.data()), p[4], std::vector<uint8_t>(p.begin() + 5, p.end())};
}

// %08X zero-pads the address to eight hex digits; even all three numbers at their maximum take 44
// characters, within the buffer.
std::string write_name(uint32_t memory, uint32_t bank, uint32_t address) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "write/m=%u,b=%u,a=0x%08X", memory, bank, address);
  return buf;
}

std::string read_name(uint32_t memory, uint32_t address, uint32_t length) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "read/m=%u,a=0x%08X,n=%u", memory, address, length);
  return buf;
}

// After the prefix come comma-separated key=value items in any order, each key at most once.
std::optional<TransferName> parse_transfer_name(std::string_view name) {
  TransferName t;
  std::string_view rest;
  if (name.starts_with("write/")) {
    t.write = true;
    rest = name.substr(6);
  } else if (name.starts_with("read/")) {
    rest = name.substr(5);
  } else {
    return std::nullopt;
  }
  bool seen_m = false, seen_b = false, seen_a = false, seen_n = false;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const auto item = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // An item needs a key, '=' and at least one character: "m=" or "mm=1" is refused.
    if (item.size() < 3 || item[1] != '=') return std::nullopt;
    const auto v = parse_parameter_number(item.substr(2));
    if (!v) return std::nullopt;
    bool* seen = nullptr;
    switch (item[0]) {
      case 'm':
        seen = &seen_m;
        t.memory = *v;
        break;
      case 'b':
        seen = &seen_b;
        t.bank = *v;
        break;
      case 'a':
        seen = &seen_a;
        t.address = *v;
        break;
      case 'n':
        seen = &seen_n;
        t.length = *v;
        break;
      default:
        return std::nullopt;
    }
    if (*seen) return std::nullopt;
    *seen = true;
    // A trailing comma is refused: "read/m=0," leaves rest empty after a found comma.
    if (comma != std::string_view::npos && rest.empty()) return std::nullopt;
  }
  if (!seen_m || !seen_a) return std::nullopt;
  // A write needs b and no n, a read needs n and no b: "read/m=0,a=16,b=1" is refused.
  if (t.write ? (!seen_b || seen_n) : (!seen_n || seen_b)) return std::nullopt;
  return t;
}

}  // namespace orv::boot
