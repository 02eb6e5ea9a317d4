// The elements of the general parameters document ParGen.xml, as data: for every product type of
// the family, which groups it writes, in which order, and for each element its kind, its list
// items and its default. A window fills its controls from this table; the reader, the writer and
// the checks of the Set Communication window all take the element order from here.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "core/product/product.h"

namespace orv {

inline constexpr const char* Par_Gen_Root = "Par_Gen";

// How a control holds an element's value.
enum class ElementKind {
  Edit,   // the edit's text exactly as typed, untrimmed
  List,   // the zero-based index of the selected item in decimal; "-1" for no selection
  Check,  // "1" checked, "0" not
};

struct ParGenElement {
  std::string_view name;  // the element's name, also the key of ParGenValues
  ElementKind kind;
  std::string_view default_text;  // Edit: the text; List: the index in decimal; Check: "0" or "1"
  std::span<const std::string_view> items = {};  // List: the items, in index order
  // The window ignores the stored text and always shows the default (the fixed PROFINET and
  // EtherNet/IP ports).
  bool fixed = false;

  // The default index of a list (0 for the other kinds).
  int default_index() const;
};

// The element groups, in the order the writer emits them.
enum class ParGenGroup {
  Knx,                    // every product type
  KnxNetIp,               // 14, 1014
  KnxPacing,              // 12, 1012
  ModbusRtuMaster,        // 1, 1001
  ModbusRtuSlave,         // 2
  ModbusTcpMaster,        // 3, 1003
  ModbusTcpSlaveService,  // 4
  NetworkKeys,            // the gateway's own interface: 1, 2, 4-11, 14, 25 and their twins
  Can,                    // 5
  CANopen,                // 6
  DeviceNetMaster,        // 7
  DeviceNetSlave,         // 8
  J1939,                  // 9
  MBus,                   // 10, 1010
  Dmx,                    // 11, 1011
  Profinet,               // 12, 1012
  EtherNetIp,             // 13
  Snmp,                   // 15 (the PROFINET keys without port and byte counts)
  Nmea2000,               // 25
};

// The elements of one group, in document order.
std::span<const ParGenElement> par_gen_group_elements(ParGenGroup group);

// The groups a product type writes, in document order (empty for a number that is no product
// type).
std::vector<ParGenGroup> par_gen_groups(ProductType type);

// Every element a product type writes, in document order (20 for product type 4).
std::vector<const ParGenElement*> par_gen_elements(ProductType type);

// The element of that name among the product type's elements, or nullptr.
const ParGenElement* find_par_gen_element(ProductType type, std::string_view name);

// Whether the product type writes the group.
bool has_par_gen_group(ProductType type, ParGenGroup group);

}  // namespace orv
