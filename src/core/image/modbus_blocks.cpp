/*
 * Builds the Modbus request block of the device image from an RTU or TCP master document, and
 * reads such a block back. compile_family checks the block size, zeroes the block, and checks that
 * the product type's master matches. It then gets the records from read_modbus_records and encodes
 * them into consecutive fixed-size slots. read_modbus_records reads the read list first and then
 * appends the write list, so write requests follow the reads and both share the record limit.
 * read_list and read_request turn each enabled request into a ModbusRecord, with RequestReader
 * producing an error that names the request. decode_block finds the used slots by count or by the
 * last nonzero slot, and modbus_record_fields flattens a record into named values.
 */
#include "core/image/modbus_blocks.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <limits>

#include "core/formats/formats.h"
#include "core/grid/enable_cell.h"
#include "core/image/image_buffer.h"
#include "core/projects/projects.h"
#include "core/util/byte_order.h"
#include "core/util/xml.h"

namespace orv {
namespace {

// The integer grammar of Text_To_Int (leading blanks, sign, decimal or hexadecimal after "$",
// "x" or "0x", nothing after the digits) for 64-bit values; nothing when the text is no number.
std::optional<int64_t> text_to_int64(std::string_view text) {
  // Only spaces are skipped, and nothing may follow the digits, so trailing blanks or a bare
  // prefix such as "0x" give nullopt. For example, "$1F" gives 31 and "-x10" gives -16.
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return std::nullopt;
  // The negative limit is one larger, so "-9223372036854775808" is accepted while the same digits
  // without a sign overflow.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit < 0) return std::nullopt;
    // This is value * base + digit <= limit rearranged so that nothing can overflow; for example,
    // with base 10 and digit 8 at the negative limit, the largest value allowed before the digit
    // is 922337203685477580.
    if (value > (limit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) {
      return std::nullopt;
    }
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  // The negation is done in unsigned arithmetic, so 2^63 turns into INT64_MIN without overflowing
  // a signed value.
  if (negative) return static_cast<int64_t>(0 - value);
  return static_cast<int64_t>(value);
}

// 32-bit conversion with no default: Text_To_Int, which gives back its default for a text that
// is no number; asking with two different defaults tells a number from a refusal.
// The attributes a request record is made of, in the order the windows write them.
enum Field : std::size_t {
  kEnable,
  kIpAddress,
  kPort,
  kSlaveId,
  kType,
  kAddress,
  kNPoint,
  kUseFc1516,
  kPollTime,
  kOnChange,
  kOnCmd,
  kMaxError,
  kPosition,
  kBit,
  kSwap,
  kSwapWord,
  kFieldCount
};
// Both missing and fail index this array by Field, so its order must match the enum's; kFieldCount
// sizes both arrays.
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "Enable",   "IP_Address", "Port",  "Slave_ID", "Type",     "Address", "NPoint", "UseFC1516",
    "PollTime", "OnChange",   "OnCMD", "MaxError", "Position", "Bit",     "Swap",   "Swap_Word"};
using Attributes = std::array<pugi::xml_attribute, kFieldCount>;
// The fields by attribute name, for reading a request in one pass.
constexpr AttributeColumns kFieldsByName{kFieldNames};

// Reads the attributes of one included request, naming it in every failure.
class RequestReader {
 public:
  // The reader only keeps references and views, so it must not outlive the attribute array and
  // names that read_list passes in; it is built and used within one call.
  RequestReader(const Attributes& attributes, std::string_view document, std::string_view list,
                int number)
      : a_(attributes), document_(document), list_(list), number_(number) {}

  bool has(Field f) const { return static_cast<bool>(a_[f]); }
  std::string_view text(Field f) const { return a_[f].value(); }
  // "Y" exactly; an absent attribute counts as "N".
  bool yes(Field f) const { return text(f) == std::string_view("Y"); }

