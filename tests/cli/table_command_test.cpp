// orvendal-cli table export/import: an access table as a CSV file and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/util/atomic_write.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::TempDir;

// The UTF-8 byte order mark that exported CSV files begin with.
const std::string kBom = "\xEF\xBB\xBF";

std::string bytes_of(const fs::path& file) {
  // An unreadable file gives a text no document holds, so the comparisons that use it fail and
  // show why.
  auto bytes = read_file(file);
  return bytes ? *bytes : std::string("<unreadable>");
}

// ---- generated documents ----------------------------------------------------------------------

class Generator {
 public:
  // A fixed seed makes every run produce the same documents, so a failing seed can be replayed.
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Both bounds are included: between(1, 14) can return 1 and 14.
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  std::string number(int lo, int hi) { return std::to_string(between(lo, hi)); }
  bool coin() { return between(0, 1) == 1; }
  std::string yn() { return coin() ? "Y" : "N"; }
  template <class List>
  std::string pick(const List& list) {
    // The list must not be empty, or the upper bound would be −1.
    const auto i = static_cast<std::size_t>(between(0, static_cast<int>(std::size(list)) - 1));
    return std::string(list[i]);
  }

  // Free text with what a CSV file must quote or guard, and non-ASCII letters.
  std::string text(int max_length = 12) {
    // Comma, semicolon, quote, tab and newline need quoting in CSV; leading =, +, - and @ are
    // cell-formula characters; the last three pieces are multi-byte UTF-8 letters.
    static const std::vector<std::string> pieces = {
        "a", "Z", "7",  " ",  ",",        ";",        "\"",           "'",  "=", "+", "-", "@",
        "&", "<", "\t", "\n", "\xC3\xA4", "\xC3\x9F", "\xE2\x82\xAC", "x y"};
    std::string out;
    // Zero pieces is possible, so empty mnemonics are tested too.
    const int n = between(0, max_length);
    for (int i = 0; i < n; ++i)
      out += pick(pieces);
    return out;
  }

  // An object the KNX Access window's check accepts.
  knx::ObjectRow valid_object() {
    knx::ObjectRow r;
    r.enable = "Y";
    r.source_address = number(0, 15) + "." + number(0, 15) + "." + number(0, 255);
    r.destination_address = coin() ? number(1, 31) + "/" + number(0, 7) + "/" + number(0, 255)
                                   : number(0, 15) + "." + number(0, 15) + "." + number(0, 255);
    // Either a named APCI from the list or a raw number 0..1023.
    r.apci = coin() ? pick(knx::kApciChoices) : number(0, 1023);
    r.priority = pick(knx::kPriorityChoices);
    r.format = pick(knx::kFormatChoices);
    // Includes a comma decimal, a dot decimal, a negative value and an empty cell, so the export's
    // decimal separator option cannot change these cells.
    r.multiplication_factor = pick(std::vector<std::string>{"", "0,5", "1.25", "-2"});
    r.extended = yn();
    r.retest = yn();
    r.on_command = yn();
    r.on_change = yn();
    r.on_timer = yn();
    // A timer needs a poll time; without one the cell is sometimes empty and sometimes holds a
    // value, and both must survive the round trip.
    r.poll_time =
        r.on_timer == "Y" ? number(1, 100000000) : pick(std::vector<std::string>{"", "7"});
    const bool extended = r.extended == "Y";
    int size = 0;
    if (coin()) {
      r.bit_mode = "No";
      // Byte mode allows 14 bytes, or 255 when extended.
      const int length = between(1, extended ? 255 : 14);
      r.length = std::to_string(length);
      size = length;
    } else {
      const int bit = between(0, 7);
      const int length = between(1, extended ? 2040 : 112);
      r.bit_mode = std::to_string(bit);
      r.length = std::to_string(length);
      // In bit mode the object spans the bytes from its start bit onward: bit 5 with length 12
      // needs (5+12+7)/8 = 3 bytes.
      size = (bit + length + 7) / 8;
    }
    // Keeps position plus size at or below 1439 so the window's check accepts the row.
    r.position = number(0, 1439 - size);
    r.timeout = number(0, 100000000);
    r.mnemonic = text();
    return r;
  }

