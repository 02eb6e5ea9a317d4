#include "core/decompile/decompile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "core/formats/formats.h"
#include "core/image/image_buffer.h"
#include "core/image/image_compiler.h"
#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "core/image/par_gen_block.h"
#include "core/modbus/modbus_check.h"
#include "core/parameters/par_gen_checks.h"
#include "core/projects/projects.h"
#include "core/text/text_table.h"
#include "core/util/atomic_write.h"
#include "core/util/texts.h"
#include "core/util/xml.h"

namespace orv {
namespace {

namespace f = par_gen_field;
namespace fs = std::filesystem;

// A 32-bit field as the text Text_To_Int turns back into it (values from a negative text stay
// negative).
std::string int_text(uint32_t v) {
  // The cast to int32_t makes 0xFFFFFFFF print as "-1" rather than "4294967295".
  return std::to_string(static_cast<int32_t>(v));
}

std::string yes_no(bool v) {
  // The Y/N spelling used for every boolean column of the KNX and Modbus rows built in this file.
  return v ? "Y" : "N";
}

// ---- general parameter block ---------------------------------------------------------------

void set(ParGenValues& values, std::string_view name, std::string text) {
  values.set_text(name, std::move(text));
}

// "Modbus_TCP_Slave_" "IP" "1".
std::string key(const std::string& prefix, std::string_view name, const std::string& n) {
  std::string k = prefix;
  k += name;
  k += n;
  return k;
}

// The gateway's own interface: address, mask and, when one is used, the default gateway.
void network_keys(ParGenValues& v, std::span<const uint8_t> rec, const std::string& prefix) {
  bool gateway_used = false;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i + 1);
    set(v, key(prefix, "IP", n), std::to_string(get_u8(rec, f::Ip_Address + i)));
    set(v, key(prefix, "SM", n), std::to_string(get_u8(rec, f::Subnet_Mask + i)));
    if (get_u8(rec, f::Default_Gateway + i) != 255) gateway_used = true;
  }
  // 255.255.255.255 is what the compiler writes when no gateway is used.
  set(v, prefix + "EN_GAT", gateway_used ? "1" : "0");
  // Without a gateway the GAT keys are not set, so they keep whatever the ParGenValues already
  // held for the type.
  if (gateway_used) {
    for (std::size_t i = 0; i < 4; ++i) {
      set(v, key(prefix, "GAT", std::to_string(i + 1)),
          std::to_string(get_u8(rec, f::Default_Gateway + i)));
    }
  }
}

void diagnostic(ParGenValues& v, std::span<const uint8_t> rec, std::string_view enable,
                std::string_view reg) {
  // A stored 0 means diagnostics are off; any other value d gives the register text d - 1, so a
  // stored 101 becomes "100".
  const uint32_t d = get_u32(rec, f::Diagnostic_Register);
  set(v, enable, d == 0 ? "0" : "1");
  if (d != 0) set(v, reg, int_text(d - 1));
}

// The list index of a serial bit rate; "-1" for a rate the list does not offer.
std::string bit_rate_index(uint32_t rate) {
  // The position in kRates is the window's list index: 9600 gives "3", and a rate such as 14400
  // gives "-1".
  static constexpr uint32_t kRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
  for (std::size_t i = 0; i < std::size(kRates); ++i) {
    if (kRates[i] == rate) return std::to_string(i);
  }
  return "-1";
}

// An Options byte of exactly 1 gives SERIAL "0"; any other value gives "1". The bit rate is stored
// as a plain number and turned into its list index.
void serial(ParGenValues& v, std::span<const uint8_t> rec, const std::string& prefix) {
  set(v, prefix + "SERIAL", get_u8(rec, f::Options) == 1 ? "0" : "1");
  set(v, prefix + "BAUDRATE", bit_rate_index(get_u32(rec, f::Serial_Bit_Rate)));
  set(v, prefix + "PARITY", std::to_string(get_u8(rec, f::Parity)));
  const uint8_t stop = get_u8(rec, f::Stop_Bits);
  set(v, prefix + "STOPBITS", stop == 2 ? "1" : std::to_string(stop));
}