  // A missing attribute and one whose text is not a number produce different messages.
  Result<int32_t> int32(Field f) const {
    if (!has(f)) return missing(f);
    auto v = text_to_int32(text(f));
    if (!v) return not_a_number(f);
    return *v;
  }
  Result<int64_t> int64(Field f) const {
    if (!has(f)) return missing(f);
    auto v = text_to_int64(text(f));
    if (!v) return not_a_number(f);
    return *v;
  }
  Result<uint32_t> ip_address(Field f) const {
    if (!has(f)) return missing(f);
    std::string_view rest = text(f);
    uint32_t value = 0;
    for (int part = 0; part < 4; ++part) {
      std::string_view piece = rest;
      if (part < 3) {
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) return fail(f, "which is not an IPv4 address");
        piece = rest.substr(0, dot);
        rest = rest.substr(dot + 1);
      }
      auto v = text_to_int32(piece);
      if (!v) return fail(f, "which is not an IPv4 address");
      value = (value << 8) | (static_cast<uint32_t>(*v) & 0xFF);
    }
    return value;
  }

  // This is public so that read_request can report a missing Type or OnChange, which it checks
  // without converting.
  Error missing(Field f) const {
    return error("the attribute " + std::string(kFieldNames[f]) + " is missing");
  }
  Error not_a_number(Field f) const { return fail(f, "which is not a whole number"); }

 private:
  Error fail(Field f, std::string_view why) const {
    return error("the attribute " + std::string(kFieldNames[f]) + " holds \"" +
                 std::string(text(f)) + "\", " + std::string(why));
  }
  Error error(const std::string& what) const {
    Error e = make_error(std::string(document_) + ": " + std::string(list_) + " request " +
                         std::to_string(number_) + ": " + what);
    e.row = number_;
    return e;
  }

