/*
 * Table-driven tests for the general-parameter checks. Each case builds a ParGenValues from a
 * product type's defaults, overwrites some elements by text, runs Controllo_Dati with a default
 * TextTable, and compares the first failing rule's number, message and row. The three suites pin
 * which rules each product type runs, each field's bounds, and the order rules are tried in.
 * Paired "_before_" cases set two faults, and the one checked earlier must win. Separate tests
 * cover the exact English wording, a replaced language text, the Profinet limit suffix,
 * check_par_gen in its Every and FirstFailure modes, and the defaults of every type from
 * all_products().
 */
#include "core/parameters/par_gen_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace {

// One table row. The name becomes the gtest case name, type picks the product whose defaults are
// loaded, and the pairs are applied before the check runs.
struct CheckCase {
  const char* name;
  ProductType type;
  std::vector<std::pair<const char*, const char*>> set;  // element, text
  int text;                                              // expected message number, 0 = valid
};

// Empty fixture: all three INSTANTIATE_TEST_SUITE_P blocks below feed their rows into the single
// FirstFailure test.
class ParGenCheckTable : public testing::TestWithParam<CheckCase> {};

// Only the first failure is visible here, so a row that sets two faults proves which of them is
// checked first.
TEST_P(ParGenCheckTable, FirstFailure) {
  const CheckCase& c = GetParam();
  ParGenValues values(c.type);
  // A false return from set_text ends the case and names the element, so a key that the chosen
  // type does not accept cannot pass unnoticed as a valid case.
  for (const auto& [element, text] : c.set)
    ASSERT_TRUE(values.set_text(element, text)) << element;
  const TextTable texts;
  const Status s = Controllo_Dati(values, texts);
  if (c.text == 0) {
    // gtest evaluates the streamed text only when the expectation fails, which here means s holds
    // an error, so s-> is never reached on an empty status.
    EXPECT_FALSE(s.has_value()) << s->message;
    return;
  }
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->text, c.text) << s->message;
  // The message must equal the plain table text, so none of the rules in these tables may append a
  // suffix the way the Profinet byte counts do.
  EXPECT_EQ(s->message, texts.text(c.text));
  EXPECT_EQ(s->row, 0);
}

// Keys shared by many Type4 rows; other element names are written inline.
const char* kId = "KNX_ID_DEV";
const char* kPort = "Modbus_TCP_Slave_Port";
const char* kDiag = "Modbus_TCP_Slave_EN_DIAGNOSTIC";
const char* kReg = "Modbus_TCP_Slave_DIAGNOSTIC_REG";
const char* kEnGat = "Modbus_TCP_Slave_EN_GAT";

