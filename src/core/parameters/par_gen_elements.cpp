/*
 * Static tables give each parameter group its elements, each with a name, a kind, a default text,
 * list items and an optional fixed flag. par_gen_groups picks a product type's groups from its
 * base type. It always starts with Knx, then adds any KNX extras, a Modbus group, the network keys
 * and one protocol group. The other functions flatten or search those groups in that order, which
 * is the document order used by ParGenValues and the writer. List defaults are item indices
 * written as text. Every span and pointer handed out refers to these static tables.
 */
#include "core/parameters/par_gen_elements.h"

#include <algorithm>

#include "core/formats/formats.h"

namespace orv {
namespace {

using K = ElementKind;
using SV = std::string_view;

// A list's stored number is the position in its item table; for example kSerialBaud with "7"
// selects "115200".
constexpr SV kKnxType[] = {"KNX TP", "KNXnet/IP"};
constexpr SV kSerial[] = {"RS232", "RS485"};
constexpr SV kSerialBaud[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
constexpr SV kParity[] = {"NONE", "ODD", "EVEN"};
constexpr SV kDataBits[] = {"7 Data Bits", "8 Data Bits"};
constexpr SV kStopBits[] = {"1 Stop Bits", "2 Stop Bits"};
constexpr SV kModbusType[] = {"RTU", "Ascii"};
// kCanBaud has ten items including "62.5K" and kCanOpenBaud nine without it, so the same index
// differs: 5 is "125K" in the first and "250K" in the second.
constexpr SV kCanBaud[] = {"10K",  "20K",  "50K",  "62.5K", "100K",
                           "125K", "250K", "500K", "800K",  "1000K"};
constexpr SV kCanOpenBaud[] = {"10K",  "20K",  "50K",  "100K", "125K",
                               "250K", "500K", "800K", "1000K"};
constexpr SV kDeviceNetBaud[] = {"125K", "250K", "500K"};
constexpr SV kPresence[] = {"Not Present", "Present"};
constexpr SV kMeterBaud[] = {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400"};
// The order differs from kParity: index 1 is "EVEN" here but "ODD" there.
constexpr SV kMeterParity[] = {"NONE", "EVEN", "ODD"};
constexpr SV kWmbusMode[] = {"S1", "T1", "N1", "N2"};
// Nine radio channel and bit-rate choices; the window of the M-Bus type words them.
constexpr SV kWmbusChannel[] = {"Channel 1", "Channel 2", "Channel 3", "Channel 4", "Channel 5",
                                "Channel 6", "Channel 7", "Channel 8", "Channel 9"};
constexpr SV kDmx[] = {"IN", "OUT"};

// Field order is name, kind, default text, items; "0" selects "KNX TP".
constexpr ParGenElement kKnx[] = {
    {"KNX_TYPE", K::List, "0", kKnxType},
    {"KNX_ID_DEV", K::Edit, "1.1.200"},
};

// The three port defaults differ from one another, so the defaults pass the duplicate-port rule
// 954.
constexpr ParGenElement kKnxNetIp[] = {
    {"KNX_ID_TUNNEL", K::Edit, "1.1.201"},     {"KNX_ID_MANAGEMENT", K::Edit, "1.1.202"},
    {"KNX_CONTROL_PORT", K::Edit, "50000"},    {"KNX_TUNNEL_PORT", K::Edit, "50001"},
    {"KNX_MANAGEMENT_PORT", K::Edit, "50002"},
};

// Its default of 100 lies inside the 0..1000 range checked for base 12.
constexpr ParGenElement kKnxPacing[] = {
    {"KNX_DELAY_BETWEEN_PACKETS", K::Edit, "100"},
};

// The defaults pass both combined rules: stop bits index 0 and data bits index 1 ("8 Data Bits").
constexpr ParGenElement kModbusRtuMaster[] = {
    {"ModbusM_SERIAL", K::List, "0", kSerial},
    {"ModbusM_BAUDRATE", K::List, "7", kSerialBaud},
    {"ModbusM_PARITY", K::List, "0", kParity},
    {"ModbusM_DATABITS", K::List, "1", kDataBits},
    {"ModbusM_STOPBITS", K::List, "0", kStopBits},
    {"ModbusM_TIMEOUT", K::Edit, "1000"},
    {"ModbusM_CYCLIC", K::Edit, "100"},
    {"ModbusM_Type", K::List, "0", kModbusType},
};

// The slave group has no data bits list; the default device id 10 lies inside 1..247.
constexpr ParGenElement kModbusRtuSlave[] = {
    {"MODBUS_SLAVE_SERIAL", K::List, "0", kSerial},
    {"MODBUS_SLAVE_BAUDRATE", K::List, "7", kSerialBaud},
    {"MODBUS_SLAVE_PARITY", K::List, "0", kParity},
    {"MODBUS_SLAVE_STOPBITS", K::List, "0", kStopBits},
    {"MODBUS_SLAVE_IDDEVICE", K::Edit, "10"},
    {"MODBUS_SLAVE_EN_DIAGNOSTIC", K::Check, "0"},
    {"MODBUS_SLAVE_DIAGNOSTIC_REG", K::Edit, "0"},
};

// Gateway octets exist even while EN_GAT is unchecked, so they are always written.
constexpr ParGenElement kModbusTcpMaster[] = {
    {"Modbus_TCP_Master_TimeOut", K::Edit, "1000"}, {"Modbus_TCP_Master_Cyclic", K::Edit, "100"},
    {"Modbus_TCP_Master_IP1", K::Edit, "192"},      {"Modbus_TCP_Master_IP2", K::Edit, "168"},
    {"Modbus_TCP_Master_IP3", K::Edit, "0"},        {"Modbus_TCP_Master_IP4", K::Edit, "5"},
    {"Modbus_TCP_Master_SM1", K::Edit, "255"},      {"Modbus_TCP_Master_SM2", K::Edit, "255"},
    {"Modbus_TCP_Master_SM3", K::Edit, "255"},      {"Modbus_TCP_Master_SM4", K::Edit, "0"},
    {"Modbus_TCP_Master_GAT1", K::Edit, "192"},     {"Modbus_TCP_Master_GAT2", K::Edit, "168"},
    {"Modbus_TCP_Master_GAT3", K::Edit, "0"},       {"Modbus_TCP_Master_GAT4", K::Edit, "1"},
    {"Modbus_TCP_Master_EN_GAT", K::Check, "0"},
};

// Used only by base 4; the default port 502 passes rule 142.
constexpr ParGenElement kModbusTcpSlaveService[] = {
    {"Modbus_TCP_Slave_Port", K::Edit, "502"},
    {"Modbus_TCP_Slave_EN_DIAGNOSTIC", K::Check, "0"},
    {"Modbus_TCP_Slave_DIAGNOSTIC_REG", K::Edit, "0"},
    {"Modbus_TCP_Slave_Read_Input_Register", K::Check, "0"},
};

// These names share the Modbus_TCP_Slave_ prefix with the service group, which is why
// check_network_keys addresses them with that prefix.
constexpr ParGenElement kNetworkKeys[] = {
    {"Modbus_TCP_Slave_IP1", K::Edit, "192"},   {"Modbus_TCP_Slave_IP2", K::Edit, "168"},
    {"Modbus_TCP_Slave_IP3", K::Edit, "0"},     {"Modbus_TCP_Slave_IP4", K::Edit, "5"},
    {"Modbus_TCP_Slave_SM1", K::Edit, "255"},   {"Modbus_TCP_Slave_SM2", K::Edit, "255"},
    {"Modbus_TCP_Slave_SM3", K::Edit, "255"},   {"Modbus_TCP_Slave_SM4", K::Edit, "0"},
    {"Modbus_TCP_Slave_GAT1", K::Edit, "192"},  {"Modbus_TCP_Slave_GAT2", K::Edit, "168"},
    {"Modbus_TCP_Slave_GAT3", K::Edit, "0"},    {"Modbus_TCP_Slave_GAT4", K::Edit, "1"},
    {"Modbus_TCP_Slave_EN_GAT", K::Check, "0"},
};

// The default "9" selects "1000K".
constexpr ParGenElement kCan[] = {
    {"CAN_BAUDRATE", K::List, "9", kCanBaud},
};

// The default baud "5" selects "250K" in kCanOpenBaud.
constexpr ParGenElement kCanOpen[] = {
    {"CANopen_IDDev", K::Edit, "1"},
    {"CANopen_BAUDRATE", K::List, "5", kCanOpenBaud},
    {"CANopen_Set_Operational", K::Check, "0"},
    {"CANopen_Network_Start", K::Check, "0"},
    {"CANopen_Delay", K::Edit, "0"},
    {"CANopen_SDO_TimeOut", K::Edit, "10000"},
};

// The default "2" selects "500K".
constexpr ParGenElement kDeviceNetMaster[] = {
    {"DNETM_ID_DEV", K::Edit, "0"},
    {"DNETM_BAUDRATE", K::List, "2", kDeviceNetBaud},
};

// The input and output defaults of 455 sit at the top of their checked ranges.
constexpr ParGenElement kDeviceNetSlave[] = {
    {"DNETS_ID_DEV", K::Edit, "10"},
    {"DNETS_BAUDRATE", K::List, "2", kDeviceNetBaud},
    {"DNETS_NB_IN", K::Edit, "455"},
    {"DNETS_NB_OUT", K::Edit, "455"},
};

// It shares kCanOpenBaud, so "5" again selects "250K".
constexpr ParGenElement kJ1939[] = {
    {"J1939_BAUDRATE", K::List, "5", kCanOpenBaud},
    {"J1939_TIMEOUT", K::Edit, "0"},
    {"J1939_PEER_TO_PEER", K::Check, "0"},
    {"J1939_Device_ID", K::Edit, "0"},
};

// Both presence lists default to index 1 ("Present"); Meter_Par "2" selects "ODD" in kMeterParity.
constexpr ParGenElement kMBus[] = {
    {"MBus_Options_Wire_Present", K::List, "1", kPresence},
    {"MBus_Options_Wireless_Present", K::List, "1", kPresence},
    {"Meter_Baud", K::List, "0", kMeterBaud},
    {"Meter_Par", K::List, "2", kMeterParity},
    {"Meter_Req_Delay", K::Edit, "100"},
    {"Meter_NS_Error_Code", K::Edit, "0"},
    {"wMBus_Mode", K::List, "0", kWmbusMode},
    {"wMBus_Radio_Channel", K::List, "0", kWmbusChannel},
};

// The default "1" selects "OUT"; 512 channels is the top of the 24..512 range.
constexpr ParGenElement kDmxElements[] = {
    {"DMX_DMX", K::List, "1", kDmx},
    {"DMX_Num_Channels", K::Edit, "512"},
};

// PROFINET_PORT carries the fixed flag after empty items, so window_values never loads it from the
// file.
constexpr ParGenElement kProfinet[] = {
    {"PROFINET_IP1", K::Edit, "192"},
    {"PROFINET_IP2", K::Edit, "168"},
    {"PROFINET_IP3", K::Edit, "0"},
    {"PROFINET_IP4", K::Edit, "5"},
    {"PROFINET_SM1", K::Edit, "255"},
    {"PROFINET_SM2", K::Edit, "255"},
    {"PROFINET_SM3", K::Edit, "255"},
    {"PROFINET_SM4", K::Edit, "0"},
    {"PROFINET_GAT1", K::Edit, "192"},
    {"PROFINET_GAT2", K::Edit, "168"},
    {"PROFINET_GAT3", K::Edit, "0"},
    {"PROFINET_GAT4", K::Edit, "1"},
    {"PROFINET_EN_GAT", K::Check, "0"},
    {"PROFINET_PORT", K::Edit, "34964", {}, true},
    {"PROFINET_NAME_STA", K::Edit, "devicename1"},
    {"PROFINET_NB_IN", K::Edit, "1438"},
    {"PROFINET_NB_OUT", K::Edit, "1438"},
    {"PROFINET_EN_ON_COMMAND", K::Check, "0"},
};

// Here EN_GAT comes before the gateway octets, and the writer follows table order; the port is
// fixed at 44818.
constexpr ParGenElement kEtherNetIp[] = {
    {"EtherNetIP_IP1", K::Edit, "192"},   {"EtherNetIP_IP2", K::Edit, "168"},
    {"EtherNetIP_IP3", K::Edit, "0"},     {"EtherNetIP_IP4", K::Edit, "11"},
    {"EtherNetIP_SM1", K::Edit, "255"},   {"EtherNetIP_SM2", K::Edit, "255"},
    {"EtherNetIP_SM3", K::Edit, "255"},   {"EtherNetIP_SM4", K::Edit, "0"},
    {"EtherNetIP_EN_GAT", K::Check, "0"}, {"EtherNetIP_GAT1", K::Edit, "192"},
    {"EtherNetIP_GAT2", K::Edit, "168"},  {"EtherNetIP_GAT3", K::Edit, "0"},
    {"EtherNetIP_GAT4", K::Edit, "1"},    {"EtherNetIP_Port", K::Edit, "44818", {}, true},
    {"EtherNetIP_NB_IN", K::Edit, "496"}, {"EtherNetIP_NB_OUT", K::Edit, "500"},
};

// Reuses the PROFINET_ names for base 15 without the port, the counts or the on-command box.
constexpr ParGenElement kSnmp[] = {
    {"PROFINET_IP1", K::Edit, "192"},   {"PROFINET_IP2", K::Edit, "168"},
    {"PROFINET_IP3", K::Edit, "0"},     {"PROFINET_IP4", K::Edit, "5"},
    {"PROFINET_SM1", K::Edit, "255"},   {"PROFINET_SM2", K::Edit, "255"},
    {"PROFINET_SM3", K::Edit, "255"},   {"PROFINET_SM4", K::Edit, "0"},
    {"PROFINET_GAT1", K::Edit, "192"},  {"PROFINET_GAT2", K::Edit, "168"},
    {"PROFINET_GAT3", K::Edit, "0"},    {"PROFINET_GAT4", K::Edit, "1"},
    {"PROFINET_EN_GAT", K::Check, "0"}, {"PROFINET_NAME_STA", K::Edit, "devicename1"},
};

constexpr ParGenElement kNmea2000[] = {
    {"NMEA2000_BAUDRATE", K::List, "6", kCanOpenBaud},
    {"NMEA2000_TIMEOUT", K::Edit, "0"},
    {"NMEA2000_PEER_TO_PEER", K::Check, "0"},
    {"NMEA2000_ID_Device", K::Edit, "0"},
};

// Bases 3, 12, 13 and 15, whose groups carry their own octets, and any other base get no
// NetworkKeys group.
bool has_network_keys(ProductType base) {
  switch (base) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 14:
    case 25:
      return true;
    default:
      return false;
  }
}

}  // namespace

int ParGenElement::default_index() const {
  // A non-list element, or a list whose default text is not an integer, gives 0.
  return kind == ElementKind::List ? Text_To_Int(default_text, 0) : 0;
}

std::span<const ParGenElement> par_gen_group_elements(ParGenGroup group) {
  switch (group) {
    case ParGenGroup::Knx:
      return kKnx;
    case ParGenGroup::KnxNetIp:
      return kKnxNetIp;
    case ParGenGroup::KnxPacing:
      return kKnxPacing;
    case ParGenGroup::ModbusRtuMaster:
      return kModbusRtuMaster;
    case ParGenGroup::ModbusRtuSlave:
      return kModbusRtuSlave;
    case ParGenGroup::ModbusTcpMaster:
      return kModbusTcpMaster;
    case ParGenGroup::ModbusTcpSlaveService:
      return kModbusTcpSlaveService;
    case ParGenGroup::NetworkKeys:
      return kNetworkKeys;
    case ParGenGroup::Can:
      return kCan;
    case ParGenGroup::CANopen:
      return kCanOpen;
    case ParGenGroup::DeviceNetMaster:
      return kDeviceNetMaster;
    case ParGenGroup::DeviceNetSlave:
      return kDeviceNetSlave;
    case ParGenGroup::J1939:
      return kJ1939;
    case ParGenGroup::MBus:
      return kMBus;
    case ParGenGroup::Dmx:
      return kDmxElements;
    case ParGenGroup::Profinet:
      return kProfinet;
    case ParGenGroup::EtherNetIp:
      return kEtherNetIp;
    case ParGenGroup::Snmp:
      return kSnmp;
    case ParGenGroup::Nmea2000:
      return kNmea2000;
  }
  // Reached only for a value outside the enumerators, which gives an empty span.
  return {};
}

std::vector<ParGenGroup> par_gen_groups(ProductType type) {
  using G = ParGenGroup;
  // An unknown product type gets no groups, so its ParGenValues has no entries.
  if (!find_product(type)) return {};
  const ProductType base = base_type(type);
  // Knx comes first for every known type, so KNX_TYPE and KNX_ID_DEV always open the document.
  std::vector<G> groups = {G::Knx};
  // Each of these six tests matches a different single base, so at most one of them adds a group.
  if (base == 14) groups.push_back(G::KnxNetIp);
  if (base == 12) groups.push_back(G::KnxPacing);
  if (base == 1) groups.push_back(G::ModbusRtuMaster);
  if (base == 2) groups.push_back(G::ModbusRtuSlave);
  if (base == 3) groups.push_back(G::ModbusTcpMaster);
  if (base == 4) groups.push_back(G::ModbusTcpSlaveService);
  if (has_network_keys(base)) groups.push_back(G::NetworkKeys);
  switch (base) {
    case 5:
      groups.push_back(G::Can);
      break;
    case 6:
      groups.push_back(G::CANopen);
      break;
    case 7:
      groups.push_back(G::DeviceNetMaster);
      break;
    case 8:
      groups.push_back(G::DeviceNetSlave);
      break;
    case 9:
      groups.push_back(G::J1939);
      break;
    case 10:
      groups.push_back(G::MBus);
      break;
    case 11:
      groups.push_back(G::Dmx);
      break;
    case 12:
      groups.push_back(G::Profinet);
      break;
    case 13:
      groups.push_back(G::EtherNetIp);
      break;
    case 15:
      groups.push_back(G::Snmp);
      break;
    case 25:
      groups.push_back(G::Nmea2000);
      break;
    default:
      break;
  }
  return groups;
}

std::vector<const ParGenElement*> par_gen_elements(ProductType type) {
  std::vector<const ParGenElement*> out;
  for (ParGenGroup g : par_gen_groups(type)) {
    for (const ParGenElement& e : par_gen_group_elements(g))
      out.push_back(&e);
  }
  return out;
}

const ParGenElement* find_par_gen_element(ProductType type, std::string_view name) {
  for (ParGenGroup g : par_gen_groups(type)) {
    for (const ParGenElement& e : par_gen_group_elements(g)) {
      // Groups are searched in order and the first element of that name wins.
      if (e.name == name) return &e;
    }
  }
  return nullptr;
}

bool has_par_gen_group(ProductType type, ParGenGroup group) {
  // The group list is rebuilt on every call.
  const auto groups = par_gen_groups(type);
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

}  // namespace orv
