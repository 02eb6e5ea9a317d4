// A KNX row typed by hand takes the import's defaults in its empty cells when it gets its first
// value; what the user typed stays.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ets/typed_row.h"

namespace orv::ets {
namespace {

TEST(TypedRow, EmptyCellsTakeTheImportsDefaults) {
  knx::ObjectRow row;  // a reset row: Enable "Y", the rest empty
  row.destination_address = "1/2/3";
  ASSERT_TRUE(blank_but(row, knx::ColDestinationAddress, knx::ColDestinationAddress));
  ImportOptions options;
  options.apci = "Read";
  options.priority = "Urgent";
  options.on_change = "N";
  options.on_timer = "Y";
  const std::vector<int> filled = fill_typed_row(row, options);
  EXPECT_EQ(row.apci, "Read");
  EXPECT_EQ(row.priority, "Urgent");
  EXPECT_EQ(row.format, "None");
  EXPECT_EQ(row.extended, "N");
  EXPECT_EQ(row.retest, "N");
  EXPECT_EQ(row.on_command, "N");
  EXPECT_EQ(row.on_change, "N");
  EXPECT_EQ(row.on_timer, "Y");
  EXPECT_EQ(row.bit_mode, "No");
  EXPECT_EQ(row.length, "1");
  EXPECT_EQ(row.timeout, "0");
  EXPECT_EQ(row.destination_address, "1/2/3");
  EXPECT_EQ(filled.size(), 11u);
  // Neither the addresses, the position nor the mnemonic are guessed.
  EXPECT_EQ(row.source_address, "");
  EXPECT_EQ(row.position, "");
  EXPECT_EQ(row.mnemonic, "");
}

TEST(TypedRow, WhatTheRowHoldsStays) {
  knx::ObjectRow row;
  row.length = "2";
  row.bit_mode = "3";
  row.priority = " ";  // blank: filled
  const std::vector<int> filled = fill_typed_row(row, ImportOptions{});
  EXPECT_EQ(row.length, "2");
  EXPECT_EQ(row.bit_mode, "3");
  EXPECT_EQ(row.priority, "Low");
  EXPECT_EQ(std::count(filled.begin(), filled.end(), int(knx::ColLength)), 0);
}

TEST(TypedRow, BlankButTheTypedColumns) {
  knx::ObjectRow row;
  EXPECT_TRUE(blank_but(row, 0, -1));
  row.mnemonic = "Hall";
  EXPECT_FALSE(blank_but(row, knx::ColSourceAddress, knx::ColSourceAddress));
  EXPECT_TRUE(blank_but(row, knx::ColMnemonic, knx::ColMnemonic));
  row.enable = "N";  // Enable is no value of its own
  EXPECT_TRUE(blank_but(row, knx::ColMnemonic, knx::ColMnemonic));
}

}  // namespace
}  // namespace orv::ets
