// The indexed table of every user-visible text. English is built in; a language file in
// LANGUAGE may replace any entry. Windows read captions in Set_Lang and messages when shown.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/language_list.h"

namespace orv {

inline constexpr int Text_Count = 1900;

class TextTable {
 public:
  // A table holding the built-in English texts.
  TextTable();

  // Entry `index` (0 .. Text_Count-1), UTF-8. An index outside the table gives " ".
  const std::string& text(int index) const;
  const std::string& operator[](int index) const { return text(index); }

  // Replaces entry `index`; an index outside the table is ignored.
  void set(int index, std::string value);

  // Clears the table and appends the 1900 built-in English texts in index order.
  void Build_English_Table();

  // Applies the entries of one language file. Returns false when the file cannot be read or is
  // not valid text in its encoding (the table is then unchanged).
  bool Read_Language_File(const std::filesystem::path& path);

  // Applies the entries of a language file's raw bytes (any of the accepted encodings). Bytes
  // that are not valid text in the encoding their byte-order mark names apply nothing.
  void Read_Language_Bytes(std::string_view bytes);

  // Applies one line of a language file, already decoded to UTF-8 and without its line end.
  // Returns true when the line replaced an entry.
  bool apply_language_line(std::string_view line);

  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// The built-in English text of entry `index` (" " for entries no window of this code base uses).
std::string_view english_text(int index);

// The text of a language file's bytes as UTF-8. A byte-order mark selects UTF-8, UTF-16 LE or
// UTF-16 BE; without one the bytes are UTF-8 when they are valid UTF-8, else Windows-1252.
// Empty when the bytes are not valid in the encoding their mark names (or UTF-16 of odd length).
std::optional<std::string> decode_language_bytes(std::string_view bytes);

// True when a language name can name a file in the language folder: not empty, not "." or "..",
// and holding no '/', '\\', ':' or NUL. Any other name is treated as a missing language.
bool is_safe_language_name(std::string_view name);

// What Load_Language found.
enum class LanguageLoad {
  Loaded,      // the file of the language was applied
  NotFound,    // no such file (or an unsafe name): English, English.lng applied when present
  Unreadable,  // the file exists but could not be read or decoded: built-in English
};

// Load_Language, telling the caller what happened.
LanguageLoad apply_language(TextTable& table, const LanguageFolders& language_folder,
                            std::string& current_language);

// How `text` is written after "STRn = " in a language file so that reading the line gives `text`
// back: between pilcrows when it is empty or begins or ends with a blank or control character.
std::string language_file_value(std::string_view text);

// False for texts no language-file line can give back: those holding a line break, "/#/" (the
// remark mark) or a pilcrow, and bytes that are not valid UTF-8.
bool is_language_file_text(std::string_view text);

// The table in language-file form, one "STRn = value" line (LF) per entry, for every entry that
// is not a single blank and for every single blank that replaces a non-blank English text, so
// that reading the result over the built-in English table gives `table` again. Entries that no
// line can express (is_language_file_text) are left out and their indexes added to `left_out`.
std::string format_language_file(const TextTable& table, std::vector<int>* left_out = nullptr);

// Build_English_Table, then the file `current_language`.lng in `language_folder` (the user's folder
// before the shipped one, find_language_file); when that file
// does not exist, `current_language` becomes "English" and English.lng is applied if present. A
// file that exists but cannot be read leaves the built-in English.
void Load_Language(TextTable& table, const LanguageFolders& language_folder,
                   std::string& current_language);

}  // namespace orv
