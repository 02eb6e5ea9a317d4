// The KNX access document (KNX_SetAccess.xml) as the KNX Access window holds it: one row of 19
// text cells per KNX object, the window's loading rules, its writer, the row numbering of column
// 0 and the window's data check (Controllo_dati). Everything here is text in, text out; the
// conversion to numbers belongs to the KNX object table of the device image
// (core/image/knx_table.h), which reads the same document by its own rules.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/product/product.h"
#include "core/util/result.h"

namespace pugi {
class xml_document;
class xml_node;
}  // namespace pugi

namespace orv {
class TextTable;
}

namespace orv::knx {

// Rows of ACG_KNX_in_Write that hold objects (row 0 of the grid is the header).
inline constexpr int kRowCount = 1024;
inline constexpr int kColumnCount = 19;

// Columns of ACG_KNX_in_Write.
enum Column : int {
  ColNumber = 0,  // "N": running number of the enabled rows, computed, not saved
  ColEnable = 1,
  ColSourceAddress = 2,
  ColDestinationAddress = 3,
  ColApci = 4,
  ColPriority = 5,
  ColFormat = 6,
  ColMultiplicationFactor = 7,
  ColExtended = 8,
  ColReTest = 9,
  ColOnCommand = 10,
  ColOnChange = 11,
  ColOnTimer = 12,
  ColPollTime = 13,
  ColPosition = 14,
  ColBitMode = 15,
  ColLength = 16,
  ColTimeOut = 17,
  ColMnemonic = 18,
};

// Text numbers of the column headers, columns 0 to 18.
inline constexpr std::array<int, kColumnCount> kHeaderTexts = {
    191, 339, 192, 193, 194, 195, 196, 996, 197, 199, 719, 200, 201, 202, 203, 204, 205, 986, 206};

// Document attribute of each column, in the order the writer sets them; column 0 has none ("").
inline constexpr std::array<std::string_view, kColumnCount> kAttributeNames = {
    "",         "Enable",    "Source_Address", "Destination_Address",
    "APCI",     "Priority",  "Format",         "MultiplicationFactor",
    "Extended", "ReTest",    "On_Command",     "On_Change",
    "On_Timer", "Poll_Time", "Position",       "Bit_Mode",
    "Length",   "TimeOut",   "Mnemonic"};

// How a column is edited in the grid.
enum class CellKind {
  Computed,  // column 0
  CheckBox,  // "Y" / "N"
  FreeText,
  ListFree,  // pick list that also accepts typed text (APCI)
  PickList,  // Priority, Format, Position, Bit Mode
};
inline constexpr std::array<CellKind, kColumnCount> kColumnKinds = {
    CellKind::Computed, CellKind::CheckBox, CellKind::FreeText, CellKind::FreeText,
    CellKind::ListFree, CellKind::PickList, CellKind::PickList, CellKind::FreeText,
    CellKind::CheckBox, CellKind::CheckBox, CellKind::CheckBox, CellKind::CheckBox,
    CellKind::CheckBox, CellKind::FreeText, CellKind::PickList, CellKind::PickList,
    CellKind::FreeText, CellKind::FreeText, CellKind::FreeText};

// The values the pick lists offer (Position: see position_choices).
inline constexpr std::array<std::string_view, 2> kApciChoices = {"Read", "Write"};
inline constexpr std::array<std::string_view, 4> kPriorityChoices = {"System", "Urgent", "Normal",
                                                                     "Low"};
inline constexpr std::array<std::string_view, 8> kFormatChoices = {"None",
                                                                   "Swap16",
                                                                   "Swap32",
                                                                   "Swap All",
                                                                   "Int to Float",
                                                                   "Float to Int",
                                                                   "Float16 to Float32",
                                                                   "Float16 to Int"};
inline constexpr std::array<std::string_view, 9> kBitModeChoices = {"No", "0", "1", "2", "3",
                                                                    "4",  "5", "6", "7"};

// One row of the KNX access table: every cell's text exactly as the grid holds it (untrimmed).
// A default-constructed row is a reset row of the window: Enable "Y", every other cell empty.
struct ObjectRow {
  // User-provided: a value-initialised row (vector::emplace_back) constructs its strings without
  // zeroing the whole row first.
  ObjectRow() {}  // NOLINT(modernize-use-equals-default): user-provided on purpose (above)