// The KNX individual address is set for every type. The serial, timeout and network keys depend on
// the base type, and a key this function never sets keeps the default that ParGenValues(type) gave
// it.
ParGenValues par_gen_values(std::span<const uint8_t> rec, ProductType type) {
  ParGenValues v(type);
  set(v, "KNX_ID_DEV", Format_KNX_Address(get_u16(rec, f::Knx_Individual_Address), false));
  switch (base_type(type)) {
    case 1:
      // Base type 1 adds the data bits (7 gives "0", any other value "1") and the master timing.
      // ModbusM_Type comes from bit 0x02 of the frame type alone.
      serial(v, rec, "ModbusM_");
      set(v, "ModbusM_DATABITS", get_u8(rec, f::Data_Bits) == 7 ? "0" : "1");
      set(v, "ModbusM_TIMEOUT", int_text(get_u32(rec, f::Master_Timeout)));
      set(v, "ModbusM_CYCLIC", int_text(get_u32(rec, f::Master_Cyclic)));
      set(v, "ModbusM_Type", (get_u32(rec, f::Frame_Type) & 0x02) != 0 ? "1" : "0");
      // Base types 1 and 2 write their own interface under the "Modbus_TCP_Slave_" prefix; only
      // base type 3 uses "Modbus_TCP_Master_".
      network_keys(v, rec, "Modbus_TCP_Slave_");
      break;
    case 2:
      serial(v, rec, "MODBUS_SLAVE_");
      set(v, "MODBUS_SLAVE_IDDEVICE", int_text(get_u32(rec, f::Modbus_Slave_Id)));
      diagnostic(v, rec, "MODBUS_SLAVE_EN_DIAGNOSTIC", "MODBUS_SLAVE_DIAGNOSTIC_REG");
      network_keys(v, rec, "Modbus_TCP_Slave_");
      break;
    case 3:
      set(v, "Modbus_TCP_Master_TimeOut", int_text(get_u32(rec, f::Master_Timeout)));
      set(v, "Modbus_TCP_Master_Cyclic", int_text(get_u32(rec, f::Master_Cyclic)));
      network_keys(v, rec, "Modbus_TCP_Master_");
      break;
    case 4:
      set(v, "Modbus_TCP_Slave_Port", std::to_string(get_u16(rec, f::Slave_Port)));
      // The Read_Input_Register box is the inverse of the Option_Read_Holding bit: with the bit
      // set it reads "0", with the bit clear "1".
      diagnostic(v, rec, "Modbus_TCP_Slave_EN_DIAGNOSTIC", "Modbus_TCP_Slave_DIAGNOSTIC_REG");
      set(v, "Modbus_TCP_Slave_Read_Input_Register",
          (get_u8(rec, f::Options) & Option_Read_Holding) != 0 ? "0" : "1");
      network_keys(v, rec, "Modbus_TCP_Slave_");
      break;
    // Any other base type gets only KNX_ID_DEV.
    default:
      break;
  }
  return v;
}

// Whether the record is the one the compiler makes when the folder holds no ParGen.xml (the
// counts of the other blocks aside).
bool is_record_without_document(std::span<const uint8_t> record, ProductType type) {
  // Builds the record that Read_Par_Gen makes from an empty document, then copies in this record's
  // KNX and request counts so that those fields cannot cause a mismatch. The comparison runs byte
  // for byte over the length of `record`, so absent.bytes() must be at least that long.
  ParGenRecord absent;
  Read_Par_Gen(absent, ParGenDocument{}, type);
  absent.set_knx_object_counts(get_u32(record, f::Knx_Read_Objects),
                               get_u32(record, f::Knx_Write_Objects));
  absent.set_request_count(get_u32(record, f::Request_Count));
  return std::equal(record.begin(), record.end(), absent.bytes().begin());
}