  const Attributes& a_;
  std::string_view document_;
  std::string_view list_;
  int number_;
};

// The order of the reads decides which problem is reported first: Position, PollTime, Slave_ID,
// Address, NPoint, then Port and IP for TCP, then MaxError and Type. Values are narrowed to the
// record's field widths by plain casts.
Result<ModbusRecord> read_request(const RequestReader& in, ModbusMaster master, ModbusList list) {
  const bool tcp = master == ModbusMaster::Tcp;
  ModbusRecord r;

  auto position = in.int32(kPosition);
  if (!position) return position.error();
  r.position = static_cast<uint16_t>(*position);
  auto poll_time = in.int64(kPollTime);
  if (!poll_time) return poll_time.error();
  r.poll_time = static_cast<uint32_t>(*poll_time);
  auto slave = in.int32(kSlaveId);
  if (!slave) return slave.error();
  r.slave = static_cast<uint8_t>(*slave);
  auto address = in.int32(kAddress);
  if (!address) return address.error();
  r.address = static_cast<uint16_t>(*address);
  auto npoint = in.int32(kNPoint);
  if (!npoint) return npoint.error();
  r.quantity = static_cast<uint16_t>(*npoint);
  // For TCP, Port is optional and defaults to 502, while IP_Address is required.
  if (tcp) {
    if (in.has(kPort)) {
      auto port = in.int32(kPort);
      if (!port) return port.error();
      r.port = static_cast<uint16_t>(*port);
    } else {
      r.port = 502;
    }
    auto ip = in.ip_address(kIpAddress);
    if (!ip) return ip.error();
    r.ip_address = *ip;
  }
  // MaxError is required for RTU; for TCP it is read only when present, and otherwise stays at
  // ModbusRecord's default.
  if (!tcp || in.has(kMaxError)) {
    auto max_error = in.int64(kMaxError);
    if (!max_error) return max_error.error();
    r.max_error = static_cast<uint32_t>(*max_error);
  }
  if (!in.has(kType)) return in.missing(kType);
  // The function code depends on the list, the Type text, NPoint and UseFC1516; see
  // modbus_function_code.
  r.function_code = modbus_function_code(master, list, in.text(kType), *npoint, in.yes(kUseFc1516));

  const bool bits = is_modbus_bit_function(r.function_code);
  // A start bit is required for bit functions. TCP also reads it whenever Bit is non-blank, while
  // RTU ignores Bit for register functions.
  if (bits || (tcp && !trim(in.text(kBit)).empty())) {
    auto bit = in.int32(kBit);
    if (!bit) return bit.error();
    r.start_bit = static_cast<uint16_t>(*bit);
  }
  const int64_t points = *npoint;
  // Bit functions round up to whole bytes (10 coils give 2), while registers take 2 bytes each (10
  // give 20). The result is narrowed to 8 bits.
  r.byte_count = static_cast<uint8_t>(bits ? (points + 7) / 8 : 2 * points);

  r.flags = 0;
  if (in.yes(kSwap)) r.flags |= kModbusFlagSwap;
  // Only RTU records carry the word-swap flag.
  if (!tcp && in.yes(kSwapWord)) r.flags |= kModbusFlagSwapWord;
  // OnChange is required only in the write list; OnCMD there is optional and counts as no when
  // absent.
  if (list == ModbusList::Write) {
    if (!in.has(kOnChange)) return in.missing(kOnChange);
    if (in.yes(kOnChange)) r.flags |= kModbusFlagOnChange;
    if (in.yes(kOnCmd)) r.flags |= kModbusFlagOnCmd;
  }
  return r;
}

// Appends to out, which already holds the read list when the write list is read.
Status read_list(const pugi::xml_node& root, std::string_view element, ModbusMaster master,
                 ModbusList list, std::string_view name, std::vector<ModbusRecord>& out) {
  const pugi::xml_node node = child_element(root, element);
  if (!node) {
    return make_error(std::string(name) + ": the element " + std::string(element) + " is missing");
  }
  Attributes attributes;
  // The list ends at its first request whose key (Slave_ID, or IP_Address for TCP) is blank: the
  // window neither checks nor saves it or anything after it, so none of it goes into the image.
  const Field key = master == ModbusMaster::Tcp ? kIpAddress : kSlaveId;
  // number counts every element child, including skipped ones, so the reported request number is
  // its position among the elements.
  int number = 0;
  for (pugi::xml_node row = node.first_child(); row; row = row.next_sibling()) {
    if (row.type() != pugi::node_element) continue;
    ++number;
    kFieldsByName.read(row, attributes);
    if (attributes[key] && trim(attributes[key].value()).empty()) break;
    const pugi::xml_attribute enable = attributes[kEnable];
    if (enable && !is_enabled_cell(enable.value())) continue;
    // out spans both lists, so read requests count against the limit that applies to the write
    // list too.
    if (out.size() == kModbusRecordCount) {
      Error e = make_error(std::string(name) + ": " + std::string(element) + " request " +
                           std::to_string(number) + " is one request too many: the gateway " +
                           "holds at most " + std::to_string(kModbusRecordCount) + " requests");
      e.row = number;
      return e;
    }
    auto record = read_request(RequestReader(attributes, name, element, number), master, list);
    if (!record) return record.error();
    out.push_back(*record);
  }
  return std::nullopt;
}

// This name is used in messages when the path has no file name.
std::string document_name(ModbusMaster master) {
  return master == ModbusMaster::Rtu ? kModbusRtuFile : kModbusTcpFile;
}

// The block is zeroed before the type check, so every failure after the size check leaves an
// all-zero block. A missing document yields 0 requests.
Result<ModbusBlockCounts> compile_family(const std::filesystem::path& doc, ProductType type,
                                         ModbusMaster master, std::span<uint8_t> block) {
  if (block.size() < kModbusBlockSize) {
    return make_error("the Modbus request block needs " + std::to_string(kModbusBlockSize) +
                      " bytes");
  }
  init_modbus_block(block);
  // modbus_master_of gives an optional; a type with no master never equals master, so that type is
  // refused here too.
  if (modbus_master_of(type) != master) {
    return make_error(
        "product type " + std::to_string(type) +
        (master == ModbusMaster::Rtu ? " is no Modbus RTU master" : " is no Modbus TCP master"));
  }
  auto records = read_modbus_records(doc, master);
  if (!records) return records.error();
  for (std::size_t i = 0; i < records->size(); ++i) {
    encode_modbus_record((*records)[i], master,
                         block.subspan(i * kModbusRecordSize).first<kModbusRecordSize>());
  }
  ModbusBlockCounts counts;
  counts.request_count = static_cast<uint32_t>(records->size());
  return counts;
}

std::vector<DecodedModbusRecord> decode_block(std::span<const uint8_t> block,
                                              std::optional<uint32_t> request_count,
                                              ModbusMaster master) {
  // A given count is clamped to the slots present. Otherwise the scan runs backwards to the last
  // nonzero slot, and zero slots before it are still decoded.
  const std::size_t present = std::min(kModbusRecordCount, block.size() / kModbusRecordSize);
  std::size_t used = 0;
  if (request_count) {
    used = std::min<std::size_t>(*request_count, present);
  } else {
    for (std::size_t i = present; i > 0; --i) {
      auto rec = block.subspan((i - 1) * kModbusRecordSize, kModbusRecordSize);
      if (std::any_of(rec.begin(), rec.end(), [](uint8_t b) { return b != 0; })) {
        used = i;
        break;
      }
    }
  }
  std::vector<DecodedModbusRecord> out;
  out.reserve(used);
  for (std::size_t i = 0; i < used; ++i) {
    DecodedModbusRecord d;
    d.index = i;
    d.record = decode_modbus_record(block.subspan(i * kModbusRecordSize).first<kModbusRecordSize>(),
                                    master);
    out.push_back(d);
  }
  return out;
}

}  // namespace