  // A disabled object: saved as it stands, whatever its cells hold.
  knx::ObjectRow disabled_object() {
    knx::ObjectRow r;
    // Fills the columns from 1 on with random text; enable and source address are then set
    // explicitly, the source address always beginning with "s" so it is never empty.
    for (int c = 1; c < knx::kColumnCount; ++c)
      r.cell(c) = text(5);
    r.enable = "N";
    r.source_address = "s" + text(4);
    // The window's loading shows any other Priority as "Normal", so it never saves another.
    r.priority = pick(knx::kPriorityChoices);
    return r;
  }

  ModbusRequest valid_request(ModbusMaster master, ModbusList list) {
    // Only TCP masters have an IP address and port; for RTU they are left as constructed.
    const bool read = list == ModbusList::Read;
    const ModbusTableLayout& layout = modbus_layout(master, list);
    ModbusRequest r;
    if (master == ModbusMaster::Tcp) {
      r.ip_address =
          number(0, 255) + "." + number(0, 255) + "." + number(0, 255) + "." + number(0, 255);
      r.port = number(0, 65535);
    }
    r.slave_id = number(1, 247);
    r.type = pick(layout.type_items);
    const bool bits = r.type == "Coil Status" || r.type == "Input Status";
    r.address = number(0, 65535);
    // Point limits: reads allow up to 2000 bits or 125 registers, writes up to 1968 bits or 123
    // registers, the usual Modbus limits.
    const int npoint = between(1, read ? (bits ? 2000 : 125) : (bits ? 1968 : 123));
    r.npoint = std::to_string(npoint);
    // Function codes 15/16 and the change and command triggers are set only for write requests.
    if (!read) {
      r.use_fc1516 = yn();
      r.on_change = yn();
      r.on_cmd = yn();
    }
    // Read requests need a poll time of at least 1; write requests may use 0.
    r.poll_time = number(read ? 1 : 0, 100000000);
    r.max_error = number(0, 100000000);
    int last = 0;
    if (bits) {
      const int start = between(0, 7);
      r.bit = std::to_string(start);
      // Coils and inputs pack from the start bit: 16 points from bit 4 end (16+4−1)/8 = 2 bytes
      // after the position.
      last = (npoint + start - 1) / 8;
    } else {
      r.bit = pick(std::vector<std::string>{"", "0", "5"});
      // Registers take two bytes each, so 125 registers end 249 bytes after the position. The bit
      // cell is left empty or holds a value, whichever the generator picks.
      last = 2 * npoint - 1;
    }
    // Keeps the last byte at or below 1438.
    r.position = number(0, 1438 - last);
    r.swap = yn();
    // Only RTU tables carry the word-swap column.
    if (master == ModbusMaster::Rtu) r.swap_word = yn();
    r.mnemonic = text();
    return r;
  }

 private:
  std::mt19937 rng_;
};

// Turns a braced list into a vector, which is what cli takes.
std::vector<std::string> as_args(std::initializer_list<std::string> words) {
  return words;
}

// Exports `table` of `folder` and imports the file again; the document must come back the same.
void expect_round_trip(const fs::path& folder, const fs::path& document, const std::string& type,
                       const std::string& table, const std::string& decimal) {
  // The document's bytes before export are the reference; the import must rewrite exactly those
  // bytes, not just equal rows.
  const std::string before = bytes_of(document);
  const fs::path file = folder / (table + ".csv");
  auto r = cli(as_args({"table", "export", folder.string(), table, "-o", file.string(),
                        "--product-type", type, "--decimal-separator", decimal}));
  // ASSERT in this helper only leaves the helper, so callers test HasFailure afterwards.
  ASSERT_EQ(r.code, 0) << r.err;
  r = cli(
      as_args({"table", "import", folder.string(), table, file.string(), "--product-type", type}));
  ASSERT_EQ(r.code, 0) << r.err << "\n" << before;
  EXPECT_EQ(bytes_of(document), before) << bytes_of(file);
}