// Type 4 rules. A KNX ID needs three dotted parts, area up to 15 and device up to 255, with
// "0.0.0" refused. A plain number such as "4552" is accepted but "0" is not, and blanks or tabs
// around or inside parts are ignored. Of the ports tried, only 10000, 65536, -1, empty and "502 "
// fail. The register is checked only with diagnostic on and accepts 0 to 1438. Gateway fields are
// checked only with EN_GAT set. The order is ID, port, register, IP1 to IP4, masks 1 to 4, then
// gateways 1 to 4.
INSTANTIATE_TEST_SUITE_P(
    Type4, ParGenCheckTable,
    testing::Values(
        CheckCase{"defaults_valid", 4, {}, 0}, CheckCase{"id_1_1_0_valid", 4, {{kId, "1.1.0"}}, 0},
        CheckCase{"id_with_blanks_valid", 4, {{kId, "  1.1.200 "}}, 0},
        CheckCase{"id_plain_number_valid", 4, {{kId, "4552"}}, 0},
        CheckCase{"id_0_0_0", 4, {{kId, "0.0.0"}}, 123},
        CheckCase{"id_area_16", 4, {{kId, "16.1.1"}}, 123},
        CheckCase{"id_device_256", 4, {{kId, "1.1.256"}}, 123},
        CheckCase{"id_group_form", 4, {{kId, "1/1/1"}}, 123},
        CheckCase{"id_empty", 4, {{kId, ""}}, 123},
        CheckCase{"id_two_parts_refused", 4, {{kId, "1.20"}}, 123},
        CheckCase{"port_10000", 4, {{kPort, "10000"}}, 142},
        CheckCase{"port_0_valid", 4, {{kPort, "0"}}, 0},
        CheckCase{"port_9999_valid", 4, {{kPort, "9999"}}, 0},
        CheckCase{"port_10001_valid", 4, {{kPort, "10001"}}, 0},
        CheckCase{"port_65535_valid", 4, {{kPort, "65535"}}, 0},
        CheckCase{"port_65536", 4, {{kPort, "65536"}}, 142},
        CheckCase{"port_trailing_blank", 4, {{kPort, "502 "}}, 142},
        CheckCase{"port_empty", 4, {{kPort, ""}}, 142},
        CheckCase{"register_text_without_diagnostic_valid", 4, {{kReg, "abc"}}, 0},
        CheckCase{"register_text_with_diagnostic", 4, {{kDiag, "1"}, {kReg, "abc"}}, 984},
        CheckCase{"register_1438_valid", 4, {{kDiag, "1"}, {kReg, "1438"}}, 0},
        CheckCase{"register_1439", 4, {{kDiag, "1"}, {kReg, "1439"}}, 984},
        CheckCase{"ip3_256", 4, {{"Modbus_TCP_Slave_IP3", "256"}}, 145},
        CheckCase{"ip1_and_ip3_wrong_first_wins",
                  4,
                  {{"Modbus_TCP_Slave_IP1", "-1"}, {"Modbus_TCP_Slave_IP3", "256"}},
                  143},
        CheckCase{"ip4_text", 4, {{"Modbus_TCP_Slave_IP4", "x"}}, 146},
        CheckCase{"mask1", 4, {{"Modbus_TCP_Slave_SM1", "300"}}, 151},
        CheckCase{"mask4_before_gateway",
                  4,
                  {{"Modbus_TCP_Slave_SM4", "300"}, {kEnGat, "1"}, {"Modbus_TCP_Slave_GAT1", "x"}},
                  154},
        CheckCase{"gateway_300_unchecked_valid", 4, {{"Modbus_TCP_Slave_GAT2", "300"}}, 0},
        CheckCase{"gateway_300_checked", 4, {{kEnGat, "1"}, {"Modbus_TCP_Slave_GAT2", "300"}}, 160},
        CheckCase{"gateway4_checked", 4, {{kEnGat, "1"}, {"Modbus_TCP_Slave_GAT4", ""}}, 162},
        CheckCase{"id_before_port", 4, {{kId, "x"}, {kPort, "10000"}}, 123},
        CheckCase{"port_before_register", 4, {{kPort, "10000"}, {kDiag, "1"}, {kReg, "x"}}, 142},
        CheckCase{"register_before_ip",
                  4,
                  {{kDiag, "1"}, {kReg, "x"}, {"Modbus_TCP_Slave_IP1", "x"}},
                  984},
        // Numbers are converted untrimmed: a leading blank is skipped, a trailing one is not.
        CheckCase{"port_leading_blank_valid", 4, {{kPort, " 502"}}, 0},
        CheckCase{"port_hexadecimal_valid", 4, {{kPort, "$1F6"}}, 0},
        CheckCase{"port_minus_one", 4, {{kPort, "-1"}}, 142},
        CheckCase{"id_tabs_around_valid", 4, {{kId, "\t1.1.200\t"}}, 0},
        CheckCase{"id_blanks_inside_parts_valid", 4, {{kId, "1 . 1 . 200"}}, 0},
        CheckCase{"id_empty_line", 4, {{kId, "1..200"}}, 123},
        CheckCase{"id_four_parts", 4, {{kId, "1.1.2.3"}}, 123},
        CheckCase{"id_plain_0", 4, {{kId, "0"}}, 123},
        CheckCase{"register_negative_with_diagnostic", 4, {{kDiag, "1"}, {kReg, "-1"}}, 984},
        CheckCase{"register_0_with_diagnostic_valid", 4, {{kDiag, "1"}, {kReg, "0"}}, 0},
        CheckCase{"ip_trailing_blank", 4, {{"Modbus_TCP_Slave_IP2", "168 "}}, 144},
        CheckCase{"ip4_before_mask1",
                  4,
                  {{"Modbus_TCP_Slave_IP4", "256"}, {"Modbus_TCP_Slave_SM1", "256"}},
                  146},
        CheckCase{"mask2", 4, {{"Modbus_TCP_Slave_SM2", "-1"}}, 152},
        CheckCase{"mask3", 4, {{"Modbus_TCP_Slave_SM3", ""}}, 153},
        CheckCase{"gateway1_checked", 4, {{kEnGat, "1"}, {"Modbus_TCP_Slave_GAT1", "256"}}, 159},
        CheckCase{"gateway3_checked", 4, {{kEnGat, "1"}, {"Modbus_TCP_Slave_GAT3", "256"}}, 161},
        CheckCase{
            "gateway_checked_255_valid", 4, {{kEnGat, "1"}, {"Modbus_TCP_Slave_GAT1", "255"}}, 0}),
    [](const testing::TestParamInfo<CheckCase>& param_info) {
      // The row name is used as the test name, so each name in a suite must be unique and made
      // only of letters, digits and underscores, as gtest requires.
      return std::string(param_info.param.name);
    });

