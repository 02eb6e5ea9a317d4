/*
 * Checks how update inputs (product type, device address, four check boxes, firmware and project
 * folders) become updater parameters, the exact XML text they are written as, saving that file,
 * and reading it back with messages that name the file and the element at fault.
 * build_updater_parameters serves one family of types and build_updater_parameters_new_boot the
 * other. The value parsers used by the reader (numbers, byte lists, device addresses) are checked
 * on their own at the end.
 */
#include "core/update/updater_params.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Fixed paths that are never created; they only make the expected file names predictable.
const fs::path kMaster = fs::path("/opt/orv") / "MASTER";
const fs::path kConf = fs::path("/opt/orv") / "PROJECTS" / "demo";

// Default choices have every box checked, as the whole-file test relies on.
UpdateInputs inputs(ProductType type, UpdateChoices choices = {}) {
  UpdateInputs in;
  in.product_type = type;
  in.ip_address = "192.168.0.5";
  in.choices = choices;
  in.master_folder = kMaster;
  in.conf_folder = kConf;
  return in;
}

// A path's text as it appears in the parameter file.
std::string p(const fs::path& path) {
  return path.string();
}

// The whole file of the type-4 build with every option checked: element order, texts and the
// empty elements are what the updater relies on.
TEST(CompileXmlParameter, Type4AllOptionsWholeFile) {
  const auto built = build_updater_parameters(inputs(4));
  ASSERT_TRUE(built.ok()) << built.error().message;
  // The seven leading elements that are identical in both operations.
  const std::string op_head =
      "      <Ope_Protection_Enabled />\n"
      "      <Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>\n"
      "      <Ope_GoToApp_Before>0</Ope_GoToApp_Before>\n"
      "      <Ope_IP_Address />\n"
      "      <Ope_Port>2008</Ope_Port>\n"
      "      <Ope_Port_Sec>2007</Ope_Port_Sec>\n"
      "      <Ope_Erase_Memory>0</Ope_Erase_Memory>\n";
  const std::string expected =
      "<Ethernet_Update>\n"
      "  <Version>1000</Version>\n"
      "  <Title>Arvelon - CFG-K04 Ethernet Update</Title>\n"
      "  <IP_Address_Dev>192.168.0.5</IP_Address_Dev>\n"
      "  <Application_Port>10000</Application_Port>\n"
      "  <Boot_Port>2008</Boot_Port>\n"
      "  <Boot_Port_Sec>2007</Boot_Port_Sec>\n"
      "  <Address_Protection>0x7FFF0</Address_Protection>\n"
      "  <Protections>\n"
      "    <Protection>0x104</Protection>\n"
      "  </Protections>\n"
      "  <Operations>\n"
      "    <Operation>\n" +
      op_head + "      <Ope_FileName>" + p(kMaster / "FWK-04.sim") +
      "</Ope_FileName>\n"
      "      <Ope_Start_Address>0x8000</Ope_Start_Address>\n"
      "      <Ope_Memory_Type>0</Ope_Memory_Type>\n"
      "      <Ope_Bank_Type>1</Ope_Bank_Type>\n"
      "      <Ope_Read_Back>1</Ope_Read_Back>\n"
      "      <Ope_Write_CSS>1</Ope_Write_CSS>\n"
      "      <Ope_Address_CSS>0x78100</Ope_Address_CSS>\n"
      "      <Ope_Command_CSS>0x0B</Ope_Command_CSS>\n"
      "      <Ope_GoToApp_After>0</Ope_GoToApp_After>\n"
      "    </Operation>\n"
      "    <Operation>\n" +
      op_head + "      <Ope_FileName>" + p(kConf / "bin" / "bank.bin") +
      "</Ope_FileName>\n"
      "      <Ope_Start_Address>0x62000</Ope_Start_Address>\n"
      "      <Ope_Memory_Type>0</Ope_Memory_Type>\n"
      "      <Ope_Bank_Type>2</Ope_Bank_Type>\n"
      "      <Ope_Read_Back>1</Ope_Read_Back>\n"
      "      <Ope_Write_CSS>0</Ope_Write_CSS>\n"
      "      <Ope_Address_CSS>0x50100</Ope_Address_CSS>\n"
      "      <Ope_Command_CSS>0x0B</Ope_Command_CSS>\n"
      "      <Ope_GoToApp_After>1</Ope_GoToApp_After>\n"
      "    </Operation>\n"
      "  </Operations>\n"
      "</Ethernet_Update>\n";
  // Compared as one string, so element order, indentation, the empty elements and the trailing
  // newline all count.
  EXPECT_EQ(updater_parameters_xml(*built), expected);
}

