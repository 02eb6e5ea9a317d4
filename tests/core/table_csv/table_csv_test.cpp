/*
 * Checks that write_csv turns rows of cells into text with a UTF-8 byte-order mark, a header of
 * column attributes, CRLF line ends, quoting and a formula guard. It also checks that read_csv
 * takes such text back, in several encodings and column orders, into rows laid out in the order
 * csv_columns gives. read_csv either returns rows or a refusal whose message names the row and the
 * reason, and then holds no rows at all. Helpers build a KNX header and a valid KNX row and look
 * up an imported cell by its attribute name, so the cases never count columns. Modbus column sets
 * are checked through modbus_rows, which turns imported cells into requests.
 */
#include "core/table_csv/table_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::csv {
namespace {

// The UTF-8 byte-order mark that every written file is checked to start with, and that one read
// case puts in front of its text.
const std::string kBom = "\xEF\xBB\xBF";

// The KNX columns in the document's order, as a header line with `sep`.
std::string knx_header(char sep) {
  std::string h;
  for (const CsvColumn& c : csv_columns(area::Table::Knx, ModbusMaster::Rtu)) {
    // A separator goes only between names, so attributes a, b and c give "a,b,c" with none at
    // either end.
    if (!h.empty()) h += sep;
    h += c.attribute;
  }
  return h;
}

// A valid KNX row as cells in column order, with `mnemonic` (and a temperature's type).
std::vector<std::string> knx_cells(std::string mnemonic) {
  // Mnemonic is the next-to-last cell and the type "9.001" the last, so the write test finds the
  // mnemonic's written form between a separator and the type.
  return {"Y",    "1.1.1", "1/2/3", "Write", "Low", "None", "",  "N", "N",
          "N",    "N",     "N",     "",      "10",  "No",   "2", "0", std::move(mnemonic),
          "9.001"};
}

// Finds the attribute's index in the KNX column list and returns that cell; read_csv lays cells
// out in that list's order whatever the file's order, so this works for any header. at() throws on
// a missing or short row, so a bad import fails the test instead of reading past the end.
std::string cell_of(const CsvImport& imported, std::size_t row, std::string_view attribute) {
  const auto columns = csv_columns(area::Table::Knx, ModbusMaster::Rtu);
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].attribute == attribute) return imported.rows.at(row).at(c);
  }
  // A misspelled attribute shows up as a plain mismatch with this text.
  return "<no column>";
}