// Types 1 and 1001, and types 3 and 1003, share rules. Ethernet fields on types 1 and 2 use
// numbers four above type 4's: mask 3 is 153 on type 4 but 157 on type 1001. ModbusM_STOPBITS 1
// with parity 1 or 2 gives 124, and parity 0 passes. ModbusM_DATABITS 0 gives 1802 unless
// ModbusM_Type is 1. Type 2 accepts IDs 1 to 247 and reports its diagnostic register as 982. Type
// 3 numbers run from timeout 128 through gateway 4 at 141. On every type shown, the KNX ID is
// checked before the rest.
INSTANTIATE_TEST_SUITE_P(
    ModbusTypes, ParGenCheckTable,
    testing::Values(
        CheckCase{"t1_defaults_valid", 1, {}, 0}, CheckCase{"t1001_defaults_valid", 1001, {}, 0},
        CheckCase{"t1_two_stop_bits_even_parity_before_timeout",
                  1,
                  {{"ModbusM_STOPBITS", "1"}, {"ModbusM_PARITY", "2"}, {"ModbusM_TIMEOUT", "x"}},
                  124},
        CheckCase{"t1_two_stop_bits_no_parity_valid",
                  1,
                  {{"ModbusM_STOPBITS", "1"}, {"ModbusM_PARITY", "0"}},
                  0},
        CheckCase{"t1_timeout", 1, {{"ModbusM_TIMEOUT", "100001"}}, 125},
        CheckCase{"t1_cyclic", 1, {{"ModbusM_CYCLIC", "10001"}}, 126},
        CheckCase{"t1_rtu_7_bits", 1, {{"ModbusM_DATABITS", "0"}}, 1802},
        CheckCase{
            "t1_ascii_7_bits_valid", 1, {{"ModbusM_DATABITS", "0"}, {"ModbusM_Type", "1"}}, 0},
        CheckCase{"t1_ethernet_ip2", 1, {{"Modbus_TCP_Slave_IP2", "256"}}, 148},
        CheckCase{"t1001_ethernet_mask3", 1001, {{"Modbus_TCP_Slave_SM3", "256"}}, 157},
        CheckCase{"t1_ethernet_gateway1", 1, {{kEnGat, "1"}, {"Modbus_TCP_Slave_GAT1", "x"}}, 163},
        CheckCase{"t1_port_not_checked", 1, {}, 0}, CheckCase{"t2_defaults_valid", 2, {}, 0},
        CheckCase{"t2_two_stop_bits_odd",
                  2,
                  {{"MODBUS_SLAVE_STOPBITS", "1"}, {"MODBUS_SLAVE_PARITY", "1"}},
                  341},
        CheckCase{"t2_id_0", 2, {{"MODBUS_SLAVE_IDDEVICE", "0"}}, 127},
        CheckCase{"t2_id_247_valid", 2, {{"MODBUS_SLAVE_IDDEVICE", "247"}}, 0},
        CheckCase{"t2_id_248", 2, {{"MODBUS_SLAVE_IDDEVICE", "248"}}, 127},
        CheckCase{"t2_diagnostic_off_valid", 2, {{"MODBUS_SLAVE_DIAGNOSTIC_REG", "x"}}, 0},
        CheckCase{"t2_diagnostic_1439",
                  2,
                  {{"MODBUS_SLAVE_EN_DIAGNOSTIC", "1"}, {"MODBUS_SLAVE_DIAGNOSTIC_REG", "1439"}},
                  982},
        CheckCase{"t2_ethernet_ip4", 2, {{"Modbus_TCP_Slave_IP4", "256"}}, 150},
        CheckCase{"t3_defaults_valid", 3, {}, 0},
        CheckCase{"t3_timeout", 3, {{"Modbus_TCP_Master_TimeOut", "-5"}}, 128},
        CheckCase{"t3_cyclic", 3, {{"Modbus_TCP_Master_Cyclic", ""}}, 129},
        CheckCase{"t3_ip1", 3, {{"Modbus_TCP_Master_IP1", "256"}}, 130},
        CheckCase{"t1003_sm4", 1003, {{"Modbus_TCP_Master_SM4", "256"}}, 137},
        CheckCase{"t3_gateway_unchecked_valid", 3, {{"Modbus_TCP_Master_GAT3", "999"}}, 0},
        CheckCase{"t3_gateway3_checked",
                  3,
                  {{"Modbus_TCP_Master_EN_GAT", "1"}, {"Modbus_TCP_Master_GAT3", "999"}},
                  140},
        CheckCase{"t3_knx_first", 3, {{kId, "0.0.0"}, {"Modbus_TCP_Master_TimeOut", "x"}}, 123},
        CheckCase{"t1_two_stop_bits_odd_parity",
                  1,
                  {{"ModbusM_STOPBITS", "1"}, {"ModbusM_PARITY", "1"}},
                  124},
        CheckCase{"t1_timeout_100000_valid", 1, {{"ModbusM_TIMEOUT", "100000"}}, 0},
        CheckCase{"t1_cyclic_10000_valid", 1, {{"ModbusM_CYCLIC", "10000"}}, 0},
        CheckCase{"t1_cyclic_before_data_bits",
                  1,
                  {{"ModbusM_CYCLIC", "-1"}, {"ModbusM_DATABITS", "0"}},
                  126},
        CheckCase{"t1_data_bits_before_ethernet",
                  1,
                  {{"ModbusM_DATABITS", "0"}, {"Modbus_TCP_Slave_IP1", "x"}},
                  1802},
        CheckCase{"t1_knx_before_stop_bits",
                  1,
                  {{kId, "x"}, {"ModbusM_STOPBITS", "1"}, {"ModbusM_PARITY", "2"}},
                  123},
        CheckCase{"t2_two_stop_bits_before_id",
                  2,
                  {{"MODBUS_SLAVE_STOPBITS", "1"},
                   {"MODBUS_SLAVE_PARITY", "2"},
                   {"MODBUS_SLAVE_IDDEVICE", "0"}},
                  341},
        CheckCase{"t2_id_before_diagnostic",
                  2,
                  {{"MODBUS_SLAVE_IDDEVICE", "x"},
                   {"MODBUS_SLAVE_EN_DIAGNOSTIC", "1"},
                   {"MODBUS_SLAVE_DIAGNOSTIC_REG", "x"}},
                  127},
        CheckCase{"t2_diagnostic_before_ethernet",
                  2,
                  {{"MODBUS_SLAVE_EN_DIAGNOSTIC", "1"},
                   {"MODBUS_SLAVE_DIAGNOSTIC_REG", "x"},
                   {"Modbus_TCP_Slave_IP1", "x"}},
                  982},
        CheckCase{"t3_timeout_before_cyclic",
                  3,
                  {{"Modbus_TCP_Master_TimeOut", "100001"}, {"Modbus_TCP_Master_Cyclic", "x"}},
                  128},
        CheckCase{"t3_cyclic_before_ip",
                  3,
                  {{"Modbus_TCP_Master_Cyclic", "10001"}, {"Modbus_TCP_Master_IP1", "x"}},
                  129},
        CheckCase{"t3_ip4_before_mask",
                  3,
                  {{"Modbus_TCP_Master_IP4", "256"}, {"Modbus_TCP_Master_SM1", "x"}},
                  133},
        CheckCase{"t3_gateway1_checked",
                  3,
                  {{"Modbus_TCP_Master_EN_GAT", "1"}, {"Modbus_TCP_Master_GAT1", ""}},
                  138},
        CheckCase{"t3_gateway4_checked",
                  3,
                  {{"Modbus_TCP_Master_EN_GAT", "1"}, {"Modbus_TCP_Master_GAT4", "256"}},
                  141},
        CheckCase{"t3_slave_keys_not_checked", 3, {}, 0}),
    [](const testing::TestParamInfo<CheckCase>& param_info) {
      // Same naming rule as the Type4 suite.
      return std::string(param_info.param.name);
    });