// Every combination of the four check boxes of the type-4 build.
TEST(CompileXmlParameter, Type4EveryCombinationOfTheCheckBoxes) {
  // Bit 0 is firmware, bit 1 its read-back, bit 2 configuration and bit 3 its read-back; for
  // example, bits = 5 writes both images without reading either back.
  for (int bits = 0; bits < 16; ++bits) {
    UpdateChoices c;
    c.firmware = bits & 1;
    c.read_firmware = bits & 2;
    c.configuration = bits & 4;
    c.read_configuration = bits & 8;
    SCOPED_TRACE("firmware " + std::to_string(c.firmware) + " read " +
                 std::to_string(c.read_firmware) + ", configuration " +
                 std::to_string(c.configuration) + " read " + std::to_string(c.read_configuration));
    const auto built = build_updater_parameters(inputs(4, c));
    ASSERT_TRUE(built.ok());
    const auto& ops = built->Operations;
    // Only the written images give operations; the read-back boxes only set flags on them.
    ASSERT_EQ(ops.size(), size_t{c.firmware} + size_t{c.configuration});
    size_t i = 0;
    if (c.firmware) {
      const auto& fw = ops[i++];
      EXPECT_EQ(fw.Ope_FileName, p(kMaster / "FWK-04.sim"));
      EXPECT_EQ(fw.Ope_Start_Address, "0x8000");
      EXPECT_EQ(fw.Ope_Bank_Type, "1");
      EXPECT_EQ(fw.Ope_Read_Back, c.read_firmware ? "1" : "0");
      EXPECT_EQ(fw.Ope_Write_CSS, "1");
      // The application starts after the last operation only.
      EXPECT_EQ(fw.Ope_GoToApp_After, c.configuration ? "0" : "1");
    }
    if (c.configuration) {
      const auto& conf = ops[i++];
      EXPECT_EQ(conf.Ope_FileName, p(kConf / "bin" / "bank.bin"));
      EXPECT_EQ(conf.Ope_Start_Address, "0x62000");
      EXPECT_EQ(conf.Ope_Bank_Type, "2");
      EXPECT_EQ(conf.Ope_Read_Back, c.read_configuration ? "1" : "0");
      EXPECT_EQ(conf.Ope_Write_CSS, "0");
      EXPECT_EQ(conf.Ope_GoToApp_After, "1");
    }
    // Both unchecked: an empty Operations element, and the file is still a valid one.
    const auto xml = updater_parameters_xml(*built);
    // With no operations the element is written self-closing.
    EXPECT_NE(xml.find(ops.empty() ? "<Operations />" : "<Operations>"), std::string::npos);
  }
}

TEST(CompileXmlParameter, IpAddressKeepsTheBlanksAsTyped) {
  auto in = inputs(4);
  // The octet texts are joined with dots and keep their blanks untouched.
  in.ip_address = join_ip_octets(" 192", "168 ", " 0 ", "5");
  EXPECT_EQ(in.ip_address, " 192.168 . 0 .5");
  const auto built = build_updater_parameters(in);
  ASSERT_TRUE(built.ok());
  EXPECT_NE(updater_parameters_xml(*built).find("<IP_Address_Dev> 192.168 . 0 .5</IP_Address_Dev>"),
            std::string::npos);

  // ... through the file and back.
  test::TempDir dir;
  // The same inputs saved through Compile_XML_Parameter; an empty status means the file was
  // written in the folder.
  ASSERT_FALSE(Compile_XML_Parameter(in, dir.path()).has_value());
  const auto read = read_updater_parameters(dir.path() / "Ethernet_Update.xml");
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(read->IP_Address_Dev, " 192.168 . 0 .5");
}

