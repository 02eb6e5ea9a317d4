/*
 * Tests the row commands on AccessTable. Copy_Row copies a row's data columns into a clipboard
 * vector. Paste_Row writes that vector back after checking the copy mark, the clipboard size and
 * whether the target row already holds data. Insert_Row and Delete_Row shift rows inside the fixed
 * table size. Column 0 holds the row number, which reset writes and the commands keep. CopyMarks
 * records whether the last copy came from the read table or the write table, so a paste goes
 * through only in the table the row was copied from.
 */
#include "core/grid/row_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// A small table shaped like the KNX objects: column 1 (Enable) and column 4 are check boxes.
class RowCommands : public ::testing::Test {
 protected:
  // Column 0 is the row number and columns 1 to 4 are data.
  static constexpr int kRows = 8;
  static constexpr int kColumns = 5;

  void SetUp() override {
    // The check boxes are columns 1 and 4. reset numbers the rows and puts Y in column 1 of each
    // row.
    table = AccessTable(kRows, kColumns, {1, 4});
    table.reset({{1, "Y"}});
  }

  void fill_row(int row, const std::string& tag) {
    // Enable gets N, the opposite of the reset default, so a copied row can be told apart from a
    // fresh one.
    table.set_cell(row, 1, "N");
    table.set_cell(row, 2, tag + "-a");
    table.set_cell(row, 3, tag + "-b");
    table.set_cell(row, 4, "Y");
  }

  // Collects columns 1 to kColumns-1, leaving out the row number, which is the same set Copy_Row
  // puts in the clipboard.
  std::vector<std::string> data(int row) const {
    std::vector<std::string> out;
    for (int c = 1; c < kColumns; ++c)
      out.push_back(table.cell(row, c));
    return out;
  }

  AccessTable table;
  std::vector<std::string> clipboard;
};

TEST_F(RowCommands, ResetNumbersRowsAndFillsDefaults) {
  table.set_cell(3, 2, "old");
  table.reset({{1, "Y"}});
  EXPECT_EQ(table.cell(3, 0), "3");
  EXPECT_EQ(table.cell(3, 1), "Y");
  EXPECT_EQ(table.cell(3, 2), "");
  EXPECT_EQ(table.cell(kRows, 0), std::to_string(kRows));
}

TEST_F(RowCommands, CopyTakesDataColumnsOnly) {
  fill_row(2, "r2");
  clipboard = {"stale"};
  // The stale entry is gone, which shows that Copy_Row replaces the clipboard instead of appending
  // to it.
  Copy_Row(table, 2, clipboard);
  EXPECT_EQ(clipboard, (std::vector<std::string>{"N", "r2-a", "r2-b", "Y"}));
}

TEST_F(RowCommands, CopyOutsideTheTableKeepsTheClipboard) {
  clipboard = {"kept"};
  // Rows 0 and kRows+1 lie outside the rows 1 to kRows.
  Copy_Row(table, 0, clipboard);
  Copy_Row(table, kRows + 1, clipboard);
  EXPECT_EQ(clipboard, (std::vector<std::string>{"kept"}));
}

TEST_F(RowCommands, PasteWithoutCopyMarkGives348AndChangesNothing) {
  fill_row(2, "r2");
  Copy_Row(table, 2, clipboard);
  // The false argument means no copy mark is set, so the result is NotCopied and nothing is
  // written.
  EXPECT_EQ(Paste_Row(table, 5, false, clipboard), PasteResult::NotCopied);
  EXPECT_EQ(table.cell(5, 2), "");
}

TEST_F(RowCommands, PasteOfAClipboardFromAnotherTableShapeGives347) {
  clipboard = {"Y", "a", "b"};  // three texts: a table with one column less
  // The clipboard must hold exactly kColumns-1 texts, so both 3 and 5 texts are refused.
  EXPECT_EQ(Paste_Row(table, 5, true, clipboard), PasteResult::WrongSize);
  clipboard.assign(kColumns, "x");  // one too many
  EXPECT_EQ(Paste_Row(table, 5, true, clipboard), PasteResult::WrongSize);
  EXPECT_EQ(table.cell(5, 2), "");
}

