// The Modbus master access block of the device image: the list of requests the gateway sends,
// 1024 records of 32 bytes (32768 bytes), at offset 0 of the image of the Modbus master types.
// Types 1 and 1001 (RTU master) take it from ModbusM_SetAccess.xml, types 3 and 1003 (TCP
// master) from ModbusTCPM_SetAccess.xml. Records are filled from index 0 without gaps: first the
// included read requests in document order, then the included write requests; unused records are
// all zero. Every multi-byte field is little-endian.
//
// RTU record:                              TCP record:
//   0  u16 position                          0  u16 position
//   2  u16 start bit (bit requests, else 0)  2  u16 start bit
//   4  u32 poll time                         4  u32 poll time
//   8  u8  slave                             8  u8  slave
//   9  u8  function code                     9  u8  function code
//  10  u16 address                          10  u16 address
//  12  u16 quantity                         12  u16 quantity
//  14  10 bytes reserved                    14  u16 port
//                                           16  u32 IP address a.b.c.d = a<<24|b<<16|c<<8|d
//                                           20  4 bytes reserved
//  24  u32 max error                        24  u32 max error
//  28  2 bytes reserved                     28  2 bytes reserved
//  30  u8  byte count                       30  u8  byte count
//  31  u8  flags                            31  u8  flags
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/modbus/modbus_access.h"
#include "core/product/product.h"
#include "core/util/result.h"

namespace orv {

inline constexpr std::size_t kModbusRecordCount = 1024;
inline constexpr std::size_t kModbusRecordSize = 32;
inline constexpr std::size_t kModbusBlockSize = kModbusRecordCount * kModbusRecordSize;  // 32768

// Offset, in the general parameter record, of the 32-bit request count (other types leave it 0).
inline constexpr std::size_t kModbusRequestCountOffset = 72;

// Flag bits of the record's last byte.
inline constexpr uint8_t kModbusFlagOnChange = 0x01;  // write request, OnChange "Y"
inline constexpr uint8_t kModbusFlagSwap = 0x04;      // Swap "Y"
inline constexpr uint8_t kModbusFlagSwapWord = 0x08;  // Swap_Word "Y" (RTU only)
inline constexpr uint8_t kModbusFlagOnCmd = 0x10;     // write request, OnCMD "Y"

// One record's fields. port and ip_address exist in TCP records only (0 in RTU records).
struct ModbusRecord {
  uint16_t position = 0;
  uint16_t start_bit = 0;
  uint32_t poll_time = 0;
  uint8_t slave = 0;
  uint8_t function_code = 0;
  uint16_t address = 0;
  uint16_t quantity = 0;
  uint16_t port = 0;
  uint32_t ip_address = 0;
  uint32_t max_error = 0;
  uint8_t byte_count = 0;
  uint8_t flags = 0;

