// The data check (`Controllo_dati`) of the two Modbus master windows, as pure functions over the
// grid's texts. Each failure carries the rule's text number, the grid row and the whole message of
// the window's error box: the window's "Error row " text (261 RTU, 314 TCP), the row number, the
// rule's text and, for the range rules that name their maximum, that number, with nothing in
// between ("Error row 3!! [Modbus Read] NPoint must be between 1 and 125").
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/modbus/modbus_access.h"
#include "core/product/product.h"
#include "core/text/text_table.h"
#include "core/util/result.h"

namespace orv {

// A slave IP address: not empty, and cut at its first three "." into four parts (the fourth is
// everything after the third "."), each converting with Text_To_Int (default -1) to 0..255.
bool valid_slave_ip_address(std::string_view text);

// True when a request moves bits (coils, inputs) rather than registers: its Type, trimmed, is
// "Coil Status", or "Input Status" in the read list, letter case aside.
bool modbus_bit_request(ModbusList list, std::string_view type);

// The most points a request may move: 2000 bits or 125 registers read, 1968 coils or 123
// registers written.
int modbus_max_points(ModbusList list, bool bits);

// Where a request's data lies, in bits from bit 0 of its Position byte: a bit request NPoint bits
// from its Start Bit, a register request two bytes a point. The check's last-byte rule and the map
// of the data area (core/area) both measure a request with it.
struct RequestSpan {
  int64_t first_bit = 0;
  int64_t bit_count = 0;
  // The last byte used, counted from the Position byte: (NPoint + Start Bit - 1) / 8 for bits,
  // 2 x NPoint - 1 for registers.
  int64_t last_byte() const { return (first_bit + bit_count - 1) / 8; }
};
RequestSpan modbus_request_span(bool bits, int start_bit, int npoint);

// A request's place as the check reads its Type, NPoint, Position and Start Bit cells.
struct RequestPlace {
  int position = 0;
  bool bits = false;
  int start_bit = 0;  // 0 for register requests
  int npoint = 0;
  RequestSpan span() const { return modbus_request_span(bits, start_bit, npoint); }
};

// Nothing when one of those cells would fail its rule of the check (a Type not of the list, NPoint
// outside 1..modbus_max_points, a negative Position, a bit request's Start Bit outside 0..7).
// Whether the data ends within the area is the caller's question.
std::optional<RequestPlace> modbus_request_place(const ModbusRequest& request, ModbusMaster master,
                                                 ModbusList list);

// Checks one enabled request of a table (the caller skips disabled rows and ends the table at
// its empty key). `row` is the 1-based grid row. Returns the first rule it breaks.
Status check_modbus_request(const ModbusRequest& request, int row, ModbusMaster master,
                            ModbusList list, const TextTable& texts);

// The whole check of a window: the read table, then the write table; in each, rows from 1 up to
// modbus_table_length, passing over rows whose Enable cell, trimmed and upper-cased, is not "Y"
// (the rows the image compiler leaves out). The family
// follows from `type` (1/1001 RTU, 3/1003 TCP; any other type gives no failure).
// FirstFailure: at most one Error (the message box of the window). Every: the first failure of
// each failing row, read table first, in row order.
// Error: text = the rule's text number, row = grid row, suffix = the number after the rule's
// text (or empty), message = the whole message as shown.
std::vector<Error> check_modbus_access(const ModbusAccess& access, ProductType type,
                                       const TextTable& texts, CheckMode mode);

// The document attribute of the column a rule's text number is about ("NPoint" for the NPoint
// rule; "Position" for the rule on the last byte), or "" for a text that is no rule of the table.
std::string_view modbus_rule_attribute(ModbusMaster master, ModbusList list, int text);

// A failure of that check with the table it was found in (the window brings that tab to the
// front).
struct ModbusFailure {
  ModbusList list;
  Error error;
};

// The same check, each failure with its table.
std::vector<ModbusFailure> check_modbus_tables(const ModbusAccess& access, ProductType type,
                                               const TextTable& texts, CheckMode mode);

}  // namespace orv
