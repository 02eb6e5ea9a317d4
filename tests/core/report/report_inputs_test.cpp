/*
 * Checks the readers behind the report. parse_monitor_log folds a JSON-lines log into the last
 * value seen for each object on each side, and passes decides whether both sides agree.
 * last_update picks the latest update-run record for a folder, and sha256_hex hashes a span of
 * bytes.
 */
#include "core/report/report_inputs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/formats/formats.h"
#include "support/temp_dir.h"

namespace orv::report {
namespace {

using test::TempDir;

TEST(MonitorLog, TheLastValueOfEachSide) {
  const MonitorLog log = parse_monitor_log(
      "{\"side\": \"modbus\", \"row\": 1, \"group_address\": \"1/2/3\", \"raw\": \"0c1a\", "
      "\"value\": 21.0, \"text\": \"21 °C\"}\n"
      "{\"side\": \"knx\", \"row\": 1, \"group_address\": \"1/2/3\", \"raw\": \"0c1a\", "
      "\"value\": 21.0, \"text\": \"21 °C\", \"source\": \"1.1.5\", \"apci\": \"write\"}\n"
      "{\"side\": \"modbus\", \"row\": 1, \"group_address\": \"1/2/3\", \"value\": 21.5}\n"
      "not json\n"
      "{\"side\": \"plc\", \"row\": 2}\n"
      "{\"side\": \"knx\"}\n"
      "\n"
      "{\"side\": \"knx\", \"group_address\": \"4/0/1\", \"value\": true}\n");
  EXPECT_EQ(log.lines, 4u);
  EXPECT_EQ(log.skipped, 3u);
  EXPECT_EQ(log.first_skip, "line 4: not a JSON object");
  const ObjectSeen& one = log.by_row.at(1);
  // Both Modbus records for row 1 are counted, but the later one, which has a value and no text,
  // supplies the text 21.5.
  EXPECT_EQ(one.modbus.count, 2u);
  EXPECT_EQ(one.modbus.text, "21.5");
  EXPECT_EQ(one.knx.text, "21 °C");
  EXPECT_FALSE(passes(one)) << "21.5 on Modbus, 21 on the bus";
  // A record with no row is kept under its encoded group address.
  const ObjectSeen& bus = log.by_group_address.at(Encode_KNX_Address("4/0/1", true));
  EXPECT_EQ(bus.knx.text, "true");
  EXPECT_FALSE(passes(bus)) << "not seen on the Modbus side";

  // The text alone is kMaxLogLineBytes long, so the whole line is over the limit. It is not
  // counted, and the skip reason says so.
  const std::string huge =
      "{\"side\": \"knx\", \"row\": 3, \"text\": \"" + std::string(kMaxLogLineBytes, 'x') + "\"}\n";
  const MonitorLog cut = parse_monitor_log(huge);
  EXPECT_EQ(cut.lines, 0u);
  EXPECT_NE(cut.first_skip.find("longer than"), std::string::npos);
}

TEST(MonitorLog, WhenBothSidesAgree) {
  // Builds an object seen once on each side; the braces fill count, text, value and raw, in that
  // order.
  const auto seen = [](std::optional<double> m, std::optional<double> k, std::string mt = {},
                       std::string kt = {}) {
    ObjectSeen s;
    s.modbus = {1, mt, m, ""};
    s.knx = {1, kt, k, ""};
    return s;
  };
  EXPECT_TRUE(passes(seen(21.5, 21.5)));
  EXPECT_TRUE(passes(seen(21.5, 21.52))) << "a 2-byte float's rounding";
  // 670433.28 against 670000.0 differs by 433.28, which is under 0.5 % of the larger value (about
  // 3352). 21.5 against 22.0 differs by 0.5, which is over 0.5 % of 22 (0.11).
  EXPECT_TRUE(passes(seen(670433.28, 670000.0))) << "0.5 % of the larger";
  EXPECT_FALSE(passes(seen(21.5, 22.0)));
  EXPECT_TRUE(passes(seen(std::nullopt, std::nullopt, "On", "On")));
  EXPECT_FALSE(passes(seen(std::nullopt, std::nullopt, "On", "Off")));
  // With no values and no texts the raw bytes are compared, and letter case in the hex is ignored.
  ObjectSeen raw;
  raw.modbus = {1, "", std::nullopt, "0C1A"};
  raw.knx = {1, "", std::nullopt, "0c1a"};
  EXPECT_TRUE(passes(raw));
  ObjectSeen one_side;
  one_side.modbus = {1, "1", 1.0, ""};
  EXPECT_FALSE(passes(one_side));
}

TEST(UpdateLog, TheLastLineAboutTheFolder) {
  TempDir dir;
  dir.write("Hall A/gw-01/KNX_SetAccess.xml", "");
  dir.write("Hall A/gw-02/KNX_SetAccess.xml", "");
  // gw-01 appears twice, first as failed and later as updated, and the later record is the one
  // expected back. The broken line between them does not stop the read.
  dir.write("run.jsonl",
            "{\"gateway\": 1, \"folder\": \"Hall A/gw-01\", \"address\": \"10.0.4.11\", "
            "\"result\": \"failed\", \"seconds\": 3.5, \"reason\": \"no answer\"}\n"
            "{\"gateway\": 2, \"folder\": \"Hall A/gw-02\", \"address\": \"10.0.4.12\", "
            "\"result\": \"updated\", \"seconds\": 9}\n"
            "broken line\n"
            "{\"gateway\": 1, \"folder\": \"Hall A/gw-01\", \"address\": \"10.0.4.11\", "
            "\"result\": \"updated\", \"seconds\": 12.25, \"reason\": \"\"}\n");
  // The log names the folder as Hall A/gw-01, while here the same folder is given by its full path
  // under the temporary directory.
  auto last = last_update(dir.path() / "run.jsonl", dir.path() / "Hall A" / "gw-01");
  ASSERT_TRUE(last);
  ASSERT_TRUE(last->has_value());
  EXPECT_EQ((*last)->result, "updated");
  EXPECT_EQ((*last)->address, "10.0.4.11");
  EXPECT_EQ((*last)->seconds, 12.25);
  // A folder with no record gives success with no value, while only a log that cannot be read is
  // an error.
  auto none = last_update(dir.path() / "run.jsonl", dir.path() / "Hall B");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  EXPECT_FALSE(last_update(dir.path() / "missing.jsonl", dir.path()));
}

TEST(Fingerprint, Sha256OfTheBytes) {
  const std::string abc = "abc";
  // The digest of the three bytes abc is a well-known fixed value, so the hex string must match it
  // exactly.
  auto hex = sha256_hex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(abc.data()), 3));
  ASSERT_TRUE(hex) << hex.error().message;
  EXPECT_EQ(*hex, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace orv::report
