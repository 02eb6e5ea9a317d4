/*
 * Builds, writes and decodes the general parameter record. A record starts from the defaults
 * Init_Par_Gen writes. Read_Par_Gen then stores the fixed block addresses and, when the document
 * exists, hands the base type to one of four readers. Each reader pulls elements through an
 * ElementReader, and a missing or non-numeric element takes its fallback. Write_Par_Gen computes
 * the sum only when it copies the record into the image, so every setter, the object and request
 * counts included, must run before it. decode_par_gen_record reads the stored bytes back as named
 * fields, picking the fields by base type.
 */
#include "core/image/par_gen_block.h"

#include <algorithm>
#include <cstdio>

#include "core/formats/formats.h"
#include "core/util/texts.h"

namespace orv {
namespace f = par_gen_field;
namespace {

// One reader pass over a document: each element looked up by itself, a missing one replaced by
// the caller's default.
class ElementReader {
 public:
  // Holds references to the record and the document, so both must outlive the reader.
  ElementReader(ParGenRecord& record, const ParGenDocument& document) : r_(record), d_(document) {}

  const std::string* find(std::string_view name) const { return d_.find(name); }

  // Text_To_Int of the element, `fallback` when it is missing or not an integer.
  int32_t number(std::string_view name, int32_t fallback) const {
    const std::string* t = find(name);
    return t ? Text_To_Int(*t, fallback) : fallback;
  }

  bool equals(std::string_view name, std::string_view text) const {
    const std::string* t = find(name);
    // Exact comparison with no trimming: an element " 1" does not equal "1".
    return t && *t == text;
  }

  void knx_id() {
    const std::string* t = find("KNX_ID_DEV");
    // An absent element stores 4552 directly, not Conv_KNX_ID's fallback. A present one keeps only
    // the low 16 bits, e.g. "1.1.20" gives 1x4096 + 1x256 + 20 = 4372.
    r_.set_u16(f::Knx_Individual_Address, static_cast<uint16_t>(t ? Conv_KNX_ID(*t) : 4552));
  }

  // `prefix`IP1..4, SM1..4, GAT1..4 and EN_GAT into offsets 40 to 51.
  void network_keys(std::string_view prefix) {
    // Per-octet fallbacks. Each value is cast to 8 bits, so an element "300" stores 44.
    static constexpr int32_t kIp[] = {192, 168, 0, 5};
    static constexpr int32_t kMask[] = {255, 255, 255, 0};
    static constexpr int32_t kGateway[] = {192, 168, 0, 1};
    const std::string p(prefix);
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string n = std::to_string(i + 1);
      r_.set_u8(f::Ip_Address + i, static_cast<uint8_t>(number(p + "IP" + n, kIp[i])));
      r_.set_u8(f::Subnet_Mask + i, static_cast<uint8_t>(number(p + "SM" + n, kMask[i])));
      r_.set_u8(f::Default_Gateway + i, static_cast<uint8_t>(number(p + "GAT" + n, kGateway[i])));
    }
    // Unless EN_GAT is exactly "1", the gateway octets just read are overwritten with 255.
    if (!equals(p + "EN_GAT", "1")) {
      for (std::size_t i = 0; i < 4; ++i)
        r_.set_u8(f::Default_Gateway + i, 255);
    }
  }

  // Offset 384: 0, or the register plus 1 while the diagnostic function is on.
  void diagnostic(std::string_view enable, std::string_view reg) {
    // Cleared first, so a disabled function or an absent register element leaves 0. A present but
    // non-numeric register converts to 0 and stores 1.
    r_.set_u32(f::Diagnostic_Register, 0);
    if (!equals(enable, "1")) return;
    const std::string* t = find(reg);
    if (!t) return;
    r_.set_u32(f::Diagnostic_Register, static_cast<uint32_t>(Text_To_Int(*t, 0)) + 1u);
  }

  // The serial side of types 1 and 2.
  void serial(std::string_view serial, std::string_view baud, std::string_view parity,
              std::string_view stop_bits) {
    // Replaces the whole option byte: 1 only when the element is exactly "0", 0 otherwise, absent
    // included.
    r_.set_u8(f::Options, equals(serial, "0") ? 1 : 0);
    // An absent baud element gives index 7, so 115200; an index outside 0..7 gives 9600.
    r_.set_u32(f::Serial_Bit_Rate, bit_rate(number(baud, 7)));
    r_.set_u8(f::Parity, static_cast<uint8_t>(number(parity, 0)));
    const int32_t stop = number(stop_bits, 0);
    // A stop-bit value of 1 is stored as 2; every other value is stored as converted.
    r_.set_u8(f::Stop_Bits, static_cast<uint8_t>(stop == 1 ? 2 : stop));
  }

