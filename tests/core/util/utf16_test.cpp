// UTF-16 to UTF-8 in both byte orders: the plane of most texts, a pair of surrogates, and what is
// no UTF-16.
#include "core/util/utf16.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orv {
namespace {

// The big-endian bytes of `le` (pairs swapped).
std::string swapped(std::string le) {
  for (std::size_t i = 0; i + 1 < le.size(); i += 2)
    std::swap(le[i], le[i + 1]);
  return le;
}

TEST(Utf16, ToUtf8InBothByteOrders) {
  struct Case {
    const char* name;
    std::string little_endian;
    std::optional<std::string> utf8;
  };
  const Case cases[] = {
      {"empty", std::string(), std::string()},
      {"ASCII", std::string("O\0K\0", 4), std::string("OK")},
      {"Latin and Euro", std::string("\xE8\x00\xAC\x20", 4), std::string("\xC3\xA8\xE2\x82\xAC")},
      {"a pair: U+1F600", std::string("\x3D\xD8\x00\xDE", 4), std::string("\xF0\x9F\x98\x80")},
      {"a nul inside", std::string("a\0\0\0b\0", 6), std::string("a\0b", 3)},
      {"odd count", std::string("O\0K", 3), std::nullopt},
      {"high surrogate alone at the end", std::string("O\0\x3D\xD8", 4), std::nullopt},
      {"high surrogate before a letter", std::string("\x3D\xD8O\0", 4), std::nullopt},
      {"low surrogate first", std::string("\x00\xDEO\0", 4), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_from_utf16(c.little_endian, false), c.utf8);
    EXPECT_EQ(utf8_from_utf16(swapped(c.little_endian), true), c.utf8);
  }
}

}  // namespace
}  // namespace orv
