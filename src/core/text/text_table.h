// The indexed table of every user-visible text. English is built in; a language file in
// LANGUAGE may replace any entry. Windows read captions in Set_Lang and messages when shown.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

  // Applies the entries of one language file. Returns false when the file cannot be read (the
  // table is then unchanged).
  bool Read_Language_File(const std::filesystem::path& path);

  // Applies the entries of a language file's raw bytes (any of the accepted encodings).
  void Read_Language_Bytes(std::string_view bytes);

  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// The built-in English text of entry `index` (" " for entries no window of this code base uses).
std::string_view english_text(int index);

// Build_English_Table, then the file `current_language`.lng in `language_folder`; when that file
// does not exist, `current_language` becomes "English" and English.lng is applied if present. A
// file that exists but cannot be read leaves the built-in English.
void Load_Language(TextTable& table, const std::filesystem::path& language_folder,
                   std::string& current_language);

}  // namespace orv
