// The language-file reader on raw bytes: any byte-order mark or none, UTF-8, UTF-16 of either
// order, Windows-1252, broken encodings, any line ends. Never a crash; the table keeps its 1900
// entries; every text a file puts into the table is one a language file can carry (so only
// built-in English texts are ever left out when the table is written back); and the table
// written back as a language file reads back as the same table.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/text_table.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_language_file: %s\n", what);
  __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto decoded = orv::decode_language_bytes(bytes);

  orv::TextTable table;
  table.Read_Language_Bytes(bytes);
  check(table.entries().size() == static_cast<size_t>(orv::Text_Count), "1900 entries");
  if (!decoded) {
    check(table.entries() == orv::TextTable().entries(), "broken bytes applied something");
    return 0;
  }

  // The decoded text applied one line at a time (CR LF, LF or CR) gives the same table.
  orv::TextTable by_line;
  const std::string& text = *decoded;
  size_t start = 0;
  while (true) {
    const size_t end = text.find_first_of("\r\n", start);
    by_line.apply_language_line(std::string_view(text).substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  check(by_line.entries() == table.entries(), "line by line differs from the whole file");

  // Written back as a language file and read over the English table: the same table.
  std::vector<int> left_out;
  const std::string file = orv::format_language_file(table, &left_out);
  std::vector<bool> skip(orv::Text_Count, false);
  for (int i : left_out) {
    check(table.text(i) == orv::english_text(i), "a text from the file cannot be written back");
    skip[static_cast<size_t>(i)] = true;
  }
  orv::TextTable again;
  again.Read_Language_Bytes(file);
  for (int i = 0; i < orv::Text_Count; ++i) {
    if (!skip[static_cast<size_t>(i)]) {
      check(again.text(i) == table.text(i), "the written table reads back differently");
    }
  }
  return 0;
}