// Type 14 checks the tunnel ID (949), management ID (950), the control, tunnel and management port
// ranges (951 to 953), and then that the three ports differ (954). Because range checks come
// first, two unreadable ports report 951 rather than 954. The Ethernet rule for 1014 reports 147,
// the number type 1 uses for IP1. Type 10 needs a wire or wireless port present and checks
// Meter_Req_Delay only when wire is present. Type 6 checks CANopen_Delay only after
// CANopen_Network_Start is set.
INSTANTIATE_TEST_SUITE_P(
    OtherTypes, ParGenCheckTable,
    testing::Values(
        CheckCase{"t14_tunnel", 14, {{"KNX_ID_TUNNEL", "0.0.0"}}, 949},
        CheckCase{"t14_ports_equal", 14, {{"KNX_TUNNEL_PORT", "50000"}}, 954},
        CheckCase{"t14_management_port", 14, {{"KNX_MANAGEMENT_PORT", "70000"}}, 953},
        CheckCase{"t14_ethernet_after_knx", 1014, {{"Modbus_TCP_Slave_IP1", "x"}}, 147},
        CheckCase{"t12_delay", 12, {{"KNX_DELAY_BETWEEN_PACKETS", "1001"}}, 980},
        CheckCase{"t11_channels", 11, {{"DMX_Num_Channels", "23"}}, 862},
        CheckCase{"t13_port", 13, {{"EtherNetIP_Port", "44819"}}, 941},
        CheckCase{"t10_no_port_present",
                  10,
                  {{"MBus_Options_Wire_Present", "0"}, {"MBus_Options_Wireless_Present", "0"}},
                  736},
        CheckCase{"t10_delay_when_wire_present", 10, {{"Meter_Req_Delay", "65536"}}, 737},
        CheckCase{"t10_delay_ignored_without_wire",
                  10,
                  {{"MBus_Options_Wire_Present", "0"}, {"Meter_Req_Delay", "x"}},
                  0},
        CheckCase{"t6_delay_only_when_network_start", 6, {{"CANopen_Delay", "256"}}, 0},
        CheckCase{"t6_delay", 6, {{"CANopen_Network_Start", "1"}, {"CANopen_Delay", "256"}}, 372},
        CheckCase{"t25_id", 25, {{"NMEA2000_ID_Device", "240"}}, 994},
        CheckCase{"t14_management_address", 14, {{"KNX_ID_MANAGEMENT", "1.1"}}, 950},
        CheckCase{"t14_control_port_text", 14, {{"KNX_CONTROL_PORT", "x"}}, 951},
        CheckCase{"t14_tunnel_port_65536", 14, {{"KNX_TUNNEL_PORT", "65536"}}, 952},
        CheckCase{"t14_range_before_different",
                  14,
                  {{"KNX_CONTROL_PORT", "x"}, {"KNX_TUNNEL_PORT", "x"}},
                  951},
        // The ports are compared as numbers: "$C350" is 50000, the control port.
        CheckCase{"t14_ports_equal_as_numbers", 14, {{"KNX_MANAGEMENT_PORT", "$C350"}}, 954},
        CheckCase{"t14_id_before_tunnel", 14, {{kId, "x"}, {"KNX_ID_TUNNEL", "x"}}, 123}),
    [](const testing::TestParamInfo<CheckCase>& param_info) {
      // Same naming rule as the Type4 suite.
      return std::string(param_info.param.name);
    });

