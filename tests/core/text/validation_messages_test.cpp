// Every text the OK checks of Set Communication, KNX Access and the two Modbus master windows
// put in their error boxes, word for word as the engineers see them on site (blanks, "!!" and
// spelling included). A slip in one of these would reach the user unnoticed by the rule tests,
// which compare with the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/text_table.h"

namespace orv {
namespace {

struct Message {
  int index;
  std::string text;
};

// Four texts that differ only in the octet number 1 to 4: "<head>1<tail>" ... "<head>4<tail>".
void add_octets(std::vector<Message>& out, int first, const std::string& head,
                const std::string& tail = " must be between 0 and 255") {
  for (int i = 0; i < 4; ++i)
    out.push_back({first + i, head + std::to_string(i + 1) + tail});
}

std::vector<Message> expected_messages() {
  std::vector<Message> m = {
      // Set Communication
      {123, "Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)"},
      {949, "Error KNX!! ID Tunnel must be a valid KNX Address (Ex. 1.1.20)"},
      {950, "Error KNX!! ID Management must be a valid KNX Address (Ex. 1.1.20)"},
      {951, "Error KNX!! Control Port must be between 0 and 65535"},
      {952, "Error KNX!! Tunnel Port must be between 0 and 65535"},
      {953, "Error KNX!! Management Port must be between 0 and 65535"},
      {954, "Error KNX!! Control, Tunnel, Management Port must be different"},
      {980, "Error KNX!! Delay between packet must be between 0 and 1000 milliseconds"},
      {124, "Error Modbus Master!! Two Stop Bits can be selected only with None Parity"},
      {125, "Error Modbus Master!! TimeOut must be between 0 and 100000ms"},
      {126, "Error Modbus Master!! Cyclic Delay must be between 0 and 10000ms"},
      {1802, "Error Modbus Master!! Data Bits must be 8 in RTU Modbus Type"},
      {341, "Error Modbus Slave!! Two Stop Bits can be selected only with None Parity"},
      {127, "Error Modbus Slave!! ID Device must be between 1 and 247"},
      {982, "Error Modbus Slave!! Diagnostic must be between 0 and 1438"},
      {128, "Error Modbus TCP Master!! TimeOut must be between 0 and 100000ms"},
      {129, "Error Modbus TCP Master!! Cyclic Delay must be between 0 and 10000ms"},
      {142, "Error Modbus TCP Slave!! Port must be between 0 and 65535, and different from 10000"},
      {984, "Error Modbus TCP Slave!! Diagnostic must be between 0 and 1438"},
      {736, "Error M-Bus Options!! At least one M-Bus Port must be present (Wire and/or Wireless)"},
      // KNX Access
      {207, "Error row "},
      {218,
       "!! [KNX in Write] Source Address must be a valid KNX Individual Address (Ex. 15.15.255)"},
      {219,
       "!! [KNX in Write] Destination Address must be a valid KNX Individual Address (Ex. "
       "15.15.255)"},
      {229,
       "!! [KNX in Write] Destination Address must be a valid KNX Group Address (Ex. 31/2047 or "
       "31/7/255)"},
      {220, "!! [KNX in Write] APCI must be between 0 and 1023 or use the value Read or Write"},
      {221, "!! [KNX in Write] Priority must be System or Urgent or Normal or Low"},
      {350, "!! [KNX in Write] Format is not correct"},
      {997, "!! [KNX in Write] Mul. Factor must be a valid Float"},
      {222, "!! [KNX in Write] Poll Time must be between 1 and 100000000"},
      {223, "!! [KNX in Write] Position must be between 0 and "},
      {224, "!! [KNX in Write] Bit Mode must be \"No\" or between 0 and 7"},
      {225, "!! [KNX in Write] Length must be between 1 and "},
      {226, "!! [KNX in Write] Position plus Length must be minor or equal to "},
      {987, "!! [KNX in Write] TimeOut must be between 0 and 100000000 milliseconds"},
      // Set Modbus Access (RTU master)
      {261, "Error row "},
      {262, "!! [Modbus Read] Slave ID must be between 1 and 247"},
      {263,
       "!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register or Input "
       "Register"},
      {264, "!! [Modbus Read] Address must be between 0 and 65535"},
      {265, "!! [Modbus Read] NPoint must be between 1 and "},
      {266, "!! [Modbus Read] Poll Time must be between 1 and 100000000"},
      {267, "!! [Modbus Read] Max Error must be between 0 and 100000000"},
      {268, "!! [Modbus Read] Position must be between 0 and "},
      {269, "!! [Modbus Read] Bit must be between 0 and 7"},
      {270, "!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
      {271, "!! [Modbus Write] Slave ID must be between 1 and 247"},
      {272, "!! [Modbus Write] Type must be Coil Status or Holding Register"},
      {273, "!! [Modbus Write] Address must be between 0 and 65535"},
      {274, "!! [Modbus Write] NPoint must be between 1 and "},
      {275, "!! [Modbus Write] Poll Time must be between 0 and 100000000"},
      {276, "!! [Modbus Write] Max Error must be between 0 and 100000000"},
      {277, "!! [Modbus Write] Position must be between 0 and "},
      {278, "!! [Modbus Write] Bit must be between 0 and 7"},
      {279, "!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
      // Set Modbus TCP Master Access
      {314, "Error row "},
      {315, "!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
      {316, "!! [Modbus Read] Port must be between 0 and 65535"},
      {317, "!! [Modbus Read] Slave ID must be between 1 and 247"},
      {318,
       "!! [Modbus Read] Type must be Coil Status or Input Status or Holding Register or Input "
       "Register"},
      {319, "!! [Modbus Read] Address must be between 0 and 65535"},
      {320, "!! [Modbus Read] NPoint must be between 1 and "},
      {321, "!! [Modbus Read] Poll Time must be between 1 and 100000000"},
      {322, "!! [Modbus Read] Max Error must be between 0 and 100000000"},
      {323, "!! [Modbus Read] Position must be between 0 and "},
      {324, "!! [Modbus Read] Bit must be between 0 and 7"},
      {325, "!! [Modbus Read] Too many bytes to save starting from the Position indicate"},
      {326,
       "!! [Modbus Write] Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
      {327, "!! [Modbus Write] Port must be between 0 and 65535"},
      {328, "!! [Modbus Write] Slave ID must be between 1 and 247"},
      {329, "!! [Modbus Write] Type must be Coil Status or Holding Register"},
      {330, "!! [Modbus Write] Address must be between 0 and 65535"},
      {331, "!! [Modbus Write] NPoint must be between 1 and "},
      {332, "!! [Modbus Write] Poll Time must be between 0 and 100000000"},
      {333, "!! [Modbus Write] Max Error must be between 0 and 100000000"},
      {334, "!! [Modbus Write] Position must be between 0 and "},
      {335, "!! [Modbus Write] Bit must be between 0 and 7"},
      {336, "!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
  };
  add_octets(m, 130, "Error Modbus TCP Master!! IP Address ");
  add_octets(m, 134, "Error Modbus TCP Master!! SUBNET Mask ");
  add_octets(m, 138, "Error Modbus TCP Master!! GATEWAY IP ");
  add_octets(m, 143, "Error Modbus TCP Slave!! IP Address ");
  add_octets(m, 151, "Error Modbus TCP Slave!! SUBNET Mask ");
  add_octets(m, 159, "Error Modbus TCP Slave!! GATEWAY IP ");
  add_octets(m, 147, "Error Ethernet!! IP Address ");
  add_octets(m, 155, "Error Ethernet!! SUBNET Mask ");
  add_octets(m, 163, "Error Ethernet!! GATEWAY IP ");
  return m;
}

TEST(ValidationMessages, EveryMessageTextIsTheWindowsWording) {
  const TextTable english;
  for (const Message& m : expected_messages()) {
    EXPECT_EQ(english.text(m.index), m.text) << "text " << m.index;
  }
}

}  // namespace
}  // namespace orv