// ---- KNX object table ------------------------------------------------------------------------

std::string factor_text(float factor) {
  // 1.0 is written as a blank cell.
  if (factor == 1.0f && !std::signbit(factor)) return "";  // the window's blank: 1.0
  char buf[32];
  // Nine significant digits are enough for any float to read back exactly; 0.1f, for example,
  // prints as "0.100000001".
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(factor));
  return buf;
}

// Every decoded record becomes an enabled row. The destination is formatted as a group address
// only when the group-destination flag is set.
knx::ObjectRow object_row(const KnxObjectRecord& r, std::size_t number) {
  static constexpr const char* kPriorities[] = {"System", "Normal", "Urgent", "Low"};
  knx::ObjectRow row;
  row.enable = "Y";
  row.source_address = Format_KNX_Address(r.Source_Address, false);
  const bool group = (r.Flags & kKnxFlagGroupDestination) != 0;
  row.destination_address = Format_KNX_Address(r.Destination_Address, group);
  // APCI 0x80 is spelled "Write" and 0 is spelled "Read"; any other value is kept as its decimal
  // number.
  row.apci = r.APCI == 0x80 ? "Write" : r.APCI == 0 ? "Read" : std::to_string(r.APCI);
  // Priorities 0 to 3 map to their names; a larger value is written as a number.
  row.priority = r.Priority < 4 ? kPriorities[r.Priority] : std::to_string(r.Priority);
  // The format index is the masked Flags value shifted down by 12 bits, used as the position in
  // kFormatChoices.
  row.format = std::string(knx::kFormatChoices[(r.Flags & kKnxFlagFormatMask) >> 12]);
  row.multiplication_factor = factor_text(r.MultiplicationFactor);
  row.extended = yes_no((r.Flags & kKnxFlagExtended) != 0);
  row.retest = yes_no((r.Flags & kKnxFlagReTest) != 0);
  row.on_command = yes_no((r.Flags & kKnxFlagOnCommand) != 0);
  row.on_change = yes_no((r.Flags & kKnxFlagOnChange) != 0);
  // The timer column is derived from the poll time: a poll time of 0 gives "N" and a blank
  // poll-time cell.
  row.on_timer = yes_no(r.Poll_Time != 0);
  row.poll_time = r.Poll_Time != 0 ? int_text(r.Poll_Time) : "";
  // In bit mode, Position counts bits: 19 becomes byte position "2" and bit "3". Otherwise
  // Position is a byte offset and the bit column reads "No".
  if ((r.Flags & kKnxFlagBitMode) != 0) {
    row.position = std::to_string(r.Position / 8);
    row.bit_mode = std::to_string(r.Position % 8);
  } else {
    row.position = std::to_string(r.Position);
    row.bit_mode = "No";
  }
  row.length = std::to_string(r.Length);
  row.timeout = int_text(r.TimeOut);
  row.mnemonic = "Object " + std::to_string(number);
  return row;
}

// ---- Modbus request block --------------------------------------------------------------------

bool is_read_function(uint8_t fc) {
  // Function codes 1 to 4 read; 0 is not a read here either.
  return fc >= 1 && fc <= 4;
}

// Write codes map to the same data type as their read counterparts: 5 and 15 to coils, 6 and 16 to
// holding registers. An unknown code gives "".
std::string_view type_text(uint8_t fc) {
  switch (fc) {
    case 1:
    case 5:
    case 15:
      return "Coil Status";
    case 2:
      return "Input Status";
    case 3:
    case 6:
    case 16:
      return "Holding Register";
    case 4:
      return "Input Register";
    default:
      return "";
  }
}