TEST(TableCommand, ExportThenImportGivesBackTheSameKnxDocument) {
  TempDir dir;
  const fs::path folder = dir.path() / "conf";
  fs::create_directories(folder);
  const fs::path document = folder / "KNX_SetAccess.xml";
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Generator g(seed);
    std::vector<knx::ObjectRow> rows;
    // Seed 1 saves an empty table; the others hold 1..25 rows, of which about one in five is
    // disabled.
    const int n = seed == 1 ? 0 : g.between(1, 25);
    for (int i = 0; i < n; ++i)
      rows.push_back(g.between(0, 4) == 0 ? g.disabled_object() : g.valid_object());
    ASSERT_FALSE(knx::save_document(document, rows, knx::window_setup(4)));
    // Odd seeds export with a comma decimal separator and even seeds with a dot, so both CSV field
    // separators are covered.
    expect_round_trip(folder, document, "4", "knx", seed % 2 ? "," : ".");
    // Stops at the first failing seed so the trace names it without 59 more failures after it.
    if (HasFailure()) return;
  }
}

TEST(TableCommand, ExportThenImportGivesBackTheSameModbusDocument) {
  struct Family {
    ModbusMaster master;
    const char* type;
    const char* file;
  };
  // Product type 1 is checked with the RTU document and 1003 with the TCP one; each has its own
  // file name and columns.
  for (const Family& f : {Family{ModbusMaster::Rtu, "1", "ModbusM_SetAccess.xml"},
                          Family{ModbusMaster::Tcp, "1003", "ModbusTCPM_SetAccess.xml"}}) {
    SCOPED_TRACE(f.type);
    TempDir dir;
    const fs::path folder = dir.path() / "conf";
    fs::create_directories(folder);
    const fs::path document = folder / f.file;
    for (unsigned seed = 1; seed <= 30; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      Generator g(seed);
      ModbusAccess access;
      for (int i = g.between(0, 12); i > 0; --i)
        access.read.push_back(g.valid_request(f.master, ModbusList::Read));
      for (int i = g.between(0, 12); i > 0; --i)
        access.write.push_back(g.valid_request(f.master, ModbusList::Write));
      ASSERT_FALSE(save_modbus_access(document, access, std::stoi(f.type)));
      // Odd seeds export the read list and even ones the write list; the decimal separator is a
      // dot unless the seed is a multiple of 3.
      expect_round_trip(folder, document, f.type, seed % 2 ? "read" : "write",
                        seed % 3 ? "." : ",");
      if (HasFailure()) return;
    }
  }
}

// ---- export and import ------------------------------------------------------------------------

knx::ObjectRow object(std::string position, std::string length, std::string mnemonic) {
  // Seed 7 every time, so all rows built here share the same addresses, flags and timings and
  // differ only in position, length and mnemonic.
  Generator g(7);
  knx::ObjectRow r = g.valid_object();
  r.bit_mode = "No";
  r.extended = "N";
  r.position = std::move(position);
  r.length = std::move(length);
  r.mnemonic = std::move(mnemonic);
  return r;
}

// The members are set up in the order they are declared: the folder path needs `dir` first, and
// the document path needs `path`.
struct Folder {
  TempDir dir;
  fs::path path = dir.path() / "conf";
  fs::path document = path / "KNX_SetAccess.xml";

  explicit Folder(const std::vector<knx::ObjectRow>& rows) {
    fs::create_directories(path);
    EXPECT_FALSE(knx::save_document(document, rows, knx::window_setup(4)));
  }
  std::string knx() const { return bytes_of(document); }
  // Writes `bytes` as a file in the conf folder and returns its path.
  fs::path write(const std::string& name, const std::string& bytes) const {
    return dir.write("conf/" + name, bytes);
  }
};

TEST(TableCommand, ExportWritesTheSeparatorOfTheDecimalSeparator) {
  // The mnemonic holds both separators, so it is quoted in both exports below.
  Folder f({object("0", "2", "a,b;c")});
  auto r = cli(as_args({"table", "export", f.path.string(), "knx"}));
  ASSERT_EQ(r.code, 0) << r.err;
  // With a dot decimal separator the fields are separated by commas.
  EXPECT_TRUE(r.out.starts_with(kBom + "Enable,Source_Address,Destination_Address,APCI,"));
  // The empty cell after the mnemonic is the Datapoint column, since this folder has no
  // Datapoints.csv.
  EXPECT_TRUE(r.out.ends_with(",\"a,b;c\",\r\n")) << r.out;
  r = cli(as_args({"table", "export", f.path.string(), "knx", "--decimal-separator", ","}));
  // With a comma decimal separator the fields are separated by semicolons.
  EXPECT_TRUE(r.out.starts_with(kBom + "Enable;Source_Address;Destination_Address;APCI;"));
  EXPECT_TRUE(r.out.ends_with(";\"a,b;c\";\r\n")) << r.out;
}