  bool operator==(const ModbusRecord&) const = default;
};

// What the block contributes to the general parameter record.
struct ModbusBlockCounts {
  // Records filled, read and write requests together: the 32-bit value at offset 72.
  uint32_t request_count = 0;
};

// The function code of a request, from its Type (trimmed, upper-cased) and, for writes, its
// NPoint and UseFC1516. Read: COIL STATUS 1, INPUT STATUS 2, HOLDING REGISTER 3, INPUT REGISTER 4
// (RTU: any other text 4; TCP: 0). Write: COIL STATUS 5 for one point, else 15; HOLDING REGISTER
// 6 for one point, else 16; 15/16 whenever use_fc1516 (RTU: any other text is a register write;
// TCP: 0).
uint8_t modbus_function_code(ModbusMaster master, ModbusList list, std::string_view type,
                             int32_t npoint, bool use_fc1516);

// Function codes 1, 2, 5 and 15: requests of coils or inputs, counted in bits.
bool is_modbus_bit_function(uint8_t function_code);

// Writes / reads one 32-byte record of the family's layout. `out` and `in` must hold at least
// kModbusRecordSize bytes (nothing is written or read beyond them).
void encode_modbus_record(const ModbusRecord& record, ModbusMaster master,
                          std::span<uint8_t, kModbusRecordSize> out);
ModbusRecord decode_modbus_record(std::span<const uint8_t, kModbusRecordSize> in,
                                  ModbusMaster master);

// Initial content: all zero. `block` must hold kModbusBlockSize bytes (only those are touched).
void init_modbus_block(std::span<uint8_t> block);

// The records of the requests a document includes, as the compilation reads them (below).
Result<std::vector<ModbusRecord>> read_modbus_records(const std::filesystem::path& doc,
                                                      ModbusMaster master);
Result<std::vector<ModbusRecord>> read_modbus_records(const pugi::xml_document& doc,
                                                      ModbusMaster master, std::string_view name);

// Compiles the family's document into `block` (at least kModbusBlockSize bytes; only the first
// kModbusBlockSize are written): all records zeroed, then filled from the document.
//  - A missing document: an all-zero block and request count 0.
//  - A request is included when its Enable, trimmed and upper-cased, is "Y" or Enable is absent.
//    Each list ends at its first request whose Slave_ID (TCP: IP_Address) is present and blank
//    after trimming, as the window's table does: it and the requests after it are left out.
//  - Integer attributes convert like Text_To_Int but without a default: a text that is not a
//    number stops the compilation naming the list, the request and the attribute. PollTime and
//    MaxError convert as 64-bit integers and keep their low 32 bits; every other value keeps the
//    low bits that fit its field.
//  - Absent Swap, Swap_Word, UseFC1516, OnCMD count as "N"; TCP: absent Port is 502, absent
//    MaxError 0. Any other attribute the record needs must be present in an included request.
//  - Start bit: RTU reads Bit for bit requests only (0 otherwise); TCP reads it for every
//    request, and a register request whose Bit is absent or blank gets 0.
//  - Byte count: (NPoint + 7) / 8 for bit requests, 2 x NPoint for the others, low 8 bits.
//  - A document that does not parse, lacks Modbus_Read or Modbus_Write, or includes more than
//    1024 requests stops the compilation.
// On failure the block is left all zero and the Error's message says why.
// `type` must be of the family (1/1001 for RTU, 3/1003 for TCP).
Result<ModbusBlockCounts> compile_modbus_rtu_block(const std::filesystem::path& doc,
                                                   ProductType type, std::span<uint8_t> block);
Result<ModbusBlockCounts> compile_modbus_tcp_block(const std::filesystem::path& doc,
                                                   ProductType type, std::span<uint8_t> block);
// Picks the family by `type`; fails for a type without Modbus master block.
Result<ModbusBlockCounts> compile_modbus_block(const std::filesystem::path& doc, ProductType type,
                                               std::span<uint8_t> block);

// One decoded record for `orvendal-cli dump`.
struct DecodedModbusRecord {
  std::size_t index = 0;  // record index in the block
  ModbusRecord record;
};

// A named field of a record, in record order, with snake_case names: position, start_bit,
// poll_time, slave, function_code, address, quantity, [port, ip_address (TCP)], max_error,
// byte_count, flags, then the flag bits on_change, swap, [swap_word (RTU)], on_cmd (0 or 1).
// `text` is set for ip_address only ("192.168.1.125").
struct ModbusRecordField {
  std::string_view name;
  uint32_t value = 0;
  std::string text;
};
std::vector<ModbusRecordField> modbus_record_fields(const ModbusRecord& record,
                                                    ModbusMaster master);

// The used records of a block (`block` may be shorter than kModbusBlockSize; only whole records
// present are decoded). With `request_count` (the general parameter field), records 0 up to
// that count (at most 1024); without it, records 0 up to the last record that is not all zero.
std::vector<DecodedModbusRecord> decode_modbus_rtu_block(
    std::span<const uint8_t> block, std::optional<uint32_t> request_count = std::nullopt);
std::vector<DecodedModbusRecord> decode_modbus_tcp_block(
    std::span<const uint8_t> block, std::optional<uint32_t> request_count = std::nullopt);

}  // namespace orv