// Only TCP rows get an IP address and port, and only RTU rows get swap_word. The use_fc1516,
// on_change and on_cmd columns are filled only for rows of the write list.
ModbusRequest request_row(const ModbusRecord& r, ModbusMaster master, bool write,
                          std::size_t number) {
  const bool tcp = master == ModbusMaster::Tcp;
  ModbusRequest q;
  q.enable = "Y";
  if (tcp) {
    const uint32_t ip = r.ip_address;
    q.ip_address = std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
                   std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
    q.port = std::to_string(r.port);
  }
  q.slave_id = std::to_string(r.slave);
  q.type = std::string(type_text(r.function_code));
  q.address = std::to_string(r.address);
  q.npoint = std::to_string(r.quantity);
  q.poll_time = int_text(r.poll_time);
  q.max_error = int_text(r.max_error);
  q.position = std::to_string(r.position);
  q.bit = std::to_string(r.start_bit);
  q.swap = yes_no((r.flags & kModbusFlagSwap) != 0);
  if (!tcp) q.swap_word = yes_no((r.flags & kModbusFlagSwapWord) != 0);
  if (write) {
    // 15 and 16 for a single point only when the user asked for them.
    q.use_fc1516 = yes_no((r.function_code == 15 || r.function_code == 16) && r.quantity == 1);
    q.on_change = yes_no((r.flags & kModbusFlagOnChange) != 0);
    q.on_cmd = yes_no((r.flags & kModbusFlagOnCmd) != 0);
  }
  q.mnemonic = "Request " + std::to_string(number);
  return q;
}

// ---- naming the bytes of an image --------------------------------------------------------------

std::string knx_field(std::size_t at) {
  // The entry kept is the last one whose offset is not above `at`, so the offsets must stay
  // ascending; byte 11 of a record falls under Flags (offset 10).
  static constexpr std::pair<std::size_t, const char*> kFields[] = {
      {0, "Poll_Time"},       {4, "TimeOut"},
      {8, "Priority"},        {9, "Length"},
      {10, "Flags"},          {12, "APCI"},
      {14, "Source_Address"}, {16, "Destination_Address"},
      {18, "Position"},       {20, "MultiplicationFactor"}};
  const char* name = "";
  for (const auto& [offset, n] : kFields) {
    if (at >= offset) name = n;
  }
  return name;
}

std::string modbus_field(std::size_t at, ModbusMaster master) {
  static constexpr std::pair<std::size_t, const char*> kFields[] = {
      {0, "position"},      {2, "start bit"}, {4, "poll time"},  {8, "slave"},
      {9, "function code"}, {10, "address"},  {12, "quantity"},  {14, "port"},
      {16, "IP address"},   {20, "reserved"}, {24, "max error"}, {28, "reserved"},
      {30, "byte count"},   {31, "flags"}};
  const char* name = "";
  for (const auto& [offset, n] : kFields) {
    if (at >= offset) name = n;
  }
  // An RTU record has no port or IP address, so bytes 14 to 23 are named reserved instead.
  if (master == ModbusMaster::Rtu && at >= 14 && at < 24) name = "reserved";
  return name;
}

// The differences between the image and the compilation of its documents, one line per field.
std::vector<std::string> differences(std::span<const uint8_t> image,
                                     std::span<const uint8_t> compiled, ProductType type) {
  // Only the common prefix of the two buffers is compared. Differing bytes that share the
  // description just reported produce no new line, so a four-byte field that differs in bytes 0
  // and 2 yields one line, which names byte 0.
  std::vector<std::string> out;
  std::string last;
  const std::size_t n = std::min(image.size(), compiled.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (image[i] == compiled[i]) continue;
    std::string where = describe_image_byte(type, i);
    if (where == last) continue;
    last = where;
    char buf[96];
    std::snprintf(buf, sizeof buf, " at byte %zu holds 0x%02X where a configuration gives 0x%02X",
                  i, image[i], compiled[i]);
    out.push_back(where + buf);
  }
  return out;
}

std::string joined_reasons(const std::vector<std::string>& reasons) {
  // At most eight reasons are listed; with 11, the text ends in "; and 3 more".
  constexpr std::size_t kShown = 8;
  std::string out;
  for (std::size_t i = 0; i < reasons.size() && i < kShown; ++i) {
    out += (i ? "; " : "") + reasons[i];
  }
  if (reasons.size() > kShown) {
    out += "; and " + std::to_string(reasons.size() - kShown) + " more";
  }
  return out;
}