  static uint32_t bit_rate(int32_t index) {
    static constexpr uint32_t kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    if (index < 0 || index > 7) return 9600;
    return kRates[index];
  }

  void u32(std::size_t offset, std::string_view name, int32_t fallback) {
    // The int32 is reinterpreted as unsigned, so -1 stores 0xFFFFFFFF.
    r_.set_u32(offset, static_cast<uint32_t>(number(name, fallback)));
  }

 private:
  ParGenRecord& r_;
  const ParGenDocument& d_;
};

void read_type_4(ElementReader& in, ParGenRecord& r) {
  in.knx_id();
  r.set_u16(f::Slave_Port, static_cast<uint16_t>(in.number("Modbus_TCP_Slave_Port", 502)));
  // Runs after the port is set so both offsets hold the same truncated value, e.g. 70000 stores
  // 4464 twice.
  r.set_u16(f::Slave_Port_Copy, r.u16(f::Slave_Port));
  in.network_keys("Modbus_TCP_Slave_");
  in.diagnostic("Modbus_TCP_Slave_EN_DIAGNOSTIC", "Modbus_TCP_Slave_DIAGNOSTIC_REG");
  // OR keeps the other option bits; type 4 never calls serial(), so nothing else rewrites this
  // byte here.
  if (in.equals("Modbus_TCP_Slave_Read_Input_Register", "0")) {
    r.set_u8(f::Options, r.u8(f::Options) | Option_Read_Holding);
  }
}

void read_type_1(ElementReader& in, ParGenRecord& r) {
  in.knx_id();
  in.serial("ModbusM_SERIAL", "ModbusM_BAUDRATE", "ModbusM_PARITY", "ModbusM_STOPBITS");
  r.set_u8(f::Data_Bits, 8);
  // Seven data bits only when the element is present and converts to 0. A non-numeric text takes
  // fallback 1 and keeps 8. Only the first of the eight data-bit bytes changes.
  if (in.find("ModbusM_DATABITS") && in.number("ModbusM_DATABITS", 1) == 0) {
    r.set_u8(f::Data_Bits, 7);
  }
  in.u32(f::Master_Timeout, "ModbusM_TIMEOUT", 1000);
  in.u32(f::Master_Cyclic, "ModbusM_CYCLIC", 100);
  // Cleared before testing, so a record read twice cannot keep a stale 0x02.
  r.set_u32(f::Frame_Type, 0);
  if (in.equals("ModbusM_Type", "1")) r.set_u32(f::Frame_Type, r.u32(f::Frame_Type) | 0x02);
  // Types 1 and 2 take their network keys under the TCP slave prefix.
  in.network_keys("Modbus_TCP_Slave_");
}

void read_type_2(ElementReader& in, ParGenRecord& r) {
  in.knx_id();
  in.serial("MODBUS_SLAVE_SERIAL", "MODBUS_SLAVE_BAUDRATE", "MODBUS_SLAVE_PARITY",
            "MODBUS_SLAVE_STOPBITS");
  r.set_u8(f::Data_Bits, 8);
  in.u32(f::Modbus_Slave_Id, "MODBUS_SLAVE_IDDEVICE", 10);
  in.diagnostic("MODBUS_SLAVE_EN_DIAGNOSTIC", "MODBUS_SLAVE_DIAGNOSTIC_REG");
  in.network_keys("Modbus_TCP_Slave_");
}

void read_type_3(ElementReader& in, ParGenRecord& r) {
  in.knx_id();
  in.u32(f::Master_Timeout, "Modbus_TCP_Master_TimeOut", 1000);
  in.u32(f::Master_Cyclic, "Modbus_TCP_Master_Cyclic", 100);
  in.network_keys("Modbus_TCP_Master_");
}

std::string decimal(uint32_t v) {
  return std::to_string(v);
}

}  // namespace

