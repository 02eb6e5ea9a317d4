/*
 * Tests the per-product-type element tables. par_gen_elements gives each type's elements in
 * document order, and find_par_gen_element looks up one element by name or returns null. The
 * helpers names, octet_keys and join build expected name lists. The order matters because the
 * writer follows it element by element. A sweep over all_products checks that names are unique and
 * that defaults agree with each kind.
 */
#include "core/parameters/par_gen_elements.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace orv {
namespace {

// Copies the element names in table order, so comparing the vectors also checks the order.
std::vector<std::string> names(ProductType type) {
  std::vector<std::string> out;
  for (const ParGenElement* e : par_gen_elements(type))
    out.emplace_back(e->name);
  return out;
}

// Builds 13 names, IP1 to IP4, SM1 to SM4, GAT1 to GAT4, then EN_GAT, so "Modbus_TCP_Slave_" gives
// "Modbus_TCP_Slave_IP1" through "Modbus_TCP_Slave_EN_GAT".
std::vector<std::string> octet_keys(const std::string& prefix) {
  std::vector<std::string> out;
  for (const char* part : {"IP", "SM", "GAT"}) {
    for (int i = 1; i <= 4; ++i)
      out.push_back(prefix + part + std::to_string(i));
  }
  out.push_back(prefix + "EN_GAT");
  return out;
}

// a is taken by value, so the caller's vector is untouched and a new vector with b appended is
// returned.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The element order each Modbus type writes: KNX, its protocol group, then the network keys.
TEST(ParGenElements, ElementOrderOfTheBuiltTypes) {
  const std::vector<std::string> knx = {"KNX_TYPE", "KNX_ID_DEV"};
  const auto keys = octet_keys("Modbus_TCP_Slave_");
  const auto type4 =
      join(join(knx, {"Modbus_TCP_Slave_Port", "Modbus_TCP_Slave_EN_DIAGNOSTIC",
                      "Modbus_TCP_Slave_DIAGNOSTIC_REG", "Modbus_TCP_Slave_Read_Input_Register"}),
           keys);
  const auto type1 =
      join(join(knx, {"ModbusM_SERIAL", "ModbusM_BAUDRATE", "ModbusM_PARITY", "ModbusM_DATABITS",
                      "ModbusM_STOPBITS", "ModbusM_TIMEOUT", "ModbusM_CYCLIC", "ModbusM_Type"}),
           keys);
  const auto type2 =
      join(join(knx, {"MODBUS_SLAVE_SERIAL", "MODBUS_SLAVE_BAUDRATE", "MODBUS_SLAVE_PARITY",
                      "MODBUS_SLAVE_STOPBITS", "MODBUS_SLAVE_IDDEVICE",
                      "MODBUS_SLAVE_EN_DIAGNOSTIC", "MODBUS_SLAVE_DIAGNOSTIC_REG"}),
           keys);
  auto master = octet_keys("Modbus_TCP_Master_");
  // The TCP master type has no port or diagnostic keys. Its two timing keys come before its own
  // octet keys, which use the master prefix rather than the slave one.
  master.insert(master.begin(), {"Modbus_TCP_Master_TimeOut", "Modbus_TCP_Master_Cyclic"});
  const auto type3 = join(knx, master);

  EXPECT_EQ(names(4), type4);
  EXPECT_EQ(names(4).size(), 19u);
  EXPECT_EQ(names(1), type1);
  // A 1000-offset type has the same elements in the same order as its base type.
  EXPECT_EQ(names(1001), type1);
  EXPECT_EQ(names(2), type2);
  EXPECT_EQ(names(3), type3);
  EXPECT_EQ(names(1003), type3);
}

// For types beyond the Modbus ones, the tests check only selected positions and the last name, not
// the whole list.
TEST(ParGenElements, OtherTypesPlaceTheirGroupsInDocumentOrder) {
  // Network keys come before the protocol group of the type.
  const auto five = names(5);
  ASSERT_FALSE(five.empty());
  EXPECT_EQ(five.back(), "CAN_BAUDRATE");
  EXPECT_EQ(five[five.size() - 2], "Modbus_TCP_Slave_EN_GAT");
  // Type 14: the KNXnet/IP interface follows KNX, then the network keys.
  const auto fourteen = names(14);
  ASSERT_GE(fourteen.size(), 7u);
  EXPECT_EQ(fourteen[2], "KNX_ID_TUNNEL");
  EXPECT_EQ(fourteen[6], "KNX_MANAGEMENT_PORT");
  EXPECT_EQ(fourteen.back(), "Modbus_TCP_Slave_EN_GAT");
  // Type 12: pacing right after KNX, no network keys, PROFINET last.
  const auto twelve = names(12);
  EXPECT_EQ(twelve[2], "KNX_DELAY_BETWEEN_PACKETS");
  EXPECT_EQ(twelve.back(), "PROFINET_EN_ON_COMMAND");
  EXPECT_EQ(names(1012), twelve);
  // Type 15 has the PROFINET keys without port and byte counts.
  EXPECT_EQ(names(15).back(), "PROFINET_NAME_STA");
  EXPECT_EQ(find_par_gen_element(15, "PROFINET_PORT"), nullptr);
  // Type 13 has no network keys of the gateway's own interface.
  EXPECT_EQ(find_par_gen_element(13, "Modbus_TCP_Slave_IP1"), nullptr);
  EXPECT_EQ(find_par_gen_element(13, "EtherNetIP_IP4")->default_text, "11");
  // An unknown type yields an empty table rather than an error.
  EXPECT_TRUE(names(99).empty());
}

// For every product: no name twice, a list's default index lies within its items, a check defaults
// to "0" or "1", and only lists have items. Every type also has at least one element.
TEST(ParGenElements, EveryTypeHasUniqueNamesAndConsistentDefaults) {
  for (const ProductInfo& p : all_products()) {
    SCOPED_TRACE(p.type);
    std::set<std::string> seen;
    for (const ParGenElement* e : par_gen_elements(p.type)) {
      EXPECT_TRUE(seen.insert(std::string(e->name)).second) << e->name;
      switch (e->kind) {
        case ElementKind::List:
          EXPECT_GE(e->default_index(), 0) << e->name;
          EXPECT_LT(static_cast<std::size_t>(e->default_index()), e->items.size()) << e->name;
          break;
        case ElementKind::Check:
          EXPECT_TRUE(e->default_text == "0" || e->default_text == "1") << e->name;
          EXPECT_TRUE(e->items.empty());
          break;
        case ElementKind::Edit:
          EXPECT_TRUE(e->items.empty());
          break;
      }
    }
    EXPECT_FALSE(seen.empty());
  }
}

// The baud rate list has 8 items and defaults to "115200". The loading test shows that default is
// index 7, the last item.
TEST(ParGenElements, ListItemsAndDefaultsOfTheModbusGroups) {
  const ParGenElement* baud = find_par_gen_element(1, "ModbusM_BAUDRATE");
  ASSERT_NE(baud, nullptr);
  EXPECT_EQ(baud->items.size(), 8u);
  EXPECT_EQ(baud->items[static_cast<std::size_t>(baud->default_index())], "115200");
  const ParGenElement* bits = find_par_gen_element(1, "ModbusM_DATABITS");
  EXPECT_EQ(bits->items[static_cast<std::size_t>(bits->default_index())], "8 Data Bits");
  const ParGenElement* type = find_par_gen_element(4, "KNX_TYPE");
  ASSERT_EQ(type->items.size(), 2u);
  EXPECT_EQ(type->items[1], "KNXnet/IP");
  EXPECT_TRUE(find_par_gen_element(12, "PROFINET_PORT")->fixed);
  EXPECT_TRUE(find_par_gen_element(13, "EtherNetIP_Port")->fixed);
}

}  // namespace
}  // namespace orv
