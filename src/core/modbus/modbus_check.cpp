/*
 * Checks the Modbus request tables cell by cell as texts and turns the first broken rule of a row
 * into an Error. Its message joins the table's error-row text, the row number, the rule text and
 * an optional suffix. check_modbus_tables walks the read table and then the write table, each up
 * to modbus_table_length, skipping disabled rows and calling check_modbus_request on the others;
 * check_modbus_access drops the table tag. The bit/register and span helpers measure a request the
 * same way for the last-byte rule and for callers mapping the data area. One RuleTexts per family
 * and list supplies the rule text numbers to both the check and modbus_rule_attribute.
 */
#include "core/modbus/modbus_check.h"

#include <algorithm>
#include <string>

#include "core/formats/formats.h"
#include "core/grid/enable_cell.h"

namespace orv {
namespace {

// The text numbers of one table's rules; 0 where the table has no such rule.
struct RuleTexts {
  // Field order matters: the aggregate initializers below and modbus_rule_attribute follow it. RTU
  // tables have no IP or port rule, so those fields are 0.
  int error_row;  // "Error row "
  int ip_address, port, slave_id, type, address, npoint, poll_time, max_error, position, bit,
      last_byte;
};

constexpr RuleTexts kRtuRead{261, 0, 0, 262, 263, 264, 265, 266, 267, 268, 269, 270};
constexpr RuleTexts kRtuWrite{261, 0, 0, 271, 272, 273, 274, 275, 276, 277, 278, 279};
constexpr RuleTexts kTcpRead{314, 315, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325};
constexpr RuleTexts kTcpWrite{314, 326, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336};

const RuleTexts& rule_texts(ModbusMaster master, ModbusList list) {
  if (master == ModbusMaster::Rtu) return list == ModbusList::Read ? kRtuRead : kRtuWrite;
  return list == ModbusList::Read ? kTcpRead : kTcpWrite;
}

int to_int(const std::string& text) {
  // Text that Text_To_Int cannot convert becomes -1, which every rule here rejects, since every
  // lower bound is 0 or above.
  return Text_To_Int(text, -1);
}

bool in_range(int value, int low, int high) {
  return value >= low && value <= high;
}

Error failure(const RuleTexts& rules, int rule, int row, std::string suffix,
              const TextTable& texts) {
  Error e;
  e.text = rule;
  e.row = row;
  e.suffix = std::move(suffix);
  // No separator is inserted, so the texts must carry their own spacing. Example: text 261, "3",
  // the NPoint rule's text, then "125".
  e.message = texts.text(rules.error_row) + std::to_string(row) + texts.text(rule) + e.suffix;
  return e;
}

void check_table(const std::vector<ModbusRequest>& rows, ModbusMaster master, ModbusList list,
                 const TextTable& texts, CheckMode mode, std::vector<ModbusFailure>& out) {
  // Rows after the first blank key go unchecked, even when they are enabled.
  const std::size_t n = modbus_table_length(rows, master);
  for (std::size_t i = 0; i < n; ++i) {
    // Disabled rows are passed over whatever their other cells hold.
    if (!is_enabled_cell(rows[i].enable)) continue;
    // Grid rows are 1-based: index 0 is row 1.
    Status failed = check_modbus_request(rows[i], static_cast<int>(i) + 1, master, list, texts);
    if (!failed) continue;
    out.push_back({list, std::move(*failed)});
    // FirstFailure returns at the first failing row; Every goes on and adds one Error per failing
    // row.
    if (mode == CheckMode::FirstFailure) return;
  }
}

bool known_type(std::string_view text, ModbusMaster master, ModbusList list) {
  // The Type is trimmed and compared without letter case. So " holding register " is known to a
  // read table, but "Input Status" is unknown to a write table.
  const std::string_view type = trim(text);
  const ModbusTableLayout& layout = modbus_layout(master, list);
  return std::any_of(layout.type_items.begin(), layout.type_items.end(),
                     [&](std::string_view item) { return equals_ignoring_case(type, item); });
}

}  // namespace

bool modbus_bit_request(ModbusList list, std::string_view type) {
  const std::string_view t = trim(type);
  return equals_upper(t, "COIL STATUS") ||
         (list == ModbusList::Read && equals_upper(t, "INPUT STATUS"));
}

int modbus_max_points(ModbusList list, bool bits) {
  return list == ModbusList::Read ? (bits ? 2000 : 125) : (bits ? 1968 : 123);
}

RequestSpan modbus_request_span(bool bits, int start_bit, int npoint) {
  // Bit requests start at Start Bit; registers take 16 bits per point from bit 0. Example: 3
  // registers span 48 bits, so last_byte is 47 / 8 = 5. Ten bits from bit 7 give (7 + 10 - 1) / 8
  // = 2.
  if (bits) return {start_bit, npoint};
  // The product is taken in int64_t so that npoint times 16 cannot overflow an int.
  return {0, static_cast<int64_t>(npoint) * 16};
}

std::optional<RequestPlace> modbus_request_place(const ModbusRequest& r, ModbusMaster master,
                                                 ModbusList list) {
  // Applies check_modbus_request's rules for these cells in the same order, but Position has only
  // a lower bound and the end of the data is not tested.
  if (!known_type(r.type, master, list)) return std::nullopt;
  RequestPlace place;
  place.bits = modbus_bit_request(list, r.type);
  place.npoint = to_int(r.npoint);
  if (!in_range(place.npoint, 1, modbus_max_points(list, place.bits))) return std::nullopt;
  place.position = to_int(r.position);
  if (place.position < 0) return std::nullopt;
  if (place.bits) {
    // Register requests keep start_bit 0 and ignore the Bit cell.
    place.start_bit = to_int(r.bit);
    if (!in_range(place.start_bit, 0, 7)) return std::nullopt;
  }
  return place;
}

std::string_view modbus_rule_attribute(ModbusMaster master, ModbusList list, int text) {
  const RuleTexts& r = rule_texts(master, list);
  // The last-byte rule also maps to Position. Rules numbered 0 (IP and port on RTU) are skipped,
  // so text 0 matches nothing.
  const std::pair<int, std::string_view> rules[] = {
      {r.ip_address, "IP_Address"}, {r.port, "Port"},
      {r.slave_id, "Slave_ID"},     {r.type, "Type"},
      {r.address, "Address"},       {r.npoint, "NPoint"},
      {r.poll_time, "PollTime"},    {r.max_error, "MaxError"},
      {r.position, "Position"},     {r.bit, "Bit"},
      {r.last_byte, "Position"}};
  for (const auto& [number, attribute] : rules) {
    if (number != 0 && number == text) return attribute;
  }
  return {};
}

bool valid_slave_ip_address(std::string_view text) {
  if (text.empty()) return false;
  std::string_view rest = text;
  for (int part = 0; part < 4; ++part) {
    std::string_view piece = rest;
    if (part < 3) {
      const std::size_t dot = rest.find('.');
      if (dot == std::string_view::npos) return false;
      piece = rest.substr(0, dot);
      rest = rest.substr(dot + 1);
    }
    if (!in_range(Text_To_Int(piece, -1), 0, 255)) return false;
  }
  return true;
}

Status check_modbus_request(const ModbusRequest& r, int row, ModbusMaster master, ModbusList list,
                            const TextTable& texts) {
  const RuleTexts& rules = rule_texts(master, list);
  const bool read = list == ModbusList::Read;
  auto fail = [&](int rule, std::string suffix = {}) -> Status {
    return failure(rules, rule, row, std::move(suffix), texts);
  };

  // TCP tests address and port first, so a bad IP is reported before a bad Slave ID.
  if (master == ModbusMaster::Tcp) {
    if (!valid_slave_ip_address(r.ip_address)) return fail(rules.ip_address);
    if (!in_range(to_int(r.port), 0, 65535)) return fail(rules.port);
  }
  if (!in_range(to_int(r.slave_id), 1, 247)) return fail(rules.slave_id);
  // Blank-only Types pass this test but fail known_type with the same rule text.
  if (r.type.empty()) return fail(rules.type);
  // One of the table's types (letter case aside, as the image compiler reads it): any other text
  // would be compiled silently as some other function code.
  if (!known_type(r.type, master, list)) return fail(rules.type);
  const bool bits = modbus_bit_request(list, r.type);
  if (!in_range(to_int(r.address), 0, 65535)) return fail(rules.address);

  const int max_points = modbus_max_points(list, bits);
  const int npoint = to_int(r.npoint);
  // The NPoint message names the maximum for the request kind, e.g. "125" for read registers or
  // "1968" for written coils.
  if (!in_range(npoint, 1, max_points)) return fail(rules.npoint, std::to_string(max_points));
  // Read requests need a poll time of at least 1; write requests accept 0.
  if (!in_range(to_int(r.poll_time), read ? 1 : 0, 100000000)) return fail(rules.poll_time);
  if (!in_range(to_int(r.max_error), 0, 100000000)) return fail(rules.max_error);

  const int area = kModbusDataAreaBytes;
  const int position = to_int(r.position);
  // Position must lie in 0..1438, and the message names 1438.
  if (!in_range(position, 0, area - 1)) return fail(rules.position, std::to_string(area - 1));

  int start_bit = 0;
  if (bits) {
    // The pick list offers 0 to 7; any other Start Bit is refused with the same message.
    start_bit = to_int(r.bit);
    if (!in_range(start_bit, 0, 7)) return fail(rules.bit);
  }
  // Example: Position 1400 with 20 registers gives last_byte 1400 + 319 / 8 = 1439, which fails.
  // With 19 registers it ends at 1437 and passes.
  const int64_t last_byte = position + modbus_request_span(bits, start_bit, npoint).last_byte();
  if (last_byte >= area) return fail(rules.last_byte);
  return std::nullopt;
}

std::vector<ModbusFailure> check_modbus_tables(const ModbusAccess& access, ProductType type,
                                               const TextTable& texts, CheckMode mode) {
  std::vector<ModbusFailure> out;
  const std::optional<ModbusMaster> master = modbus_master_of(type);
  // A type without a Modbus master yields no failures rather than an error.
  if (!master) return out;
  check_table(access.read, *master, ModbusList::Read, texts, mode, out);
  // Under FirstFailure, a failing read table stops the check before the write table.
  if (mode == CheckMode::FirstFailure && !out.empty()) return out;
  check_table(access.write, *master, ModbusList::Write, texts, mode, out);
  return out;
}

std::vector<Error> check_modbus_access(const ModbusAccess& access, ProductType type,
                                       const TextTable& texts, CheckMode mode) {
  std::vector<Error> out;
  for (ModbusFailure& failure : check_modbus_tables(access, type, texts, mode))
    out.push_back(std::move(failure.error));
  return out;
}

}  // namespace orv