TEST(TableCommand, ImportsAWindows1252FileWithReorderedAndUnknownColumns) {
  Folder f({object("0", "2", "old")});
  // The letters are single Windows-1252 bytes, the columns are in a new order, "Colour" is unknown
  // and several columns are missing; values are written as a user might type them ("write", "no",
  // "nein", "ja").
  const fs::path file =
      f.write("in.csv",
              "Mnemonic;Colour;Length;Position;Source_Address;Destination_Address;APCI;Priority;"
              "Extended;ReTest;On_Change;Bit_Mode\r\n"
              "K\xFChlraum \xC4nderung;blue;1;5;1.1.1;1/2/3;write;Low;N;N;N;no\r\n"
              "Gr\xFC\xDF"
              "e;green;2;6;1.1.2;1/2/4;Read;Normal;nein;N;ja;No\r\n");
  const auto r = cli(as_args({"table", "import", f.path.string(), "knx", file.string()}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "Rows imported: 2\n");
  // The unknown column only costs a message on stderr; the import still succeeds.
  EXPECT_EQ(r.err, "orvendal-cli table: " + file.string() +
                       ": These columns are not known and were ignored: Colour\n");
  const knx::LoadResult loaded = knx::load_document(f.document);
  ASSERT_EQ(loaded.rows.size(), 2u);
  // The Windows-1252 letters are saved as their UTF-8 forms.
  EXPECT_EQ(loaded.rows[0].mnemonic, "K\xC3\xBChlraum \xC3\x84nderung");
  EXPECT_EQ(loaded.rows[1].mnemonic,
            "Gr\xC3\xBC\xC3\x9F"
            "e");
  EXPECT_EQ(loaded.rows[0].position, "5");
  // "nein" is read as N and "ja" as Y.
  EXPECT_EQ(loaded.rows[1].extended, "N");
  EXPECT_EQ(loaded.rows[1].on_change, "Y");
  // Missing columns take the document's defaults.
  EXPECT_EQ(loaded.rows[0].format, "None");
  EXPECT_EQ(loaded.rows[0].timeout, "0");
}

// The Datapoint column is the type of the row's destination address, from and to Datapoints.csv
// beside the documents; a hand-edited line the folder cannot read is named and kept.
TEST(TableCommand, TheDatapointColumnCarriesTheAddressesTypes) {
  knx::ObjectRow a = object("0", "2", "temperature");
  a.destination_address = "1/2/3";
  knx::ObjectRow b = object("2", "1", "switch");
  b.destination_address = "1/2/4";
  Folder f({a, b});
  // The third line of the types file is neither address nor type; it must be reported and kept.
  f.write("Datapoints.csv", "Group address,Datapoint type\r\n1/2/3,DPST-9-1\r\nhand edit\r\n");

  auto r = cli(as_args({"table", "export", f.path.string(), "knx"}));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(kBom + "Enable,") &&
              r.out.find(",Mnemonic,Datapoint\r\n") != std::string::npos)
      << r.out;
  // The stored DPST-9-1 is exported in the dotted form 9.001; an address without a type gets an
  // empty cell.
  EXPECT_NE(r.out.find(",temperature,9.001\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(",switch,\r\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err,
            "orvendal-cli table: Datapoints.csv line 3: \"hand edit\": not an address and a "
            "datapoint type separated by a comma\n");

  // The types of the file replace those of its addresses; an emptied cell removes one.
  const std::string header =
      "Source_Address,Destination_Address,APCI,Priority,Bit_Mode,Position,Length,Mnemonic,"
      "Datapoint\n";
  // Row 1 empties the type of 1/2/3, which removes its line; row 2 gives 1/2/4 the short form 5.1,
  // stored as 5.001; row 3 names 1/2/4 again with DPST-5-1, the same type, so it is no conflict.
  fs::path file =
      f.write("in.csv", header +
                            "1.1.1,1/2/3,Write,Low,No,0,2,t,\n1.1.2,1/2/"
                            "4,Write,Low,No,2,1,s,5.1\n1.1.3,1/2/4,Write,Low,No,3,1,s2,DPST-5-1\n");
  r = cli(as_args({"table", "import", f.path.string(), "knx", file.string()}));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(bytes_of(f.path / "Datapoints.csv"),
            "Group address,Datapoint type\r\n1/2/4,5.001\r\nhand edit\r\n");

  const std::string before_knx = f.knx();
  const std::string before_types = bytes_of(f.path / "Datapoints.csv");
  struct Case {
    const char* name;
    std::string rows;
    std::string message;
  };
  // A cell that is no datapoint type and two types for one address are both refused; neither
  // document may change.
  const Case refused[] = {
      {"no type", "1.1.1,1/2/3,Write,Low,No,0,2,t,nine\n",
       "row 1: \"nine\" is not a datapoint type (9.001, DPST-9-1, DPT-9 or 9.1)"},
      {"two types for one address",
       "1.1.1,1/2/3,Write,Low,No,0,2,t,9.001\n1.1.2,1/2/3,Write,Low,No,2,2,u,7.001\n",
       "row 2: the datapoint type of 1/2/3 differs from row 1's"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    file = f.write("in.csv", header + c.rows);
    r = cli(as_args({"table", "import", f.path.string(), "knx", file.string()}));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.ends_with(c.message + "\n")) << r.err;
    EXPECT_EQ(f.knx(), before_knx);
    EXPECT_EQ(bytes_of(f.path / "Datapoints.csv"), before_types);
  }
  // A file without the column leaves the types alone.
  file = f.write("in.csv",
                 "Source_Address,Destination_Address,APCI,Priority,Bit_Mode,Position,Length,"
                 "Mnemonic\n1.1.1,1/2/"
                 "4,Write,Low,No,0,1,x\n");
  r = cli(as_args({"table", "import", f.path.string(), "knx", file.string()}));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(bytes_of(f.path / "Datapoints.csv"), before_types);
}

TEST(TableCommand, ARefusedRowOrCheckWritesNothing) {
  Folder f({object("0", "2", "kept")});
  const std::string before = f.knx();
  struct Case {
    const char* name;
    std::string csv;
    std::string message;
  };
  const std::string header =
      "Source_Address,Destination_Address,APCI,Priority,Extended,ReTest,On_Change,Position,"
      "Bit_Mode,Length,Mnemonic\n";
  // Row 2's "High" is not in the priority list, so even the valid row 1 is not imported; 1430 plus
  // 10 bytes is 1440, one past the area's end.
  const Case cases[] = {
      {"a cell its column does not take",
       header + "1.1.1,1/2/3,Write,Low,N,N,N,0,No,1,a\n1.1.2,1/2/3,Write,High,N,N,N,1,No,1,b\n",
       "Nothing was imported. Row 2, column Priority: \"High\" is not one of the values of the "
       "list.\n"},
      {"the window's check", header + "1.1.1,1/2/3,Write,Low,N,N,N,1430,No,10,a\n",
       "Error row 1!! [KNX in Write] Position plus Length must be minor or equal to 1439\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = f.write("in.csv", c.csv);
    const auto r = cli(as_args({"table", "import", f.path.string(), "knx", file.string()}));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.ends_with(c.message)) << r.err;
    // A refused import leaves the document exactly as it was.
    EXPECT_EQ(f.knx(), before);
  }
}

TEST(TableCommand, UsageAndUnreadableInput) {
  Folder f({object("0", "2", "x")});
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int code;
  };
  const std::string p = f.path.string();
  // Usage mistakes, a missing file and a missing folder all end with 2; the read and write lists
  // do not exist for product type 4.
  const Case cases[] = {
      {"no verb", {"table", p, "knx"}, 2},
      {"unknown table", {"table", "export", p, "bus"}, 2},
      {"request lists on type 4", {"table", "export", p, "read"}, 2},
      {"import without a file", {"table", "import", p, "knx"}, 2},
      {"a file that is not there", {"table", "import", p, "knx", p + "/none.csv"}, 2},
      {"no folder", {"table", "export", p + "/none", "knx"}, 2},
      {"help", {"table", "--help"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cli(c.args).code, c.code);
  }
  EXPECT_EQ(f.knx(), bytes_of(f.document));
}

}  // namespace
}  // namespace orv
