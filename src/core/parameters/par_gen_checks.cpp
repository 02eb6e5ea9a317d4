/*
 * Checks the Set Communication values of one product type against fixed range and format rules,
 * and collects each broken rule as an Error. check_par_gen builds a Checker and returns nothing
 * for an unknown product. Otherwise it runs the KNX rules, then the Modbus and network groups the
 * type has, then the type-specific rules, so failures come out in that order. In FirstFailure mode
 * nothing is added after the first failure, and Controllo_Dati returns that one. Values are read
 * only through ParGenValues, so a name the type lacks reads as empty text, index -1 or unchecked.
 */
#include "core/parameters/par_gen_checks.h"

#include <cstdint>
#include <string>

#include "core/formats/formats.h"

namespace orv {
namespace {

// Holds one run's values, text table and mode, and gathers failures; the group functions below
// call its helpers in checking order.
class Checker {
 public:
  Checker(const ParGenValues& values, const TextTable& texts, CheckMode mode)
      : v_(values), t_(texts), mode_(mode) {}

  // Each helper tests this first, so in FirstFailure mode later rules neither record anything nor,
  // for range, read their entry.
  bool done() const { return mode_ == CheckMode::FirstFailure && !failures_.empty(); }

  void fail(int text, std::string suffix = {}) {
    if (done()) return;
    Error e;
    e.text = text;
    e.suffix = std::move(suffix);
    // The message is the table text with the suffix appended; for example text 910 with suffix
    // "1434" gives text(910) followed by "1434".
    e.message = t_.text(text) + e.suffix;
    failures_.push_back(std::move(e));
  }

  // An edit converted with default -1, untrimmed.
  int64_t number(std::string_view name) const { return Text_To_Int(v_.text(name), -1); }

  // Both ends are inclusive; an empty or non-numeric entry converts to -1, so any range with lo >=
  // 0 rejects it.
  bool in_range(std::string_view name, int64_t lo, int64_t hi) const {
    const int64_t n = number(name);
    return n >= lo && n <= hi;
  }

  void range(std::string_view name, int64_t lo, int64_t hi, int text, std::string suffix = {}) {
    if (done()) return;
    if (!in_range(name, lo, hi)) fail(text, std::move(suffix));
  }

  // The gateway's own individual address: trimmed, 0.0.0 refused.
  void knx_address(std::string_view name, int text) {
    if (done()) return;
    // Only this check trims; numeric entries are converted exactly as typed.
    if (!is_valid_individual_address(trim(v_.text(name)), false)) fail(text);
  }

  bool checked(std::string_view name) const { return v_.checked(name); }
  // list_index gives -1 for a name the type lacks, so the == 0 and == 1 tests below are then
  // false.
  int index(std::string_view name) const { return v_.list_index(name); }

  // Twelve octet edits `prefix`IP1..4, SM1..4, GAT1..4; the gateway octets only while `en_gat` is
  // checked. `ip`, `sm`, `gat` are the text numbers of the first octet of each.
  void octets(std::string_view prefix, std::string_view en_gat, int ip, int sm, int gat) {
    // Text numbers run on per octet: octet i reports ip + i, so Modbus TCP master IP3 reports 130
    // + 2 = 132.
    const std::string p(prefix);
    for (int i = 0; i < 4; ++i)
      range(p + "IP" + std::to_string(i + 1), 0, 255, ip + i);
    for (int i = 0; i < 4; ++i)
      range(p + "SM" + std::to_string(i + 1), 0, 255, sm + i);
    // While the gateway box is unchecked its octets are not looked at, whatever they hold.
    if (!checked(en_gat)) return;
    for (int i = 0; i < 4; ++i)
      range(p + "GAT" + std::to_string(i + 1), 0, 255, gat + i);
  }

  // Moves the failures out; the Checker holds none afterwards.
  std::vector<Error> take() { return std::move(failures_); }

