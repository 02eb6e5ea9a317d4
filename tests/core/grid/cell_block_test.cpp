/*
 * Tests tsv_to_cells and cells_to_tsv on CellBlock rows of text. Reading splits cells on tabs and
 * rows on LF, CRLF or CR, drops one final line break, and keeps blanks and empty cells. A cell
 * that starts with a quote may hold tabs and line breaks, and doubled quotes in it stand for one
 * quote. A quote inside an unquoted cell stays as text. Writing leaves plain cells unquoted, and a
 * block with tabs, breaks and quotes reads back equal.
 */
#include "core/grid/cell_block.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

struct TsvCase {
  const char* name;
  std::string text;
  CellBlock cells;
};

class TsvRead : public ::testing::TestWithParam<TsvCase> {};

TEST_P(TsvRead, Cells) {
  EXPECT_EQ(tsv_to_cells(GetParam().text), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TsvRead,
    ::testing::Values(TsvCase{"empty_text_no_rows", "", {}},
                      TsvCase{"one_cell", "1.1.1", {{"1.1.1"}}},
                      TsvCase{"trailing_line_break_dropped", "a\tb\n", {{"a", "b"}}},
                      TsvCase{"windows_line_breaks", "a\tb\r\nc\td\r\n", {{"a", "b"}, {"c", "d"}}},
                      TsvCase{"old_mac_line_breaks", "a\rb", {{"a"}, {"b"}}},
                      TsvCase{"empty_cells_kept", "\ta\t\n", {{"", "a", ""}}},
                      TsvCase{"empty_line_inside_is_a_row", "a\n\nb", {{"a"}, {""}, {"b"}}},
                      TsvCase{"quoted_tab_and_break", "\"x\ty\nz\"\tw", {{"x\ty\nz", "w"}}},
                      TsvCase{"doubled_quote", "\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
                      TsvCase{"quote_inside_unquoted_cell", "5\" pipe\tb", {{"5\" pipe", "b"}}},
                      TsvCase{"blanks_kept", " a \t b", {{" a ", " b"}}}),
    [](const ::testing::TestParamInfo<TsvCase>& param_info) {
      // The row names here are already valid test names, so they are used without row_name.
      return std::string(param_info.param.name);
    });

TEST(Tsv, WrittenBlockReadsBack) {
  const CellBlock block = {{"Y", "1.1.1", "say \"x\""}, {"N", "a\tb", "line\nbreak"}, {"", "", ""}};
  EXPECT_EQ(tsv_to_cells(cells_to_tsv(block)), block);
}

TEST(Tsv, PlainCellsAreWrittenAsTheyStand) {
  EXPECT_EQ(cells_to_tsv({{"Y", "1/2/3"}, {"N", ""}}), "Y\t1/2/3\nN\t");
}

}  // namespace
}  // namespace orv