  std::string number;  // column 0
  std::string enable = "Y";
  std::string source_address;
  std::string destination_address;
  std::string apci;
  std::string priority;
  std::string format;
  std::string multiplication_factor;
  std::string extended;
  std::string retest;
  std::string on_command;
  std::string on_change;
  std::string on_timer;
  std::string poll_time;
  std::string position;
  std::string bit_mode;
  std::string length;
  std::string timeout;
  std::string mnemonic;

  // The cell of column `column` (0..18); aborts on any other index (a programming error).
  std::string& cell(int column);
  const std::string& cell(int column) const;

  bool operator==(const ObjectRow&) const = default;
};

// Inline: the loader and the grid call it for every cell.
inline const std::string& ObjectRow::cell(int column) const {
  static constexpr std::string ObjectRow::*kCells[] = {
      &ObjectRow::number,         &ObjectRow::enable,
      &ObjectRow::source_address, &ObjectRow::destination_address,
      &ObjectRow::apci,           &ObjectRow::priority,
      &ObjectRow::format,         &ObjectRow::multiplication_factor,
      &ObjectRow::extended,       &ObjectRow::retest,
      &ObjectRow::on_command,     &ObjectRow::on_change,
      &ObjectRow::on_timer,       &ObjectRow::poll_time,
      &ObjectRow::position,       &ObjectRow::bit_mode,
      &ObjectRow::length,         &ObjectRow::timeout,
      &ObjectRow::mnemonic};
  static_assert(std::size(kCells) == kColumnCount);
  if (column < 0 || column >= kColumnCount) std::abort();
  return this->*kCells[column];
}

inline std::string& ObjectRow::cell(int column) {
  return const_cast<std::string&>(std::as_const(*this).cell(column));
}

// True when the row's Enable cell, trimmed, is "Y" (letter case ignored, as the image compiler
// includes such a row).
bool is_enabled(const ObjectRow& row);

// True when the row's Source Add, trimmed, is empty: the table ends at the first such row.
bool ends_table(const ObjectRow& row);

// Values of ParGen.xml the window needs for product types 11, 1011, 12, 1012 and 13. The
// defaults are those the window uses when the document or the element is absent.
struct GeneralValues {
  int DMX_DMX = 1;              // DMX mode (`DMX_Type`)
  int DMX_Num_Channels = 512;   // data area of types 11, 1011
  int PROFINET_NB_IN = 1438;    // types 12, 1012: `Num_Byte_Write_OutPROFI`
  int PROFINET_NB_OUT = 1438;   // types 12, 1012: `Num_Byte_Read_InPROFI`
  int EtherNetIP_NB_IN = 496;   // type 13: `Num_Byte_Read_InPROFI`
  int EtherNetIP_NB_OUT = 496;  // type 13: `Num_Byte_Write_OutPROFI`
};

// Reads those values from ParGen.xml (each element's text as an integer, the default above when
// the element is absent or holds no integer). Only types 11, 1011, 12, 1012 and 13 read it; for
// any other type, or when the file is absent or cannot be parsed, the defaults come back.
GeneralValues read_general_values(const std::filesystem::path& pargen, ProductType type);

// The window's per-type layout and data area.
struct WindowSetup {
  ProductType type = 4;
  int Max_Num_Byte = 1439;             // size of the data area; positions run 0 .. Max_Num_Byte - 1
  int DMX_Type = 1;                    // meaningful for types 11, 1011 only
  int Num_Byte_Read_InPROFI = 1438;    // types 12, 1012, 13 only
  int Num_Byte_Write_OutPROFI = 1438;  // types 12, 1012, 13 only
  bool mul_factor_visible = true;      // hidden for 10, 1010 (then neither checked nor saved)
  bool apci_visible = true;            // hidden for 11, 1011 in DMX mode 1
  bool on_command_visible = true;      // hidden for 12, 1012 and for 11, 1011 in DMX mode 1
  bool on_change_visible = true;       // hidden for 11, 1011 in DMX mode 1
  int client_width = 1205;
  bool check_profinet_areas() const;  // types 12, 1012, 13: the per-direction position rule
  bool dmx_mode_one() const;          // types 11, 1011 with DMX_Type 1
};

// `Max_Num_Byte` and the layout for `type` (1439 for type 4; 455 for type 8; 1438 for 12, 1012;
// DMX_Num_Channels for 11, 1011). `general` matters only for types 11, 1011, 12, 1012 and 13.
WindowSetup window_setup(ProductType type, const GeneralValues& general = {});

// The texts of the Position pick list: "0" .. Max_Num_Byte - 1 (none when it is 0 or less; at
// most 65536 entries, the positions a record's 16-bit field can carry).
std::vector<std::string> position_choices(int max_num_byte);

// What the window's loading produced.
struct LoadResult {
  // The objects loaded, in document order, at most kRowCount, each cell as the window shows it;
  // column 0 is empty (CompileRowNumber fills it over the whole table).
  std::vector<ObjectRow> rows;
  // The failure that stopped the loading (unparsable document, no KNX_in_Write, an object that
  // lacks an attribute without default). `rows` keeps the objects before it. Error::row is the
  // 1-based number of the object that stopped the loading (0 when the document itself failed);
  // Error::text is -1 and Error::message names the file, the object and the attribute.
  std::optional<Error> error;
  // Objects after the 1024th that were not loaded (0 normally). The window tells the user, as
  // saving would drop them.
  int not_loaded = 0;

