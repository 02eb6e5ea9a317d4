/*
 * Compiles the enabled objects of a KNX_in_Write list into a fixed table of 24-byte little-endian
 * records, and turns such a table back into named fields for dumping. Compiling checks the table
 * size, fills every slot with the default record, loads the XML, and then fill_records validates
 * each object and builds a KnxObjectRecord. finish then encodes those records into consecutive
 * slots from 0 and reports how many there are. Decoding finds the used slots either from a stored
 * count or by comparing each slot with the default bytes. decode_first adds address texts, and
 * knx_record_fields flattens a record into typed fields.
 */
#include "core/image/knx_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

#include "core/formats/formats.h"
#include "core/grid/enable_cell.h"
#include "core/knx/knx_access.h"
#include "core/util/byte_order.h"
#include "core/util/xml.h"

namespace orv {
namespace {

// An absent attribute counts as no; a present one is tested against "Y" through equals_upper.
bool is_yes(const pugi::xml_attribute& a) {
  return a && equals_upper(a.value(), "Y");
}

// Encodes a default-constructed record once, on the first call (a function-local static), which
// gives 20 zero bytes and a factor of 1.0f. The same bytes initialise every slot and are how
// decode_knx_table recognises a slot that was never written.
const std::array<uint8_t, kKnxRecordSize>& initial_record_bytes() {
  static const std::array<uint8_t, kKnxRecordSize> bytes = [] {
    std::array<uint8_t, kKnxRecordSize> b{};
    encode_knx_record(KnxObjectRecord{}, b);
    return b;
  }();
  return bytes;
}

// "row 5 (1.1.1 -> 1/2/3)": how a compile error names an object.
std::string describe_object(int number, const pugi::xml_node& obj) {
  // For object 7 with only Source_Address "1.1.1", this gives "object 7 (1.1.1 -> ?)"; with
  // neither address it gives just "object 7".
  std::string out = "object " + std::to_string(number);
  const pugi::xml_attribute src = obj.attribute("Source_Address");
  const pugi::xml_attribute dst = obj.attribute("Destination_Address");
  if (src || dst) {
    out += " (";
    out += src ? src.value() : "?";
    out += " -> ";
    out += dst ? dst.value() : "?";
    out += ")";
  }
  return out;
}

// Error::row carries the same 1-based object number that appears in the message, so a caller can
// point at the object.
Error object_error(const std::string& name, int number, const pugi::xml_node& obj,
                   const std::string& what) {
  Error e;
  e.row = number;
  e.message = name + ": " + describe_object(number, obj) + ": " + what;
  return e;
}

// Holds the records separately from the table, so that a failure partway through leaves the table
// with only default records.
struct Compiled {
  std::vector<KnxObjectRecord> records;
};

// The columns by attribute name, for reading the objects in one pass.
constexpr AttributeColumns kColumns{knx::kAttributeNames};

// Fills records from the objects of an already parsed document.
Result<Compiled> fill_records(const pugi::xml_document& doc, const std::string& name,
                              ProductType type, char separator, int dmx_dmx) {
  // The document's first node is the root, whatever it is.
  const pugi::xml_node root = doc.first_child();
  // The list is looked up under whatever the first node is; without KNX_in_Write, the knx helper
  // composes the message from the root.
  const pugi::xml_node objects = child_element(root, "KNX_in_Write");
  if (!objects) return make_error(knx::missing_objects_message(name, root));

  // DMX mode needs both a type of 11 or 1011 and a nonzero dmx_dmx; for every other type, dmx_dmx
  // has no effect.
  const bool dmx = (type == 11 || type == 1011) && dmx_dmx != 0;
  // Attributes whose absence stops the compilation (APCI and On_Change only outside DMX mode).
  using knx::Column;
  // DMX mode drops the last two entries by shortening the count, so APCI and On_Change must stay
  // at the end of this array.
  static constexpr Column kRequired[] = {knx::ColSourceAddress, knx::ColDestinationAddress,
                                         knx::ColPriority,      knx::ColExtended,
                                         knx::ColReTest,        knx::ColPosition,
                                         knx::ColBitMode,       knx::ColLength,
                                         knx::ColApci,          knx::ColOnChange};
  // With ten entries, eight are required in DMX mode.
  const std::size_t required = dmx ? std::size(kRequired) - 2 : std::size(kRequired);

  Compiled out;
  out.records.reserve(kKnxRecordCount);
  // kColumns.read refills these attributes for each object, indexed by knx::Column; a slot stays
  // null when the object lacks that attribute.
  std::array<pugi::xml_attribute, knx::kColumnCount> a;
  int number = 0;
  // number counts every element child, including disabled ones, so errors name the object's
  // position among the elements.
  for (pugi::xml_node obj = objects.first_child(); obj; obj = obj.next_sibling()) {
    if (obj.type() != pugi::node_element) continue;
    ++number;
    kColumns.read(obj, a);
    // The table ends at its first object whose Source_Address is blank: the KNX Access window
    // neither checks nor saves it or anything after it, so none of it goes into the image.
    if (a[knx::ColSourceAddress] && trim(a[knx::ColSourceAddress].value()).empty()) break;
    // A missing Enable counts as enabled. Disabled objects are skipped before the
    // required-attribute check, so they may be incomplete.
    const pugi::xml_attribute enable = a[knx::ColEnable];
    if (enable && !is_enabled_cell(enable.value())) continue;

    for (std::size_t i = 0; i < required; ++i) {
      const auto column = static_cast<std::size_t>(kRequired[i]);
      if (!a[column]) {
        return object_error(name, number, obj,
                            std::string("the attribute ") +
                                std::string(knx::kAttributeNames[column]) + " is missing");
      }
    }
    // The check comes before parsing, so exactly 1024 enabled objects fit. An object past that
    // limit is fine if it is disabled or ends the list with a blank Source_Address.
    if (out.records.size() == kKnxRecordCount) {
      return object_error(name, number, obj,
                          "more than 1024 enabled objects; the gateway's table holds 1024");
    }

    KnxObjectRecord r;
    // In DMX mode, APCI is written as 0 without reading the attribute, which may then be absent.
    r.APCI = dmx ? 0 : Apci_Code(a[knx::ColApci].value());
    r.Priority = Priority_Code(a[knx::ColPriority].value());
    r.Flags = 0;
    if (is_yes(a[knx::ColExtended])) r.Flags |= kKnxFlagExtended;
    const std::string_view dest = a[knx::ColDestinationAddress].value();
    // Is_Group_Address decides both the group flag and how the destination is packed; the source
    // is always packed as an individual address.
    const bool group = Is_Group_Address(dest);
    if (group) r.Flags |= kKnxFlagGroupDestination;
    if (is_yes(a[knx::ColReTest])) r.Flags |= kKnxFlagReTest;
    r.Source_Address = Encode_KNX_Address(a[knx::ColSourceAddress].value(), false);
    r.Destination_Address = Encode_KNX_Address(dest, group);
    if (!dmx) {
      // On_Command is optional and only read outside DMX mode; On_Change was already required
      // there.
      if (is_yes(a[knx::ColOnCommand])) r.Flags |= kKnxFlagOnCommand;
      if (is_yes(a[knx::ColOnChange])) r.Flags |= kKnxFlagOnChange;
    }
    const pugi::xml_attribute poll = a[knx::ColPollTime];
    // Polling applies only when On_Timer is yes and Poll_Time is present; a Poll_Time that is not
    // a number falls back to Text_To_Int's default of 1000.
    r.Poll_Time = is_yes(a[knx::ColOnTimer]) && poll
                      ? static_cast<uint32_t>(Text_To_Int(poll.value(), 1000))
                      : 0;
    if (const pugi::xml_attribute format = a[knx::ColFormat]) {
      // Format_Code's value is ORed into Flags, where kKnxFlagFormatMask later extracts it from
      // bits 12-14.
      r.Flags |= Format_Code(format.value());
    }
    r.MultiplicationFactor = 1.0f;
    const pugi::xml_attribute factor = a[knx::ColMultiplicationFactor];
    // An absent or blank factor, or one that does not parse with the user's separator, becomes 1.0
    // without an error.
    if (factor && !trim(factor.value()).empty()) {
      float f = 1.0f;
      if (!Text_To_Real(factor.value(), separator, f)) f = 1.0f;
      r.MultiplicationFactor = f;
    }
    const std::string_view bit_mode = a[knx::ColBitMode].value();
    const uint32_t position = static_cast<uint32_t>(Text_To_Int(a[knx::ColPosition].value(), 0));
    // Only "NO" means byte addressing; any other Bit_Mode is the bit number. For example, Position
    // 3 with Bit_Mode "5" gives 3 * 8 + 5 = 29 and sets the bit-mode flag.
    const bool in_bits = !equals_upper(bit_mode, "NO");
    if (!in_bits) {
      r.Position = static_cast<uint16_t>(position);
    } else {
      r.Flags |= kKnxFlagBitMode;
      const uint32_t bit = static_cast<uint32_t>(Text_To_Int(bit_mode, 0));
      r.Position = static_cast<uint16_t>(position * 8u + bit);
    }
    // A Length that is not a number becomes 1. Byte mode keeps only the low 8 bits (300 becomes
    // 44), while bit mode rejects anything outside 0..255.
    const int32_t length = Text_To_Int(a[knx::ColLength].value(), 1);
    if (in_bits && (length < 0 || length > 255)) {
      return object_error(name, number, obj,
                          "Length " + std::to_string(length) +
                              " bits does not fit the record's 8-bit field (0 to 255)");
    }
    r.Length = static_cast<uint8_t>(static_cast<uint32_t>(length) & 0xFFu);
    const pugi::xml_attribute timeout = a[knx::ColTimeOut];
    // An absent TimeOut, or one that is not a number, gives 0.
    r.TimeOut = timeout ? static_cast<uint32_t>(Text_To_Int(timeout.value(), 0)) : 0;
    out.records.push_back(r);
  }
  return out;
}

// Errors pass through untouched, leaving the initialised table. Since there are at most 1024
// records and check_table_size passed, every subspan fits. knx_in_read stays 0.
Result<KnxTableCounts> finish(Result<Compiled> compiled, std::span<uint8_t> table) {
  if (!compiled) return compiled.error();
  for (std::size_t i = 0; i < compiled->records.size(); ++i) {
    encode_knx_record(compiled->records[i],
                      table.subspan(i * kKnxRecordSize).first<kKnxRecordSize>());
  }
  KnxTableCounts counts;
  counts.knx_in_write = static_cast<uint32_t>(compiled->records.size());
  return counts;
}

// nullopt means the size is enough; a larger table is accepted and only its first kKnxTableSize
// bytes are used.
Status check_table_size(std::span<uint8_t> table) {
  if (table.size() >= kKnxTableSize) return std::nullopt;
  return make_error("KNX object table: " + std::to_string(table.size()) + " bytes given, " +
                    std::to_string(kKnxTableSize) + " needed");
}

// Nine significant digits are enough to round-trip any float: 1.0f prints "1" and 0.1f prints
// "0.100000001".
std::string format_float(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
  return buf;
}

}  // namespace

// The offsets here and in decode_knx_record must stay in step. The factor is stored by its bit
// pattern through bit_cast, so non-finite values survive unchanged.
void encode_knx_record(const KnxObjectRecord& r, std::span<uint8_t, kKnxRecordSize> out) {
  uint8_t* p = out.data();
  store_le32(p + 0, r.Poll_Time);
  store_le32(p + 4, r.TimeOut);
  p[8] = r.Priority;
  p[9] = r.Length;
  store_le16(p + 10, r.Flags);
  store_le16(p + 12, r.APCI);
  store_le16(p + 14, r.Source_Address);
  store_le16(p + 16, r.Destination_Address);
  store_le16(p + 18, r.Position);
  store_le32(p + 20, std::bit_cast<uint32_t>(r.MultiplicationFactor));
}

KnxObjectRecord decode_knx_record(std::span<const uint8_t, kKnxRecordSize> bytes) {
  const uint8_t* p = bytes.data();
  KnxObjectRecord r;
  r.Poll_Time = load_le32(p + 0);
  r.TimeOut = load_le32(p + 4);
  r.Priority = p[8];
  r.Length = p[9];
  r.Flags = load_le16(p + 10);
  r.APCI = load_le16(p + 12);
  r.Source_Address = load_le16(p + 14);
  r.Destination_Address = load_le16(p + 16);
  r.Position = load_le16(p + 18);
  r.MultiplicationFactor = std::bit_cast<float>(load_le32(p + 20));
  return r;
}

// A short table is left untouched; the compile functions reject it earlier through
// check_table_size.
void init_knx_table(std::span<uint8_t> table) {
  if (table.size() < kKnxTableSize) return;
  const auto& initial = initial_record_bytes();
  for (std::size_t i = 0; i < kKnxRecordCount; ++i) {
    std::copy(initial.begin(), initial.end(),
              table.begin() + static_cast<std::ptrdiff_t>(i * kKnxRecordSize));
  }
}

// The table is initialised before loading, so a missing file (counts 0, no error) or a parse error
// both leave default records.
Result<KnxTableCounts> compile_knx_table(const std::filesystem::path& doc_path, ProductType type,
                                         char decimal_separator, std::span<uint8_t> table,
                                         int dmx_dmx) {
  if (Status bad = check_table_size(table)) return *bad;
  init_knx_table(table);
  pugi::xml_document doc;
  const XmlLoad load = load_xml_file(doc, doc_path, kDocumentParseOptions);
  if (!load.exists) return KnxTableCounts{};
  if (!load.ok) return make_error(load.message);
  return finish(fill_records(doc, doc_path.string(), type, decimal_separator, dmx_dmx), table);
}

// There is no "file missing" case here: the bytes are always handed to the parser, and a parse
// failure is an error.
Result<KnxTableCounts> compile_knx_table_bytes(std::string_view bytes, const std::string& name,
                                               ProductType type, char decimal_separator,
                                               std::span<uint8_t> table, int dmx_dmx) {
  if (Status bad = check_table_size(table)) return *bad;
  init_knx_table(table);
  pugi::xml_document doc;
  const XmlLoad load = load_xml_buffer(doc, bytes, name, kDocumentParseOptions);
  if (!load.ok) return make_error(load.message);
  return finish(fill_records(doc, name, type, decimal_separator, dmx_dmx), table);
}

namespace {

// The count is clamped to 1024 and to the whole records present, so an oversized stored count
// never reads past the table. A 100-byte table yields at most 4 records.
std::vector<DecodedKnxRecord> decode_first(std::span<const uint8_t> table, std::size_t count) {
  count = std::min({count, kKnxRecordCount, table.size() / kKnxRecordSize});
  std::vector<DecodedKnxRecord> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    DecodedKnxRecord d;
    d.index = i;
    d.record = decode_knx_record(table.subspan(i * kKnxRecordSize).first<kKnxRecordSize>());
    // The destination is printed as a group or an individual address according to the group flag
    // stored in the record.
    d.source_address_text = Format_KNX_Address(d.record.Source_Address, false);
    d.destination_address_text = Format_KNX_Address(
        d.record.Destination_Address, (d.record.Flags & kKnxFlagGroupDestination) != 0);
    out.push_back(std::move(d));
  }
  return out;
}

}  // namespace