 private:
  // Held by reference: the values and text table must outlive the Checker.
  const ParGenValues& v_;
  const TextTable& t_;
  CheckMode mode_;
  std::vector<Error> failures_;
};

// Group A: the KNX box.
void check_knx(Checker& c, ProductType base) {
  // The device address is checked for every product type, before any other rule.
  c.knx_address("KNX_ID_DEV", 123);
  // Base 14 is the base type that gets the KnxNetIp group, so these entries exist only here.
  if (base == 14) {
    c.knx_address("KNX_ID_TUNNEL", 949);
    c.knx_address("KNX_ID_MANAGEMENT", 950);
    c.range("KNX_CONTROL_PORT", 0, 65535, 951);
    c.range("KNX_TUNNEL_PORT", 0, 65535, 952);
    c.range("KNX_MANAGEMENT_PORT", 0, 65535, 953);
    const int64_t control = c.number("KNX_CONTROL_PORT");
    const int64_t tunnel = c.number("KNX_TUNNEL_PORT");
    const int64_t management = c.number("KNX_MANAGEMENT_PORT");
    // Ports are compared as converted, so in Every mode two unreadable ports (both -1) also report
    // 954.
    if (control == tunnel || control == management || tunnel == management) c.fail(954);
  }
  // Base 12 is the only base type with the KnxPacing group.
  if (base == 12) c.range("KNX_DELAY_BETWEEN_PACKETS", 0, 1000, 980);
}

// Group B: Modbus RTU master.
void check_modbus_master(Checker& c) {
  // Stop bits index 1 ("2 Stop Bits") is allowed only with parity index 0 ("NONE").
  if (c.index("ModbusM_STOPBITS") == 1 && c.index("ModbusM_PARITY") != 0) c.fail(124);
  c.range("ModbusM_TIMEOUT", 0, 100000, 125);
  c.range("ModbusM_CYCLIC", 0, 10000, 126);
  // Type index 0 ("RTU") with data bits index 0 ("7 Data Bits") is refused.
  if (c.index("ModbusM_Type") == 0 && c.index("ModbusM_DATABITS") == 0) c.fail(1802);
}

// Group C: Modbus RTU slave.
void check_modbus_slave(Checker& c) {
  if (c.index("MODBUS_SLAVE_STOPBITS") == 1 && c.index("MODBUS_SLAVE_PARITY") != 0) c.fail(341);
  c.range("MODBUS_SLAVE_IDDEVICE", 1, 247, 127);
  // The diagnostic register is checked only while diagnostics are enabled.
  if (c.checked("MODBUS_SLAVE_EN_DIAGNOSTIC")) c.range("MODBUS_SLAVE_DIAGNOSTIC_REG", 0, 1438, 982);
}

// Group D: Modbus TCP master.
void check_modbus_tcp_master(Checker& c) {
  c.range("Modbus_TCP_Master_TimeOut", 0, 100000, 128);
  c.range("Modbus_TCP_Master_Cyclic", 0, 10000, 129);
  // Texts 130-133 cover IP, 134-137 the mask and 138-141 the gateway.
  c.octets("Modbus_TCP_Master_", "Modbus_TCP_Master_EN_GAT", 130, 134, 138);
}

// Group E: the Modbus TCP slave service (type 4) and the gateway's own interface.
void check_network_keys(Checker& c, ProductType base) {
  if (base == 4) {
    // An out-of-range port and the port 10000 both report 142.
    if (!c.in_range("Modbus_TCP_Slave_Port", 0, 65535) ||
        c.number("Modbus_TCP_Slave_Port") == 10000) {
      c.fail(142);
    }
    if (c.checked("Modbus_TCP_Slave_EN_DIAGNOSTIC")) {
      c.range("Modbus_TCP_Slave_DIAGNOSTIC_REG", 0, 1438, 984);
    }
    // For base 4 the octets report texts 143-146, 151-154 and 159-162.
    c.octets("Modbus_TCP_Slave_", "Modbus_TCP_Slave_EN_GAT", 143, 151, 159);
  } else {
    // Every other base type with network keys reports 147-150, 155-158 and 163-166 instead.
    c.octets("Modbus_TCP_Slave_", "Modbus_TCP_Slave_EN_GAT", 147, 155, 163);
  }
}

// The boxes of the other product types, after group E.
void check_other(Checker& c, ProductType base) {
  // Base types without a case here have no further rules.
  switch (base) {
    case 6:
      c.range("CANopen_IDDev", 1, 127, 371);
      if (c.checked("CANopen_Network_Start")) c.range("CANopen_Delay", 0, 255, 372);
      c.range("CANopen_SDO_TimeOut", 0, 100000, 373);
      break;
    case 7:
      c.range("DNETM_ID_DEV", 0, 63, 374);
      break;
    case 8:
      c.range("DNETS_ID_DEV", 0, 63, 375);
      c.range("DNETS_NB_IN", 0, 455, 376);
      c.range("DNETS_NB_OUT", 0, 455, 377);
      break;
    case 9:
      c.range("J1939_TIMEOUT", 0, 100000, 378);
      c.range("J1939_Device_ID", 0, 239, 975);
      break;
    case 10: {
      // Both lists at index 0 ("Not Present") is refused with 736.
      if (c.index("MBus_Options_Wire_Present") == 0 &&
          c.index("MBus_Options_Wireless_Present") == 0) {
        c.fail(736);
      }
      // The wired meter rules apply only while the wire list is at index 1 ("Present").
      if (c.index("MBus_Options_Wire_Present") == 1) {
        c.range("Meter_Req_Delay", 0, 65535, 737);
        c.range("Meter_NS_Error_Code", 0, 255, 738);
      }
      break;
    }
    case 11:
      c.range("DMX_Num_Channels", 24, 512, 862);
      break;
    case 12: {
      c.octets("PROFINET_", "PROFINET_EN_GAT", 897, 901, 905);
      c.range("PROFINET_NB_IN", 1, 1438, 909, "1438");
      // With the on-command box checked, one less entry is allowed: the range becomes 1..1434 and
      // the message ends in "1434".
      const int limit = c.checked("PROFINET_EN_ON_COMMAND") ? 1434 : 1438;
      c.range("PROFINET_NB_OUT", 1, limit, 910, std::to_string(limit));
      break;
    }
    case 13:
      c.octets("EtherNetIP_", "EtherNetIP_EN_GAT", 929, 933, 937);
      // Any text other than 44818, including an empty one, fails 941.
      if (c.number("EtherNetIP_Port") != 44818) c.fail(941);
      c.range("EtherNetIP_NB_IN", 0, 496, 942);
      c.range("EtherNetIP_NB_OUT", 0, 500, 943);
      break;
    case 15:
      // Base 15 uses the PROFINET_ octet names but its own text numbers, 957 onwards.
      c.octets("PROFINET_", "PROFINET_EN_GAT", 957, 961, 965);
      break;
    case 25:
      c.range("NMEA2000_TIMEOUT", 0, 100000, 993);
      c.range("NMEA2000_ID_Device", 0, 239, 994);
      break;
    default:
      break;
  }
}

}  // namespace

std::vector<Error> check_par_gen(const ParGenValues& values, const TextTable& texts,
                                 CheckMode mode) {
  Checker c(values, texts, mode);
  const ProductType type = values.product_type();
  // An unknown product type yields no failures at all.
  if (!find_product(type)) return {};
  const ProductType base = base_type(type);
  check_knx(c, base);
  // Group membership is asked with the full type, while the rules inside switch on the base type.
  if (has_par_gen_group(type, ParGenGroup::ModbusRtuMaster)) check_modbus_master(c);
  if (has_par_gen_group(type, ParGenGroup::ModbusRtuSlave)) check_modbus_slave(c);
  if (has_par_gen_group(type, ParGenGroup::ModbusTcpMaster)) check_modbus_tcp_master(c);
  if (has_par_gen_group(type, ParGenGroup::NetworkKeys)) check_network_keys(c, base);
  check_other(c, base);
  return c.take();
}

Status Controllo_Dati(const ParGenValues& values, const TextTable& texts) {
  auto failures = check_par_gen(values, texts, CheckMode::FirstFailure);
  // An empty result means every entry is valid.
  if (failures.empty()) return std::nullopt;
  return std::move(failures.front());
}

}  // namespace orv