struct TypeCase {
  ProductType type;
  const char* title;
  const char* firmware;
  const char* conf_start;
  const char* protection;
};

// 1001 and 1003 differ from 1 and 3 only in the title; the firmware file, addresses and protection
// are the same.
TEST(CompileXmlParameter, ModbusMasterTypesAndTheirTwins) {
  const TypeCase cases[] = {
      {1, "Arvelon - CFG-K01 Ethernet Update", "FWK-01.sim", "0x5A000", "0x101"},
      {1001, "TS-GW-01 Ethernet Update", "FWK-01.sim", "0x5A000", "0x101"},
      {3, "Arvelon - CFG-K03 Ethernet Update", "FWK-03.sim", "0x5A000", "0x103"},
      {1003, "TS-GW-03 Ethernet Update", "FWK-03.sim", "0x5A000", "0x103"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE("type " + std::to_string(tc.type));
    const auto built = build_updater_parameters(inputs(tc.type));
    ASSERT_TRUE(built.ok());
    EXPECT_EQ(built->Title, tc.title);
    EXPECT_EQ(built->Address_Protection, "0x7FFF0");
    EXPECT_EQ(built->Protections, std::vector<std::string>{tc.protection});
    ASSERT_EQ(built->Operations.size(), 2u);
    EXPECT_EQ(built->Operations[0].Ope_FileName, p(kMaster / tc.firmware));
    EXPECT_EQ(built->Operations[0].Ope_Start_Address, "0x8000");
    EXPECT_EQ(built->Operations[1].Ope_FileName, p(kConf / "bin" / "bank.bin"));
    EXPECT_EQ(built->Operations[1].Ope_Start_Address, tc.conf_start);
  }
}

// Type 1010 carries two protection codes and three operations. The second writes bank2.bin without
// starting the application, and the third writes bank1.bin together with four bytes of internal
// data and is the one that starts it.
TEST(CompileXmlParameter, MBusTypesWriteTwoImagesAndInternalData) {
  const auto built = build_updater_parameters(inputs(1010));
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built->Protections, (std::vector<std::string>{"0x10A", "0x20A"}));
  ASSERT_EQ(built->Operations.size(), 3u);
  const auto& conf = built->Operations[1];
  EXPECT_EQ(conf.Ope_FileName, p(kConf / "bin" / "bank2.bin"));
  EXPECT_EQ(conf.Ope_Start_Address, "0x50800");
  EXPECT_EQ(conf.Ope_GoToApp_After, "0");
  EXPECT_FALSE(conf.internal_data);
  const auto& meters = built->Operations[2];
  EXPECT_EQ(meters.Ope_FileName, p(kConf / "bin" / "bank1.bin"));
  EXPECT_EQ(meters.Ope_Start_Address, "0x68000");
  EXPECT_EQ(meters.Ope_Write_Internal_Data, "1");
  EXPECT_EQ(meters.Ope_WID_Data, "0x01, 0x00, 0x00, 0x00");
  EXPECT_EQ(meters.Ope_GoToApp_After, "1");
  const auto xml = updater_parameters_xml(*built);
  // The internal data element must come directly before GoToApp_After.
  EXPECT_NE(xml.find("<Ope_WID_Data>0x01, 0x00, 0x00, 0x00</Ope_WID_Data>\n"
                     "      <Ope_GoToApp_After>1</Ope_GoToApp_After>"),
            std::string::npos);
}

// Types 25 and 16 belong to the new-boot builder and 4 to the old one; each builder refuses the
// other's types.
TEST(CompileXmlParameter, EachBuilderRefusesTheOtherFamily) {
  EXPECT_FALSE(build_updater_parameters(inputs(25)).ok());
  EXPECT_FALSE(build_updater_parameters(inputs(16)).ok());
  EXPECT_FALSE(build_updater_parameters_new_boot(inputs(4)).ok());
  const auto nb = build_updater_parameters_new_boot(inputs(25));
  ASSERT_TRUE(nb.ok());
  ASSERT_EQ(nb->Operations.size(), 3u);
  EXPECT_EQ(nb->Operations[2].Ope_Start_Address, "0x80000");
}

