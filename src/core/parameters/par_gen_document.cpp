/*
 * Reads ParGen.xml into a ParGenDocument and turns it into window values. The document keeps the
 * first-occurrence text of each root child element, which window_values then applies by element
 * kind to a ParGenValues. Values go back out as compact XML. The file and buffer readers share
 * from_xml; load_par_gen chains reading and conversion, and load_par_gen_window puts defaults in
 * place of an unreadable file. ParGenValues holds one Entry per element of the product type, and
 * every accessor finds it by linear name search. An unknown name therefore gives empty text, index
 * -1 or false, and every setter returns false for it.
 */
#include "core/parameters/par_gen_document.h"

#include <pugixml.hpp>
#include <sstream>

#include "core/formats/formats.h"
#include "core/util/atomic_write.h"
#include "core/util/xml.h"

namespace orv {
namespace {

// The text of one element by the lookup rule: no child nodes give "", one text or CDATA child
// gives its text, any other content (an element, a comment, a processing instruction, several
// nodes) counts as missing.
std::optional<std::string> element_text(const pugi::xml_node& element) {
  const pugi::xml_node first = element.first_child();
  if (!first) return std::string();
  if (first.next_sibling()) return std::nullopt;
  if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata) return std::nullopt;
  return std::string(first.value());
}

// The exists test comes before ok, so a missing file yields an empty document rather than an
// error.
Result<ParGenDocument> from_xml(const pugi::xml_document& doc, const XmlLoad& load) {
  ParGenDocument out;
  if (!load.exists) return out;
  if (!load.ok) return make_error(load.message);
  out.exists = true;
  // The first node is the root whatever it is: a leading comment, declaration, processing
  // instruction or DOCTYPE has no element children, so every parameter is then missing.
  for (pugi::xml_node child = doc.first_child().first_child(); child;
       child = child.next_sibling()) {
    // Text, comment and other non-element nodes between the root's children are skipped.
    if (child.type() != pugi::node_element) continue;
    out.add(child.name(), element_text(child));
  }
  return out;
}

}  // namespace

const std::string* ParGenDocument::find(std::string_view name) const {
  auto it = elements_.find(name);
  // Gives nullptr both for a name never seen and for one whose first element counted as missing.
  if (it == elements_.end() || !it->second) return nullptr;
  return &*it->second;
}

void ParGenDocument::add(std::string name, std::optional<std::string> text) {
  // Only the first element of a name counts, even when its content makes it missing.
  elements_.emplace(std::move(name), std::move(text));
}

Result<ParGenDocument> read_par_gen_document(const std::filesystem::path& path) {
  pugi::xml_document doc;
  // Both readers use the same parse options, so the same bytes give the same document.
  const XmlLoad load = load_xml_file(doc, path, kDocumentParseOptions);
  return from_xml(doc, load);
}

Result<ParGenDocument> parse_par_gen_document(std::string_view bytes, const std::string& name) {
  pugi::xml_document doc;
  const XmlLoad load = load_xml_buffer(doc, bytes, name, kDocumentParseOptions);
  return from_xml(doc, load);
}

ParGenValues::ParGenValues(ProductType type) : type_(type) {
  for (const ParGenElement* e : par_gen_elements(type)) {
    // Entries follow par_gen_elements order and point into its static tables.
    entries_.push_back(Entry{e, std::string(e->default_text)});
  }
}

ParGenValues::Entry* ParGenValues::find(std::string_view name) {
  for (Entry& e : entries_) {
    if (e.element->name == name) return &e;
  }
  return nullptr;
}

const ParGenValues::Entry* ParGenValues::find(std::string_view name) const {
  for (const Entry& e : entries_) {
    if (e.element->name == name) return &e;
  }
  return nullptr;
}

bool ParGenValues::has(std::string_view name) const {
  return find(name) != nullptr;
}

const std::string& ParGenValues::text(std::string_view name) const {
  // A static empty string lets an unknown name still return a reference.
  static const std::string empty;
  const Entry* e = find(name);
  return e ? e->text : empty;
}