TEST(CsvWrite, HeaderBomQuotingAndSeparator) {
  const auto columns = csv_columns(area::Table::Knx, ModbusMaster::Rtu);
  struct Case {
    const char* name;
    std::string mnemonic;
    char separator;
    std::string field;  // how the mnemonic ends the line
  };
  // The mnemonic is quoted only when it holds the separator, a quote, a line break or blanks at an
  // end, so "a,b" needs no quotes under ';'. Text starting with '=' or '-' gets a leading
  // apostrophe unless it is a number such as "-0,5", and a leading apostrophe is doubled so a read
  // can strip exactly one.
  const Case cases[] = {
      {"plain", "Kitchen light", ',', "Kitchen light"},
      {"comma quoted with ,", "a,b", ',', "\"a,b\""},
      {"comma plain with ;", "a,b", ';', "a,b"},
      {"semicolon quoted with ;", "a;b", ';', "\"a;b\""},
      {"quotes doubled", "say \"hi\"", ',', "\"say \"\"hi\"\"\""},
      {"line break quoted", "two\nlines", ',', "\"two\nlines\""},
      {"blanks around kept by quotes", " x ", ',', "\" x \""},
      {"umlauts as UTF-8", "K\xC3\xBChlraum", ',', "K\xC3\xBChlraum"},
      {"formula guarded", "=HYPERLINK(1)", ',', "'=HYPERLINK(1)"},
      {"minus text guarded", "-cmd", ',', "'-cmd"},
      {"a number is no formula", "-0,5", ';', "-0,5"},
      {"a leading quote mark doubled", "'x", ',', "''x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = write_csv({knx_cells(c.mnemonic)}, columns, c.separator);
    // ASSERT ends the case here, so a missing header is not reported a second time by the end
    // check below.
    ASSERT_TRUE(out.starts_with(kBom + knx_header(c.separator) + "\r\n"));
    // The field must sit between two separators, e.g. for "a,b" with ',' the line ends
    // ,"a,b",9.001 followed by CRLF.
    EXPECT_TRUE(out.ends_with(std::string(1, c.separator) + c.field + c.separator + "9.001\r\n"))
        << out;
  }
  // csv_separator gives the field separator for a decimal mark: with ',' as the decimal mark
  // fields are split by ';', which is why "-0,5" is written bare in the ';' case.
  EXPECT_EQ(csv_separator(','), ';');
  EXPECT_EQ(csv_separator('.'), ',');
}

// A stranger's document may hold any text in any attribute, and a disabled row is written as it
// stands: the guard covers every column, and a read gives the row back unchanged.
TEST(CsvWrite, FormulaGuardOnEveryColumnOfADisabledRow) {
  const auto columns = csv_columns(area::Table::Knx, ModbusMaster::Rtu);
  for (const std::string formula : {"=1+2", "+SUM(A1)", "@cmd", "-x", "'quoted"}) {
    SCOPED_TRACE(formula);
    // Every cell holds the formula; only Enable is set to "N", which disables the row so no cell
    // check refuses it on the way back.
    std::vector<std::string> row(columns.size(), formula);
    row[0] = "N";  // Enable
    const std::string out = write_csv({row}, columns, ',');
    // Skips the header line by cutting after its CRLF.
    const std::string line = out.substr(out.find("\r\n") + 2);
    std::string expected = "N";
    for (std::size_t c = 1; c < columns.size(); ++c)
      expected += ",'" + formula;
    EXPECT_EQ(line, expected + "\r\n");
    const CsvImport back = read_csv(out, columns, 1024, TextTable());
    // gtest evaluates the streamed message only when the assertion fails, so refusal is
    // dereferenced only when it holds a value.
    ASSERT_FALSE(back.refusal) << back.refusal->message;
    ASSERT_EQ(back.rows.size(), 1u);
    // Reading strips one apostrophe from each guarded cell, so the row equals what was written.
    EXPECT_EQ(back.rows[0], row);
  }
}

TEST(CsvRead, EncodingsSeparatorsAndColumnOrder) {
  const auto columns = csv_columns(area::Table::Knx, ModbusMaster::Rtu);
  struct Case {
    const char* name;
    std::string bytes;
    char separator;
    std::string mnemonic;
  };
  // Every cell up to the comma before Mnemonic; each case appends its own mnemonic and line end.
  const std::string row = "Y,1.1.1,1/2/3,Write,Low,None,,N,N,N,N,N,,10,No,2,0,";
  const Case cases[] = {
      {"UTF-8 with mark", kBom + knx_header(',') + "\r\n" + row + "K\xC3\xBChl\r\n", ',',
       "K\xC3\xBChl"},
      {"UTF-8 without mark, LF", knx_header(',') + "\n" + row + "K\xC3\xBChl\n", ',',
       "K\xC3\xBChl"},
      {"Windows-1252 without mark",
       knx_header(';') + "\r\n" +
           "Y;1.1.1;1/2/3;Write;Low;None;;N;N;N;N;N;;10;No;2;0;"
           "Gr\xFC\xDF"
           "e \x80\r\n",
       ';',
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x82\xAC"},
      {"UTF-16 LE with mark",
       [] {
         // The text is written as UTF-8 and widened byte by byte into little-endian units after
         // the FF FE mark; the quoted cell keeps its comma.
         const std::string text = "Mnemonic,Source_Address\r\n\"a,\xC3\xA4\",1.1.1\r\n";
         std::string out = "\xFF\xFE";
         for (std::size_t i = 0; i < text.size(); ++i) {
           if (text[i] == '\xC3') {  // the one two-byte character: U+00E4
             out += '\xE4';
             out += '\0';
             ++i;
             continue;
           }
           // An ASCII byte becomes that byte followed by a zero byte.
           out += text[i];
           out += '\0';
         }
         return out;
       }(),
       ',', "a,\xC3\xA4"},
      {"columns in another order, quoted line break",
       "Mnemonic;Length;Source_Address;Position\r\n\"two\r\nlines\";2;1.1.1;10\r\n", ';',
       "two\r\nlines"},
  };
  // The last case has only four columns, in another order, with a quoted CRLF inside the mnemonic;
  // cells still come back in csv_columns order, and the Windows-1252 case comes back as UTF-8.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CsvImport r = read_csv(c.bytes, columns, 1024, TextTable());
    ASSERT_FALSE(r.refusal) << r.refusal->message;
    // read_csv finds the separator in the text itself; it is not passed in.
    EXPECT_EQ(r.separator, c.separator);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(cell_of(r, 0, "Mnemonic"), c.mnemonic);
    EXPECT_EQ(cell_of(r, 0, "Source_Address"), "1.1.1");
  }
}

TEST(CsvRead, MissingColumnsTakeTheDocumentDefaultsAndUnknownOnesAreNamed) {
  const auto columns = csv_columns(area::Table::Knx, ModbusMaster::Rtu);
  // Columns the file lacks take the row defaults checked below, and header names with no matching
  // column are listed in file order.
  const CsvImport r = read_csv("Source_Address,Colour,Position,Length,Comment\n1.1.1,red,3,1,x\n",
                               columns, 1024, TextTable());
  ASSERT_FALSE(r.refusal);
  EXPECT_EQ(r.unknown_columns, (std::vector<std::string>{"Colour", "Comment"}));
  EXPECT_EQ(cell_of(r, 0, "Enable"), "Y");
  EXPECT_EQ(cell_of(r, 0, "Priority"), "Normal");
  EXPECT_EQ(cell_of(r, 0, "Format"), "None");
  EXPECT_EQ(cell_of(r, 0, "On_Timer"), "N");
  EXPECT_EQ(cell_of(r, 0, "TimeOut"), "0");
  EXPECT_EQ(cell_of(r, 0, "Bit_Mode"), "");  // no default: the empty cell of a new row
  EXPECT_EQ(cell_of(r, 0, "Position"), "3");
}

TEST(CsvRead, ListAndCheckBoxCellsAreMatchedAsAPasteMatchesThem) {
  const auto columns = csv_columns(area::Table::Knx, ModbusMaster::Rtu);
  // List and check-box cells are matched ignoring case and blanks, inner ones too, and stored in
  // the list's own spelling: " normal " gives Normal, "swap 16" Swap16, and the check words "ja"
  // and "0" give Y and N. Number cells are trimmed, so " 7 " gives 7.
  const CsvImport r = read_csv(
      "Source_Address,Priority,Format,Extended,ReTest,Bit_Mode,APCI,Length,Mnemonic\n"
      "1.1.1, normal ,swap 16,ja,0,no,read, 7 ,'=1+1\n"
      "1.1.2,Low,Swap16,Y,N,No,512,7,''x\n",
      columns, 1024, TextTable());
  ASSERT_FALSE(r.refusal) << r.refusal->message;
  EXPECT_EQ(cell_of(r, 0, "Priority"), "Normal");
  EXPECT_EQ(cell_of(r, 0, "Format"), "Swap16");
  EXPECT_EQ(cell_of(r, 0, "Extended"), "Y");
  EXPECT_EQ(cell_of(r, 0, "ReTest"), "N");
  EXPECT_EQ(cell_of(r, 0, "Bit_Mode"), "No");
  // A list that takes any text: a list item in the list's spelling, any other text as it stands.
  EXPECT_EQ(cell_of(r, 0, "APCI"), "Read");
  EXPECT_EQ(cell_of(r, 1, "APCI"), "512");
  EXPECT_EQ(cell_of(r, 0, "Length"), "7");
  EXPECT_EQ(cell_of(r, 0, "Mnemonic"), "=1+1");  // the formula guard goes
  // A doubled apostrophe loses one, the reverse of the write guard.
  EXPECT_EQ(cell_of(r, 1, "Mnemonic"), "'x");
}

TEST(CsvRead, RefusalsNameTheRowAndTheReason) {
  const auto columns = csv_columns(area::Table::Knx, ModbusMaster::Rtu);
  struct Case {
    const char* name;
    std::string bytes;
    int max_rows;
    std::string message;
  };
  // Row numbers count data lines from 1 after the header, and messages are compared by prefix
  // only. A key of a single blank counts as empty, three rows overflow a limit of 2, and a blank
  // line followed by a line of empty cells gives no header.
  const Case cases[] = {
      {"not in the list", "Source_Address,Priority\n1.1.1,Low\n1.1.2,High\n", 1024,
       "Nothing was imported. Row 2, column Priority: \"High\" is not one of the values of the "
       "list."},
      {"not a check word", "Source_Address,Extended\n1.1.1,maybe\n", 1024,
       "Nothing was imported. Row 1, column Extended: \"maybe\" is not a check-box value"},
      {"not a whole number", "Source_Address,Length\n1.1.1,two\n", 1024,
       "Nothing was imported. Row 1, column Length: \"two\" is not a whole number."},
      {"an empty key in a row with data", "Source_Address,Mnemonic\n1.1.1,a\n ,b\n", 1024,
       "Nothing was imported. Row 2, column Source_Address: \"\" is empty: the table would end "
       "at this row."},
      {"more rows than the table holds", "Source_Address\n1.1.1\n1.1.2\n1.1.3\n", 2,
       "Nothing was imported: it has more rows than the table holds; the table holds at most 2"},
      {"no key column", "Mnemonic,Length\nx,1\n", 1024,
       "Nothing was imported: the file has no column Source_Address"},
      {"no header", "\r\n,,\r\n", 1024, "Nothing was imported: the file has no header line."},
      {"an unclosed quote", "Source_Address,Mnemonic\n1.1.1,\"open\n", 1024,
       "Nothing was imported: the file cannot be read as CSV: "},
      {"a broken UTF-8 mark", "\xEF\xBB\xBFSource_Address\n\xFF\n", 1024,
       "Nothing was imported: the file cannot be read as CSV: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CsvImport r = read_csv(c.bytes, columns, c.max_rows, TextTable());
    ASSERT_TRUE(r.refusal);
    EXPECT_TRUE(r.refusal->message.starts_with(c.message)) << r.refusal->message;
    // A refusal leaves the rows empty, so nothing partial is imported.
    EXPECT_TRUE(r.rows.empty());
  }
}

TEST(CsvRead, DisabledRowsKeepWhatTheirCellsHold) {
  // The window saves a disabled row as it stands; its file comes back the same.
  const auto columns = csv_columns(area::Table::Knx, ModbusMaster::Rtu);
  // With Enable "N" the cell checks are skipped: an unlisted Priority, a Length that is no number
  // and a tab in a check box are kept as written.
  const CsvImport r =
      read_csv("Enable,Source_Address,Priority,Length,Extended\nN,1.1.1,High,two,\t\n", columns,
               1024, TextTable());
  ASSERT_FALSE(r.refusal);
  EXPECT_EQ(cell_of(r, 0, "Priority"), "High");
  EXPECT_EQ(cell_of(r, 0, "Length"), "two");
  EXPECT_EQ(cell_of(r, 0, "Extended"), "\t");
  const CsvImport enabled =
      read_csv("Enable,Source_Address,Priority\nja,1.1.1,High\n", columns, 1024, TextTable());
  EXPECT_TRUE(enabled.refusal);
}

TEST(CsvRead, ModbusColumnsByFamily) {
  const auto tcp_read = csv_columns(area::Table::Read, ModbusMaster::Tcp);
  const CsvImport r =
      read_csv("IP_Address;Type;NPoint;Slave_ID\n192.168.1.5;holding register;4;1\n", tcp_read, 512,
               TextTable());
  ASSERT_FALSE(r.refusal) << r.refusal->message;
  // modbus_rows turns the cell rows into requests for the TCP Read list; Enable and Swap, absent
  // from the file, come back as Y and N, and the type in the list's spelling.
  const std::vector<ModbusRequest> rows = modbus_rows(r.rows, ModbusMaster::Tcp, ModbusList::Read);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].type, "Holding Register");
  EXPECT_EQ(rows[0].ip_address, "192.168.1.5");
  EXPECT_EQ(rows[0].enable, "Y");
  EXPECT_EQ(rows[0].swap, "N");
  // The RTU list's key is the Slave ID.
  const CsvImport rtu = read_csv(
      "Type\nCoil Status\n", csv_columns(area::Table::Write, ModbusMaster::Rtu), 512, TextTable());
  ASSERT_TRUE(rtu.refusal);
  EXPECT_EQ(rtu.refusal->message, "Nothing was imported: the file has no column Slave_ID");
}

}  // namespace
}  // namespace orv::csv
