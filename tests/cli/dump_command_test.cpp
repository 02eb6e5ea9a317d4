// orvendal-cli dump: a compiled image decoded back into what went in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::config;
using test::TempDir;

// Compiles the fixture `name` for `type` and returns the image's path.
fs::path compiled(const TempDir& dir, const std::string& name, const std::string& type = "4") {
  const fs::path folder = config(dir, name);
  const auto r = cli({"compile", folder.string(), "--product-type", type});
  EXPECT_EQ(r.code, 0) << r.err;
  return folder / "bin" / "bank.bin";
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(DumpCommand, ReportsTheParametersAndObjectsThatWentIn) {
  TempDir dir;
  const fs::path image = compiled(dir, "type4_custom");
  const auto r = cli({"dump", image.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  for (const char* part :
       {"length: 26624", "matches", "ip_address = 10.1.2.3", "subnet_mask = 255.255.0.0",
        "default_gateway = 10.1.0.254", "slave_port = 1502", "diagnostic_register = 101",
        "knx_write_objects = 2", "knx_individual_address = 2.3.45 (9005)",
        "knx_table_address = 0x62000", "KNX objects: 2", "source_address_text=\"1.1.1\"",
        "destination_address_text=\"1/2/3\"", "format_name=\"Swap All\"", "position=35",
        "multiplication_factor=0.5"}) {
    EXPECT_TRUE(has(r.out, part)) << part << "\n" << r.out;
  }
  EXPECT_FALSE(has(r.out, "Modbus requests"));
}

TEST(DumpCommand, JsonHoldsTheSameInSnakeCase) {
  TempDir dir;
  const fs::path image = compiled(dir, "type4_custom");
  const auto r = cli({"dump", image.string(), "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  EXPECT_EQ(r.out.front(), '{');
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
  for (const char* part :
       {"\"product_type\": 4", "\"length\": 26624", "\"sum_ok\": true",
        "\"ip_address_text\": \"10.1.2.3\"", "\"knx_individual_address\": 9005",
        "\"knx_individual_address_text\": \"2.3.45\"", "\"knx_write_objects\": 2",
        "\"knx_objects\": [", "\"destination_address_text\": \"1/2/3\"",
        "\"group_destination\": true", "\"format_name\": \"Swap All\""}) {
    EXPECT_TRUE(has(r.out, part)) << part << "\n" << r.out;
  }
  EXPECT_FALSE(has(r.out, "modbus_requests"));
  // Brackets balance outside strings: a cheap check that the object is whole.
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < r.out.size(); ++i) {
    const char c = r.out[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
      ASSERT_GE(depth, 0);
    }
  }
  EXPECT_EQ(depth, 0);
}

TEST(DumpCommand, ModbusRequestsOfTheMasterTypes) {
  TempDir dir;
  auto rtu = cli({"dump", compiled(dir, "type1_custom", "1").string(), "--product-type", "1"});
  EXPECT_EQ(rtu.code, 0) << rtu.err;
  EXPECT_TRUE(has(rtu.out, "Modbus requests: 2")) << rtu.out;
  EXPECT_TRUE(has(rtu.out, "function_code=3")) << rtu.out;
  EXPECT_TRUE(has(rtu.out, "function_code=5")) << rtu.out;
  EXPECT_TRUE(has(rtu.out, "request_count = 2")) << rtu.out;
  EXPECT_TRUE(has(rtu.out, "serial_bit_rate = 9600")) << rtu.out;

  auto tcp = cli(
      {"dump", compiled(dir, "type3_custom", "1003").string(), "--product-type", "1003", "--json"});
  EXPECT_EQ(tcp.code, 0) << tcp.err;
  EXPECT_TRUE(has(tcp.out, "\"modbus_requests\": [")) << tcp.out;
  EXPECT_TRUE(has(tcp.out, "\"ip_address_text\": \"192.168.1.125\"")) << tcp.out;
  EXPECT_TRUE(has(tcp.out, "\"port\": 502")) << tcp.out;
}

TEST(DumpCommand, WrongLengthOrSumExitsWithOne) {
  TempDir dir;
  const fs::path image = compiled(dir, "type4_custom");
  const std::string bytes = dir.read("type4_custom/bin/bank.bin");

  // The image of type 4 is not one of type 1.
  EXPECT_EQ(cli({"dump", image.string(), "--product-type", "1"}).code, 1);
  dir.write("short.bin", bytes.substr(0, bytes.size() - 1));
  const auto shorter = cli({"dump", (dir.path() / "short.bin").string()});
  EXPECT_EQ(shorter.code, 1);
  EXPECT_TRUE(has(shorter.err, "26623")) << shorter.err;

  // A changed parameter byte breaks the sum; a changed KNX byte does not (the sum covers only
  // the general parameters).
  std::string broken = bytes;
  broken[24576 + 100] = static_cast<char>(broken[24576 + 100] + 1);
  dir.write("broken.bin", broken);
  const auto sum = cli({"dump", (dir.path() / "broken.bin").string(), "--json"});
  EXPECT_EQ(sum.code, 1);
  EXPECT_TRUE(has(sum.out, "\"sum_ok\": false")) << sum.out;
  std::string knx = bytes;
  knx[5] = static_cast<char>(knx[5] + 1);
  dir.write("knx.bin", knx);
  EXPECT_EQ(cli({"dump", (dir.path() / "knx.bin").string()}).code, 0);

  EXPECT_EQ(cli({"dump", (dir.path() / "missing.bin").string()}).code, 1);
}

TEST(DumpCommand, UsageErrors) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"dump"},
                                             {"dump", "a", "b"},
                                             {"dump", "a", "--product-type", "12"},
                                             {"dump", "a", "--jsn"}}) {
    EXPECT_EQ(cli(args).code, 2) << args.back();
  }
  const auto help = cli({"dump", "--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(has(help.out, "usage: orvendal-cli dump FILE"));
  EXPECT_EQ(test::program("dump --json").code, 2);
}

}  // namespace
}  // namespace orv
