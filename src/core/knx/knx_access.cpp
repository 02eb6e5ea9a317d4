/*
 * Loads, checks and writes the KNX access document, keeping every object as one row of text cells.
 * load_document and load_document_bytes parse the XML and hand it to load_from. load_from fills
 * ObjectRow cells column by column from kLoadRules, and window_table then pads the result to
 * kRowCount rows and numbers them with CompileRowNumber. read_general_values feeds window_setup,
 * and the WindowSetup it returns steers both Controllo_dati (through check_row) and
 * build_document, which document_text and save_document serialise. The rows go back out in the
 * same attribute order, kAttributeNames, that loading reads.
 */
#include "core/knx/knx_access.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <pugixml.hpp>

#include "core/formats/formats.h"
#include "core/grid/enable_cell.h"
#include "core/parameters/par_gen_document.h"
#include "core/text/text_table.h"
#include "core/util/xml.h"

namespace orv::knx {
namespace {

// Linear search through the literal list, so a type matches only when it appears there exactly.
bool is_type(ProductType type, std::initializer_list<ProductType> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// How the window's loader treats an absent attribute: a default, or the loading stops.
struct AttributeRule {
  Column column;
  const char* fallback;  // nullptr: loading stops
};

// Lists columns 1 to 18 in column order; column 0 is absent, so the number cell stays empty after
// loading. Because the loop walks this order, the first lacking attribute without a fallback is
// the one named in the error.
constexpr AttributeRule kLoadRules[] = {
    {ColEnable, "Y"},
    {ColSourceAddress, nullptr},
    {ColDestinationAddress, nullptr},
    {ColApci, nullptr},
    {ColPriority, "Normal"},
    {ColFormat, "None"},
    {ColMultiplicationFactor, ""},
    {ColExtended, nullptr},
    {ColReTest, nullptr},
    {ColOnCommand, "N"},
    {ColOnChange, nullptr},
    {ColOnTimer, "N"},
    {ColPollTime, nullptr},
    {ColPosition, nullptr},
    {ColBitMode, nullptr},
    {ColLength, nullptr},
    {ColTimeOut, "0"},
    {ColMnemonic, nullptr},
};

// Exact, case-sensitive comparison: "normal" is not a known priority.
bool is_known_priority(std::string_view p) {
  return std::find(kPriorityChoices.begin(), kPriorityChoices.end(), p) != kPriorityChoices.end();
}

// The columns by attribute name, for reading the rows in one pass.
constexpr AttributeColumns kColumns{kAttributeNames};

LoadResult load_from(const pugi::xml_document& doc, const XmlLoad& load, const std::string& name) {
  LoadResult out;
  if (!load.ok) {
    out.error = make_error(load.message);
    return out;
  }
  // The document's first node is the root, whatever it is.
  const pugi::xml_node root = doc.first_child();
  const pugi::xml_node objects = child_element(root, "KNX_in_Write");
  if (!objects) {
    out.error = make_error(missing_objects_message(name, root));
    return out;
  }
  // The window's table holds kRowCount rows: room for them all at once.
  out.rows.reserve(kRowCount);
  // Reused for every object; kColumns.read fills it by column index before the cells are copied.
  std::array<pugi::xml_attribute, kColumnCount> attrs;
  // Counts every element object, including those past the limit, so an error names the object by
  // its place among the elements.
  int number = 0;
  for (pugi::xml_node obj = objects.first_child(); obj; obj = obj.next_sibling()) {
    // Text, comment and other non-element nodes are neither loaded nor counted.
    if (obj.type() != pugi::node_element) continue;
    ++number;
    // Objects past the limit are counted, not loaded, and loading goes on: 1030 elements give 1024
    // rows and not_loaded 6.
    if (static_cast<int>(out.rows.size()) == kRowCount) {
      ++out.not_loaded;
      continue;
    }
    kColumns.read(obj, attrs);
    // The row is appended first so its cells are written in place; the failure branch pops it, so
    // `rows` keeps only complete objects.
    ObjectRow& row = out.rows.emplace_back();
    for (const AttributeRule& rule : kLoadRules) {
      const auto column = static_cast<std::size_t>(rule.column);
      if (const pugi::xml_attribute attr = attrs[column]) {
        row.cell(rule.column) = attr.value();
      } else if (rule.fallback != nullptr) {
        row.cell(rule.column) = rule.fallback;
      } else {
        Error e;
        e.row = number;
        e.message = name + ": object " + std::to_string(number) + " lacks the attribute " +
                    std::string(kAttributeNames[column]);
        out.error = std::move(e);
        out.rows.pop_back();
        return out;
      }
    }
    // A priority the pick list does not offer becomes "Normal" silently, including a present but
    // lowercase "normal".
    if (!is_known_priority(row.priority)) row.priority = "Normal";
  }
  return out;
}

}  // namespace

bool is_enabled(const ObjectRow& row) {
  return is_enabled_cell(row.enable);
}

// Picks the singular texts (1853, 1857) for exactly one object and the plural ones (1854, 1858)
// otherwise.
std::string not_loaded_message(const LoadResult& load, const TextTable& texts) {
  if (load.not_loaded <= 0) return {};
  const bool one = load.not_loaded == 1;
  return texts.text(1852) + ": " + std::to_string(load.not_loaded) + texts.text(one ? 1853 : 1854) +
         std::to_string(kRowCount) + texts.text(one ? 1857 : 1858);
}

// A source address of only blanks also ends the table.
bool ends_table(const ObjectRow& row) {
  return trim(row.source_address).empty();
}

bool WindowSetup::check_profinet_areas() const {
  return is_type(type, {12, 1012, 13});
}

bool WindowSetup::dmx_mode_one() const {
  return is_type(type, {11, 1011}) && DMX_Type == 1;
}

// Only the DMX, PROFINET and EtherNet/IP types read the file; any other type returns the struct
// defaults without touching it.
GeneralValues read_general_values(const std::filesystem::path& pargen, ProductType type) {
  GeneralValues v;
  if (!is_type(type, {11, 1011, 12, 1012, 13})) return v;
  // The lookup rule of every ParGen.xml reader: the first node is the root, the first element of
  // a name decides, and an element with other content than one text counts as missing.
  const Result<ParGenDocument> document = read_par_gen_document(pargen);
  // A file that cannot be read or does not exist leaves every default in place.
  if (!document || !document->exists) return v;
  // These numbers size the data area (its buffers, loops and drawing): each is held to the range
  // the ParGen window's check allows, whatever the document says.
  auto read = [&document](const char* key, int& value, int low, int high) {
    if (const std::string* text = document->find(key)) {
      value = std::clamp(Text_To_Int(*text, value), low, high);
    }
  };
  read("DMX_DMX", v.DMX_DMX, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  read("DMX_Num_Channels", v.DMX_Num_Channels, 24, 512);
  read("PROFINET_NB_IN", v.PROFINET_NB_IN, 1, 1438);
  read("PROFINET_NB_OUT", v.PROFINET_NB_OUT, 1, 1438);
  read("EtherNetIP_NB_IN", v.EtherNetIP_NB_IN, 0, 496);
  read("EtherNetIP_NB_OUT", v.EtherNetIP_NB_OUT, 0, 500);
  return v;
}

// Types not matched below, such as type 4, keep every default, including Max_Num_Byte 1439. Type
// 13 also keeps 1439 and takes only its per-direction sizes from the general values. For types 12
// and 1012 the input count sizes the write area and the output count the read area.
WindowSetup window_setup(ProductType type, const GeneralValues& general) {
  WindowSetup s;
  s.type = type;
  if (type == 8) {
    s.Max_Num_Byte = 455;
  } else if (is_type(type, {10, 1010})) {
    s.mul_factor_visible = false;
  } else if (is_type(type, {12, 1012})) {
    s.Max_Num_Byte = 1438;
    s.on_command_visible = false;
    s.Num_Byte_Write_OutPROFI = general.PROFINET_NB_IN;
    s.Num_Byte_Read_InPROFI = general.PROFINET_NB_OUT;
  } else if (type == 13) {
    s.Num_Byte_Read_InPROFI = general.EtherNetIP_NB_IN;
    s.Num_Byte_Write_OutPROFI = general.EtherNetIP_NB_OUT;
  } else if (is_type(type, {11, 1011})) {
    s.Max_Num_Byte = general.DMX_Num_Channels;
    s.DMX_Type = general.DMX_DMX;
    if (s.DMX_Type == 1) {
      s.apci_visible = false;
      s.on_command_visible = false;
      s.on_change_visible = false;
      s.client_width = 1062;
    } else {
      s.client_width = 1141;
    }
  }
  return s;
}

std::vector<std::string> position_choices(int max_num_byte) {
  // A negative or zero size gives an empty list, and anything above 65536 is capped there.
  const int count = std::clamp(max_num_byte, 0, 65536);
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    out.push_back(std::to_string(i));
  return out;
}

// The extra clause appears only when the first node is not an element, for example a comment or
// declaration.
std::string missing_objects_message(const std::string& name, const pugi::xml_node& root) {
  std::string out = name + ": the document has no KNX_in_Write element";
  if (root.type() != pugi::node_element) {
    out += ": its first node, " + std::string(node_kind(root)) + ", stands where the root " +
           "element belongs";
  }
  return out;
}

// A column missing from kLoadRules (0 or out of range) also yields nothing, just like a column
// whose absence stops loading.
std::optional<std::string_view> absent_attribute_default(int column) {
  for (const AttributeRule& rule : kLoadRules) {
    if (rule.column == column) {
      if (rule.fallback == nullptr) return std::nullopt;
      return std::string_view(rule.fallback);
    }
  }
  return std::nullopt;
}

// A missing file gives a default LoadResult: no rows, no error and not_loaded 0, so read_whole()
// is true.
LoadResult load_document(const std::filesystem::path& path) {
  pugi::xml_document doc;
  const XmlLoad load = load_xml_file(doc, path, kDocumentParseOptions);
  if (!load.exists) return {};
  return load_from(doc, load, path.string());
}

// There is no existence check: every buffer goes through load_from, whose first step reports a
// failed parse.
LoadResult load_document_bytes(std::string_view bytes, const std::string& name) {
  pugi::xml_document doc;
  const XmlLoad load = load_xml_buffer(doc, bytes, name, kDocumentParseOptions);
  return load_from(doc, load, name);
}

std::vector<ObjectRow> window_table(std::vector<ObjectRow> loaded) {
  if (loaded.size() > static_cast<std::size_t>(kRowCount)) loaded.resize(kRowCount);
  // Pads with default-constructed rows (Enable "Y", empty source address). These are numbered as
  // enabled but end the table; for example, 3 enabled loaded rows leave the padding numbered 4 to
  // 1024.
  loaded.resize(kRowCount);
  CompileRowNumber(loaded);
  return loaded;
}

// Counts the enabled rows in the first `row` entries, the given row included. For enabled,
// disabled, enabled, row 3 gives 2 and row 2 gives 0.
int shown_number(std::span<const ObjectRow> rows, int row) {
  if (row < 1 || static_cast<std::size_t>(row) > rows.size()) return 0;
  if (!is_enabled(rows[static_cast<std::size_t>(row - 1)])) return 0;
  return static_cast<int>(std::count_if(rows.begin(), rows.begin() + row,
                                        [](const ObjectRow& r) { return is_enabled(r); }));
}

std::string row_name(std::span<const ObjectRow> rows, int row, const TextTable& texts) {
  if (const int n = shown_number(rows, row); n > 0) return std::to_string(n);
  // Counts only the rows before `row`, clamped to the span: a disabled row 2 after an enabled row
  // 1 gives text 1602 + "1" + text 1603.
  const std::size_t before = std::min(static_cast<std::size_t>(std::max(row - 1, 0)), rows.size());
  const auto enabled_before =
      std::count_if(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(before),
                    [](const ObjectRow& r) { return is_enabled(r); });
  if (enabled_before == 0) return texts.text(1604);
  return texts.text(1602) + std::to_string(enabled_before) + texts.text(1603);
}

// The counter advances only on enabled rows, so disabled rows leave gaps in nothing and get an
// empty cell.
void CompileRowNumber(std::span<ObjectRow> rows) {
  int counter = 1;
  for (ObjectRow& row : rows) {
    row.number = is_enabled(row) ? std::to_string(counter++) : std::string();
  }
}

namespace {

// The first failing check of one enabled row: its text number and suffix, or text 0 when the
// row passes.
struct RowFailure {
  int text = 0;
  std::string suffix;
};

// Both bounds are inclusive.
bool in_range(int32_t v, int32_t lo, int32_t hi) {
  return v >= lo && v <= hi;
}

// Returns at the first failing rule, so the order of these steps decides which message a row with
// several faults gets.
RowFailure check_row(const ObjectRow& row, const WindowSetup& setup, char separator) {
  // 1. Source address: individual, 0.0.0 allowed.
  if (!is_valid_individual_address(trim(row.source_address), true)) return {218, ""};
  // 2. Destination: group without ".", else individual.
  const std::string_view dest = trim(row.destination_address);
  // The presence of a dot chooses the rule and its message: "1/2/3" is checked as a group address
  // (text 229), "1.2.3" as an individual one (text 219).
  if (dest.find('.') == std::string_view::npos) {
    if (!is_valid_group_address(dest, true)) return {229, ""};
  } else if (!is_valid_individual_address(dest, true)) {
    return {219, ""};
  }
  // 3. APCI (not for the DMX types in a DMX mode other than 0).
  const bool apci_read = equals_upper(row.apci, "READ");
  const bool apci_write = equals_upper(row.apci, "WRITE");
  // Only the DMX types skip it, and only when DMX_Type is not 0. apci_read and apci_write are
  // still used by step 9.
  const bool skip_apci = is_type(setup.type, {11, 1011}) && setup.DMX_Type != 0;
  // A numeric APCI from 0 to 1023 passes; non-numeric text parses as -1 and fails.
  if (!skip_apci && !apci_read && !apci_write && !in_range(Text_To_Int(row.apci, -1), 0, 1023)) {
    return {220, ""};
  }
  // 4. Priority, exactly as offered.
  if (!is_known_priority(row.priority)) return {221, ""};
  // 5. Format: one of the list's texts in any letter case, as the image compiler reads it (any
  // other text would be compiled silently as "None").
  if (!is_format_name(row.format)) return {350, ""};
  // 6. Multiplication factor.
  if (setup.mul_factor_visible && !trim(row.multiplication_factor).empty()) {
    // The parsed value is discarded; only whether the text parses with the user's separator
    // matters.
    float f = 1.0f;
    if (!Text_To_Real(row.multiplication_factor, separator, f)) return {997, ""};
  }
  // 7. Poll time when polling.
  if (equals_upper(row.on_timer, "Y") && !in_range(Text_To_Int(row.poll_time, -1), 1, 100000000)) {
    return {222, ""};
  }
  // 8. Position within the data area.
  // The sizes of the data areas come from ParGen.xml for some types and may be any integer:
  // the last position is computed in 64 bits.
  auto last_position = [](int32_t bytes) { return static_cast<int64_t>(bytes) - 1; };
  const int32_t position = Text_To_Int(row.position, -1);
  if (position < 0 || position > last_position(setup.Max_Num_Byte)) {
    return {223, std::to_string(last_position(setup.Max_Num_Byte))};
  }
  // 9. Per-direction data areas.
  if (setup.check_profinet_areas()) {
    // For example, with a read area of 100, position 100 fails with suffix "99". A numeric APCI is
    // neither read nor write and skips both of these rules.
    if (apci_read && position >= setup.Num_Byte_Read_InPROFI) {
      return {223, std::to_string(last_position(setup.Num_Byte_Read_InPROFI))};
    }
    if (apci_write && position >= setup.Num_Byte_Write_OutPROFI) {
      return {223, std::to_string(last_position(setup.Num_Byte_Write_OutPROFI))};
    }
  }
  // 10. Bit mode.
  const bool byte_mode = equals_upper(row.bit_mode, "NO");
  int32_t bit = -1;
  if (!byte_mode) {
    bit = Text_To_Int(row.bit_mode, -1);
    if (!in_range(bit, 0, 7)) return {224, ""};
  }
  // 11. Length.
  const int32_t max_length = max_object_length(byte_mode, equals_upper(row.extended, "Y"));
  const int32_t length = Text_To_Int(row.length, -1);
  if (!in_range(length, 1, max_length)) return {225, std::to_string(max_length)};
  // 12. The data ends within the data area.
  const int64_t size = object_span(bit, length).bytes();
  // Bit 5 with length 12 takes (5+12+7)/8 = 3 bytes, so position 1437 ends at 1440 > 1439 and
  // fails with 226 "1439". In byte mode length 14 takes 14 bytes.
  if (static_cast<int64_t>(position) + size > setup.Max_Num_Byte) {
    return {226, std::to_string(setup.Max_Num_Byte)};
  }
  // 13. Time-out.
  if (!in_range(Text_To_Int(row.timeout, -1), 0, 100000000)) return {987, ""};
  return {};
}

}  // namespace

ObjectSpan object_span(int32_t bit_number, int32_t length) {
  // Byte mode turns Length into whole bytes of bits, computed in 64 bits; bit mode starts at the
  // bit number.
  if (bit_number < 0) return {0, static_cast<int64_t>(length) * 8};
  return {bit_number, length};
}

int32_t max_object_length(bool byte_mode, bool extended) {
  return byte_mode ? (extended ? 255 : 14) : (extended ? 2040 : 112);
}

// Applies the same Position, Bit Mode and Length rules as check_row, but without a data area, so
// only the lower bound of Position is checked.
std::optional<ObjectPlace> object_place(const ObjectRow& row) {
  ObjectPlace place;
  place.position = Text_To_Int(row.position, -1);
  if (place.position < 0) return std::nullopt;
  const bool byte_mode = equals_upper(row.bit_mode, "NO");
  if (!byte_mode) {
    place.bit_number = Text_To_Int(row.bit_mode, -1);
    if (!in_range(place.bit_number, 0, 7)) return std::nullopt;
  }
  place.length = Text_To_Int(row.length, -1);
  if (!in_range(place.length, 1, max_object_length(byte_mode, equals_upper(row.extended, "Y")))) {
    return std::nullopt;
  }
  return place;
}

// grid_row counts every row examined, while shown counts only enabled ones. With enabled,
// disabled, then a failing enabled row, Error::row is 3 but the message says 2.
std::vector<Error> Controllo_dati(std::span<const ObjectRow> rows, const WindowSetup& setup,
                                  char decimal_separator, const TextTable& texts, CheckMode mode) {
  std::vector<Error> failures;
  int grid_row = 0;
  int shown = 0;  // the N column's number of the row
  for (const ObjectRow& row : rows) {
    ++grid_row;
    // Everything after the first empty source address is ignored, even rows that are filled and
    // enabled.
    if (ends_table(row)) break;
    if (!is_enabled(row)) continue;
    ++shown;
    RowFailure f = check_row(row, setup, decimal_separator);
    if (f.text == 0) continue;
    Error e;
    e.text = f.text;
    e.row = grid_row;
    e.suffix = f.suffix;
    e.message = texts.text(207) + std::to_string(shown) + texts.text(f.text) + f.suffix;
    failures.push_back(std::move(e));
    if (mode == CheckMode::FirstFailure) break;
  }
  return failures;
}

// Uses default GeneralValues: DMX_DMX 1, so the DMX types skip the APCI rule and get 512
// positions.
std::vector<Error> Controllo_dati(std::span<const ObjectRow> rows, ProductType type,
                                  char decimal_separator, const TextTable& texts, CheckMode mode) {
  return Controllo_dati(rows, window_setup(type), decimal_separator, texts, mode);
}

void build_document(pugi::xml_document& doc, std::span<const ObjectRow> rows,
                    const WindowSetup& setup) {
  // Clearing first lets the same document object be rebuilt without keeping earlier rows.
  doc.reset();
  pugi::xml_node root = doc.append_child("BACnet_to_KNX");
  if (base_type(setup.type) != 14) {
    // The comment is a document-level node after the root element, not inside it.
    doc.append_child(pugi::node_comment).set_value(version_comment(setup.type).c_str());
  }
  root.append_child("KNX_in_Read");
  pugi::xml_node objects = root.append_child("KNX_in_Write");
  const bool dmx_one = setup.dmx_mode_one();
  int written = 0;
  for (const ObjectRow& row : rows) {
    // Saving stops at the first row that ends the table or after kRowCount rows, so rows beyond
    // either are not written.
    if (ends_table(row) || written == kRowCount) break;
    ++written;
    pugi::xml_node node = objects.append_child("row");
    // Starts at column 1, so the computed number of column 0 is never saved.
    for (int col = ColEnable; col < kColumnCount; ++col) {
      const char* value = row.cell(col).c_str();
      // A hidden multiplication factor is saved empty, whatever the cell holds.
      if (col == ColMultiplicationFactor && !setup.mul_factor_visible) value = "";
      if (dmx_one) {
        if (col == ColApci) value = "Read";
        if (col == ColOnCommand || col == ColOnChange) value = "N";
      }
      // The names are string literals, so their data is terminated.
      node.append_attribute(kAttributeNames[static_cast<std::size_t>(col)].data()).set_value(value);
    }
  }
}

std::string document_text(std::span<const ObjectRow> rows, const WindowSetup& setup) {
  pugi::xml_document doc;
  build_document(doc, rows, setup);
  return xml_to_string(doc);
}

Status save_document(const std::filesystem::path& path, std::span<const ObjectRow> rows,
                     const WindowSetup& setup) {
  pugi::xml_document doc;
  build_document(doc, rows, setup);
  return save_xml_file(doc, path);
}

// Inverts check_row's text numbers to the cell a message is about. Two texts map to each of
// Destination Address and Length, and an unknown text gives 0, which is also ColNumber.
int rule_column(int text) {
  switch (text) {
    case 218:
      return ColSourceAddress;
    case 219:
    case 229:
      return ColDestinationAddress;
    case 220:
      return ColApci;
    case 221:
      return ColPriority;
    case 350:
      return ColFormat;
    case 997:
      return ColMultiplicationFactor;
    case 222:
      return ColPollTime;
    case 223:
      return ColPosition;
    case 224:
      return ColBitMode;
    case 225:
    case 226:
      return ColLength;
    case 987:
      return ColTimeOut;
    default:
      return 0;
  }
}

}  // namespace orv::knx
