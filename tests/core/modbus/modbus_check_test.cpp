// The data check of the two Modbus master windows: every rule with its exact message, the table
// ending at its empty key cell, disabled rows, and the two check modes.
#include "core/modbus/modbus_check.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "core/text/text_table.h"

namespace orv {
namespace {

// Builds an RTU read request that passes every rule, and the rule cases change one or two of its
// cells. Bit stays empty, which register types accept.
ModbusRequest rtu_read() {
  ModbusRequest r;
  r.slave_id = "1";
  r.type = "Holding Register";
  r.address = "100";
  r.npoint = "10";
  r.poll_time = "1000";
  r.max_error = "5";
  r.position = "20";
  r.swap = "N";
  r.swap_word = "N";
  return r;
}

// Builds an RTU write request that passes every rule. Its Poll Time of 0 is allowed in the write
// table, while a read row needs at least 1.
ModbusRequest rtu_write() {
  ModbusRequest r;
  r.slave_id = "1";
  r.type = "Holding Register";
  r.address = "0";
  r.npoint = "1";
  r.use_fc1516 = "N";
  r.poll_time = "0";
  r.on_change = "Y";
  r.on_cmd = "N";
  r.max_error = "0";
  r.position = "0";
  r.swap = "N";
  r.swap_word = "N";
  return r;
}

// Adds the Slave IP Address and Port and clears Swap_Word, which the TCP tables have no column
// for.
ModbusRequest tcp_read() {
  ModbusRequest r = rtu_read();
  r.ip_address = "192.168.1.125";
  r.port = "502";
  r.swap_word.clear();
  return r;
}

ModbusRequest tcp_write() {
  ModbusRequest r = rtu_write();
  r.ip_address = "192.168.1.125";
  r.port = "502";
  r.swap_word.clear();
  return r;
}

// A rule case: the product type picks the master, edit changes the base request of list, and
// message is the whole expected text.
struct Case {
  const char* name;
  ProductType type;
  ModbusList list;
  std::function<void(ModbusRequest&)> edit;
  const char* message;  // nullptr: the row passes
};

// Picks the passing base row for the master of type and for list.
ModbusRequest base_request(ProductType type, ModbusList list) {
  const bool rtu = modbus_master_of(type) == ModbusMaster::Rtu;
  if (list == ModbusList::Read) return rtu ? rtu_read() : tcp_read();
  return rtu ? rtu_write() : tcp_write();
}

// The edited request sits in row 3 after two valid rows, in the table of its list; the other
// table holds one valid row.
std::vector<Error> check_case(const Case& c, const TextTable& texts) {
  ModbusAccess access;
  ModbusRequest edited = base_request(c.type, c.list);
  // Only the third row is edited, so a failing case must fail at row 3. The other table's single
  // row must pass, or FirstFailure would report it instead.
  c.edit(edited);
  auto& table = c.list == ModbusList::Read ? access.read : access.write;
  auto& other = c.list == ModbusList::Read ? access.write : access.read;
  table = {base_request(c.type, c.list), base_request(c.type, c.list), edited};
  other = {base_request(c.type, c.list == ModbusList::Read ? ModbusList::Write : ModbusList::Read)};
  // FirstFailure returns at most one error across both tables.
  return check_modbus_access(access, c.type, texts, CheckMode::FirstFailure);
}

// Makes an edit that sets one cell, named by a member pointer. Both are captured by copy, so the
// lambda can be stored in the case table.
auto set(std::string ModbusRequest::*cell, std::string value) {
  return [cell, value](ModbusRequest& r) { r.*cell = value; };
}

// Sets a and then b. This is used where one rule depends on another cell, such as Bit on Type, or
// to show which of two rules is checked first.
auto set2(std::string ModbusRequest::*a, std::string va, std::string ModbusRequest::*b,
          std::string vb) {
  return [=](ModbusRequest& r) {
    r.*a = va;
    r.*b = vb;
  };
}

using R = ModbusRequest;
constexpr auto Read = ModbusList::Read;
constexpr auto Write = ModbusList::Write;

// Product type 1 is RTU. A failing message is "Error row ", the row, "!! [", the list name, "] "
// and the rule with its limit. Numbers may carry leading blanks or a "$" hexadecimal prefix but no
// trailing blank. Type is trimmed and upper-cased before comparing, and an unknown type fails
// before the NPoint rule is reached.
const Case kRtuCases[] = {
    // Read table
    {"read base row passes", 1, Read, [](R&) {}, nullptr},
    {"read slave 0", 1, Read, set(&R::slave_id, "0"),
     "Error row 3!! [Modbus Read] Slave ID must be between 1 and 247"},
    {"read slave 248", 1, Read, set(&R::slave_id, "248"),
     "Error row 3!! [Modbus Read] Slave ID must be between 1 and 247"},
    {"read slave not a number", 1, Read, set(&R::slave_id, "abc"),
     "Error row 3!! [Modbus Read] Slave ID must be between 1 and 247"},
    {"read slave with a trailing blank", 1, Read, set(&R::slave_id, "5 "),
     "Error row 3!! [Modbus Read] Slave ID must be between 1 and 247"},
    {"read slave with a leading blank passes", 1, Read, set(&R::slave_id, " 247"), nullptr},
    {"read slave in hexadecimal passes", 1, Read, set(&R::slave_id, "$F7"), nullptr},
    {"read type empty", 1, Read, set(&R::type, ""),
     "Error row 3!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register "
     "or Input Register"},
    {"read type outside the list", 1, Read, set(&R::type, "Holding Reg"),
     "Error row 3!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register "
     "or Input Register"},
    {"read type in other letters passes", 1, Read, set(&R::type, " holding register"), nullptr},
    {"read address -1", 1, Read, set(&R::address, "-1"),
     "Error row 3!! [Modbus Read] Address must be between 0 and 65535"},
    {"read address 65536", 1, Read, set(&R::address, "65536"),
     "Error row 3!! [Modbus Read] Address must be between 0 and 65535"},
    {"read address 65535 passes", 1, Read, set(&R::address, "65535"), nullptr},
    {"read register npoint 0", 1, Read, set(&R::npoint, "0"),
     "Error row 3!! [Modbus Read] NPoint must be between 1 and 125"},
    {"read register npoint 126", 1, Read, set(&R::npoint, "126"),
     "Error row 3!! [Modbus Read] NPoint must be between 1 and 125"},
    {"read input register npoint 125 passes", 1, Read,
     set2(&R::type, "Input Register", &R::npoint, "125"), nullptr},
    {"read unknown type is refused", 1, Read, set2(&R::type, "Foo", &R::npoint, "126"),
     "Error row 3!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register "
     "or Input Register"},
    {"read coil npoint 2001", 1, Read,
     [](R& r) {
       // Coil Status allows up to 2000 points against 125 for registers. It also needs a Bit, so
       // Bit and Position are set to keep those rules quiet.
       r.type = "Coil Status";
       r.bit = "0";
       r.position = "0";
       r.npoint = "2001";
     },
     "Error row 3!! [Modbus Read] NPoint must be between 1 and 2000"},
    {"read input status npoint 2000 passes", 1, Read,
     [](R& r) {
       // Input Status shares the 2000 limit. From bit 0 at Position 0, its 2000 bits fill 250
       // bytes, well below 1438.
       r.type = "Input Status";
       r.bit = "0";
       r.position = "0";
       r.npoint = "2000";
     },
     nullptr},
    {"read poll time 0", 1, Read, set(&R::poll_time, "0"),
     "Error row 3!! [Modbus Read] Poll Time must be between 1 and 100000000"},
    {"read poll time 100000001", 1, Read, set(&R::poll_time, "100000001"),
     "Error row 3!! [Modbus Read] Poll Time must be between 1 and 100000000"},
    {"read poll time 100000000 passes", 1, Read, set(&R::poll_time, "100000000"), nullptr},
    {"read max error -1", 1, Read, set(&R::max_error, "-1"),
     "Error row 3!! [Modbus Read] Max Error must be between 0 and 100000000"},
    {"read max error empty", 1, Read, set(&R::max_error, ""),
     "Error row 3!! [Modbus Read] Max Error must be between 0 and 100000000"},
    {"read max error 0 passes", 1, Read, set(&R::max_error, "0"), nullptr},
    {"read position 1439", 1, Read, set(&R::position, "1439"),
     "Error row 3!! [Modbus Read] Position must be between 0 and 1438"},
    {"read position -1", 1, Read, set(&R::position, "-1"),
     "Error row 3!! [Modbus Read] Position must be between 0 and 1438"},
    {"read coil start bit empty", 1, Read, set2(&R::type, "Coil Status", &R::bit, ""),
     "Error row 3!! [Modbus Read] Bit must be between 0 and 7"},
    {"read coil start bit 8", 1, Read, set2(&R::type, "Coil Status", &R::bit, "8"),
     "Error row 3!! [Modbus Read] Bit must be between 0 and 7"},
    {"read coil start bit -1", 1, Read, set2(&R::type, "Coil Status", &R::bit, "-1"),
     "Error row 3!! [Modbus Read] Bit must be between 0 and 7"},
    {"read coil start bit not a number", 1, Read, set2(&R::type, "Coil Status", &R::bit, "x"),
     "Error row 3!! [Modbus Read] Bit must be between 0 and 7"},
    {"read coil start bit 7 passes", 1, Read, set2(&R::type, "Coil Status", &R::bit, "7"), nullptr},
    {"read type compared trimmed and upper-cased", 1, Read,
     set2(&R::type, "  input status ", &R::bit, ""),
     "Error row 3!! [Modbus Read] Bit must be between 0 and 7"},
    {"read register without start bit passes", 1, Read, set(&R::bit, ""), nullptr},
    {"read register with a start bit that is no number passes", 1, Read, set(&R::bit, "x"),
     nullptr},
    {"read holding register ends at byte 1439", 1, Read,
     set2(&R::position, "1400", &R::npoint, "20"),
     "Error row 3!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
    {"read holding register ends at byte 1437 passes", 1, Read,
     set2(&R::position, "1400", &R::npoint, "19"), nullptr},
    {"read coil 2000 points from bit 3 at 1189", 1, Read,
     [](R& r) {
       // 2000 coils from bit 3 use bits 3 to 2002, which is 2003 bits or 251 bytes. From Position
       // 1189 they would end at byte 1439, one past the last byte 1438.
       r.type = "Coil Status";
       r.bit = "3";
       r.npoint = "2000";
       r.position = "1189";
     },
     "Error row 3!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
    {"read coil 2000 points from bit 3 at 1188 passes", 1, Read,
     [](R& r) {
       // From 1188 the same 251 bytes end exactly at byte 1438.
       r.type = "Coil Status";
       r.bit = "3";
       r.npoint = "2000";
       r.position = "1188";
     },
     nullptr},
    {"read first failing rule wins", 1, Read, set2(&R::slave_id, "0", &R::address, "-5"),
     "Error row 3!! [Modbus Read] Slave ID must be between 1 and 247"},
    // Write table
    {"write base row passes", 1, Write, [](R&) {}, nullptr},
    {"write slave 0", 1, Write, set(&R::slave_id, "0"),
     "Error row 3!! [Modbus Write] Slave ID must be between 1 and 247"},
    {"write type empty", 1, Write, set(&R::type, ""),
     "Error row 3!! [Modbus Write] Type must be Coil Status or Holding Register"},
    {"write type of the read list", 1, Write, set(&R::type, "Input Register"),
     "Error row 3!! [Modbus Write] Type must be Coil Status or Holding Register"},
    {"write address 70000", 1, Write, set(&R::address, "70000"),
     "Error row 3!! [Modbus Write] Address must be between 0 and 65535"},
    {"write coil npoint 1969", 1, Write,
     [](R& r) {
       // In the write table the coil limit is 1968, lower than the read limit of 2000.
       r.type = "Coil Status";
       r.bit = "0";
       r.npoint = "1969";
     },
     "Error row 3!! [Modbus Write] NPoint must be between 1 and 1968"},
    {"write coil npoint 1968 passes", 1, Write,
     [](R& r) {
       // 1968 is the highest coil count a write row accepts.
       r.type = "Coil Status";
       r.bit = "0";
       r.npoint = "1968";
     },
     nullptr},
    {"write holding register npoint 124", 1, Write, set(&R::npoint, "124"),
     "Error row 3!! [Modbus Write] NPoint must be between 1 and 123"},
    // A read type in the write table is no type of its list (the device would write registers).
    {"write input status is refused", 1, Write, set2(&R::type, "Input Status", &R::npoint, "124"),
     "Error row 3!! [Modbus Write] Type must be Coil Status or Holding Register"},
    {"write poll time 0 passes", 1, Write, set(&R::poll_time, "0"), nullptr},
    {"write poll time -1", 1, Write, set(&R::poll_time, "-1"),
     "Error row 3!! [Modbus Write] Poll Time must be between 0 and 100000000"},
    {"write max error 100000001", 1, Write, set(&R::max_error, "100000001"),
     "Error row 3!! [Modbus Write] Max Error must be between 0 and 100000000"},
    {"write position 1439", 1, Write, set(&R::position, "1439"),
     "Error row 3!! [Modbus Write] Position must be between 0 and 1438"},
    {"write coil start bit empty", 1, Write, set2(&R::type, "Coil Status", &R::bit, ""),
     "Error row 3!! [Modbus Write] Bit must be between 0 and 7"},
    {"write coil start bit 9", 1, Write, set2(&R::type, "Coil Status", &R::bit, "9"),
     "Error row 3!! [Modbus Write] Bit must be between 0 and 7"},
    {"write register at 1437 with 1 point passes", 1, Write, set(&R::position, "1437"), nullptr},
    {"write register at 1437 with 2 points", 1, Write, set2(&R::position, "1437", &R::npoint, "2"),
     "Error row 3!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
    {"write coil 16 points from bit 7 at 1437", 1, Write,
     [](R& r) {
       // 16 coils from bit 7 use bits 7 to 22, which takes three bytes, 1437 to 1439, so they run
       // one past 1438. Write rows report this with the "to read" wording and read rows with "to
       // save".
       r.type = "Coil Status";
       r.bit = "7";
       r.npoint = "16";
       r.position = "1437";
     },
     "Error row 3!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
    {"brand twin 1001 checks the same", 1001, Write, set(&R::slave_id, "0"),
     "Error row 3!! [Modbus Write] Slave ID must be between 1 and 247"},
    {"write type compared upper-cased", 1, Write,
     [](R& r) {
       // Type is upper-cased before comparing, so the coil limit of 1968 applies to "coil status"
       // too.
       r.type = "coil status";
       r.bit = "0";
       r.npoint = "1969";
     },
     "Error row 3!! [Modbus Write] NPoint must be between 1 and 1968"},
    {"write coil start bit with a trailing blank", 1, Write,
     set2(&R::type, "Coil Status", &R::bit, "3 "),
     "Error row 3!! [Modbus Write] Bit must be between 0 and 7"},
    {"write position checked before the start bit", 1, Write,
     [](R& r) {
       // Position is checked before Bit, so 1439 is reported even though the empty Bit would also
       // fail.
       r.type = "Coil Status";
       r.bit = "";
       r.position = "1439";
     },
     "Error row 3!! [Modbus Write] Position must be between 0 and 1438"},
    // More edges of the read table.
    // Blanks are no type of the list: the device would read them as some function code.
    {"read type of blanks is refused", 1, Read, set(&R::type, "  "),
     "Error row 3!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register "
     "or Input Register"},
    {"read one register at 1438 ends at byte 1439", 1, Read,
     set2(&R::position, "1438", &R::npoint, "1"),
     "Error row 3!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
    {"read 8 coils from bit 0 at 1438 pass", 1, Read,
     [](R& r) {
       // Eight coils from bit 0 fill exactly byte 1438, and the ninth in the next case spills into
       // byte 1439.
       r.type = "Coil Status";
       r.bit = "0";
       r.npoint = "8";
       r.position = "1438";
     },
     nullptr},
    {"read 9 coils from bit 0 at 1438", 1, Read,
     [](R& r) {
       r.type = "Coil Status";
       r.bit = "0";
       r.npoint = "9";
       r.position = "1438";
     },
     "Error row 3!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
    {"read npoint with a trailing blank", 1, Read, set(&R::npoint, "10 "),
     "Error row 3!! [Modbus Read] NPoint must be between 1 and 125"},
    {"read address checked before npoint", 1, Read, set2(&R::address, "x", &R::npoint, "0"),
     "Error row 3!! [Modbus Read] Address must be between 0 and 65535"},
    {"read max error checked before position", 1, Read, set2(&R::max_error, "x", &R::position, "x"),
     "Error row 3!! [Modbus Read] Max Error must be between 0 and 100000000"},
};

// Product type 3 is TCP. Each row also has a Slave IP Address of four dot-separated parts from 0
// to 255 and a Port from 0 to 65535, both checked before Slave ID. In these tables an empty Slave
// ID fails its rule instead of ending the table.
const Case kTcpCases[] = {
    // Read table
    {"read base row passes", 3, Read, [](R&) {}, nullptr},
    {"read address 0.0.0.0 passes", 3, Read, set(&R::ip_address, "0.0.0.0"), nullptr},
    {"read address with three parts", 3, Read, set(&R::ip_address, "192.168.1"),
     "Error row 3!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"read address with five parts", 3, Read, set(&R::ip_address, "192.168.1.1.5"),
     "Error row 3!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"read address part 256", 3, Read, set(&R::ip_address, "192.168.1.256"),
     "Error row 3!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"read address with an empty part", 3, Read, set(&R::ip_address, "192.168..1"),
     "Error row 3!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"read address with a word", 3, Read, set(&R::ip_address, "gateway.local.a.b"),
     "Error row 3!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"read port 65536", 3, Read, set(&R::port, "65536"),
     "Error row 3!! [Modbus Read] Port must be between 0 and 65535"},
    {"read port empty", 3, Read, set(&R::port, ""),
     "Error row 3!! [Modbus Read] Port must be between 0 and 65535"},
    {"read port 0 passes", 3, Read, set(&R::port, "0"), nullptr},
    {"read slave 0", 3, Read, set(&R::slave_id, "0"),
     "Error row 3!! [Modbus Read] Slave ID must be between 1 and 247"},
    {"read empty slave does not end the table", 3, Read, set(&R::slave_id, ""),
     "Error row 3!! [Modbus Read] Slave ID must be between 1 and 247"},
    {"read type empty", 3, Read, set(&R::type, ""),
     "Error row 3!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register "
     "or Input Register"},
    {"read address 65536", 3, Read, set(&R::address, "65536"),
     "Error row 3!! [Modbus Read] Address must be between 0 and 65535"},
    {"read npoint 126", 3, Read, set(&R::npoint, "126"),
     "Error row 3!! [Modbus Read] NPoint must be between 1 and 125"},
    {"read coil npoint 2001", 3, Read,
     [](R& r) {
       // The range rules are the same as for RTU, including the coil limit of 2000.
       r.type = "Coil Status";
       r.bit = "0";
       r.position = "0";
       r.npoint = "2001";
     },
     "Error row 3!! [Modbus Read] NPoint must be between 1 and 2000"},
    {"read poll time 0", 3, Read, set(&R::poll_time, "0"),
     "Error row 3!! [Modbus Read] Poll Time must be between 1 and 100000000"},
    {"read max error 100000001", 3, Read, set(&R::max_error, "100000001"),
     "Error row 3!! [Modbus Read] Max Error must be between 0 and 100000000"},
    {"read position 1439", 3, Read, set(&R::position, "1439"),
     "Error row 3!! [Modbus Read] Position must be between 0 and 1438"},
    {"read input status start bit empty", 3, Read, set2(&R::type, "Input Status", &R::bit, ""),
     "Error row 3!! [Modbus Read] Bit must be between 0 and 7"},
    {"read input status start bit 8", 3, Read, set2(&R::type, "Input Status", &R::bit, "8"),
     "Error row 3!! [Modbus Read] Bit must be between 0 and 7"},
    {"read register ends at byte 1439", 3, Read, set2(&R::position, "1400", &R::npoint, "20"),
     "Error row 3!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
    // Write table
    {"write base row passes", 3, Write, [](R&) {}, nullptr},
    {"write address with three parts", 3, Write, set(&R::ip_address, "192.168.1"),
     "Error row 3!! [Modbus Write] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"write address with an empty part", 3, Write, set(&R::ip_address, "192.168..1"),
     "Error row 3!! [Modbus Write] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"write port -1", 3, Write, set(&R::port, "-1"),
     "Error row 3!! [Modbus Write] Port must be between 0 and 65535"},
    {"write slave 248", 3, Write, set(&R::slave_id, "248"),
     "Error row 3!! [Modbus Write] Slave ID must be between 1 and 247"},
    {"write type empty", 3, Write, set(&R::type, ""),
     "Error row 3!! [Modbus Write] Type must be Coil Status or Holding Register"},
    {"write address -1", 3, Write, set(&R::address, "-1"),
     "Error row 3!! [Modbus Write] Address must be between 0 and 65535"},
    {"write coil npoint 1969", 3, Write,
     [](R& r) {
       // The TCP write limits match RTU: 1968 coils and 123 registers.
       r.type = "Coil Status";
       r.bit = "0";
       r.npoint = "1969";
     },
     "Error row 3!! [Modbus Write] NPoint must be between 1 and 1968"},
    {"write register npoint 124", 3, Write, set(&R::npoint, "124"),
     "Error row 3!! [Modbus Write] NPoint must be between 1 and 123"},
    {"write poll time 0 passes", 3, Write, set(&R::poll_time, "0"), nullptr},
    {"write poll time 100000001", 3, Write, set(&R::poll_time, "100000001"),
     "Error row 3!! [Modbus Write] Poll Time must be between 0 and 100000000"},
    {"write max error -1", 3, Write, set(&R::max_error, "-1"),
     "Error row 3!! [Modbus Write] Max Error must be between 0 and 100000000"},
    {"write position 1439", 3, Write, set(&R::position, "1439"),
     "Error row 3!! [Modbus Write] Position must be between 0 and 1438"},
    {"write coil start bit empty", 3, Write, set2(&R::type, "Coil Status", &R::bit, ""),
     "Error row 3!! [Modbus Write] Bit must be between 0 and 7"},
    {"write coil 16 points from bit 7 at 1437", 3, Write,
     [](R& r) {
       // Bits 7 to 22 need bytes 1437 to 1439, which is one byte too many.
       r.type = "Coil Status";
       r.bit = "7";
       r.npoint = "16";
       r.position = "1437";
     },
     "Error row 3!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
    {"write coil 16 points from bit 0 at 1437 passes", 3, Write,
     [](R& r) {
       // From bit 0 the 16 coils need only bytes 1437 and 1438.
       r.type = "Coil Status";
       r.bit = "0";
       r.npoint = "16";
       r.position = "1437";
     },
     nullptr},
    {"brand twin 1003 checks the same", 1003, Write, set(&R::port, "65536"),
     "Error row 3!! [Modbus Write] Port must be between 0 and 65535"},
    {"write address with five parts", 3, Write, set(&R::ip_address, "192.168.1.1.5"),
     "Error row 3!! [Modbus Write] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"write address part 256", 3, Write, set(&R::ip_address, "192.168.1.256"),
     "Error row 3!! [Modbus Write] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"write address checked before port", 3, Write, set2(&R::ip_address, "1.2.3", &R::port, "x"),
     "Error row 3!! [Modbus Write] Slave IP Address must be a valid TCP IP Address (Ex. "
     "192.168.1.125)"},
    {"write port checked before slave", 3, Write, set2(&R::port, "x", &R::slave_id, "0"),
     "Error row 3!! [Modbus Write] Port must be between 0 and 65535"},
    {"write coil start bit 8", 3, Write, set2(&R::type, "Coil Status", &R::bit, "8"),
     "Error row 3!! [Modbus Write] Bit must be between 0 and 7"},
    {"write register at 1437 with 2 points", 3, Write, set2(&R::position, "1437", &R::npoint, "2"),
     "Error row 3!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
    {"read port with a trailing blank", 3, Read, set(&R::port, "502 "),
     "Error row 3!! [Modbus Read] Port must be between 0 and 65535"},
    {"read port 65535 passes", 3, Read, set(&R::port, "65535"), nullptr},
    {"read coil start bit empty", 3, Read, set2(&R::type, "Coil Status", &R::bit, ""),
     "Error row 3!! [Modbus Read] Bit must be between 0 and 7"},
    {"read coil 2000 points from bit 3 at 1189", 3, Read,
     [](R& r) {
       // 251 bytes from 1189 end at byte 1439, as in the RTU case.
       r.type = "Coil Status";
       r.bit = "3";
       r.npoint = "2000";
       r.position = "1189";
     },
     "Error row 3!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
    {"read holding register ends at byte 1437 passes", 3, Read,
     set2(&R::position, "1400", &R::npoint, "19"), nullptr},
};

// Runs each case against one default text table. A passing case expects no errors, and a failing
// one expects exactly one error at row 3 with the exact message.
class ModbusRuleTest : public ::testing::Test {
 protected:
  void run(std::span<const Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<Error> errors = check_case(c, texts_);
      if (c.message == nullptr) {
        // gtest evaluates the streamed text only when the expectation fails, so front() is read
        // only when there is an error.
        EXPECT_TRUE(errors.empty()) << errors.front().message;
        continue;
      }
      // A wrong count returns from run, which leaves the later cases of this test unchecked.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].message, c.message);
      EXPECT_EQ(errors[0].row, 3);
    }
  }
  TextTable texts_;
};

TEST_F(ModbusRuleTest, RtuRulesGiveTheWindowsMessages) {
  run(kRtuCases);
}

TEST_F(ModbusRuleTest, TcpRulesGiveTheWindowsMessages) {
  run(kTcpCases);
}

// An error also carries its parts: the rule's text number (274 here, with the NPoint message), its
// row counted from 1, and the limit appended as suffix.
TEST(ModbusCheck, ErrorCarriesTextNumberRowAndSuffix) {
  TextTable texts;
  ModbusAccess access;
  access.write = {rtu_write(), rtu_write()};
  access.write[1].npoint = "124";
  auto errors = check_modbus_access(access, 1, texts, CheckMode::FirstFailure);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, 274);
  EXPECT_EQ(errors[0].row, 2);
  EXPECT_EQ(errors[0].suffix, "123");

  access = {};
  access.read = {tcp_read()};
  access.read[0].ip_address = "1.2.3";
  errors = check_modbus_access(access, 3, texts, CheckMode::FirstFailure);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].text, 315);
  EXPECT_EQ(errors[0].row, 1);
  // The IP address rule names no limit, so its suffix is empty.
  EXPECT_EQ(errors[0].suffix, "");
}

TEST(ModbusCheck, EachFailureNamesItsTable) {
  TextTable texts;
  ModbusAccess access;
  access.read = {rtu_read(), rtu_read()};
  access.read[1].npoint = "0";
  access.write = {rtu_write()};
  access.write[0].max_error = "-1";
  // In Every mode the read table is checked before the write table, so its row 2 comes before the
  // write table's row 1.
  const auto every = check_modbus_tables(access, 1, texts, CheckMode::Every);
  ASSERT_EQ(every.size(), 2u);
  EXPECT_EQ(every[0].list, ModbusList::Read);
  EXPECT_EQ(every[0].error.row, 2);
  EXPECT_EQ(every[1].list, ModbusList::Write);
  EXPECT_EQ(every[1].error.row, 1);
  // The same errors as check_modbus_access, in the same order.
  const auto errors = check_modbus_access(access, 1, texts, CheckMode::Every);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1].message, every[1].error.message);

  access.read = {tcp_read()};
  access.write = {tcp_write()};
  access.write[0].port = "70000";
  // The read table is valid, so FirstFailure's only error comes from the write table.
  const auto tcp = check_modbus_tables(access, 3, texts, CheckMode::FirstFailure);
  ASSERT_EQ(tcp.size(), 1u);
  EXPECT_EQ(tcp[0].list, ModbusList::Write);
}

TEST(ModbusCheck, MessagesComeFromTheLoadedTexts) {
  TextTable texts;
  // The message is the row prefix (261 for RTU, 314 for TCP), the row, and the rule text (265 is
  // the RTU read NPoint rule) with its suffix. A set text replaces the default, and unset texts
  // stay English.
  texts.set(261, "Errore riga ");
  texts.set(265, "!! [Modbus Read] NPoint deve essere tra 1 e ");
  texts.set(314, "Fehler Zeile ");
  ModbusAccess access;
  access.read = {rtu_read()};
  access.read[0].npoint = "0";
  auto errors = check_modbus_access(access, 1, texts, CheckMode::FirstFailure);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "Errore riga 1!! [Modbus Read] NPoint deve essere tra 1 e 125");

  access.read = {tcp_read()};
  access.read[0].port = "x";
  errors = check_modbus_access(access, 3, texts, CheckMode::FirstFailure);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, "Fehler Zeile 1!! [Modbus Read] Port must be between 0 and 65535");
}

// Cells that would break several rules are never looked at when Enable is "N".
TEST(ModbusCheck, DisabledRowsArePassedOver) {
  TextTable texts;
  ModbusAccess access;
  ModbusRequest junk = rtu_write();
  junk.enable = "N";
  junk.type = "";
  junk.npoint = "99999";
  junk.position = "x";
  access.write = {junk};
  EXPECT_TRUE(check_modbus_access(access, 1, texts, CheckMode::Every).empty());

  // Enable is trimmed and upper-cased, as the image compiler reads it: " Y " and "y" are
  // checked, anything else is passed over.
  for (const char* enable : {" Y ", "y", " y\t"}) {
    access.write[0].enable = enable;
    EXPECT_EQ(check_modbus_access(access, 1, texts, CheckMode::Every).size(), 1u) << enable;
  }
  // "Yes" is not "Y" even after upper-casing, so it is passed over like an empty or "N" Enable.
  for (const char* enable : {"", "N", "n", "Yes"}) {
    access.write[0].enable = enable;
    EXPECT_TRUE(check_modbus_access(access, 1, texts, CheckMode::Every).empty()) << enable;
  }
}

// The empty key ends only the read table, so its bad rows after it are skipped, while the write
// table is still checked and fails at its row 2.
TEST(ModbusCheck, ReadTableEndingAtEmptySlaveIdStillChecksTheWriteTable) {
  TextTable texts;
  ModbusAccess access;
  ModbusRequest bad_read = rtu_read();
  bad_read.npoint = "0";
  ModbusRequest empty_key = rtu_read();
  empty_key.slave_id = " \t";
  access.read = {empty_key, bad_read, bad_read};
  access.write = {rtu_write(), rtu_write()};
  access.write[1].max_error = "-1";
  auto errors = check_modbus_access(access, 1, texts, CheckMode::Every);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message,
            "Error row 2!! [Modbus Write] Max Error must be between 0 and 100000000");
}

// Row 2 has no Slave ID, so the table ends there and the bad Position in row 3 is never checked.
TEST(ModbusCheck, RowsAfterTheEmptyKeyAreNotChecked) {
  TextTable texts;
  ModbusRequest bad = rtu_read();
  bad.position = "5000";
  ModbusAccess rtu;
  rtu.read = {rtu_read(), rtu_read(), bad};
  rtu.read[1].slave_id = "";
  EXPECT_TRUE(check_modbus_access(rtu, 1, texts, CheckMode::Every).empty());

  // The TCP tables end at the Slave IP Address, not at the Slave ID.
  ModbusRequest tcp_bad = tcp_read();
  tcp_bad.position = "5000";
  ModbusAccess tcp;
  tcp.read = {tcp_read(), tcp_read(), tcp_bad};
  tcp.read[1].ip_address = "  ";
  EXPECT_TRUE(check_modbus_access(tcp, 3, texts, CheckMode::Every).empty());
}

// Each row reports only its first failing rule. FirstFailure stops at the first error overall,
// while Every gives one error per failing row, read rows first.
TEST(ModbusCheck, ModesGiveFirstOrEveryFailingRow) {
  TextTable texts;
  ModbusAccess access;
  access.read = {rtu_read(), rtu_read(), rtu_read()};
  access.read[0].slave_id = "0";
  access.read[0].address = "-1";  // a second fault of the same row is not reported
  access.read[2].poll_time = "0";
  access.write = {rtu_write()};
  access.write[0].position = "-1";

  auto first = check_modbus_access(access, 1, texts, CheckMode::FirstFailure);
  ASSERT_EQ(first.size(), 1u);
  // 262 is the first RTU read rule, the Slave ID one.
  EXPECT_EQ(first[0].text, 262);

  auto every = check_modbus_access(access, 1, texts, CheckMode::Every);
  ASSERT_EQ(every.size(), 3u);
  EXPECT_EQ(every[0].message, "Error row 1!! [Modbus Read] Slave ID must be between 1 and 247");
  EXPECT_EQ(every[1].message,
            "Error row 3!! [Modbus Read] Poll Time must be between 1 and 100000000");
  EXPECT_EQ(every[2].message, "Error row 1!! [Modbus Write] Position must be between 0 and 1438");
}

// Index 512 is row 513, beyond the 512 rows that are checked, and index 511 is row 512.
TEST(ModbusCheck, OnlyTheFirst512RowsCount) {
  TextTable texts;
  ModbusAccess access;
  access.read.assign(513, rtu_read());
  access.read[512].slave_id = "0";
  EXPECT_TRUE(check_modbus_access(access, 1, texts, CheckMode::Every).empty());
  access.read[511].slave_id = "0";
  auto errors = check_modbus_access(access, 1, texts, CheckMode::Every);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].row, 512);
}

// Types 4 and 2 have no master, so even an invalid row gives no errors.
TEST(ModbusCheck, TypesWithoutModbusMasterHaveNothingToCheck) {
  TextTable texts;
  ModbusAccess access;
  access.read = {rtu_read()};
  access.read[0].slave_id = "0";
  EXPECT_TRUE(check_modbus_access(access, 4, texts, CheckMode::Every).empty());
  EXPECT_TRUE(check_modbus_access(access, 2, texts, CheckMode::Every).empty());
}

TEST(ModbusCheck, SlaveIpAddressForms) {
  struct IpCase {
    const char* text;
    bool valid;
  };
  // A leading blank and a "$" part pass, as in the numeric cells. A trailing blank, an empty,
  // missing or extra part, a part above 255, a sign or letters all fail.
  const IpCase cases[] = {
      {"192.168.1.125", true}, {"0.0.0.0", true},        {"255.255.255.255", true},
      {" 10.0.0.1", true},     {"$C0.168.1.1", true},    {"", false},
      {"192.168.1", false},    {"192.168.1.1.5", false}, {"192.168.1.256", false},
      {"192.168..1", false},   {"1.2.3.", false},        {".1.2.3", false},
      {"1.2.3.4 ", false},     {"-1.2.3.4", false},      {"a.b.c.d", false},
  };
  for (const IpCase& c : cases) {
    EXPECT_EQ(valid_slave_ip_address(c.text), c.valid) << '"' << c.text << '"';
  }
}

// Every rule of every table names one of that table's columns (the Check list selects it).
TEST(ModbusRuleAttribute, EveryRuleNamesAColumnOfItsTable) {
  // Each table's rule text numbers run from first to last, and each one maps to an attribute of
  // that table's layout. That attribute is what the Check list selects.
  for (ModbusMaster master : {ModbusMaster::Rtu, ModbusMaster::Tcp}) {
    for (ModbusList list : {ModbusList::Read, ModbusList::Write}) {
      const ModbusTableLayout& layout = modbus_layout(master, list);
      const int first = master == ModbusMaster::Rtu ? (list == ModbusList::Read ? 262 : 271)
                                                    : (list == ModbusList::Read ? 315 : 326);
      const int last = master == ModbusMaster::Rtu ? (list == ModbusList::Read ? 270 : 279)
                                                   : (list == ModbusList::Read ? 325 : 336);
      for (int text = first; text <= last; ++text) {
        const std::string_view attribute = modbus_rule_attribute(master, list, text);
        EXPECT_TRUE(std::any_of(layout.columns.begin(), layout.columns.end(),
                                [&](const ModbusColumn& c) { return c.attribute == attribute; }))
            << text;
      }
      // A number outside a table's rules maps to an empty name.
      EXPECT_EQ(modbus_rule_attribute(master, list, 1), "");
    }
  }
  EXPECT_EQ(modbus_rule_attribute(ModbusMaster::Rtu, ModbusList::Read, 265), "NPoint");
  EXPECT_EQ(modbus_rule_attribute(ModbusMaster::Tcp, ModbusList::Write, 336), "Position");
}

}  // namespace
}  // namespace orv
