// The general parameter block of the device image: a 2044-byte record of the gateway's
// communication settings and of the addresses where the firmware finds the other blocks, closed
// by the 32-bit additive sum of its bytes (2048 bytes in all). Every multi-byte field is
// little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/image_buffer.h"
#include "core/parameters/par_gen_document.h"
#include "core/product/product.h"
#include "core/util/byte_order.h"
#include "core/util/result.h"

namespace orv {

inline constexpr std::size_t Par_Gen_Record_Size = 2044;
inline constexpr std::size_t Par_Gen_Block_Size = 2048;  // the record and its sum

// Where the gateway's firmware finds the KNX object table (the image of type 4 is written there)
// and, in the Modbus master types, the Modbus master block.
inline constexpr uint32_t Knx_Table_Address = 0x62000;
inline constexpr uint32_t Modbus_Block_Address = 0x5A000;

// Field offsets inside the record.
namespace par_gen_field {
inline constexpr std::size_t Can_Bit_Rate = 0;              // 32, 125000
inline constexpr std::size_t Fixed_12 = 12;                 // 32, 9600
inline constexpr std::size_t Fixed_16 = 16;                 // 16, 8
inline constexpr std::size_t Modbus_Slave_Id = 24;          // 32, type 2
inline constexpr std::size_t Master_Timeout = 32;           // 32, types 1 and 3
inline constexpr std::size_t Master_Cyclic = 36;            // 32, types 1 and 3
inline constexpr std::size_t Ip_Address = 40;               // 4 x 8, most significant octet first
inline constexpr std::size_t Subnet_Mask = 44;              // 4 x 8
inline constexpr std::size_t Default_Gateway = 48;          // 4 x 8, 255 each when none is used
inline constexpr std::size_t Application_Port = 52;         // 16, 10000
inline constexpr std::size_t Slave_Port = 54;               // 16, 10001
inline constexpr std::size_t Slave_Port_Copy = 56;          // 16, 10001
inline constexpr std::size_t Fixed_60 = 60;                 // 32, 9600
inline constexpr std::size_t Fixed_64 = 64;                 // 16, 8
inline constexpr std::size_t Request_Count = 72;            // 32, Modbus master requests
inline constexpr std::size_t Options = 97;                  // 8
inline constexpr std::size_t Modbus_Block = 196;            // 32, 0x5A000 in types 1 and 3
inline constexpr std::size_t Diagnostic_Register = 384;     // 32, register + 1, 0 when off
inline constexpr std::size_t Serial_Bit_Rate = 400;         // 32, types 1 and 2
inline constexpr std::size_t Fixed_404 = 404;               // 32, 38400
inline constexpr std::size_t Parity = 424;                  // 8
inline constexpr std::size_t Stop_Bits = 430;               // 8
inline constexpr std::size_t Fixed_431 = 431;               // 8, 1
inline constexpr std::size_t Data_Bits = 436;               // 8 x 8, 8 each
inline constexpr std::size_t Knx_Table = 444;               // 32, 0x62000
inline constexpr std::size_t Knx_Table_Copy = 448;          // 32, 0x62000
inline constexpr std::size_t Knx_Read_Objects = 452;        // 32
inline constexpr std::size_t Knx_Write_Objects = 456;       // 32
inline constexpr std::size_t Knx_Ip_Port = 460;             // 16, 3671
inline constexpr std::size_t Knx_Individual_Address = 462;  // 16
inline constexpr std::size_t Knx_Control_Port = 468;        // 16, 50000
inline constexpr std::size_t Knx_Tunnel_Port = 470;         // 16, 50001
inline constexpr std::size_t Knx_Management_Port = 472;     // 16, 50002
inline constexpr std::size_t Dmx_Channels = 478;            // 16, 512
inline constexpr std::size_t Frame_Type = 1520;             // 32, type 1: 2 for ASCII
}  // namespace par_gen_field

// Bit of the option byte (offset 97) that type 4 sets when "Read with Input Register / Status
// Function" is off.
inline constexpr uint8_t Option_Read_Holding = 0x40;

// The general parameter record. Stores outside the record are ignored.
class ParGenRecord {
 public:
  ParGenRecord() { Init_Par_Gen(); }

  // Writes the defaults into all 2044 bytes (every byte without a default becomes 0).
  void Init_Par_Gen();

  void set_u8(std::size_t offset, uint8_t value) { put_u8(bytes_, offset, value); }
  void set_u16(std::size_t offset, uint16_t value) { put_u16(bytes_, offset, value); }
  void set_u32(std::size_t offset, uint32_t value) { put_u32(bytes_, offset, value); }
  uint8_t u8(std::size_t offset) const { return get_u8(bytes_, offset); }
  uint16_t u16(std::size_t offset) const { return get_u16(bytes_, offset); }
  uint32_t u32(std::size_t offset) const { return get_u32(bytes_, offset); }

  // The two KNX object counts the KNX object reader produces.
  void set_knx_object_counts(uint32_t read_objects, uint32_t write_objects);
  // The number of Modbus master requests the Modbus reader filled.
  void set_request_count(uint32_t requests) { set_u32(par_gen_field::Request_Count, requests); }

  // The 32-bit unsigned sum of the 2044 bytes.
  uint32_t sum() const;

  // Write_Par_Gen: the 2044 bytes and their sum at `offset`. False, and nothing written, when
  // the 2048 bytes do not fit in the buffer. The caller advances the image length by 2048.
  bool Write_Par_Gen(ImageBuffer& buffer, std::size_t offset) const;

  const std::array<uint8_t, Par_Gen_Record_Size>& bytes() const { return bytes_; }

 private:
  std::array<uint8_t, Par_Gen_Record_Size> bytes_{};
};

// The additive sum that closes the block: each byte taken as unsigned, modulo 2^32.
uint32_t additive_sum(std::span<const uint8_t> bytes);

// The value the record keeps (low 16 bits) of the gateway's individual address text: without a
// ".", Text_To_Int(text, 4372); else area, line and device cut at the first two dots, each
// trimmed, converted with defaults 1, 1 and 20, and combined as area x 4096 + line x 256 + device
// without any range check.
uint32_t Conv_KNX_ID(std::string_view text);

// Read_Par_Gen of the product type (1, 2, 3, 4 and their twins): the fixed values first, then,
// when the document exists, one element at a time, a missing or non-numeric one taking its
// default. Values too wide for their field keep their low bits.
void Read_Par_Gen(ParGenRecord& record, const ParGenDocument& document, ProductType type);

// Whether Read_Par_Gen knows the product type.
bool has_par_gen_reader(ProductType type);

// The gateway's own IPv4 address as Set Communication sets it, in the form the general parameter
// block stores it ("192.168.0.5"); nullopt when the document does not exist or the type has no
// reader.
std::optional<std::string> configured_ip_address(const ParGenDocument& document, ProductType type);

// One decoded field of a record (for `orvendal-cli dump`).
struct ParGenField {
  std::string name;    // snake_case, e.g. "ip_address"
  std::size_t offset;  // in the record
  std::size_t width;   // in bytes
  uint32_t value;      // the number (for the octet groups: the four bytes, first in bits 24-31)
  std::string text;    // the number in decimal, or its text form (dotted octets, KNX address)
};

// The fields the product type uses, in offset order.
std::vector<ParGenField> decode_par_gen_record(std::span<const uint8_t> record, ProductType type);

}  // namespace orv