// An existing file is replaced in full. A missing folder fails with its name in the message, and
// an unknown type fails without touching the file already there.
TEST(CompileXmlParameter, SavingReplacesTheFileAndFailsCleanly) {
  test::TempDir dir;
  dir.write("Ethernet_Update.xml", "old");
  ASSERT_FALSE(write_updater_parameter_file(inputs(4), dir.path()).has_value());
  EXPECT_EQ(dir.read("Ethernet_Update.xml"),
            updater_parameters_xml(*build_updater_parameters(inputs(4))));

  const auto missing = write_updater_parameter_file(inputs(4), dir.path() / "no-such-folder");
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->message.find("no-such-folder"), std::string::npos);
  const auto unknown = write_updater_parameter_file(inputs(99), dir.path());
  ASSERT_TRUE(unknown.has_value());
  EXPECT_EQ(dir.read("Ethernet_Update.xml"),
            updater_parameters_xml(*build_updater_parameters(inputs(4))));
}

TEST(UpdaterProgram, NameFollowsTheBrand) {
  EXPECT_EQ(updater_program_path("/p", 4).filename(), "Ethernet_Update");
  // Type 1003 gets a differently named updater program than type 4.
  EXPECT_EQ(updater_program_path("/p", 1003).filename(), "Ethernet_Update_Quorvan");
}

// ---- reading
// --------------------------------------------------------------------------------------

TEST(ReadUpdaterParameters, WhatIsWrittenIsReadBack) {
  // Type 25 is compared against the new-boot builder and the rest against the old one.
  for (ProductType type : {4, 1003, 1010, 25}) {
    SCOPED_TRACE("type " + std::to_string(type));
    test::TempDir dir;
    ASSERT_FALSE(write_updater_parameter_file(inputs(type), dir.path()).has_value());
    const auto read = read_updater_parameters(updater_parameter_path(dir.path()));
    ASSERT_TRUE(read.ok()) << read.error().message;
    const auto built = type == 25 ? build_updater_parameters_new_boot(inputs(type))
                                  : build_updater_parameters(inputs(type));
    EXPECT_EQ(*read, *built);
  }
}

struct BrokenCase {
  const char* name;
  std::string from;  // text of the good file replaced everywhere ("": the whole file is `to`)
  std::string to;
  const char* message_part;
};