// The windows' checks over the decompiled documents.
void check_documents(const DecompiledConfiguration& c, std::vector<std::string>& doubts) {
  // Each error is prefixed with the name of the file it concerns. ParGen.xml is checked only when
  // the folder would hold one, the KNX table always, and the Modbus access only when it was
  // decoded.
  const TextTable texts;
  if (c.has_par_gen) {
    for (const Error& e : check_par_gen(c.par_gen, texts, CheckMode::Every)) {
      doubts.push_back(std::string(kParGenFile) + ": " + e.message);
    }
  }
  const auto table = knx::window_table(c.knx_rows);
  for (const Error& e :
       knx::Controllo_dati(table, knx::window_setup(c.type), '.', texts, CheckMode::Every)) {
    doubts.push_back(std::string(kKnxAccessFile) + ": " + e.message);
  }
  if (c.modbus) {
    const auto master = modbus_master_of(c.type);
    // An absent master does not equal Tcp, so it takes the RTU file name.
    const std::string file = master == ModbusMaster::Tcp ? kModbusTcpFile : kModbusRtuFile;
    for (const Error& e : check_modbus_access(*c.modbus, c.type, texts, CheckMode::Every)) {
      doubts.push_back(file + ": " + e.message);
    }
  }
}

}  // namespace

ParGenValues par_gen_values_of(std::span<const uint8_t> record, ProductType type) {
  return par_gen_values(record, type);
}

bool is_record_without_par_gen(std::span<const uint8_t> record, ProductType type) {
  return is_record_without_document(record, type);
}

knx::ObjectRow knx_row_of(const KnxObjectRecord& record, std::size_t number) {
  return object_row(record, number);
}

ModbusRequest modbus_row_of(const ModbusRecord& record, ModbusMaster master, bool write,
                            std::size_t number) {
  return request_row(record, master, write, number);
}

bool is_modbus_read_function(uint8_t function_code) {
  return is_read_function(function_code);
}

// The Modbus block is tested first, then the KNX table, then the general parameter block, and the
// first range that holds the offset names it. Records are counted from 1: offset at / record size
// + 1.
std::string describe_image_byte(ProductType type, std::size_t offset) {
  const ImageLayout l = image_layout(type);
  if (l.has_modbus_block && offset >= l.modbus_block &&
      offset < l.modbus_block + kModbusBlockSize) {
    const std::size_t at = offset - l.modbus_block;
    // A type without a master is described with the RTU field names.
    const auto master = modbus_master_of(type).value_or(ModbusMaster::Rtu);
    return "Modbus request record " + std::to_string(at / kModbusRecordSize + 1) + " (" +
           modbus_field(at % kModbusRecordSize, master) + ")";
  }
  if (offset >= l.knx_table && offset < l.knx_table + kKnxTableSize) {
    const std::size_t at = offset - l.knx_table;
    return "KNX object record " + std::to_string(at / kKnxRecordSize + 1) + " (" +
           knx_field(at % kKnxRecordSize) + ")";
  }
  if (offset >= l.par_gen_block && offset < l.par_gen_block + Par_Gen_Block_Size) {
    const std::size_t at = offset - l.par_gen_block;
    // The bytes after the record inside the block hold its sum.
    if (at >= Par_Gen_Record_Size) return "the general parameter block's sum";
    // A zeroed record is decoded only to obtain the field offsets and widths. The first field that
    // covers the byte gives the name; a byte covered by no field is named by its position.
    std::array<uint8_t, Par_Gen_Record_Size> zero{};
    for (const ParGenField& field : decode_par_gen_record(zero, type)) {
      if (at >= field.offset && at < field.offset + field.width) {
        return "general parameter block (" + field.name + ")";
      }
    }
    return "general parameter block (byte " + std::to_string(at) + ")";
  }
  return "byte " + std::to_string(offset) + " beyond the image";
}