bool ParGenValues::set_text(std::string_view name, std::string text) {
  Entry* e = find(name);
  if (!e) return false;
  e->text = std::move(text);
  return true;
}

int ParGenValues::list_index(std::string_view name) const {
  const Entry* e = find(name);
  if (!e) return -1;
  // A text that is not an integer falls back to the default index; for example "x" in
  // ModbusM_BAUDRATE gives 7.
  return Text_To_Int(e->text, e->element->default_index());
}

bool ParGenValues::set_list_index(std::string_view name, int index) {
  return set_text(name, std::to_string(index));
}

bool ParGenValues::checked(std::string_view name) const {
  const Entry* e = find(name);
  // Only the exact text "1" is checked; "true" or " 1" read as unchecked.
  return e && e->text == "1";
}

bool ParGenValues::set_checked(std::string_view name, bool checked) {
  return set_text(name, checked ? "1" : "0");
}

bool ParGenValues::operator==(const ParGenValues& other) const {
  if (type_ != other.type_ || entries_.size() != other.entries_.size()) return false;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // Entries compare by element pointer and position as well as by text.
    if (entries_[i].element != other.entries_[i].element) return false;
    if (entries_[i].text != other.entries_[i].text) return false;
  }
  return true;
}

ParGenValues window_values(const ParGenDocument& document, ProductType type) {
  ParGenValues values(type);
  for (const ParGenValues::Entry& entry : values.entries()) {
    const ParGenElement& e = *entry.element;
    if (e.fixed) continue;  // the window always shows the fixed value (the default)
    const std::string* text = document.find(e.name);
    if (!text) continue;  // missing: the default stays
    switch (e.kind) {
      case ElementKind::Edit:
        values.set_text(e.name, *text);
        break;
      case ElementKind::List: {
        // For example ModbusM_PARITY with text "5" gives index 5, outside its 3 items, so "-1" is
        // stored.
        const int index = Text_To_Int(*text, e.default_index());
        const bool inside = index >= 0 && static_cast<std::size_t>(index) < e.items.size();
        values.set_list_index(e.name, inside ? index : -1);
        break;
      }
      case ElementKind::Check:
        // Any other text, "true" included, is stored as "0".
        values.set_checked(e.name, *text == "1");
        break;
    }
  }
  return values;
}

Result<ParGenValues> load_par_gen(const std::filesystem::path& path, ProductType type) {
  auto document = read_par_gen_document(path);
  if (!document) return document.error();
  return window_values(*document, type);
}

ParGenLoad load_par_gen_window(const std::filesystem::path& path, ProductType type) {
  Result<ParGenValues> loaded = load_par_gen(path, type);
  // A missing file also takes this path and shows the defaults with no error.
  if (loaded) return {std::move(*loaded), std::nullopt};
  // On a read error the defaults are shown and the error is kept, so read_whole() is false.
  return {ParGenValues(type), loaded.error()};
}

std::string par_gen_xml(const ParGenValues& values) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(Par_Gen_Root);
  for (const ParGenValues::Entry& entry : values.entries()) {
    // The name is a string_view, so it is copied to get a terminated C string.
    pugi::xml_node element = root.append_child(std::string(entry.element->name).c_str());
    // An empty text leaves the element childless, which element_text reads back as "", so empty
    // values round-trip.
    if (!entry.text.empty()) {
      element.append_child(pugi::node_pcdata).set_value(entry.text.c_str());
    }
  }
  // The comment is appended to the document, after the root rather than inside it.
  pugi::xml_node comment = doc.append_child(pugi::node_comment);
  comment.set_value(version_comment(values.product_type()).c_str());

  // No whitespace between the elements; a line break after the root and after the comment.
  std::ostringstream out;
  const unsigned flags = pugi::format_raw | pugi::format_no_declaration;
  // Root and comment are printed one by one so that a line break can follow each.
  root.print(out, "", flags, pugi::encoding_utf8);
  out << '\n';
  comment.print(out, "", flags, pugi::encoding_utf8);
  out << '\n';
  return out.str();
}

Status save_par_gen(const std::filesystem::path& path, const ParGenValues& values) {
  return write_file_atomic(path, par_gen_xml(values));
}

}  // namespace orv
