// orvendal-cli validate: the windows' OK checks on a configuration folder, one line per refusing
// window with the text of its error box.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"
#include "core/parameters/par_gen_document.h"
#include "core/util/atomic_write.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::config;
using test::TempDir;

TEST(ValidateCommand, DefaultsPass) {
  TempDir dir;
  // The empty configuration is expected to pass every listed product type, with an accepting run
  // printing nothing on standard output.
  const fs::path folder = config(dir, "empty");
  for (const char* type : {"1", "2", "3", "4", "1001", "1003"}) {
    const auto r = cli({"validate", folder.string(), "--product-type", type});
    EXPECT_EQ(r.code, 0) << type << r.out << r.err;
    EXPECT_TRUE(r.out.empty());
  }
  // Run without --product-type, so the default type is applied to the custom type 4 configuration.
  const auto custom = cli({"validate", config(dir, "type4_custom").string()});
  EXPECT_EQ(custom.code, 0) << custom.out;
}

TEST(ValidateCommand, ThirdOctetOf256GivesItsMessage) {
  TempDir dir;
  const fs::path folder = config(dir, "empty");
  // Saves product type 4 values into ParGen.xml with the third octet set to 256, one past the
  // range 0 to 255.
  ParGenValues values(4);
  values.set_text("Modbus_TCP_Slave_IP3", "256");
  ASSERT_FALSE(save_par_gen(folder / "ParGen.xml", values).has_value());
  auto r = cli({"validate", folder.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "Set Communication: Error Modbus TCP Slave!! IP Address 3 must be between 0 "
            "and 255\n");
  // IP1 now holds a letter while IP3 still holds 256, yet only the IP1 message is printed: the
  // window reports its first failing check, and a non-number gets the same range message.
  values.set_text("Modbus_TCP_Slave_IP1", "x");
  ASSERT_FALSE(save_par_gen(folder / "ParGen.xml", values).has_value());
  r = cli({"validate", folder.string()});
  EXPECT_EQ(r.out,
            "Set Communication: Error Modbus TCP Slave!! IP Address 1 must be between 0 "
            "and 255\n");
}

// Without --all, each refusing window gives one line, the first of its errors, in window order.
TEST(ValidateCommand, OneLinePerRefusingWindow) {
  TempDir dir;
  const auto r = cli({"validate", config(dir, "type4_invalid").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "Set Communication: Error Modbus TCP Slave!! Port must be between 0 and 65535, and "
            "different from 10000\n"
            "KNX Set Access: Error row 1!! [KNX in Write] Position plus Length must be minor or "
            "equal to 1439\n");
}

// --all adds the IP3 error of Set Communication and row 2 of KNX Set Access to the two first
// errors.
TEST(ValidateCommand, AllPrintsEveryFailingRow) {
  TempDir dir;
  const auto r = cli({"validate", config(dir, "type4_invalid").string(), "--all"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "Set Communication: Error Modbus TCP Slave!! Port must be between 0 and 65535, and "
            "different from 10000\n"
            "Set Communication: Error Modbus TCP Slave!! IP Address 3 must be between 0 and 255\n"
            "KNX Set Access: Error row 1!! [KNX in Write] Position plus Length must be minor or "
            "equal to 1439\n"
            "KNX Set Access: Error row 2!! [KNX in Write] Length must be between 1 and 14\n");
}

TEST(ValidateCommand, UnreadableDocumentsExitWithTwo) {
  TempDir dir;
  const auto r = cli({"validate", config(dir, "malformed_pargen").string()});
  // Exit 2 marks a document that cannot be read, apart from 1 for a refusal; the message names the
  // window and the file.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("Set Communication: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ParGen.xml"), std::string::npos) << r.err;

  // The TCP window's loading stops at a request without Port; the compiler would take 502.
  const auto tcp = cli({"validate", config(dir, "type3_custom").string(), "--product-type", "3"});
  EXPECT_EQ(tcp.code, 2);
  EXPECT_NE(tcp.err.find("Set Modbus TCP Master Access: "), std::string::npos) << tcp.err;

  // A folder that does not exist also exits with 2.
  EXPECT_EQ(cli({"validate", (dir.path() / "nowhere").string()}).code, 2);
}

TEST(ValidateCommand, ModbusRtuWindowIsChecked) {
  TempDir dir;
  const fs::path folder = config(dir, "type1_custom");
  // The same folder passes as type 1 before the rewritten ModbusM_SetAccess.xml is checked as type
  // 1001.
  EXPECT_EQ(cli({"validate", folder.string(), "--product-type", "1"}).code, 0);
  dir.write("type1_custom/ModbusM_SetAccess.xml",
            "<EtherNetIP_to_Modbus><Modbus_Read><row Enable=\"Y\" Slave_ID=\"0\" "
            "Type=\"Holding Register\" Address=\"1\" NPoint=\"1\" PollTime=\"1000\" "
            "MaxError=\"0\" Position=\"0\" Bit=\"\" Swap=\"N\" Swap_Word=\"N\" Mnemonic=\"\"/>"
            "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>");
  const auto r = cli({"validate", folder.string(), "--product-type", "1001"});
  EXPECT_EQ(r.code, 1);
  // rfind at position 0 is a prefix test: the output must begin with the row 1 error of the Modbus
  // window.
  EXPECT_EQ(r.out.rfind("Set Modbus Access: Error row 1", 0), 0u) << r.out;
}

// A document with data after an empty key: the window asks before leaving it out; validate says
// so in a warning line and still exits with 0 when every window accepts.
TEST(ValidateCommand, RowsAfterAnEmptyKeyGiveAWarning) {
  TempDir dir;
  const fs::path folder = config(dir, "empty");
  // Builds one KNX in Write row with every attribute the window reads; a blank Source_Address
  // makes it an empty key.
  auto knx_row = [](const std::string& source, const std::string& mnemonic) {
    return "<row Enable=\"Y\" Source_Address=\"" + source +
           "\" Destination_Address=\"1/1/1\" APCI=\"Write\" Priority=\"Low\" "
           "Format=\"None\" MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" "
           "On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"0\" Position=\"0\" "
           "Bit_Mode=\"No\" Length=\"1\" TimeOut=\"0\" Mnemonic=\"" +
           mnemonic + "\"/>";
  };
  // Row 2 has a blank source, so rows 3 and 4 follow the empty key; validate still exits with 0
  // because a warning is not a refusal.
  dir.write("empty/KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" +
                                           knx_row("1.1.1", "a") + knx_row(" ", "") +
                                           knx_row("1.1.3", "c") + knx_row("1.1.4", "d") +
                                           "</KNX_in_Write></BACnet_to_KNX>");
  auto r = cli({"validate", folder.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "KNX Set Access: warning: Rows 3 to 4 follow an empty row and will not be saved.\n");

  // KNX_SetAccess.xml is removed so that only the Modbus document gives a line under product type
  // 1.
  fs::remove(folder / "KNX_SetAccess.xml");
  const std::string request =
      "Type=\"Holding Register\" Address=\"1\" NPoint=\"1\" UseFC1516=\"N\" "
      "PollTime=\"1000\" OnChange=\"Y\" OnCMD=\"N\" MaxError=\"0\" Position=\"0\" Bit=\"0\" "
      "Swap=\"N\" Swap_Word=\"N\" Mnemonic=\"\"/>";
  // The first write row has an empty Slave_ID, so the second row is the only one after the empty
  // key, reported as "Rows 2 to 2" with the list's name in front.
  dir.write("empty/ModbusM_SetAccess.xml",
            "<EtherNetIP_to_Modbus><Modbus_Read/><Modbus_Write><row Enable=\"Y\" Slave_ID=\"\" " +
                request + "<row Enable=\"Y\" Slave_ID=\"2\" " + request +
                "</Modbus_Write></EtherNetIP_to_Modbus>");
  r = cli({"validate", folder.string(), "--product-type", "1"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Set Modbus Access: warning: Modbus Write: Rows 2 to 2 follow an empty row and will "
            "not be saved.\n");
}

// A language file beside the test program, removed again at the end.
class LanguageFile {
 public:
  // The process id in the name keeps test processes running at the same time from writing the same
  // file.
  explicit LanguageFile(const std::string& content)
      : name_("ValidateTest" + std::to_string(::getpid())) {
    const fs::path folder = fs::path(ORVENDAL_PROGRAM_DIR) / "LANGUAGE";
    fs::create_directories(folder);
    path_ = folder / (name_ + ".lng");
    // write_file_atomic returns a value only on failure, so an empty result means the file was
    // written.
    EXPECT_FALSE(write_file_atomic(path_, content).has_value());
  }
  // The error_code overload of remove keeps the destructor from throwing when the file is already
  // gone.
  ~LanguageFile() {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  fs::path path_;
};

TEST(ValidateCommand, LanguageGivesCaptionsAndMessages) {
  TempDir dir;
  const fs::path folder = config(dir, "empty");
  ParGenValues values(4);
  values.set_text("Modbus_TCP_Slave_IP3", "256");
  ASSERT_FALSE(save_par_gen(folder / "ParGen.xml", values).has_value());
  // STR90 replaces the Set Communication caption and STR145 the IP Address 3 message; the line
  // stays caption, colon, message.
  const LanguageFile file("STR90 = Kommunikation\nSTR145 = IP 3 falsch\n");
  const auto r = cli({"validate", folder.string(), "--language", file.name()});
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, "Kommunikation: IP 3 falsch\n");

  // An unknown language name and a name holding a path both end with 2.
  EXPECT_EQ(cli({"validate", folder.string(), "--language", "NoSuchLanguageHere"}).code, 2);
  EXPECT_EQ(cli({"validate", folder.string(), "--language", "../English"}).code, 2);
}

// Each of these is malformed (a missing or extra operand, product type 7, a two-character
// separator, a value given to --all, --language without a name) and must exit with 2; -h exits
// with 0.
TEST(ValidateCommand, UsageErrors) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"validate"},
                                             {"validate", "a", "b"},
                                             {"validate", "a", "--product-type", "7"},
                                             {"validate", "a", "--decimal-separator", ",,"},
                                             {"validate", "a", "--all=yes"},
                                             {"validate", "a", "--language"}}) {
    EXPECT_EQ(cli(args).code, 2) << args.back();
  }
  EXPECT_EQ(cli({"validate", "-h"}).code, 0);
}

}  // namespace
}  // namespace orv