Result<DecompiledConfiguration> decompile_image(std::span<const uint8_t> image, ProductType type,
                                                bool accept_doubtful) {
  const ImageLayout layout = image_layout(type);
  // A layout length of 0 means the type has no image.
  if (layout.length == 0) {
    return make_error("product type " + std::to_string(type) + " has no device image here");
  }
  std::vector<std::string> doubts;

  // An image of another length is taken as far as it goes over the type's initial content.
  std::vector<uint8_t> bytes(layout.length, 0);
  // The buffer is zero-filled and its KNX table initialised before the image is copied over it. An
  // image that is too short therefore leaves the rest of the table in its initial state, which is
  // what the compiler starts from.
  init_knx_table(std::span<uint8_t>(bytes).subspan(layout.knx_table, kKnxTableSize));
  if (image.size() != layout.length) {
    const std::string reason = "the image holds " + std::to_string(image.size()) +
                               " bytes; an image of product type " + std::to_string(type) +
                               " holds " + std::to_string(layout.length);
    if (!accept_doubtful) return make_error(reason);
    doubts.push_back(reason);
  }
  // Copies as much as fits: a longer image is cut at the layout's length, and a shorter one is
  // padded by the initial content.
  std::copy_n(image.begin(), std::min(image.size(), bytes.size()), bytes.begin());

  const std::span<const uint8_t> block(bytes.data() + layout.par_gen_block, Par_Gen_Block_Size);
  const std::span<const uint8_t> record = block.first(Par_Gen_Record_Size);
  // The stored sum is the 32-bit value right after the record; it must equal additive_sum of the
  // record's bytes.
  const uint32_t stored_sum = get_u32(block, Par_Gen_Record_Size);
  const uint32_t sum = additive_sum(record);
  if (stored_sum != sum) {
    const std::string reason = "the general parameter block's sum is " + hex_text(stored_sum) +
                               " but its bytes add up to " + hex_text(sum);
    if (!accept_doubtful) return make_error(reason);
    doubts.push_back(reason);
  }

  DecompiledConfiguration c;
  c.type = type;
  c.par_gen = par_gen_values(record, type);
  // The values are decoded even when the record is the empty-document one; has_par_gen only
  // decides whether ParGen.xml is written.
  c.has_par_gen = !is_record_without_document(record, type);

  // The object count comes from the Knx_Write_Objects field. A count above the table's capacity is
  // clamped to it and recorded as a doubt.
  uint32_t objects = get_u32(record, f::Knx_Write_Objects);
  if (objects > kKnxRecordCount) {
    doubts.push_back("the general parameter block counts " + std::to_string(objects) +
                     " KNX objects; the table holds " + std::to_string(kKnxRecordCount));
    objects = kKnxRecordCount;
  }
  const auto knx_area = std::span<const uint8_t>(bytes).subspan(layout.knx_table, kKnxTableSize);
  // Rows are numbered by their record index plus 1, which gives the "Object N" mnemonics.
  for (const DecodedKnxRecord& d : decode_knx_table(knx_area, objects)) {
    c.knx_rows.push_back(object_row(d.record, d.index + 1));
  }

  if (layout.has_modbus_block) {
    // This dereferences the optional unchecked, so every type whose layout has a Modbus block must
    // have a master.
    const ModbusMaster master = *modbus_master_of(type);
    uint32_t requests = get_u32(record, f::Request_Count);
    if (requests > kModbusRecordCount) {
      doubts.push_back("the general parameter block counts " + std::to_string(requests) +
                       " Modbus requests; the block holds " + std::to_string(kModbusRecordCount));
      requests = kModbusRecordCount;
    }
    const auto area =
        std::span<const uint8_t>(bytes).subspan(layout.modbus_block, kModbusBlockSize);
    const auto records = master == ModbusMaster::Rtu ? decode_modbus_rtu_block(area, requests)
                                                     : decode_modbus_tcp_block(area, requests);
    ModbusAccess access;
    for (const DecodedModbusRecord& d : records) {
      // The compiler writes the read requests first, then the write requests.
      const bool write = !is_read_function(d.record.function_code) && d.record.function_code != 0;
      if (!write && !access.write.empty()) {
        doubts.push_back("Modbus request record " + std::to_string(d.index + 1) +
                         " reads after a write request");
      }
      auto& list = write ? access.write : access.read;
      // Each list numbers its own rows from 1, so the first write request is "Request 1" even
      // after several reads.
      list.push_back(request_row(d.record, master, write, list.size() + 1));
    }
    c.modbus = std::move(access);
  }

  // Could a valid configuration have made these bytes? The windows' checks, then the compiler.
  check_documents(c, doubts);
  auto compiled = compile_documents(decompiled_documents(c), type);
  if (!compiled) {
    doubts.push_back("the documents do not compile: " + compiled.error().message);
  } else {
    // The comparison is against the padded buffer rather than the raw image, so a length doubt
    // already recorded is not repeated byte by byte.
    for (std::string& d : differences(bytes, *compiled, type))
      doubts.push_back(std::move(d));
  }

  if (!doubts.empty() && !accept_doubtful) {
    return make_error("the image cannot come from a valid configuration: " +
                      joined_reasons(doubts));
  }
  c.doubts = std::move(doubts);
  return c;
}

