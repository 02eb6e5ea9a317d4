#include "core/util/xml.h"

#include <sstream>

#include "core/util/atomic_write.h"

namespace orv {
namespace {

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

XmlLoad load_xml_file(pugi::xml_document& doc, const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return XmlLoad{};
  if (std::filesystem::is_directory(path, ec)) {
    XmlLoad out;
    out.exists = true;
    out.message = path.string() + ": is a folder, not a document";
    return out;
  }
  auto r = doc.load_file(path.c_str(), kXmlParseOptions, pugi::encoding_auto);
  if (r.status == pugi::status_file_not_found || r.status == pugi::status_io_error) {
    XmlLoad out;
    out.exists = true;
    out.message = path.string() + ": " + r.description();
    return out;
  }
  return describe(r, path.string());
}

XmlLoad load_xml_buffer(pugi::xml_document& doc, std::string_view bytes, const std::string& name) {
  auto r = doc.load_buffer(bytes.data(), bytes.size(), kXmlParseOptions, pugi::encoding_auto);
  return describe(r, name);
}

std::string xml_to_string(const pugi::xml_document& doc) {
  std::ostringstream out;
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

}  // namespace orv
