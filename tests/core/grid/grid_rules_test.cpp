/*
 * Tests the grid rules. check_word turns yes/no words from several languages into Y or N, and
 * match_list_item finds a list entry while ignoring letter case and blanks. pasted_cell_text
 * checks one pasted cell against its column's rule. plan_paste decides where a copied block lands
 * and refuses the whole paste at the first cell that does not fit, naming its row, column and
 * value. paste_refusal_message turns such a refusal into a sentence. rows_after_end finds data
 * rows that follow the first row with an empty key, and its message warns that they will not be
 * saved.
 */
#include "core/grid/grid_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/grid/row_commands.h"
#include "core/knx/knx_access.h"
#include "core/text/text_table.h"

namespace orv {
namespace {

TEST(CheckWord, WordsOfTheShippedLanguages) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  };
  // Empty or blank text gives an empty string rather than nullopt, so a cleared check box is
  // accepted. Unknown words and numbers other than 1 and 0 give nullopt.
  const Case cases[] = {
      {"Y", "Y"},          {"y", "Y"},
      {" yes ", "Y"},      {"1", "Y"},
      {"TRUE", "Y"},       {"x", "Y"},
      {"WAHR", "Y"},       {"Ja", "Y"},
      {"VERO", "Y"},       {"S\xC3\xAC", "Y"},
      {"S\xC3\x8C", "Y"},  {"si", "Y"},
      {"N", "N"},          {"no", "N"},
      {"0", "N"},          {"FALSE", "N"},
      {"falsch", "N"},     {"Nein", "N"},
      {"FALSO", "N"},      {"", ""},
      {"  ", ""},          {"maybe", std::nullopt},
      {"2", std::nullopt}, {"1.1.1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_word(c.text), c.expected) << c.text;
}

TEST(MatchListItem, LetterCaseAndBlanksIgnoredListSpellingKept) {
  // Blanks are ignored as well as letter case, so "Swap 16" and "swapall" both match. A shortened
  // entry such as "Holding Reg" does not match.
  const std::vector<std::string> formats(knx::kFormatChoices.begin(), knx::kFormatChoices.end());
  const std::vector<std::string> types = {"Coil Status", "Input Status", "Holding Register",
                                          "Input Register"};
  struct Case {
    const char* text;
    const std::vector<std::string>* items;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"Swap 16", &formats, "Swap16"},
      {"swapall", &formats, "Swap All"},
      {" FLOAT16 TO INT ", &formats, "Float16 to Int"},
      {"Swap64", &formats, std::nullopt},
      {"holding register", &types, "Holding Register"},
      {"Holding Reg", &types, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(match_list_item(c.text, *c.items), c.expected) << c.text;
}

TEST(PastedCellText, EachKindOfColumn) {
  // A ColumnRule pairs a column kind with the entries allowed in a list column.
  const ColumnRule text{ColumnKind::Text, {}};
  const ColumnRule integer{ColumnKind::Integer, {}};
  const ColumnRule list{ColumnKind::List, {"System", "Urgent", "Normal", "Low"}};
  const ColumnRule free{ColumnKind::ListFree, {"Read", "Write"}};
  struct Case {
    const char* name;
    const char* text;
    const ColumnRule* rule;
    std::optional<std::string> expected;
  };
  // Integer and list cells are trimmed, and blank ones become empty, while Text cells keep their
  // blanks. A ListFree column returns the list spelling on a match and keeps a number that matches
  // no entry.
  const Case cases[] = {
      {"text kept untrimmed", " m 1 ", &text, " m 1 "},
      {"integer trimmed", " 1439 ", &integer, "1439"},
      {"negative integer", "-1", &integer, "-1"},
      {"integer blank empties", " ", &integer, ""},
      {"integer refuses letters", "12a", &integer, std::nullopt},
      {"integer refuses a real", "1.5", &integer, std::nullopt},
      {"list spelling", "normal", &list, "Normal"},
      {"list refuses others", "High", &list, std::nullopt},
      {"list blank empties", "", &list, ""},
      {"free list matches", "write", &free, "Write"},
      {"free list keeps a number", "12", &free, "12"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pasted_cell_text(c.text, *c.rule), c.expected) << c.name;
}

// A table shaped like a small access table: number, Enable, text, list, integer, check box.
class PastePlanTest : public ::testing::Test {
 protected:
  // Column 0 holds the row number, so data starts at column 1; the list column 3 allows only None
  // and Swap16.
  std::vector<ColumnRule> columns = {
      {ColumnKind::RowNumber, {}}, {ColumnKind::CheckBox, {}},
      {ColumnKind::Text, {}},      {ColumnKind::List, {"None", "Swap16"}},
      {ColumnKind::Integer, {}},   {ColumnKind::CheckBox, {}},
  };
  static constexpr int kRows = 10;
};

TEST_F(PastePlanTest, Alignment) {
  const CellBlock with_number = {{"7", "Y", "1.1.1", "swap16", "12", "N"}};
  const CellBlock data_only = {{"Y", "1.1.1", "swap16", "12", "N"}};
  const CellBlock two = {{"a", "None"}};
  const std::vector<std::string> landed = {"Y", "1.1.1", "Swap16", "12", "N"};
  struct Case {
    const char* name;
    const CellBlock* block;
    PasteTarget target;
    int column;  // 0: refused as misaligned
  };
  // A target gives first row, last row, column and whether whole rows are selected. A block with
  // the row number lands at column 1 when aimed at the number cell or at Enable. A five-cell data
  // block also lands at column 1 from column 0 or 1. Two cells fit at column 2 but are refused on
  // a whole row, and at the last column they would spill past column 5.
  const Case cases[] = {
      {"row with number on a whole row", &with_number, {3, 3, 0, true}, 1},
      {"row with number on the number cell", &with_number, {3, 3, 0, false}, 1},
      {"row with number on Enable", &with_number, {3, 3, 1, false}, 1},
      {"row with number on column 2", &with_number, {3, 3, 2, false}, 0},
      {"data row on a whole row", &data_only, {3, 3, 0, true}, 1},
      {"data row on the number cell", &data_only, {3, 3, 0, false}, 1},
      {"data row on Enable", &data_only, {3, 3, 1, false}, 1},
      {"data row on column 2 would spill", &data_only, {3, 3, 2, false}, 0},
      {"two cells on column 2", &two, {3, 3, 2, false}, 2},
      {"two cells on a whole row", &two, {3, 3, 0, true}, 0},
      {"two cells on the last column", &two, {3, 3, 5, false}, 0},
  };
  for (const Case& c : cases) {
    const PastePlan plan = plan_paste(*c.block, c.target, columns, kRows);
    if (c.column == 0) {
      ASSERT_TRUE(plan.refusal) << c.name;
      EXPECT_EQ(plan.refusal->text, kPasteMisaligned) << c.name;
      EXPECT_TRUE(plan.cells.empty()) << c.name;
      continue;
    }
    ASSERT_FALSE(plan.refusal) << c.name;
    EXPECT_EQ(plan.row, 3) << c.name;
    EXPECT_EQ(plan.column, c.column) << c.name;
    // Only the column-1 cases compare cells. "swap16" lands as the list spelling "Swap16", and the
    // row number is not part of the result.
    if (c.column == 1) {
      EXPECT_EQ(plan.cells, CellBlock{landed}) << c.name;
    }
  }
}

TEST_F(PastePlanTest, OneLineFillsEverySelectedRow) {
  // The selection covers rows 4 to 7, so the one copied line is repeated on each of the four rows.
  const PastePlan plan =
      plan_paste({{"N", "m", "None", "1", "Y"}}, {4, 7, 0, true}, columns, kRows);
  ASSERT_FALSE(plan.refusal);
  ASSERT_EQ(plan.cells.size(), 4u);
  for (const auto& line : plan.cells)
    EXPECT_EQ(line, (std::vector<std::string>{"N", "m", "None", "1", "Y"}));
}

TEST_F(PastePlanTest, BeyondTheLastRowIsRefused) {
  // Three lines starting at row 9 would need rows 9 to 11 of a 10-row table.
  const PastePlan plan = plan_paste({{"a"}, {"b"}, {"c"}}, {9, 9, 2, false}, columns, kRows);
  ASSERT_TRUE(plan.refusal);
  EXPECT_EQ(plan.refusal->text, kPasteBeyondTable);
}

TEST_F(PastePlanTest, FirstCellThatDoesNotFitRefusesTheWholePaste) {
  struct Case {
    const char* name;
    CellBlock block;
    int text;
    int row;
    int column;
    const char* value;
  };
  // The refusal reports table positions, not block positions. With the target at row 4, column 1,
  // the second line's third cell is row 5, column 3.
  const std::vector<Case> cases = {
      {"list",
       {{"Y", "a", "None", "1", "N"}, {"Y", "b", "Swap 64", "1", "N"}},
       kPasteNotInList,
       5,
       3,
       "Swap 64"},
      {"check box", {{"perhaps", "a", "None", "1", "N"}}, kPasteNotCheckWord, 4, 1, "perhaps"},
      {"integer", {{"Y", "a", "None", "1439x", "N"}}, kPasteNotInteger, 4, 4, "1439x"},
  };
  for (const Case& c : cases) {
    const PastePlan plan = plan_paste(c.block, {4, 4, 1, false}, columns, kRows);
    ASSERT_TRUE(plan.refusal) << c.name;
    EXPECT_EQ(plan.refusal->text, c.text) << c.name;
    EXPECT_EQ(plan.refusal->row, c.row) << c.name;
    EXPECT_EQ(plan.refusal->column, c.column) << c.name;
    EXPECT_EQ(plan.refusal->value, c.value) << c.name;
    EXPECT_TRUE(plan.cells.empty()) << c.name;
  }
}

TEST(PasteRefusalMessage, NamesRowColumnAndValue) {
  const TextTable texts;
  // The message shows the refusal's row and the column title passed in, not the column index.
  EXPECT_EQ(paste_refusal_message({kPasteNotInList, 12, 6, "Swap 64"}, "Format", texts),
            "Nothing was pasted. Row 12, column Format: \"Swap 64\" is not one of the values of "
            "the list.");
  EXPECT_EQ(paste_refusal_message({kPasteBeyondTable, 0, 0, {}}, "", texts),
            "Nothing was pasted: the copied cells reach beyond the last row of the table.");
}

TEST(RowsAfterEnd, FoundOnlyWhenDataFollowsTheEmptyKey) {
  // Column 1 Enable (check box), 2 the key, 3 text.
  AccessTable table(10, 4, {1});
  // reset puts Y in every Enable cell, and that text must not count as data.
  table.reset({{1, "Y"}});
  EXPECT_FALSE(rows_after_end(table, 2)) << "an empty table";
  for (int r = 1; r <= 6; ++r)
    table.set_cell(r, 2, "1.1." + std::to_string(r));
  EXPECT_FALSE(rows_after_end(table, 2)) << "rows 1 to 6 and nothing after";
  // A blank-only key counts as empty, so row 3 ends the table. The gap then has end 3, first 4 and
  // last 6.
  table.set_cell(3, 2, " ");
  auto gap = rows_after_end(table, 2);
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->end, 3);
  EXPECT_EQ(gap->first, 4);
  EXPECT_EQ(gap->last, 6);
  // The last argument adds the question asking whether to save anyway.
  EXPECT_EQ(rows_after_end_message(*gap, TextTable(), true),
            "Rows 4 to 6 follow an empty row and will not be saved. Save anyway?");
  EXPECT_EQ(rows_after_end_message(*gap, TextTable(), false),
            "Rows 4 to 6 follow an empty row and will not be saved.");
  // A row whose only text is in its check boxes is not data.
  for (int r = 4; r <= 6; ++r)
    table.set_cell(r, 2, "");
  table.set_cell(8, 1, "N");
  EXPECT_FALSE(rows_after_end(table, 2));
  // Text in a column that is not a check box makes the row data even though its key is empty.
  table.set_cell(9, 3, "note");
  gap = rows_after_end(table, 2);
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->first, 9);
  EXPECT_EQ(gap->last, 9);
}

}  // namespace
}  // namespace orv