std::vector<DecodedKnxRecord> decode_knx_table(std::span<const uint8_t> table) {
  // Every slot is scanned and used ends just past the last slot that is not default. With slots
  // 0-2 and 4 written, used is 5, and slot 3 is decoded too.
  const std::size_t whole = std::min(kKnxRecordCount, table.size() / kKnxRecordSize);
  const auto& initial = initial_record_bytes();
  std::size_t used = 0;
  for (std::size_t i = 0; i < whole; ++i) {
    auto rec = table.subspan(i * kKnxRecordSize, kKnxRecordSize);
    if (!std::equal(rec.begin(), rec.end(), initial.begin())) used = i + 1;
  }
  return decode_first(table, used);
}

std::vector<DecodedKnxRecord> decode_knx_table(std::span<const uint8_t> table,
                                               uint32_t knx_in_write_count) {
  return decode_first(table, knx_in_write_count);
}

std::vector<KnxField> knx_record_fields(const DecodedKnxRecord& d) {
  using Kind = KnxField::Kind;
  const KnxObjectRecord& r = d.record;
  auto num = [](std::string_view name, int64_t v) {
    return KnxField{name, Kind::Number, std::to_string(v)};
  };
  auto flag = [&r](std::string_view name, uint16_t bit) {
    return KnxField{name, Kind::Boolean, (r.Flags & bit) != 0 ? "true" : "false"};
  };
  auto text = [](std::string_view name, std::string v) {
    return KnxField{name, Kind::Text, std::move(v)};
  };
  static constexpr const char* kPriorityNames[] = {"System", "Normal", "Urgent", "Low"};
  const bool bits = (r.Flags & kKnxFlagBitMode) != 0;
  // Bits 12-14 are shifted down to 0..7; for example, Flags 0x3021 gives format 3.
  const auto format = static_cast<unsigned>((r.Flags & kKnxFlagFormatMask) >> 12);
  // 0x0080 and 0 get names; any other APCI is printed as its number.
  std::string apci_name = r.APCI == 0x0080 ? "Write"
                          : r.APCI == 0    ? "Read"
                                           : std::to_string(r.APCI);

  std::vector<KnxField> f;
  f.push_back(num("index", static_cast<int64_t>(d.index)));
  f.push_back(num("poll_time", r.Poll_Time));
  f.push_back(num("timeout", r.TimeOut));
  f.push_back(num("priority", r.Priority));
  // A priority above 3 has no name and prints "?".
  f.push_back(text("priority_name", r.Priority < 4 ? kPriorityNames[r.Priority] : "?"));
  f.push_back(num("length", r.Length));
  f.push_back(num("flags", r.Flags));
  f.push_back(flag("on_change", kKnxFlagOnChange));
  f.push_back(flag("retest", kKnxFlagReTest));
  f.push_back(flag("on_command", kKnxFlagOnCommand));
  f.push_back(flag("extended", kKnxFlagExtended));
  f.push_back(flag("group_destination", kKnxFlagGroupDestination));
  f.push_back(flag("bit_mode", kKnxFlagBitMode));
  f.push_back(num("format", format));
  f.push_back(text("format_name", std::string(knx::kFormatChoices[format])));
  f.push_back(num("apci", r.APCI));
  f.push_back(text("apci_name", std::move(apci_name)));
  f.push_back(num("source_address", r.Source_Address));
  f.push_back(text("source_address_text", d.source_address_text));
  f.push_back(num("destination_address", r.Destination_Address));
  f.push_back(text("destination_address_text", d.destination_address_text));
  f.push_back(num("position", r.Position));
  // In bit mode, position 29 splits into byte 3 and bit 5; in byte mode, data_byte is the position
  // itself and data_bit is -1.
  f.push_back(num("data_byte", bits ? r.Position / 8 : r.Position));
  f.push_back(num("data_bit", bits ? r.Position % 8 : -1));
  f.push_back(text("multiplication_factor", format_float(r.MultiplicationFactor)));
  // A factor that is no finite number (only in a hand-made image) stays a text, so that the JSON
  // remains valid.
  if (std::isfinite(r.MultiplicationFactor)) f.back().kind = Kind::Number;
  return f;
}

}  // namespace orv
