// pugixml as the program uses it: the first node really is the first node (comments and
// declarations kept as nodes), an element holding only blanks keeps them, no declaration is
// written, and every write is whole and atomic. The configuration documents are read through
// XmlTree (xml_tree.h), which hands to pugixml what it does not read itself; the settings and the
// updater's parameters are read here directly.
#pragma once

#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "core/util/result.h"

namespace orv {

inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_comments |
                                             pugi::parse_declaration | pugi::parse_ws_pcdata_single;

struct XmlLoad {
  bool exists = false;  // false: the file is absent (not an error for the documents)
  bool ok = false;      // parsed without error
  std::string message;  // "<file>: <parser description> at offset N" when !ok && exists
};

// Loads `path` into `doc`. A missing file gives exists == false.
XmlLoad load_xml_file(pugi::xml_document& doc, const std::filesystem::path& path);

// Parses a buffer; `name` names it in the message.
XmlLoad load_xml_buffer(pugi::xml_document& doc, std::string_view bytes, const std::string& name);

// Serialises without declaration, indented with two blanks, UTF-8.
std::string xml_to_string(const pugi::xml_document& doc);

// xml_to_string, then write_file_atomic.
Status save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path);

// The document's first element: the root of the configuration documents, whatever its name.
// Leading comments and a declaration are skipped.
pugi::xml_node first_element(const pugi::xml_document& doc);

}  // namespace orv