// Type names are trimmed and compared through equals_upper. An unknown read type gives 0 on TCP
// and 4 on RTU. For writes, a single point without UseFC1516 chooses 5 or 6, otherwise 15 or 16.
// RTU treats any non-coil type as holding registers, so an RTU write of "Input Register" with
// NPoint 3 gives 16. An unknown TCP write type gives 0.
uint8_t modbus_function_code(ModbusMaster master, ModbusList list, std::string_view type,
                             int32_t npoint, bool use_fc1516) {
  const std::string_view t = trim(type);
  const bool tcp = master == ModbusMaster::Tcp;
  if (list == ModbusList::Read) {
    if (equals_upper(t, "COIL STATUS")) return 1;
    if (equals_upper(t, "INPUT STATUS")) return 2;
    if (equals_upper(t, "HOLDING REGISTER")) return 3;
    if (equals_upper(t, "INPUT REGISTER")) return 4;
    return tcp ? 0 : 4;
  }
  const bool single = npoint == 1 && !use_fc1516;
  if (equals_upper(t, "COIL STATUS")) return single ? 5 : 15;
  if (equals_upper(t, "HOLDING REGISTER") || !tcp) return single ? 6 : 16;
  return 0;
}

// These are the coil and discrete-input functions, whose quantity counts bits rather than
// registers.
bool is_modbus_bit_function(uint8_t function_code) {
  return function_code == 1 || function_code == 2 || function_code == 5 || function_code == 15;
}

// The slot is zeroed first, so the bytes no field covers stay 0: 14-23 for RTU, and 20-23 and
// 28-29 for both masters.
void encode_modbus_record(const ModbusRecord& r, ModbusMaster master,
                          std::span<uint8_t, kModbusRecordSize> out) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  put_u16(out, 0, r.position);
  put_u16(out, 2, r.start_bit);
  put_u32(out, 4, r.poll_time);
  out[8] = r.slave;
  out[9] = r.function_code;
  put_u16(out, 10, r.address);
  put_u16(out, 12, r.quantity);
  if (master == ModbusMaster::Tcp) {
    put_u16(out, 14, r.port);
    put_u32(out, 16, r.ip_address);
  }
  put_u32(out, 24, r.max_error);
  out[30] = r.byte_count;
  out[31] = r.flags;
}

// For RTU, port and ip_address keep ModbusRecord's defaults, since encoding never writes them.
ModbusRecord decode_modbus_record(std::span<const uint8_t, kModbusRecordSize> in,
                                  ModbusMaster master) {
  ModbusRecord r;
  r.position = get_u16(in, 0);
  r.start_bit = get_u16(in, 2);
  r.poll_time = get_u32(in, 4);
  r.slave = in[8];
  r.function_code = in[9];
  r.address = get_u16(in, 10);
  r.quantity = get_u16(in, 12);
  if (master == ModbusMaster::Tcp) {
    r.port = get_u16(in, 14);
    r.ip_address = get_u32(in, 16);
  }
  r.max_error = get_u32(in, 24);
  r.byte_count = in[30];
  r.flags = in[31];
  return r;
}

// Zeroes at most kModbusBlockSize bytes and fewer when the block is shorter; bytes past
// kModbusBlockSize are left as they are.
void init_modbus_block(std::span<uint8_t> block) {
  const std::size_t n = std::min(block.size(), kModbusBlockSize);
  std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n), uint8_t{0});
}