void ParGenRecord::Init_Par_Gen() {
  bytes_.fill(0);
  set_u32(f::Can_Bit_Rate, 125000);
  set_u32(f::Fixed_12, 9600);
  set_u16(f::Fixed_16, 8);
  const uint8_t ip[] = {192, 168, 2, 205};
  const uint8_t mask[] = {255, 255, 255, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    set_u8(f::Ip_Address + i, ip[i]);
    set_u8(f::Subnet_Mask + i, mask[i]);
    set_u8(f::Default_Gateway + i, 255);
  }
  set_u16(f::Application_Port, 10000);
  set_u16(f::Slave_Port, 10001);
  set_u16(f::Slave_Port_Copy, 10001);
  set_u32(f::Fixed_60, 9600);
  set_u16(f::Fixed_64, 8);
  set_u32(f::Fixed_404, 38400);
  set_u8(f::Fixed_431, 1);
  // All eight data-bit bytes start at 8; the readers rewrite only the first.
  for (std::size_t i = 0; i < 8; ++i)
    set_u8(f::Data_Bits + i, 8);
  set_u16(f::Knx_Ip_Port, 3671);
  set_u16(f::Knx_Control_Port, 50000);
  set_u16(f::Knx_Tunnel_Port, 50001);
  set_u16(f::Knx_Management_Port, 50002);
  set_u16(f::Dmx_Channels, 512);
}

void ParGenRecord::set_knx_object_counts(uint32_t read_objects, uint32_t write_objects) {
  set_u32(f::Knx_Read_Objects, read_objects);
  set_u32(f::Knx_Write_Objects, write_objects);
}

uint32_t ParGenRecord::sum() const {
  return additive_sum(bytes_);
}

bool ParGenRecord::Write_Par_Gen(ImageBuffer& buffer, std::size_t offset) const {
  std::span<uint8_t> block = buffer.area(offset, Par_Gen_Block_Size);
  // An empty span from area() means the 2048 bytes do not fit; returning before the copy leaves
  // the buffer untouched.
  if (block.empty()) return false;
  std::copy(bytes_.begin(), bytes_.end(), block.begin());
  // The sum fills bytes 2044 to 2047, directly after the record.
  put_u32(block, Par_Gen_Record_Size, sum());
  return true;
}

uint32_t additive_sum(std::span<const uint8_t> bytes) {
  uint32_t s = 0;
  // Wraps modulo 2^32. For the 2044-byte record the sum is at most 2044 x 255 = 521220, so it
  // cannot wrap there.
  for (uint8_t b : bytes)
    s += b;
  return s;
}

uint32_t Conv_KNX_ID(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return static_cast<uint32_t>(Text_To_Int(text, 4372));
  const std::string_view a = trim(text.substr(0, dot));
  const std::string_view rest = trim(text.substr(dot + 1));
  std::string_view b;
  // With a single dot, everything after it is the device and the line part stays empty. With two,
  // everything after the second dot, further dots included, goes to Text_To_Int as the device.
  std::string_view c = rest;
  const std::size_t dot2 = rest.find('.');
  if (dot2 != std::string_view::npos) {
    b = trim(rest.substr(0, dot2));
    c = trim(rest.substr(dot2 + 1));
  }
  // Unsigned arithmetic: any text wraps instead of overflowing; the record keeps 16 bits.
  return static_cast<uint32_t>(Text_To_Int(a, 1)) * 4096u +
         static_cast<uint32_t>(Text_To_Int(b, 1)) * 256u +
         static_cast<uint32_t>(Text_To_Int(c, 20));
}

bool has_par_gen_reader(ProductType type) {
  // Unknown products are rejected before base_type is consulted.
  if (!find_product(type)) return false;
  const ProductType base = base_type(type);
  return base >= 1 && base <= 4;
}

std::optional<std::string> configured_ip_address(const ParGenDocument& document, ProductType type) {
  if (!document.exists || !has_par_gen_reader(type)) return std::nullopt;
  ParGenRecord record;
  Read_Par_Gen(record, document, type);
  std::string text;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i > 0) text += '.';
    text += std::to_string(record.u8(f::Ip_Address + i));
  }
  return text;
}