DecompiledDocuments decompiled_documents(const DecompiledConfiguration& c) {
  DecompiledDocuments d;
  if (c.has_par_gen) d.par_gen = par_gen_xml(c.par_gen);
  d.knx_access = knx::document_text(c.knx_rows, knx::window_setup(c.type));
  if (c.modbus) {
    const auto master = modbus_master_of(c.type);
    if (master) {
      // The Modbus text and file name are set together and only when the type has a master, so an
      // empty modbus_file means no Modbus document.
      d.modbus = modbus_access_xml(*c.modbus, c.type);
      d.modbus_file = *master == ModbusMaster::Rtu ? kModbusRtuFile : kModbusTcpFile;
    }
  }
  return d;
}

// Builds the image in the same order as a folder compile: the initialised KNX table, the general
// record, the compiled KNX objects, the Modbus block, and finally the general record, written last
// with its counts.
Result<std::vector<uint8_t>> compile_documents(const DecompiledDocuments& d, ProductType type) {
  const ImageLayout layout = image_layout(type);
  if (layout.length == 0) {
    return make_error("product type " + std::to_string(type) + " has no device image here");
  }
  ImageBuffer buffer;
  ParGenRecord record;
  std::span<uint8_t> knx_area = buffer.area(layout.knx_table, kKnxTableSize);
  init_knx_table(knx_area);

  if (d.par_gen.empty()) {
    // An empty ParGen text compiles as an empty document, which is the record
    // is_record_without_document compares against.
    Read_Par_Gen(record, ParGenDocument{}, type);
  } else {
    auto par_gen = parse_par_gen_document(d.par_gen, kParGenFile);
    if (!par_gen) return par_gen.error();
    Read_Par_Gen(record, *par_gen, type);
  }

  auto knx = compile_knx_table_bytes(d.knx_access, kKnxAccessFile, type, '.', knx_area);
  if (!knx) return knx.error();
  // The KNX read and write counts are known only after the table is compiled, so they are set on
  // the record after Read_Par_Gen has filled it.
  record.set_knx_object_counts(knx->knx_in_read, knx->knx_in_write);

  if (layout.has_modbus_block) {
    const ModbusMaster master = *modbus_master_of(type);
    std::span<uint8_t> area = buffer.area(layout.modbus_block, kModbusBlockSize);
    // The block is initialised before encoding, so slots after the last request keep their initial
    // bytes. Record i is written at i * kModbusRecordSize.
    init_modbus_block(area);
    uint32_t count = 0;
    if (!d.modbus.empty()) {
      pugi::xml_document xml;
      const XmlLoad load = load_xml_buffer(xml, d.modbus, d.modbus_file, kDocumentParseOptions);
      if (!load.ok) return make_error(load.message);
      auto records = read_modbus_records(xml, master, d.modbus_file);
      if (!records) return records.error();
      for (std::size_t i = 0; i < records->size(); ++i) {
        encode_modbus_record((*records)[i], master,
                             area.subspan(i * kModbusRecordSize).first<kModbusRecordSize>());
      }
      count = static_cast<uint32_t>(records->size());
    }
    // With no Modbus document the request count is 0.
    record.set_request_count(count);
  }
  // The record is written last so that it carries the KNX and request counts set above.
  if (!record.Write_Par_Gen(buffer, layout.par_gen_block)) {
    return make_error("the general parameter block does not fit the image buffer");
  }
  // The buffer is cut to the layout's length, so the result is the same size as a correct image of
  // the type.
  const auto bytes = buffer.bytes().first(layout.length);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::string> documents_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const char* name : {kParGenFile, kKnxAccessFile, kModbusRtuFile, kModbusTcpFile}) {
    // Passing an error_code makes a path whose existence cannot be checked count as absent rather
    // than throw.
    std::error_code ec;
    if (fs::exists(folder / name, ec)) out.emplace_back(name);
  }
  return out;
}

