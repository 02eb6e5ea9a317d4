/*
 * Holds the table of user-visible texts and moves it to and from language files. Loading rebuilds
 * the built-in English entries, reads a file's bytes and decodes them to UTF-8, by byte-order mark
 * or else by trying UTF-8 before Windows-1252. It then splits them into lines, and
 * apply_language_line replaces one entry for each matching "STRn = text" line.
 * format_language_file goes the other way: it writes entries as such lines and wraps texts in
 * pilcrows where trimming would change them, so that reading its output over the English table
 * gives the table back. apply_language joins loading to the folder search and falls back to
 * English when no file is found.
 */
#include "core/text/text_table.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "core/formats/formats.h"
#include "core/text/language_list.h"
#include "core/util/utf16.h"

namespace orv {
namespace {

// Returned by reference for any index outside the table, so it must outlive every reference a
// caller keeps; a namespace-level constant does.
const std::string kBlank = " ";
constexpr std::string_view kPilcrow = "\xC2\xB6";  // U+00B6 in UTF-8
constexpr std::string_view kRemark = "/#/";

// Windows-1252 0x80..0x9F. The five bytes the code page leaves undefined map to the C1 control
// of the same value, as the system's conversion does.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Encodes one code point as 1 to 4 UTF-8 bytes. For example U+20AC is at least 0x800 and below
// 0x10000, so it takes three bytes: E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    // The lead byte fixes the sequence length and the smallest code point that length may carry; a
    // smaller result is overlong. For example C0 80 gives 0, which is below the minimum 0x80, so
    // it is refused.
    size_t len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2;
      c = b & 0x1F;
      min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      c = b & 0x0F;
      min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      c = b & 0x07;
      min = 0x10000;
    } else {
      // A stray continuation byte (10xxxxxx) or a lead byte from F8 to FF.
      return false;
    }
    // A sequence cut off by the end of the text.
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80) return false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Maps each byte to one code point: 0x80..0x9F through the table and every other byte to its own
// value. Because of this every byte string decodes, so this is the fallback that never fails. The
// reserve is only a size hint; bytes from 0x80 up grow to two or three UTF-8 bytes.
std::string decode_cp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size() + s.size() / 4);
  for (const char ch : s) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b <= 0x9F) {
      append_utf8(out, kCp1252High[b - 0x80]);
    } else {
      append_utf8(out, b);
    }
  }
  return out;
}

// Byte 0x20 and below. The bytes of multibyte UTF-8 characters are all above it, so they never
// count.
bool is_blank_or_control(char c) {
  return static_cast<unsigned char>(c) <= 0x20;
}

