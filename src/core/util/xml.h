// pugixml as the program uses it: the first node really is the first node (comments and
// declarations kept as nodes), an element holding only blanks keeps them, no declaration is
// written, and every write is whole and atomic.
//
// The configuration documents (ParGen.xml, KNX_SetAccess.xml, the Modbus master documents) keep
// processing instructions and a DOCTYPE as nodes too: their readers take the document's first
// node as the root whatever it is, and an element whose content is anything but one text counts
// as missing, so no node may vanish on the way. Rows are read with AttributeColumns, one pass
// over each row's attributes.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>

#include "core/util/result.h"

namespace orv {

// The settings file and the updater's parameter file.
inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_comments |
                                             pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// The configuration documents: every node kept.
inline constexpr unsigned kDocumentParseOptions =
    kXmlParseOptions | pugi::parse_pi | pugi::parse_doctype;

struct XmlLoad {
  bool exists = false;  // false: the file is absent (not an error for the documents)
  bool ok = false;      // parsed without error
  std::string message;  // "<file>: <parser description> at offset N" when !ok && exists
};

// Loads `path` into `doc`. A missing file gives exists == false; a folder or a file that cannot
// be read gives ok == false and a message naming the file.
XmlLoad load_xml_file(pugi::xml_document& doc, const std::filesystem::path& path,
                      unsigned options = kXmlParseOptions);

// Parses a buffer; `name` names it in the message.
XmlLoad load_xml_buffer(pugi::xml_document& doc, std::string_view bytes, const std::string& name,
                        unsigned options = kXmlParseOptions);

// Serialises without declaration, indented with two blanks, UTF-8.
std::string xml_to_string(const pugi::xml_document& doc);

// xml_to_string, then write_file_atomic.
Status save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path);

// The document's first element (leading comments and a declaration skipped): the root of the
// settings file and of the updater's parameter file. The configuration documents take the first
// node instead (doc.first_child()).
pugi::xml_node first_element(const pugi::xml_document& doc);

// The first child *element* of `parent` named `name` (pugixml's child(name) would also take a
// processing instruction of that target).
pugi::xml_node child_element(const pugi::xml_node& parent, std::string_view name);

// What a node is, for a message: "an element", "a comment", "a processing instruction", ...
std::string_view node_kind(const pugi::xml_node& node);

// The attributes of a table's rows by column. `names[c]` is the attribute of column c (an empty
// name: a column without attribute). A row is read in one pass over its attributes: each name is
// compared with the column after the last one found (the windows write the columns in order),
// else with every column's name; the first attribute of a name counts, as with attribute(name).
// Built at compile time.
class AttributeColumns {
 public:
  static constexpr std::size_t kMaxColumns = 32;
  static constexpr std::size_t kNone = kMaxColumns;

  constexpr explicit AttributeColumns(std::span<const std::string_view> names) {
    // More columns than kMaxColumns stop the compilation (a throw is no constant expression).
    if (names.size() > kMaxColumns) throw "AttributeColumns: too many columns";
    count_ = names.size();
    std::copy(names.begin(), names.end(), names_.begin());
  }

  std::size_t size() const { return count_; }

  // The column whose attribute is `name`, or kNone.
  constexpr std::size_t column(std::string_view name) const {
    if (name.empty()) return kNone;
    for (std::size_t c = 0; c < count_; ++c) {
      if (names_[c] == name) return c;
    }
    return kNone;
  }

  // out[c] = the first attribute of `row` named names[c], or no attribute; `out` holds at least
  // size() entries.
  void read(const pugi::xml_node& row, std::span<pugi::xml_attribute> out) const;

 private:
  std::array<std::string_view, kMaxColumns> names_{};
  std::size_t count_ = 0;
};

}  // namespace orv