Status write_decompiled(const DecompiledConfiguration& c, const fs::path& folder, bool overwrite) {
  std::error_code ec;
  // The folder is created only when it is not already a directory; a failure to create it is
  // returned.
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) return make_error(folder.string() + ": " + ec.message());
  }
  const auto present = documents_in(folder);
  // Without overwrite, any existing document stops the write before a single file is touched, and
  // the message lists them all.
  if (!present.empty() && !overwrite) {
    std::string names;
    for (const auto& n : present)
      names += (names.empty() ? "" : ", ") + n;
    return make_error(folder.string() + " already holds " + names +
                      "; nothing was written (--overwrite replaces them)");
  }
  const DecompiledDocuments d = decompiled_documents(c);
  const DocumentPaths paths = Set_Files(folder);
  if (!d.par_gen.empty()) {
    if (auto st = write_file_atomic(paths.par_gen, d.par_gen)) return st;
  }
  if (auto st = write_file_atomic(paths.knx_access, d.knx_access)) return st;
  if (!d.modbus_file.empty()) {
    if (auto st = write_file_atomic(folder / d.modbus_file, d.modbus)) return st;
  }
  // A document the compiler reads but the image does not give (a ParGen.xml of an image made
  // without one) goes, or the folder would compile to other bytes than the image.
  for (const std::string& name : image_document_names(c.type)) {
    // A document counts as written when it has just been produced; every other name the type's
    // compiler reads is removed. Removing a file that does not exist is not an error.
    const bool written = (name == kParGenFile && !d.par_gen.empty()) || name == kKnxAccessFile ||
                         name == d.modbus_file;
    if (written) continue;
    fs::remove(folder / name, ec);
    if (ec) return make_error((folder / name).string() + ": " + ec.message());
  }
  // An empty Status means success.
  return std::nullopt;
}

Status fill_configuration_from_image(const fs::path& folder, ProductType type,
                                     std::span<const uint8_t> image) {
  // The default refuses doubtful images, and a refusal returns before anything is written.
  auto config = decompile_image(image, type);
  if (!config) return config.error();
  // Because overwrite is false, this never replaces existing documents.
  if (Status st = write_decompiled(*config, folder, false)) return st;
  // The image's folder is created before the write, and the bytes are stored exactly as they were
  // passed in, not the recompiled buffer.
  const fs::path bin = Set_Files(folder).image;
  std::error_code ec;
  fs::create_directories(bin.parent_path(), ec);
  if (ec) return make_error(bin.parent_path().string() + ": " + ec.message());
  return write_file_atomic(
      bin, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

}  // namespace orv