// The same values object is reused, so earlier faults remain. Each new fault must be one checked
// earlier to change the message: IP3 256 gives 145, an empty IP1 then gives 143, and the KNX ID
// "1/1/1" then gives 123.
TEST(ParGenChecks, MessagesAreTheExactTextsOfTheErrorBox) {
  const TextTable texts;
  ParGenValues v(4);
  v.set_text("Modbus_TCP_Slave_IP3", "256");
  EXPECT_EQ(Controllo_Dati(v, texts)->message,
            "Error Modbus TCP Slave!! IP Address 3 must be between 0 and 255");
  v.set_text("Modbus_TCP_Slave_IP1", "");
  EXPECT_EQ(Controllo_Dati(v, texts)->message,
            "Error Modbus TCP Slave!! IP Address 1 must be between 0 and 255");
  v.set_text(kId, "1/1/1");
  EXPECT_EQ(Controllo_Dati(v, texts)->message,
            "Error KNX!! ID Device must be a valid KNX Address (Ex. 1.1.20)");
  // Type 1 reports the same IP1 fault under the Ethernet wording rather than the Modbus TCP Slave
  // wording.
  ParGenValues t1(1);
  t1.set_text("Modbus_TCP_Slave_IP1", "256");
  EXPECT_EQ(Controllo_Dati(t1, texts)->message,
            "Error Ethernet!! IP Address 1 must be between 0 and 255");
}

