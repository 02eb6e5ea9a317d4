// orvendal-cli dump: a compiled image decoded back into what went in.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/image_commands_support.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::config;
using test::TempDir;

// Compiles the fixture `name` for `type` and returns the image's path.
fs::path compiled(const TempDir& dir, const std::string& name, const std::string& type = "4") {
  // With no -o, compile writes into the folder's bin/bank.bin, and that is the path returned here.
  const fs::path folder = config(dir, name);
  const auto r = cli({"compile", folder.string(), "--product-type", type});
  EXPECT_EQ(r.code, 0) << r.err;
  return folder / "bin" / "bank.bin";
}

using Json = nlohmann::ordered_json;

// The member names of a JSON object, in their order.
std::vector<std::string> keys(const Json& object) {
  // Json is ordered_json, so after parsing, items() gives the members in the order the text holds
  // them; the order checks below depend on this.
  std::vector<std::string> names;
  for (const auto& [name, value] : object.items())
    names.push_back(name);
  return names;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Text output: each listed piece must occur somewhere. A type-4 image has no Modbus section.
TEST(DumpCommand, ReportsTheParametersAndObjectsThatWentIn) {
  TempDir dir;
  const fs::path image = compiled(dir, "type4_custom");
  const auto r = cli({"dump", image.string()});
  EXPECT_EQ(r.code, 0) << r.err;
  // 9005 is 2.3.45 packed as area·4096 + line·256 + device: 2·4096 + 3·256 + 45 = 8192 + 768 + 45.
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
  // One object: the text starts with '{' and ends with "}\n".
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

  // One JSON value, its members in the documented order.
  const Json j = Json::parse(r.out);
  // The top-level members must come in exactly this order, not just be present.
  EXPECT_EQ(keys(j),
            (std::vector<std::string>{"file", "product_type", "length", "sum", "stored_sum",
                                      "sum_ok", "general_parameters", "knx_objects"}));
  EXPECT_EQ(j["file"], image.string());
  const std::vector<std::string> parameters = keys(j["general_parameters"]);
  // Only the first five parameter names are pinned; the rest of the order is left free.
  const std::vector<std::string> start(parameters.begin(), parameters.begin() + 5);
  EXPECT_EQ(start, (std::vector<std::string>{"can_bit_rate", "fixed_12", "fixed_16", "ip_address",
                                             "ip_address_text"}));
  EXPECT_EQ(j["general_parameters"]["knx_table_address_text"], "0x62000");
  ASSERT_EQ(j["knx_objects"].size(), 2u);
  const Json& first = j["knx_objects"][0];
  // Each KNX object lists the raw value and then its decoded or text forms, in this order.
  EXPECT_EQ(keys(first), (std::vector<std::string>{"index",
                                                   "poll_time",
                                                   "timeout",
                                                   "priority",
                                                   "priority_name",
                                                   "length",
                                                   "flags",
                                                   "on_change",
                                                   "retest",
                                                   "on_command",
                                                   "extended",
                                                   "group_destination",
                                                   "bit_mode",
                                                   "format",
                                                   "format_name",
                                                   "apci",
                                                   "apci_name",
                                                   "source_address",
                                                   "source_address_text",
                                                   "destination_address",
                                                   "destination_address_text",
                                                   "position",
                                                   "data_byte",
                                                   "data_bit",
                                                   "multiplication_factor"}));
  // JSON types, not only values: a boolean flag, an integer bit number, and a numeric
  // multiplication factor.
  EXPECT_TRUE(first["group_destination"].is_boolean());
  EXPECT_TRUE(first["data_bit"].is_number_integer());
  EXPECT_TRUE(j["knx_objects"][1]["multiplication_factor"].is_number());
}

// A file name that is not UTF-8 (a Latin-1 name, a cut sequence, stray bytes) still gives valid
// JSON: each invalid byte sequence becomes U+FFFD and the rest of the name stays as it is.
TEST(DumpCommand, JsonIsValidForEveryFileName) {
  TempDir dir;
  compiled(dir, "type4_custom");
  const std::string bytes = dir.read("type4_custom/bin/bank.bin");
  // U+FFFD, the replacement character, as its three UTF-8 bytes.
  const std::string fffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string file;
    std::string shown;
  };
  // A Latin-1 é on its own and a cut sequence each become one U+FFFD. Two stray bytes become two.
  // The encoded surrogate is rejected byte by byte, giving three. Quote, backslash and control
  // bytes are valid UTF-8 and are only escaped by the JSON.
  for (const Case& c : std::vector<Case>{
           {"UTF-8 kept", "Anlage-\xC3\xBC.bin", "Anlage-\xC3\xBC.bin"},
           {"Latin-1 letter", "caf\xE9.bin", "caf" + fffd + ".bin"},
           {"cut sequence before a dot", "x\xE2\x82.bin", "x" + fffd + ".bin"},
           {"cut sequence at the end", "x\xF0\x9F\x98", "x" + fffd},
           {"two stray bytes", "\xFF\xFE", fffd + fffd},
           {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
           {"quote, backslash, control", "a\"b\\c\x01\n", "a\"b\\c\x01\n"},
       }) {
    std::ostringstream out;
    std::ostringstream err;
    // dump_image is called directly with a name and the image bytes, so the name need not exist as
    // a file.
    EXPECT_EQ(cli::dump_image(c.file, bytes, 4, true, cli::Io{out, err, 4}), 0) << c.name;
    // accept is checked first so that output which is not JSON records a failure instead of
    // throwing from parse.
    if (!Json::accept(out.str())) {
      ADD_FAILURE() << c.name << ": not JSON\n" << out.str();
      continue;
    }
    EXPECT_EQ(Json::parse(out.str())["file"], c.shown) << c.name;
  }

  // The whole command, on an image whose file name is Latin-1.
  const fs::path latin1 = dir.write(
      "Stra\xDF"
      "e.bin",
      bytes);
  // The file name is built from two literals because in "\xDFe" the e would be read as a further
  // hex digit.
  const auto r = cli({"dump", latin1.string(), "--json"});
  EXPECT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(Json::accept(r.out)) << r.out;
  // Only the ß byte is replaced; the valid directory part of the path stays as it was.
  EXPECT_EQ(Json::parse(r.out)["file"], (dir.path() / ("Stra" + fffd + "e.bin")).string());
}

// Both master types: type 1 as text, with its serial settings, and type 1003 as JSON, with a
// request address and port.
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
  // One byte short; the message names the length it found, 26623.
  dir.write("short.bin", bytes.substr(0, bytes.size() - 1));
  const auto shorter = cli({"dump", (dir.path() / "short.bin").string()});
  EXPECT_EQ(shorter.code, 1);
  EXPECT_TRUE(has(shorter.err, "26623")) << shorter.err;

  // A changed parameter byte breaks the sum; a changed KNX byte does not (the sum covers only
  // the general parameters).
  std::string broken = bytes;
  // Adding 1 to a byte that the sum covers makes sum_ok false and the exit code 1, while the JSON
  // is still printed.
  broken[24576 + 100] = static_cast<char>(broken[24576 + 100] + 1);
  dir.write("broken.bin", broken);
  const auto sum = cli({"dump", (dir.path() / "broken.bin").string(), "--json"});
  EXPECT_EQ(sum.code, 1);
  EXPECT_TRUE(has(sum.out, "\"sum_ok\": false")) << sum.out;
  std::string knx = bytes;
  // Offset 5 lies outside the summed block, so this image still dumps with exit code 0 although
  // its KNX data changed.
  knx[5] = static_cast<char>(knx[5] + 1);
  dir.write("knx.bin", knx);
  EXPECT_EQ(cli({"dump", (dir.path() / "knx.bin").string()}).code, 0);

  // A missing file gives 1 here; diff gives 2 for the same case.
  EXPECT_EQ(cli({"dump", (dir.path() / "missing.bin").string()}).code, 1);
}

TEST(DumpCommand, UsageErrors) {
  // Usage errors exit with 2: no FILE, two files, an unknown type, a misspelled option.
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
  // The built program, not only the in-process cli, rejects --json without a FILE.
  EXPECT_EQ(test::program("dump --json").code, 2);
}

}  // namespace
}  // namespace orv