// Each damaged file must be refused with a message that contains both the expected part and the
// file's path. A trailing "<" in a pattern ties it to the value just before a closing tag; the
// read-back case includes the next line so that only the firmware operation, which has Write_CSS
// 1, is hit. Operations are numbered from 1, which is why the 0x62000 start address is reported in
// Operation[2]. 0x10400 is refused because it is wider than 0xFFFF.
TEST(ReadUpdaterParameters, RefusesMissingMalformedAndIncompleteFiles) {
  const std::string good = updater_parameters_xml(*build_updater_parameters(inputs(4)));
  const BrokenCase cases[] = {
      {"not XML", "", "<Ethernet_Update><Version>", "cannot be read"},
      {"empty file", "", "", "cannot be read"},
      {"another root", "", "<Orvendal><Version>1000</Version></Orvendal>",
       "root element is \"Orvendal\""},
      {"no device address", "<IP_Address_Dev>192.168.0.5</IP_Address_Dev>", "",
       "Ethernet_Update/IP_Address_Dev is missing"},
      {"device address with three octets", "192.168.0.5<", "192.168.0<",
       "IP_Address_Dev \"192.168.0\" is not an IPv4 address"},
      {"device address octet 256", "192.168.0.5<", "192.168.0.256<", "is not an IPv4 address"},
      {"boot port 0", "<Boot_Port>2008", "<Boot_Port>0", "Boot_Port \"0\" is not a port"},
      {"protection address not a number", "0x7FFF0", "0x7FFFG", "is not a number"},
      {"no protection code", "<Protection>0x104</Protection>", "",
       "Protections/Protection is missing"},
      {"protection code wider than 16 bits", "0x104", "0x10400", "is not a protection code"},
      {"no operations", "Operations>", "Nothing>", "Ethernet_Update/Operations is missing"},
      {"operation without file", "<Ope_FileName>/opt/orv/MASTER/FWK-04.sim</Ope_FileName>", "",
       "Operation[1]/Ope_FileName is missing"},
      {"start address not a number", "<Ope_Start_Address>0x62000", "<Ope_Start_Address>62k",
       "Operation[2]/Ope_Start_Address \"62k\" is not a number"},
      {"read-back flag yes", "<Ope_Read_Back>1</Ope_Read_Back>\n      <Ope_Write_CSS>1",
       "<Ope_Read_Back>yes</Ope_Read_Back>\n      <Ope_Write_CSS>1",
       "Ope_Read_Back \"yes\" is not \"0\" or \"1\""},
      {"element instead of a text", "<Title>Arvelon - CFG-K04 Ethernet Update</Title>",
       "<Title><b>x</b></Title>", "Ethernet_Update/Title holds elements"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::string text = good;
    if (tc.from.empty()) {
      text = tc.to;
    } else {
      ASSERT_NE(text.find(tc.from), std::string::npos);
      // The search resumes past the inserted text, so an empty `to`, or one that contains `from`,
      // cannot match again in place.
      for (auto at = text.find(tc.from); at != std::string::npos;
           at = text.find(tc.from, at + tc.to.size())) {
        text.replace(at, tc.from.size(), tc.to);
      }
    }
    test::TempDir dir;
    const auto file = dir.write("Ethernet_Update.xml", text);
    const auto read = read_updater_parameters(file);
    ASSERT_FALSE(read.ok());
    EXPECT_NE(read.error().message.find(tc.message_part), std::string::npos)
        << read.error().message;
    EXPECT_NE(read.error().message.find(file.string()), std::string::npos);
  }
}

TEST(ReadUpdaterParameters, MissingFileSaysSo) {
  test::TempDir dir;
  const auto read = read_updater_parameters(dir.path() / "Ethernet_Update.xml");
  ASSERT_FALSE(read.ok());
  EXPECT_NE(read.error().message.find("does not exist"), std::string::npos);
}

// Accepts hexadecimal with 0x in either case or decimal, trims blanks and allows up to 0xFFFFFFFF;
// it refuses overflow, a bare 0x, a sign and empty text. Byte lists are comma separated with each
// value at most 0xFF, and a trailing comma is refused. A device address needs exactly four
// non-empty numeric octets, with blanks allowed around them.
TEST(ParameterValues, NumbersAddressesAndByteLists) {
  EXPECT_EQ(parse_parameter_number("0x7FFF0"), 0x7FFF0u);
  EXPECT_EQ(parse_parameter_number(" 2008 "), 2008u);
  EXPECT_EQ(parse_parameter_number("0x0b"), 0x0Bu);
  EXPECT_EQ(parse_parameter_number("0xFFFFFFFF"), 0xFFFFFFFFu);
  EXPECT_FALSE(parse_parameter_number("0x100000000"));
  EXPECT_FALSE(parse_parameter_number("0x"));
  EXPECT_FALSE(parse_parameter_number("-1"));
  EXPECT_FALSE(parse_parameter_number(""));

  EXPECT_EQ(parse_byte_list("0x01, 0x00, 0x00, 0x00"), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_FALSE(parse_byte_list("0x01, 0x100"));
  EXPECT_FALSE(parse_byte_list("0x01,"));

  EXPECT_EQ(parse_device_address(" 192 . 168.0. 5 "), (std::array<uint8_t, 4>{192, 168, 0, 5}));
  EXPECT_EQ(format_device_address({127, 0, 0, 2}), "127.0.0.2");
  EXPECT_FALSE(parse_device_address("192.168.0"));
  EXPECT_FALSE(parse_device_address("192.168.0.5.1"));
  EXPECT_FALSE(parse_device_address("192.168..5"));
  EXPECT_FALSE(parse_device_address("gateway.local"));
}

}  // namespace
}  // namespace orv
