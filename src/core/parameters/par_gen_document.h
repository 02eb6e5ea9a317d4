// The general parameters document ParGen.xml: what the file holds (ParGenDocument, by the lookup
// rule every reader shares), the values of the Set Communication window (ParGenValues, one text
// per element of the product type, in document order), the window's loading rules and the writer.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/parameters/par_gen_elements.h"
#include "core/product/product.h"
#include "core/util/result.h"

namespace orv {

// The file as every reader sees it. The document's first node is the root, whatever its name
// (a leading comment, declaration, processing instruction or DOCTYPE is then the root, and it has
// no elements). For each element name the first child element of that name decides: no child
// nodes give the empty text, a single text or CDATA child gives that text unchanged, anything else
// (a child element, a comment, a processing instruction, several nodes) counts as missing.
class ParGenDocument {
 public:
  // False when the file does not exist: every element is missing.
  bool exists = false;

  // The text of the element, or nullptr when it is missing.
  const std::string* find(std::string_view name) const;

  // Takes the root's children; used by the readers below.
  void add(std::string name, std::optional<std::string> text);

 private:
  std::map<std::string, std::optional<std::string>, std::less<>> elements_;
};

// Reads ParGen.xml. A missing file gives exists == false; a file that is not well-formed XML
// gives an Error whose message names the file and the parser's description with its offset.
Result<ParGenDocument> read_par_gen_document(const std::filesystem::path& path);

// The same from a buffer (tests, fuzzing); `name` stands for the file name in a message.
Result<ParGenDocument> parse_par_gen_document(std::string_view bytes, const std::string& name);

// The values of the Set Communication window: one text per element of the product type, as its
// control holds it (edits: the text as typed; lists: the selected index in decimal, "-1" for no
// selection; check boxes: "1" or "0").
class ParGenValues {
 public:
  struct Entry {
    const ParGenElement* element;
    std::string text;
  };

  // Every element of the product type at its default.
  explicit ParGenValues(ProductType type);

  ProductType product_type() const { return type_; }

  // Whether the product type has an element of that name.
  bool has(std::string_view name) const;

  // The element's text; the empty text for a name the product type does not have.
  const std::string& text(std::string_view name) const;
  // Replaces the element's text; false (nothing changed) for a name the type does not have.
  bool set_text(std::string_view name, std::string text);

  // A list's selected index: its text as an integer, the list's default index when the text is
  // not one. -1 (or any number outside the items) means no selection.
  int list_index(std::string_view name) const;
  bool set_list_index(std::string_view name, int index);

  // A check box: checked exactly when the text is "1".
  bool checked(std::string_view name) const;
  bool set_checked(std::string_view name, bool checked);

  // Every element of the product type, in document order.
  const std::vector<Entry>& entries() const { return entries_; }

  bool operator==(const ParGenValues& other) const;

 private:
  Entry* find(std::string_view name);
  const Entry* find(std::string_view name) const;

  ProductType type_;
  std::vector<Entry> entries_;
};

// The window's loading rules: a missing element takes its default; an edit takes the text
// unchanged; a list takes the text as an integer (its default index when it is not one, "-1" when
// it lies outside the items); a check box is "1" exactly when the text is "1"; the fixed ports
// always show their fixed value.
ParGenValues window_values(const ParGenDocument& document, ProductType type);

// read_par_gen_document, then window_values (FormShow of the Set Communication window).
Result<ParGenValues> load_par_gen(const std::filesystem::path& path, ProductType type);

// What the Set Communication window shows at FormShow.
struct ParGenLoad {
  // The document's values, or the defaults when it could not be read.
  ParGenValues values;
  // Why the document could not be read (not well-formed, not readable); none when it was read or
  // does not exist.
  std::optional<Error> error;

  // False when ParGen.xml exists but could not be read whole: the window then shows defaults,
  // and OK must not replace the file without asking (the old file is kept as a backup).
  bool read_whole() const { return !error; }
};

// load_par_gen for the window: the defaults in place of a document that cannot be read.
ParGenLoad load_par_gen_window(const std::filesystem::path& path, ProductType type);

// The document text the window's OK writes: the root Par_Gen with one element per parameter of
// the product type in document order, no whitespace between elements, then the comment
// "SW_VERSION = <version>" after the root. No XML declaration.
std::string par_gen_xml(const ParGenValues& values);

// Writes par_gen_xml to `path` atomically, replacing any previous file. A failure (folder missing,
// read-only, disk full) is returned with the system's reason.
Status save_par_gen(const std::filesystem::path& path, const ParGenValues& values);

}  // namespace orv
