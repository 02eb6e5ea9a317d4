/*
 * Turns pugixml's load result into an XmlLoad, which keeps an absent file apart from one that is
 * unreadable or malformed. Saving serialises the document and hands the text to write_file_atomic.
 * The lookup helpers skip nodes that are not elements, and AttributeColumns::read maps a row's
 * attributes onto column slots.
 */
#include "core/util/xml.h"

#include <cstdint>
#include <sstream>

#include "core/util/atomic_write.h"

namespace orv {
namespace {

// Only called once the input exists. The message is set only when parsing failed, and it carries
// pugixml's byte offset.
XmlLoad describe(const pugi::xml_parse_result& r, const std::string& name) {
  XmlLoad out;
  out.exists = true;
  out.ok = static_cast<bool>(r);
  if (!out.ok) {
    std::ostringstream m;
    m << name << ": " << r.description() << " at offset " << r.offset;
    out.message = m.str();
  }
  return out;
}

}  // namespace

XmlLoad load_xml_file(pugi::xml_document& doc, const std::filesystem::path& path,
                      unsigned options) {
  std::error_code ec;
  // A path whose status cannot be queried also makes exists() return false, so it counts as
  // absent.
  if (!std::filesystem::exists(path, ec)) return XmlLoad{};
  // A folder gets its own message instead of the parser's description.
  if (std::filesystem::is_directory(path, ec)) {
    XmlLoad out;
    out.exists = true;
    out.message = path.string() + ": is a folder, not a document";
    return out;
  }
  auto r = doc.load_file(path.c_str(), options, pugi::encoding_auto);
  // Opening and reading failures give the path and pugixml's description, with no offset.
  if (r.status == pugi::status_file_not_found || r.status == pugi::status_io_error) {
    XmlLoad out;
    out.exists = true;
    out.message = path.string() + ": " + r.description();
    return out;
  }
  return describe(r, path.string());
}

XmlLoad load_xml_buffer(pugi::xml_document& doc, std::string_view bytes, const std::string& name,
                        unsigned options) {
  auto r = doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto);
  return describe(r, name);
}

std::string xml_to_string(const pugi::xml_document& doc) {
  std::ostringstream out;
  // format_no_declaration only stops pugixml adding a default declaration; a declaration node held
  // in the document is still written.
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

Status save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& path) {
  return write_file_atomic(path, xml_to_string(doc));
}

pugi::xml_node first_element(const pugi::xml_document& doc) {
  for (auto n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element) return n;
  }
  return {};
}

pugi::xml_node child_element(const pugi::xml_node& parent, std::string_view name) {
  for (auto n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_element && name == n.name()) return n;
  }
  return {};
}

std::string_view node_kind(const pugi::xml_node& node) {
  switch (node.type()) {
    case pugi::node_null:
      return "nothing";
    case pugi::node_document:
      return "the document";
    case pugi::node_element:
      return "an element";
    case pugi::node_pcdata:
      return "a text";
    case pugi::node_cdata:
      return "a CDATA section";
    case pugi::node_comment:
      return "a comment";
    case pugi::node_pi:
      return "a processing instruction";
    case pugi::node_declaration:
      return "an XML declaration";
    case pugi::node_doctype:
      return "a DOCTYPE";
  }
  return "a node";
}

void AttributeColumns::read(const pugi::xml_node& row, std::span<pugi::xml_attribute> out) const {
  // Columns that the row lacks must read as null attributes, so the first count_ slots are
  // cleared.
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(count_), pugi::xml_attribute());
  // Rows list their attributes in the order of the columns, mostly: the column after the last one
  // found is tried first, then every column.
  static_assert(kMaxColumns <= 32);
  uint32_t found = 0;  // bit c: out[c] is set (the first attribute of a name counts)
  std::size_t expected = 0;
  for (pugi::xml_attribute a = row.first_attribute(); a; a = a.next_attribute()) {
    const std::string_view name = a.name();
    // Columns without a name are stepped over, so the guess lands on the next named column.
    while (expected < count_ && names_[expected].empty())
      ++expected;
    // For example, with names {"a", "", "b"} and a row b="2" a="1": "b" misses the guess (column
    // 0), column("b") gives 2 and expected becomes 3; then "a" finds expected equal to count_ and
    // column("a") gives 0.
    const std::size_t c = expected < count_ && names_[expected] == name ? expected : column(name);
    if (c == kNone) continue;
    const uint32_t bit = uint32_t{1} << c;
    // For a repeated name the first attribute stays in the slot, but expected still moves past its
    // column.
    if ((found & bit) == 0) {
      out[c] = a;
      found |= bit;
    }
    expected = c + 1;
  }
}

}  // namespace orv
