// The KNX Access window's data check with data areas read from ParGen.xml at the limits of the
// integers (found by fuzzing: the last position was computed in 32 bits and overflowed).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/knx/knx_access.h"
#include "core/text/text_table.h"

namespace orv::knx {
namespace {

ObjectRow row_at(const char* position, const char* apci) {
  ObjectRow r;
  r.source_address = "1.1.1";
  r.destination_address = "1/2/3";
  r.apci = apci;
  r.priority = "Low";
  r.format = "None";
  r.extended = r.retest = r.on_command = r.on_change = r.on_timer = "N";
  r.position = position;
  r.bit_mode = "No";
  r.length = "1";
  r.timeout = "0";
  return r;
}

struct LimitCase {
  const char* name;
  ProductType type;
  GeneralValues general;
  const char* apci;
  int text;            // the rule that refuses row 1, 0 when it passes
  const char* suffix;  // the last position the message names
};

TEST(KnxCheckLimits, DataAreaSizesAtTheIntegerLimits) {
  GeneralValues dmx_smallest;
  dmx_smallest.DMX_DMX = 0;
  dmx_smallest.DMX_Num_Channels = INT_MIN;
  GeneralValues dmx_largest;
  dmx_largest.DMX_DMX = 0;
  dmx_largest.DMX_Num_Channels = INT_MAX;
  GeneralValues profinet_smallest;
  profinet_smallest.PROFINET_NB_OUT = INT_MIN;  // the read area of types 12 and 1012
  profinet_smallest.PROFINET_NB_IN = INT_MIN;   // their write area
  GeneralValues ethernet_ip_smallest;
  ethernet_ip_smallest.EtherNetIP_NB_IN = INT_MIN;  // the read area of type 13

  const LimitCase cases[] = {
      {"DMX channels -2^31: no position fits", 11, dmx_smallest, "Write", 223, "-2147483649"},
      {"DMX channels 2^31-1: position 0 fits", 1011, dmx_largest, "Write", 0, ""},
      {"PROFINET read area -2^31", 12, profinet_smallest, "Read", 223, "-2147483649"},
      {"PROFINET write area -2^31", 1012, profinet_smallest, "Write", 223, "-2147483649"},
      {"EtherNet/IP read area -2^31", 13, ethernet_ip_smallest, "Read", 223, "-2147483649"},
  };
  const TextTable texts;
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ObjectRow> rows = {row_at("0", c.apci)};
    const auto failures = Controllo_dati(rows, window_setup(c.type, c.general), '.', texts);
    if (c.text == 0) {
      EXPECT_TRUE(failures.empty()) << failures.front().message;
      continue;
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].text, c.text);
    EXPECT_EQ(failures[0].suffix, c.suffix);
  }
}

}  // namespace
}  // namespace orv::knx