void Read_Par_Gen(ParGenRecord& record, const ParGenDocument& document, ProductType type) {
  if (!has_par_gen_reader(type)) return;
  const ProductType base = base_type(type);
  // Fixed values, whether or not the document exists.
  record.set_u32(f::Knx_Table, Knx_Table_Address);
  record.set_u32(f::Knx_Table_Copy, Knx_Table_Address);
  if (base == 1 || base == 3) record.set_u32(f::Modbus_Block, Modbus_Block_Address);
  // Without a document the remaining fields stay as the caller's record holds them: the defaults
  // for a fresh record.
  if (!document.exists) return;
  ElementReader in(record, document);
  switch (base) {
    case 1:
      read_type_1(in, record);
      break;
    case 2:
      read_type_2(in, record);
      break;
    case 3:
      read_type_3(in, record);
      break;
    case 4:
      read_type_4(in, record);
      break;
    // Unreachable, since has_par_gen_reader has already limited the base type to 1 to 4.
    default:
      break;
  }
}

std::vector<ParGenField> decode_par_gen_record(std::span<const uint8_t> record, ProductType type) {
  const ProductType base = base_type(type);
  // Type 4 is neither master nor serial, so it gets only the shared fields.
  const bool master = base == 1 || base == 3;
  const bool serial = base == 1 || base == 2;
  std::vector<ParGenField> out;
  auto number = [&](std::string name, std::size_t offset, std::size_t width) {
    uint32_t v = width == 1   ? get_u8(record, offset)
                 : width == 2 ? get_u16(record, offset)
                              : get_u32(record, offset);
    out.push_back({std::move(name), offset, width, v, decimal(v)});
  };
  auto address = [&](std::string name, std::size_t offset) {
    const uint32_t v = get_u32(record, offset);
    out.push_back({std::move(name), offset, 4, v, hex_text(v)});
  };
  auto octets = [&](std::string name, std::size_t offset) {
    uint32_t v = 0;
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
      const uint8_t b = get_u8(record, offset + i);
      v = (v << 8) | b;
      if (i) text += '.';
      text += std::to_string(b);
    }
    out.push_back({std::move(name), offset, 4, v, text});
  };

  number("can_bit_rate", f::Can_Bit_Rate, 4);
  number("fixed_12", f::Fixed_12, 4);
  number("fixed_16", f::Fixed_16, 2);
  if (base == 2) number("modbus_slave_id", f::Modbus_Slave_Id, 4);
  if (master) {
    number("timeout", f::Master_Timeout, 4);
    number("cyclic_delay", f::Master_Cyclic, 4);
  }
  octets("ip_address", f::Ip_Address);
  octets("subnet_mask", f::Subnet_Mask);
  octets("default_gateway", f::Default_Gateway);
  number("application_port", f::Application_Port, 2);
  number("slave_port", f::Slave_Port, 2);
  number("slave_port_copy", f::Slave_Port_Copy, 2);
  number("fixed_60", f::Fixed_60, 4);
  number("fixed_64", f::Fixed_64, 2);
  if (master) number("request_count", f::Request_Count, 4);
  // The same byte at offset 97, named differently for the serial types.
  number(serial ? "serial_rs232" : "options", f::Options, 1);
  if (master) address("modbus_block_address", f::Modbus_Block);
  number("diagnostic_register", f::Diagnostic_Register, 4);
  if (serial) number("serial_bit_rate", f::Serial_Bit_Rate, 4);
  number("fixed_404", f::Fixed_404, 4);
  if (serial) {
    number("parity", f::Parity, 1);
    number("stop_bits", f::Stop_Bits, 1);
  }
  number("fixed_431", f::Fixed_431, 1);
  number("data_bits", f::Data_Bits, 1);
  address("knx_table_address", f::Knx_Table);
  address("knx_table_address_copy", f::Knx_Table_Copy);
  number("knx_read_objects", f::Knx_Read_Objects, 4);
  number("knx_write_objects", f::Knx_Write_Objects, 4);
  number("knxnet_ip_port", f::Knx_Ip_Port, 2);
  {
    // Read as 16 bits, matching the width knx_id() stores.
    const uint16_t v = get_u16(record, f::Knx_Individual_Address);
    out.push_back(
        {"knx_individual_address", f::Knx_Individual_Address, 2, v, Format_KNX_Address(v, false)});
  }
  number("knx_control_port", f::Knx_Control_Port, 2);
  number("knx_tunnel_port", f::Knx_Tunnel_Port, 2);
  number("knx_management_port", f::Knx_Management_Port, 2);
  number("dmx_channels", f::Dmx_Channels, 2);
  // Only base type 1 sets a frame type, so only it lists the field.
  if (base == 1) number("frame_type", f::Frame_Type, 4);
  return out;
}

}  // namespace orv