// The message is read from the table passed at check time, so replacing text 145 changes what the
// check reports without changing its number.
TEST(ParGenChecks, MessagesComeFromTheLoadedLanguage) {
  TextTable texts;
  texts.set(145, "Fehler IP 3");
  ParGenValues v(4);
  v.set_text("Modbus_TCP_Slave_IP3", "256");
  const Status s = Controllo_Dati(v, texts);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->message, "Fehler IP 3");
}

// The Profinet byte-count rules keep the limit in suffix and append it to the table text to form
// the message.
TEST(ParGenChecks, ProfinetByteCountsAppendTheirLimit) {
  const TextTable texts;
  ParGenValues v(12);
  // An input count of 0 is refused with 909 and the limit 1438.
  v.set_text("PROFINET_NB_IN", "0");
  Status s = Controllo_Dati(v, texts);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->text, 909);
  EXPECT_EQ(s->suffix, "1438");
  EXPECT_EQ(s->message, texts.text(909) + "1438");
  // With PROFINET_EN_ON_COMMAND checked, the output limit drops to 1434, so 1435 is refused with
  // 910.
  v.set_text("PROFINET_NB_IN", "1");
  v.set_checked("PROFINET_EN_ON_COMMAND", true);
  v.set_text("PROFINET_NB_OUT", "1435");
  s = Controllo_Dati(v, texts);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->text, 910);
  EXPECT_EQ(s->suffix, "1434");
  // Unchecking the option lets the same 1435 pass, so the lower limit applies only while it is
  // set.
  v.set_checked("PROFINET_EN_ON_COMMAND", false);
  EXPECT_FALSE(Controllo_Dati(v, texts).has_value());
}

// Every mode collects each failure in check order: ID 123, port 142, IP3 145, gateway 4 162.
// FirstFailure stops at the ID fault, matching what Controllo_Dati reports.
TEST(ParGenChecks, EveryModeReportsEachBrokenRuleInOrder) {
  const TextTable texts;
  ParGenValues v(4);
  v.set_text(kId, "0.0.0");
  v.set_text(kPort, "10000");
  v.set_text("Modbus_TCP_Slave_IP3", "256");
  v.set_checked(kEnGat, true);
  v.set_text("Modbus_TCP_Slave_GAT4", "300");
  const auto all = check_par_gen(v, texts, CheckMode::Every);
  std::vector<int> numbers;
  for (const Error& e : all)
    numbers.push_back(e.text);
  EXPECT_EQ(numbers, (std::vector<int>{123, 142, 145, 162}));
  const auto first = check_par_gen(v, texts, CheckMode::FirstFailure);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].text, 123);
  // Defaults of type 4 yield an empty list, so Every adds nothing for rules that pass.
  EXPECT_TRUE(check_par_gen(ParGenValues(4), texts, CheckMode::Every).empty());
}

// SCOPED_TRACE adds the type to any failure inside the loop, naming the product whose defaults
// broke a rule.
TEST(ParGenChecks, DefaultsOfEveryTypeOfTheFamilyPass) {
  const TextTable texts;
  for (const ProductInfo& p : all_products()) {
    SCOPED_TRACE(p.type);
    EXPECT_TRUE(check_par_gen(ParGenValues(p.type), texts, CheckMode::Every).empty());
  }
}

}  // namespace
}  // namespace orv
