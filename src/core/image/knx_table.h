// The KNX object table of the device image: 1024 records of 24 bytes that the gateway's firmware
// reads directly, one per included object of KNX_SetAccess.xml, filled from record 0 without
// gaps. Little-endian, no header, always 24576 bytes. Unused records hold 20 zero bytes followed
// by 00 00 80 3F (a multiplication factor of 1.0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/product/product.h"
#include "core/util/result.h"

namespace orv {

inline constexpr std::size_t kKnxRecordSize = 24;
inline constexpr std::size_t kKnxRecordCount = 1024;
inline constexpr std::size_t kKnxTableSize = kKnxRecordSize * kKnxRecordCount;  // 24576

// Where the two object counts go in the general parameter record (32-bit little-endian each).
inline constexpr std::size_t kKnxInReadCountOffset = 452;
inline constexpr std::size_t kKnxInWriteCountOffset = 456;

// Flag word bits (offset 10 of a record).
inline constexpr uint16_t kKnxFlagOnChange = 0x0001;
inline constexpr uint16_t kKnxFlagReTest = 0x0002;
inline constexpr uint16_t kKnxFlagOnCommand = 0x0008;
inline constexpr uint16_t kKnxFlagExtended = 0x0010;
inline constexpr uint16_t kKnxFlagGroupDestination = 0x0020;
inline constexpr uint16_t kKnxFlagBitMode = 0x0040;
inline constexpr uint16_t kKnxFlagFormatMask = 0x7000;  // Format_Code, bits 12-14

// One record's fields, in their order in the record.
struct KnxObjectRecord {
  uint32_t Poll_Time = 0;             // offset 0: polling period, 0 = no polling
  uint32_t TimeOut = 0;               // offset 4: milliseconds
  uint8_t Priority = 0;               // offset 8: 0 system, 1 normal, 2 urgent, 3 low
  uint8_t Length = 0;                 // offset 9: bytes, or bits in bit mode
  uint16_t Flags = 0;                 // offset 10
  uint16_t APCI = 0;                  // offset 12: 0x0080 write, 0x0000 read, or the number
  uint16_t Source_Address = 0;        // offset 14: individual address
  uint16_t Destination_Address = 0;   // offset 16: group or individual (Flags 0x0020)
  uint16_t Position = 0;              // offset 18: byte, or bit address (byte * 8 + bit)
  float MultiplicationFactor = 1.0f;  // offset 20: IEEE-754 single
  bool operator==(const KnxObjectRecord&) const = default;
};

// The 24 bytes of a record, and back.
void encode_knx_record(const KnxObjectRecord& record, std::span<uint8_t, kKnxRecordSize> out);
KnxObjectRecord decode_knx_record(std::span<const uint8_t, kKnxRecordSize> bytes);

// Sets the first kKnxTableSize bytes of `table` to 1024 unused records (nothing when `table` is
// smaller: nothing is ever written outside it).
void init_knx_table(std::span<uint8_t> table);

// The two object counts of the general parameter record.
struct KnxTableCounts {
  uint32_t knx_in_read = 0;   // always 0
  uint32_t knx_in_write = 0;  // records filled
};

// Compiles KNX_SetAccess.xml into `table` (at least kKnxTableSize bytes; only the first
// kKnxTableSize are written): the table is initialised, then each included object (Enable,
// trimmed and upper-cased, "Y", or absent) fills the next record. The objects end at the first
// one whose Source_Address is blank after trimming, as the window's table does. `decimal_separator`
// is the user's (Get_Decimal_Separator); `dmx_dmx` is the general parameter DMX_DMX, used by types
// 11 and 1011 only (not 0: APCI stored as 0, On_Command and On_Change not read).
//
// A missing file leaves the initial content and gives counts 0. Errors (Error::text -1, message
// naming the file; Error::row the 1-based number of the object among KNX_in_Write's children):
// a document that does not parse, a root without KNX_in_Write, an included object without one
// of Source_Address, Destination_Address, APCI, Priority, Extended, ReTest, On_Change, Position,
// Bit_Mode, Length; more than 1024 included objects; a bit-mode object whose Length does not fit
// the 8-bit field (outside 0..255). On error `table` holds 1024 unused records.
Result<KnxTableCounts> compile_knx_table(const std::filesystem::path& doc, ProductType type,
                                         char decimal_separator, std::span<uint8_t> table,
                                         int dmx_dmx = 1);
// The same from the document's bytes; `name` stands for the file in messages.
Result<KnxTableCounts> compile_knx_table_bytes(std::string_view bytes, const std::string& name,
                                               ProductType type, char decimal_separator,
                                               std::span<uint8_t> table, int dmx_dmx = 1);

// One used record of a table, with its fields by name.
struct DecodedKnxRecord {
  std::size_t index = 0;  // record number, 0-based
  KnxObjectRecord record;
  std::string source_address_text;       // "1.1.1" (Format_KNX_Address)
  std::string destination_address_text;  // "1/2/3" or "1.1.4", by the group flag
};

// The used records of a table (`table` shorter than kKnxTableSize: the whole records it holds).
// With `knx_in_write_count` (from the general parameter record) the records 0 .. count - 1
// (at most 1024); without, the records up to the last one that differs from the initial content
// (the table is filled without gaps).
std::vector<DecodedKnxRecord> decode_knx_table(std::span<const uint8_t> table);
std::vector<DecodedKnxRecord> decode_knx_table(std::span<const uint8_t> table,
                                               uint32_t knx_in_write_count);

// A field for `orvendal-cli dump`: `name` in snake_case (the same for "name = value" and JSON),
// `value` ready to print: decimal digits for numbers, "true"/"false" for flags, the bare text
// (to be quoted in JSON) for texts.
struct KnxField {
  enum class Kind { Number, Boolean, Text };
  std::string_view name;
  Kind kind = Kind::Number;
  std::string value;
};

// Every field of a record, in this order: index, poll_time, timeout, priority, priority_name,
// length, flags, on_change, retest, on_command, extended, group_destination, bit_mode, format,
// format_name, apci, apci_name, source_address, source_address_text, destination_address,
// destination_address_text, position, data_byte, data_bit (bit mode only; -1 otherwise),
// multiplication_factor.
std::vector<KnxField> knx_record_fields(const DecodedKnxRecord& decoded);

}  // namespace orv