TEST_F(RowCommands, PasteIntoAnEmptyRowWritesEveryDataColumn) {
  fill_row(2, "r2");
  Copy_Row(table, 2, clipboard);
  EXPECT_EQ(Paste_Row(table, 6, true, clipboard), PasteResult::Pasted);
  EXPECT_EQ(data(6), data(2));
  EXPECT_EQ(table.cell(6, 0), "6");  // the row number stays
}

TEST_F(RowCommands, PasteIntoARowHoldingOnlyCheckBoxesDoesNotAsk) {
  fill_row(2, "r2");
  Copy_Row(table, 2, clipboard);
  table.set_cell(6, 1, "N");
  table.set_cell(6, 4, "Y");
  // Check boxes and blank-only text do not make a row used, so no overwrite question is asked.
  table.set_cell(6, 3, " \t ");  // blanks only count as empty
  EXPECT_EQ(Paste_Row(table, 6, true, clipboard), PasteResult::Pasted);
  EXPECT_EQ(data(6), data(2));
}

TEST_F(RowCommands, PasteIntoAUsedRowAsksAndWritesOnlyWhenConfirmed) {
  fill_row(2, "r2");
  fill_row(6, "r6");
  Copy_Row(table, 2, clipboard);
  const auto before = data(6);
  EXPECT_EQ(Paste_Row(table, 6, true, clipboard), PasteResult::AskOverwrite);
  EXPECT_EQ(data(6), before);
  // The extra true argument confirms the overwrite.
  EXPECT_EQ(Paste_Row(table, 6, true, clipboard, true), PasteResult::Pasted);
  EXPECT_EQ(data(6), data(2));
}

TEST_F(RowCommands, PasteOutsideTheTableDoesNothing) {
  Copy_Row(table, 1, clipboard);
  EXPECT_EQ(Paste_Row(table, 0, true, clipboard), PasteResult::NoRow);
}

// Inserting at row 5 moves rows 5 to 7 down one and drops row 8's entry. Row 5 is left fully
// empty, with its check boxes cleared rather than reset to the defaults. The row numbers stay 1 to
// 8.
TEST_F(RowCommands, InsertOnRowFiveOfAFullTableLosesTheLastEntry) {
  for (int r = 1; r <= kRows; ++r)
    fill_row(r, "r" + std::to_string(r));
  Insert_Row(table, 5);
  for (int r = 1; r <= 4; ++r)
    EXPECT_EQ(table.cell(r, 2), "r" + std::to_string(r) + "-a");
  EXPECT_EQ(data(5), (std::vector<std::string>{"", "", "", ""}));  // check boxes emptied too
  for (int r = 6; r <= kRows; ++r)
    EXPECT_EQ(table.cell(r, 2), "r" + std::to_string(r - 1) + "-a");
  for (int r = 1; r <= kRows; ++r)
    EXPECT_EQ(table.cell(r, 0), std::to_string(r));
}

