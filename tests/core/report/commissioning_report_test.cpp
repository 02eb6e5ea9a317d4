/*
 * Builds a commissioning report from a temporary configuration folder and checks the Document that
 * comes back: its title and footer, its label and value pairs, the KNX object table, the map of
 * the data area, and the optional test table built from a monitor log. Each test starts from
 * Fixture, which writes a parameter file, a KNX access document and a Datapoints.csv, then calls
 * build_report with a TextTable. find_table and all_text read the returned blocks. The first finds
 * one table under a heading, and the second flattens everything into text so it can be searched
 * for substrings.
 */
#include "core/report/commissioning_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/knx/knx_access.h"
#include "core/parameters/par_gen_document.h"
#include "core/projects/projects.h"
#include "support/knx_rows.h"
#include "support/temp_dir.h"

namespace orv::report {
namespace {

using test::TempDir;

using knx::object_row;

// Holds its TempDir as a member so that the folder lives as long as the options that point into
// it.
struct Fixture {
  TempDir dir;
  ReportOptions options;
  Fixture() {
    ParGenValues v(4);
    v.set_text("Modbus_TCP_Slave_IP4", "77");
    dir.write(std::string("Plant A/") + kParGenFile, par_gen_xml(v));
    std::vector<knx::ObjectRow> rows = {object_row("1/2/3", "0", "Hall light"),
                                        object_row("1/2/4", "1", "Overlaps the first"),
                                        object_row("2/0/1", "4", "Temperature")};
    // The fourth row is added and then switched off, so a report that lists only enabled objects
    // shows three rows, not four.
    rows.push_back(object_row("7/7/7", "9", "Spare"));
    rows.back().enable = "N";
    dir.write(std::string("Plant A/") + kKnxAccessFile,
              knx::document_text(rows, knx::window_setup(4)));
    dir.write("Plant A/Datapoints.csv",
              "Group address,Datapoint type\r\n1/2/3,1.001\r\n"
              "2/0/1,9.001\r\n2/0/9,oops\r\n");
    options.folder = dir.path() / "Plant A";
    options.date = "2026-12-13";
    options.engineer = "R. Engineer";
  }
};

// The flag follows the latest heading. It turns true at a heading equal to heading and false at
// any other. A table is returned only when it lies in that heading's section and its first column
// header matches; otherwise the result is nullptr.
const Block* find_table(const Document& d, const std::string& first_header,
                        const std::string& heading) {
  bool after = false;
  for (const Block& b : d.blocks) {
    if (b.kind == Block::Kind::Heading) after = b.text == heading;
    if (after && b.kind == Block::Kind::Table && b.table.headers.front() == first_header) return &b;
  }
  return nullptr;
}

std::string all_text(const Document& d) {
  // Pairs come out as label: value and every table cell is followed by a bar, which is the form
  // the tests search for.
  std::string out = d.title + "\n" + d.subtitle + "\n" + d.foot_left + "\n" + d.foot_middle + "\n";
  for (const Block& b : d.blocks) {
    out += b.text + "\n";
    for (const Pair& p : b.pairs)
      out += p.label + ": " + p.value + "\n";
    for (const auto& row : b.table.rows) {
      for (const auto& c : row)
        out += c + "|";
      out += "\n";
    }
    for (const auto& l : b.lines)
      out += l + "\n";
  }
  return out;
}

TEST(CommissioningReport, HoldsWhatTheConfigurationIs) {
  Fixture f;
  const TextTable texts;
  auto d = build_report(f.options, texts);
  // build_report gives either a document or an error, and on failure the error's message is
  // printed.
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(d->title, "Commissioning report");
  EXPECT_EQ(d->subtitle, "Plant A");
  EXPECT_EQ(d->foot_left, "2026-12-13  Plant A");
  // rfind at position 0 matches only a prefix. The next line then requires exactly 64 characters
  // after it, the length of a SHA-256 digest written in hex.
  EXPECT_EQ(d->foot_middle.rfind("Image SHA-256: ", 0), 0u);
  EXPECT_EQ(d->foot_middle.size(), std::string("Image SHA-256: ").size() + 64);
  const std::string text = all_text(*d);
  for (const char* want :
       {"Product: CFG-K04 Modbus TCP Slave / KNX - Converter (4)", "Version: 1.204",
        "Engineer: R. Engineer", "IP ADDRESS: 192.168.0.77", "GATEWAY: off", "Port: 502",
        "Datapoints.csv line 4: \"2/0/9,oops\": not a datapoint type"}) {
    // On a miss the whole flattened text is printed, to show what the report did hold.
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  }
  EXPECT_EQ(text.find("Site:"), std::string::npos) << "no site given, no line";

  // The enabled objects, with their N and datapoint types; the disabled row is not listed.
  const Block* knx = find_table(*d, "N", "KNX objects");
  ASSERT_NE(knx, nullptr);
  ASSERT_EQ(knx->table.rows.size(), 3u);
  EXPECT_EQ(knx->table.headers[1], "Dest/Group");
  EXPECT_EQ(knx->table.headers[2], "Datapoint type");
  // Row 1/2/3 takes 1.001 and 2/0/1 takes 9.001 from Datapoints.csv, while 1/2/4 has no line there
  // and gets an empty cell.
  EXPECT_EQ(knx->table.rows[0][2], "1.001");
  EXPECT_EQ(knx->table.rows[1][2], "");
  EXPECT_EQ(knx->table.rows[2][2], "9.001");
  EXPECT_EQ(knx->table.rows[2].back(), "Temperature");

  // The map of the data area, its warning hatched and named.
  const Block* map = nullptr;
  for (const Block& b : d->blocks)
    if (b.kind == Block::Kind::Map) map = &b;
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map->map.bytes, 1439);
  EXPECT_EQ(map->map.ranges.size(), 3u);
  // Exactly one range is expected to be warned, starting at bit 8, together with a partial-overlap
  // warning in the text.
  ASSERT_EQ(map->map.warned.size(), 1u);
  EXPECT_EQ(map->map.warned[0].first_bit, 8);
  EXPECT_NE(text.find("Warning: partial overlap"), std::string::npos);
  EXPECT_EQ(text.find("Test of the objects"), std::string::npos) << "no monitor log, no test";
}

TEST(CommissioningReport, TestTableFromAMonitorLog) {
  Fixture f;
  // 1/2/3 is seen on both sides with true. 2/0/1 is 21.5 on Modbus but 19 on KNX, and the KNX
  // record carries no row, so it can only match by group address. 1/2/4 never appears, and the
  // fifth line is not JSON.
  f.dir.write("live.jsonl",
              "{\"side\": \"modbus\", \"row\": 1, \"group_address\": \"1/2/3\", \"value\": true}\n"
              "{\"side\": \"knx\", \"row\": 1, \"group_address\": \"1/2/3\", \"value\": true}\n"
              "{\"side\": \"modbus\", \"row\": 3, \"group_address\": \"2/0/1\", \"value\": 21.5,"
              " \"text\": \"21.5 °C\"}\n"
              "{\"side\": \"knx\", \"group_address\": \"2/0/1\", \"value\": 19,"
              " \"text\": \"19 °C\"}\n"
              "garbage\n");
  f.options.live_log = f.dir.path() / "live.jsonl";
  auto d = build_report(f.options, TextTable());
  ASSERT_TRUE(d) << d.error().message;
  const Block* test = find_table(*d, "N", "Test of the objects on both sides");
  ASSERT_NE(test, nullptr);
  // There is one row for each enabled object, whether or not the log mentions it.
  ASSERT_EQ(test->table.rows.size(), 3u);
  EXPECT_EQ(test->table.rows[0],
            (std::vector<std::string>{"1", "1/2/3", "Hall light", "true", "true", "pass"}));
  EXPECT_EQ(test->table.rows[1][3], "not seen");
  EXPECT_EQ(test->table.rows[1][5], "fail");
  EXPECT_EQ(test->table.rows[2][3], "21.5 °C");
  EXPECT_EQ(test->table.rows[2][4], "19 °C");
  EXPECT_EQ(test->table.marks, (std::vector<Mark>{Mark::Pass, Mark::Fail, Mark::Fail}));
  const std::string text = all_text(*d);
  // One of three passes: 1/2/3 agrees, 1/2/4 is never seen, and 2/0/1 differs between the sides.
  EXPECT_NE(text.find("Objects that passed: 1 of 3"), std::string::npos);
  EXPECT_NE(text.find("1 lines of the log could not be read; the first: line 5"),
            std::string::npos);
}

TEST(CommissioningReport, InTheUsersLanguage) {
  Fixture f;
  TextTable texts;
  // Texts set in the table replace the built-in ones for their numbers. Here 1657 becomes the
  // title and 117 the label of the IP address.
  texts.set(1657, "Inbetriebnahmeprotokoll");
  texts.set(117, "IP-ADRESSE");
  auto d = build_report(f.options, texts);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->title, "Inbetriebnahmeprotokoll");
  EXPECT_NE(all_text(*d).find("IP-ADRESSE: 192.168.0.77"), std::string::npos);
}

TEST(CommissioningReport, WhatStopsIt) {
  Fixture f;
  // A live log that is named but missing makes the whole build fail, rather than just leaving out
  // the test table.
  f.options.live_log = f.dir.path() / "missing.jsonl";
  EXPECT_FALSE(build_report(f.options, TextTable()));
  f.options.live_log.reset();
  // A cut-off XML document written as KNX_SetAccess.xml makes the build fail, with an error that
  // names the configuration folder.
  f.dir.write("Plant A/KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Write>");
  auto d = build_report(f.options, TextTable());
  ASSERT_FALSE(d);
  EXPECT_NE(d.error().message.find("Plant A"), std::string::npos);
}

}  // namespace
}  // namespace orv::report