// A root that is not an element is reported as a missing read element, naming what kind of node
// stands there. The read list fills the vector before the write list.
Result<std::vector<ModbusRecord>> read_modbus_records(const pugi::xml_document& doc,
                                                      ModbusMaster master, std::string_view name) {
  // The document's first node is the root, whatever it is: one that is no element holds neither
  // list.
  const pugi::xml_node root = doc.first_child();
  if (root.type() != pugi::node_element) {
    return make_error(std::string(name) + ": the element " + std::string(kModbusReadElement) +
                      " is missing: the document's first node, " + std::string(node_kind(root)) +
                      ", stands where the root element belongs");
  }
  std::vector<ModbusRecord> records;
  records.reserve(kModbusRecordCount);
  if (Status s = read_list(root, kModbusReadElement, master, ModbusList::Read, name, records)) {
    return *s;
  }
  if (Status s = read_list(root, kModbusWriteElement, master, ModbusList::Write, name, records)) {
    return *s;
  }
  return records;
}

// A missing file gives an empty list rather than an error.
Result<std::vector<ModbusRecord>> read_modbus_records(const std::filesystem::path& doc,
                                                      ModbusMaster master) {
  pugi::xml_document xml;
  const XmlLoad loaded = load_xml_file(xml, doc, kDocumentParseOptions);
  if (!loaded.exists) return std::vector<ModbusRecord>{};
  if (!loaded.ok) return make_error(loaded.message);
  const std::string name = doc.filename().empty() ? document_name(master) : doc.filename().string();
  return read_modbus_records(xml, master, name);
}

Result<ModbusBlockCounts> compile_modbus_rtu_block(const std::filesystem::path& doc,
                                                   ProductType type, std::span<uint8_t> block) {
  return compile_family(doc, type, ModbusMaster::Rtu, block);
}

Result<ModbusBlockCounts> compile_modbus_tcp_block(const std::filesystem::path& doc,
                                                   ProductType type, std::span<uint8_t> block) {
  return compile_family(doc, type, ModbusMaster::Tcp, block);
}

// The master follows from the product type; types without one are refused before the block is
// touched.
Result<ModbusBlockCounts> compile_modbus_block(const std::filesystem::path& doc, ProductType type,
                                               std::span<uint8_t> block) {
  const std::optional<ModbusMaster> master = modbus_master_of(type);
  if (!master) {
    return make_error("product type " + std::to_string(type) + " has no Modbus request block");
  }
  return compile_family(doc, type, *master, block);
}

std::vector<ModbusRecordField> modbus_record_fields(const ModbusRecord& r, ModbusMaster master) {
  std::vector<ModbusRecordField> out;
  auto add = [&out](std::string_view name, uint32_t value, std::string text = {}) {
    out.push_back({name, value, std::move(text)});
  };
  const bool tcp = master == ModbusMaster::Tcp;
  add("position", r.position);
  add("start_bit", r.start_bit);
  add("poll_time", r.poll_time);
  add("slave", r.slave);
  add("function_code", r.function_code);
  add("address", r.address);
  add("quantity", r.quantity);
  if (tcp) {
    add("port", r.port);
    const uint32_t ip = r.ip_address;
    add("ip_address", ip,
        std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
            std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF));
  }
  add("max_error", r.max_error);
  add("byte_count", r.byte_count);
  add("flags", r.flags);
  add("on_change", (r.flags & kModbusFlagOnChange) ? 1 : 0);
  add("swap", (r.flags & kModbusFlagSwap) ? 1 : 0);
  if (!tcp) add("swap_word", (r.flags & kModbusFlagSwapWord) ? 1 : 0);
  add("on_cmd", (r.flags & kModbusFlagOnCmd) ? 1 : 0);
  return out;
}

// The request count, when given, usually comes from the image's stored count; without it, used
// slots are found by scanning.
std::vector<DecodedModbusRecord> decode_modbus_rtu_block(std::span<const uint8_t> block,
                                                         std::optional<uint32_t> request_count) {
  return decode_block(block, request_count, ModbusMaster::Rtu);
}

std::vector<DecodedModbusRecord> decode_modbus_tcp_block(std::span<const uint8_t> block,
                                                         std::optional<uint32_t> request_count) {
  return decode_block(block, request_count, ModbusMaster::Tcp);
}

}  // namespace orv