TEST_F(RowCommands, DeleteMovesFollowingRowsUp) {
  for (int r = 1; r <= kRows; ++r)
    fill_row(r, "r" + std::to_string(r));
  // Deleting row 3 moves rows 4 to 8 up one and empties the last row.
  Delete_Row(table, 3);
  EXPECT_EQ(table.cell(2, 2), "r2-a");
  EXPECT_EQ(table.cell(3, 2), "r4-a");
  EXPECT_EQ(table.cell(kRows - 1, 2), "r" + std::to_string(kRows) + "-a");
  EXPECT_EQ(data(kRows), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(RowCommands, InsertOrDeleteOnTheLastRowOnlyEmptiesIt) {
  for (int r = 1; r <= kRows; ++r)
    fill_row(r, "r" + std::to_string(r));
  // On the last row there is nothing to shift, so each command only empties that row.
  Delete_Row(table, kRows);
  EXPECT_EQ(data(kRows), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(table.cell(kRows - 1, 2), "r7-a");
  fill_row(kRows, "again");
  Insert_Row(table, kRows);
  EXPECT_EQ(data(kRows), (std::vector<std::string>{"", "", "", ""}));
  EXPECT_EQ(table.cell(kRows - 1, 2), "r7-a");
}

TEST_F(RowCommands, InsertAndDeleteOutsideTheTableDoNothing) {
  fill_row(1, "r1");
  Insert_Row(table, 0);
  Delete_Row(table, 0);
  Insert_Row(table, kRows + 1);
  Delete_Row(table, kRows + 1);
  EXPECT_EQ(table.cell(1, 2), "r1-a");
}

// copied sets one flag and clears the other, so at most one table is marked at a time; clear
// resets both.
TEST(CopyMarks, ACopySetsItsTableAndClearsTheOther) {
  CopyMarks marks;
  EXPECT_FALSE(marks.marked(GridTable::Read));
  EXPECT_FALSE(marks.marked(GridTable::Write));
  marks.copied(GridTable::Read);
  EXPECT_TRUE(marks.Do_Copy_In_Read);
  EXPECT_FALSE(marks.Do_Copy_In_Write);
  marks.copied(GridTable::Write);
  EXPECT_FALSE(marks.Do_Copy_In_Read);
  EXPECT_TRUE(marks.Do_Copy_In_Write);
  marks.clear();
  EXPECT_FALSE(marks.marked(GridTable::Write));
}

// A row copied in the read table may not be pasted into the write table of the same window.
TEST(CopyMarks, CopyInReadThenPasteInWriteGives348) {
  // The read clipboard holds 12 texts while the write table needs 15, yet NotCopied is the result,
  // so the mark is checked before the size.
  AccessTable read(4, 13, {1, 10, 11});
  AccessTable write(4, 16, {1, 6, 8, 9, 13, 14});
  read.reset({{1, "Y"}});
  write.reset({{1, "Y"}});
  read.set_cell(1, 2, "7");
  CopyMarks marks;
  std::vector<std::string> clipboard;
  Copy_Row(read, 1, clipboard);
  marks.copied(GridTable::Read);
  EXPECT_EQ(Paste_Row(write, 2, marks.marked(GridTable::Write), clipboard), PasteResult::NotCopied);
  EXPECT_EQ(Paste_Row(read, 2, marks.marked(GridTable::Read), clipboard), PasteResult::Pasted);
}

}  // namespace
}  // namespace orv

namespace orv {
namespace {

// An undo step keeps whole rows and writes them back unchanged, number column included.
TEST(RowCells, TakenRowsWriteBackAsTheyWere) {
  // 4 rows and 3 columns, with the check box in column 1.
  AccessTable table(4, 3, {1});
  table.reset({{1, "Y"}});
  table.set_cell(2, 2, "b");
  table.set_cell(3, 2, "c");
  // row_cells(2, 3) returns rows 2 to 3 in order with their row-number column, 2 rows × 3 cells
  // giving 6 texts.
  const std::vector<std::string> kept = table.row_cells(2, 3);
  EXPECT_EQ(kept, (std::vector<std::string>{"2", "Y", "b", "3", "Y", "c"}));
  Delete_Row(table, 2);
  // Writes whole rows starting at row 2, number column included, which restores rows 2 and 3 after
  // the delete.
  table.set_row_cells(2, kept);
  EXPECT_EQ(table.cell(2, 2), "b");
  EXPECT_EQ(table.cell(3, 2), "c");
  EXPECT_EQ(table.cell(3, 0), "3");
  // A first row after the last row gives no cells.
  EXPECT_TRUE(table.row_cells(3, 2).empty());
  // Rows past the end are cut off, never written outside the table.
  table.set_row_cells(4, kept);
  EXPECT_EQ(table.cell(4, 2), "b");
}

}  // namespace
}  // namespace orv