  // False when the document exists but the window holds less than it: a failure stopped the
  // loading or objects were not loaded. OK must then not replace it without asking.
  bool read_whole() const { return !error && not_loaded == 0; }
};

// What the loading puts in the cell of column `column` when the document lacks its attribute
// ("Y" for Enable, "Normal" for Priority, ...); nothing when the absence stops the loading.
std::optional<std::string_view> absent_attribute_default(int column);

// Loads KNX_SetAccess.xml as the window does. A missing file gives no rows and no error.
LoadResult load_document(const std::filesystem::path& path);
// The same from the document's bytes; `name` stands for the file in messages.
LoadResult load_document_bytes(std::string_view bytes, const std::string& name);

// The window's error box when objects were not loaded, in the language of `texts`: text 1852,
// ": ", the count, text 1853 or 1854, 1024 and text 1857 or 1858 ("KNX in Write: 6 objects were
// not loaded (the table holds at most 1024); saving drops them."). Empty when every object was
// loaded.
std::string not_loaded_message(const LoadResult& load, const TextTable& texts);

// Both readers' message for a document whose root (its first node, whatever it is) has no
// KNX_in_Write element; it says so when that first node is not an element.
std::string missing_objects_message(const std::string& name, const pugi::xml_node& root);

// The window's table after loading: `loaded` in rows 1.., then reset rows up to kRowCount, and
// column 0 numbered by CompileRowNumber. Rows beyond kRowCount in `loaded` are dropped.
std::vector<ObjectRow> window_table(std::vector<ObjectRow> loaded);

// Numbers the enabled rows: column 0 of each row gets the next number of a counter starting at 1
// when its Enable cell, trimmed, is "Y" (see is_enabled), and the empty text otherwise. Runs over
// every row given (the whole grid), not only up to the end of the table.
void CompileRowNumber(std::span<ObjectRow> rows);

// Where an object's data lies, counted in bits from bit 0 of its Position byte: in byte mode
// Length whole bytes, in bit mode Length bits from its bit number. The data check's end-of-area
// rule and the map of the data area (core/area) both measure an object with it.
struct ObjectSpan {
  int64_t first_bit = 0;  // from bit 0 of the Position byte
  int64_t bit_count = 0;
  // Bytes taken from the Position byte on: Length in byte mode, (bit + Length + 7) / 8 in bit
  // mode; Position plus this must not exceed Max_Num_Byte.
  int64_t bytes() const { return (first_bit + bit_count + 7) / 8; }
};

// `bit_number` -1: byte mode; 0..7: bit mode.
ObjectSpan object_span(int32_t bit_number, int32_t length);

// The longest Length the check accepts: 14 bytes (255 when extended) in byte mode, 112 bits (2040
// when extended) in bit mode.
int32_t max_object_length(bool byte_mode, bool extended);

// An object's place as the data check reads its Position, Bit Mode, Extended and Length cells.
struct ObjectPlace {
  int32_t position = 0;
  int32_t bit_number = -1;  // -1: byte mode
  int32_t length = 0;
  ObjectSpan span() const { return object_span(bit_number, length); }
};

// Nothing when one of those cells would fail its rule of the check (a negative Position, a Bit
// Mode that is neither "No" nor 0..7, a Length outside 1..max_object_length). Whether the data
// ends within the area is the caller's question (Position + span().bytes() <= Max_Num_Byte).
std::optional<ObjectPlace> object_place(const ObjectRow& row);

// The N number of grid row `row` (1-based; rows[0] is row 1): the enabled rows among rows 1 to
// `row`, as CompileRowNumber numbers them; 0 when `row` is not enabled or outside `rows`.
int shown_number(std::span<const ObjectRow> rows, int row);

// How every message of the KNX table names grid row `row`: its N number, or for a row that is not
// enabled "(the disabled row after N)" (texts 1602, 1603; text 1604 before the first enabled row).
std::string row_name(std::span<const ObjectRow> rows, int row, const TextTable& texts);

// The KNX Access window's data check over the grid's rows (rows[0] is row 1). Stops examining at
// the first row that ends the table; passes over rows that are not enabled; for each enabled row
// runs the checks in the window's order and records the first that fails. With
// CheckMode::FirstFailure the result holds at most one Error (the window's message box); with
// CheckMode::Every one Error per failing row. Empty result: the table may be saved.
//
// Each Error: text = the rule's text number (218, 219, 229, 220, 221, 350, 997, 222, 223, 224,
// 225, 226, 987), row = the grid row (1-based), suffix = the number that follows the rule's text
// ("" when none), message = text 207 + the row's N number (shown_number) + the rule's text +
// suffix, e.g. "Error row 3!! [KNX in Write] Length must be between 1 and 14". Only enabled rows
// fail, and each has an N: the message names the row as the grid's N column shows it, also when
// a disabled row stands before it.
//
// `decimal_separator` is the user's separator (Get_Decimal_Separator), taken once by the caller.
std::vector<Error> Controllo_dati(std::span<const ObjectRow> rows, const WindowSetup& setup,
                                  char decimal_separator, const TextTable& texts,
                                  CheckMode mode = CheckMode::FirstFailure);
// As above with window_setup(type) (the ParGen.xml defaults for types 11 to 13).
std::vector<Error> Controllo_dati(std::span<const ObjectRow> rows, ProductType type,
                                  char decimal_separator, const TextTable& texts,
                                  CheckMode mode = CheckMode::FirstFailure);

// The column a rule of Controllo_dati is about, from its text number (218 Source Add, 226 and
// 225 Length, ...); 0 for any other text.
int rule_column(int text);

// Builds the document from the grid's rows into `doc` (cleared first): root BACnet_to_KNX, the
// version comment of setup.type after it (none for types 14, 1014), KNX_in_Read, KNX_in_Write
// with one `row` per table row up to the first that ends the table (at most kRowCount), its 18
// attributes in column order, each the untrimmed cell text. Type 10, 1010: MultiplicationFactor
// "" ; types 11, 1011 in DMX mode 1: APCI "Read", On_Command and On_Change "N".
void build_document(pugi::xml_document& doc, std::span<const ObjectRow> rows,
                    const WindowSetup& setup);
// The document's text as saved.
std::string document_text(std::span<const ObjectRow> rows, const WindowSetup& setup);
// Writes the document to `path` (whole and atomic).
Status save_document(const std::filesystem::path& path, std::span<const ObjectRow> rows,
                     const WindowSetup& setup);

}  // namespace orv::knx