bool is_utf8_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// The error_code overload turns a file-system error into false instead of an exception.
bool is_plain_file(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// Reads the whole file in binary mode, so line ends and byte-order marks reach the decoder
// untouched. Gives nothing for a non-regular file or when the open or the read fails.
std::optional<std::string> read_bytes(const std::filesystem::path& path) {
  if (!is_plain_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Applies every line of a decoded file; lines end with CR LF, LF or CR.
void apply_lines(TextTable& table, std::string_view all) {
  // The `<=` lets an empty text, or a text ending in a line break, still pass one final empty
  // line, which apply_language_line ignores.
  size_t start = 0;
  while (start <= all.size()) {
    const size_t end = all.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      table.apply_language_line(all.substr(start));
      break;
    }
    table.apply_language_line(all.substr(start, end - start));
    start = end + 1;
    // A CR directly followed by LF is one line end; a lone CR or LF ends a line by itself. So
    // "a\r\n\nb" gives the lines "a", "" and "b".
    if (all[end] == '\r' && start < all.size() && all[start] == '\n') ++start;
  }
}

}  // namespace

TextTable::TextTable() {
  Build_English_Table();
}

const std::string& TextTable::text(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return kBlank;
  return entries_[static_cast<size_t>(index)];
}

void TextTable::set(int index, std::string value) {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return;
  entries_[static_cast<size_t>(index)] = std::move(value);
}

void TextTable::Build_English_Table() {
  // Clearing first makes the table exactly the English one, so entries set by a previously applied
  // language do not survive.
  entries_.clear();
  entries_.reserve(Text_Count);
  for (int i = 0; i < Text_Count; ++i)
    entries_.emplace_back(english_text(i));
}

bool TextTable::apply_language_line(std::string_view raw) {
  // 1. Only trimmed lines that begin with the capital letters "STR" are entries.
  const std::string_view line = trim(raw);
  if (!starts_with(line, "STR")) return false;

  // 2. The index runs from the fourth character up to the one before the character that
  //    precedes the first "=" (that one, normally a blank, is dropped).
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  // Traced for "STR12 = Open": eq is 6, dropped becomes 5 (the blank) and the index text is
  // line[3..5), "12". For "STR12=Open" the '2' is the dropped character, so the index read is 1.
  // When the dropped character is a multibyte UTF-8 character, the loop steps back over its
  // continuation bytes so the whole character is dropped.
  size_t dropped = eq;
  if (dropped > 3) {
    --dropped;
    while (dropped > 3 && is_utf8_continuation(line[dropped]))
      --dropped;
  }
  const std::string_view index_text = trim(line.substr(3, dropped - 3));
  const int32_t index = Text_To_Int(index_text, -1);

  // 3. Indexes outside the table are ignored.
  if (index < 0 || index >= Text_Count) return false;

  // 4. The text follows the "=", trimmed; an empty one leaves the entry as it is.
  std::string_view value = trim(line.substr(eq + 1));
  if (value.empty()) return false;

  // 5. "/#/" begins a remark. A text that is only a remark also leaves the entry as it is.
  if (const size_t remark = value.find(kRemark); remark != std::string_view::npos) {
    value = trim(value.substr(0, remark));
    if (value.empty()) return false;
  }

  // 6. A leading pilcrow is removed; the text ends before the next one. No trimming follows.
  if (starts_with(value, kPilcrow)) value.remove_prefix(kPilcrow.size());
  // For "¶ Open ¶ extra" the value becomes " Open ", keeping the blanks that the trimming in step
  // 4 would remove.
  if (const size_t end = value.find(kPilcrow); end != std::string_view::npos) {
    value = value.substr(0, end);
  }

  // 7. A later line for the same index replaces an earlier one.
  set(index, std::string(value));
  return true;
}

void TextTable::Read_Language_Bytes(std::string_view bytes) {
  // A decoding failure is silent here; Read_Language_File is the one that reports it.
  if (const std::optional<std::string> text = decode_language_bytes(bytes)) {
    apply_lines(*this, *text);
  }
}

bool TextTable::Read_Language_File(const std::filesystem::path& path) {
  const std::optional<std::string> bytes = read_bytes(path);
  if (!bytes) return false;
  // Decoding is checked before any line is applied, so a file that fails to decode leaves the
  // table unchanged.
  const std::optional<std::string> text = decode_language_bytes(*bytes);
  if (!text) return false;
  apply_lines(*this, *text);
  return true;
}

std::optional<std::string> decode_language_bytes(std::string_view bytes) {
  // After a UTF-8 byte-order mark the rest must be strict UTF-8 with no fallback. Invalid bytes
  // after the mark therefore refuse the file instead of being decoded as Windows-1252.
  if (starts_with(bytes, "\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    if (!is_valid_utf8(bytes)) return std::nullopt;
    return std::string(bytes);
  }
  // A UTF-16 mark; the flag selects big-endian. The converter's result is returned as it is,
  // failure included.
  if (starts_with(bytes, "\xFF\xFE")) return utf8_from_utf16(bytes.substr(2), false);
  if (starts_with(bytes, "\xFE\xFF")) return utf8_from_utf16(bytes.substr(2), true);
  // Without a mark, valid UTF-8 wins. Plain ASCII is valid UTF-8, so it passes here unchanged.
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return decode_cp1252(bytes);
}

bool is_safe_language_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The explicit length 4 keeps the NUL in the set; a plain string literal would end before it.
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

LanguageLoad apply_language(TextTable& table, const LanguageFolders& language_folder,
                            std::string& current_language) {
  // Rebuilt first, so every path, the failing ones included, starts from English alone.
  table.Build_English_Table();
  if (is_safe_language_name(current_language)) {
    // The file the language list offered under this name ("X.LNG" too).
    const auto file = find_language_file(language_folder, current_language);
    if (!file.empty()) {
      // A file that exists but fails to read keeps the built-in English and leaves
      // current_language as it was, unlike the not-found path below.
      return table.Read_Language_File(file) ? LanguageLoad::Loaded : LanguageLoad::Unreadable;
    }
  }
  // Reached for an unsafe name or a missing file. The language becomes English, and an
  // English.lng, if found, overlays the built-in texts; a failure to read it is ignored.
  current_language = kBuiltInLanguage;
  const auto english = find_language_file(language_folder, kBuiltInLanguage);
  if (!english.empty()) table.Read_Language_File(english);
  return LanguageLoad::NotFound;
}

void Load_Language(TextTable& table, const LanguageFolders& language_folder,
                   std::string& current_language) {
  apply_language(table, language_folder, current_language);
}

bool is_language_file_text(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos &&
         text.find(kRemark) == std::string_view::npos &&
         text.find(kPilcrow) == std::string_view::npos && is_valid_utf8(text);
}

std::string language_file_value(std::string_view text) {
  // Texts that trimming would change are wrapped. "Open " becomes "¶Open ¶"; reading it back drops
  // the leading pilcrow and stops at the second, giving "Open " again. An empty text becomes "¶¶"
  // and reads back as empty.
  const bool protect =
      text.empty() || is_blank_or_control(text.front()) || is_blank_or_control(text.back());
  if (!protect) return std::string(text);
  std::string out;
  out.reserve(text.size() + 2 * kPilcrow.size());
  out += kPilcrow;
  out += text;
  out += kPilcrow;
  return out;
}

std::string format_language_file(const TextTable& table, std::vector<int>* left_out) {
  std::string out;
  for (int i = 0; i < Text_Count; ++i) {
    const std::string& value = table.text(i);
    // A blank over a blank English text needs no line. A blank over a non-blank English text is
    // written (as "¶ ¶") so that reading the file restores the blank.
    if (value == kBlank && english_text(i) == kBlank) continue;
    // Such entries cannot come back unchanged through a line, so they are reported instead of
    // being written in an altered form.
    if (!is_language_file_text(value)) {
      if (left_out) left_out->push_back(i);
      continue;
    }
    out += "STR";
    out += std::to_string(i);
    out += " = ";
    out += language_file_value(value);
    out += '\n';
  }
  return out;
}

}  // namespace orv
