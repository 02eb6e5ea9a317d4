/*
 * Checks that a LoadedLibrary opened on the C library binds a named symbol to a typed function
 * pointer. A symbol the library lacks leaves its pointer null and only the first such failure is
 * kept in error(). A library that cannot be opened reports itself with a "cannot load" message.
 */
#include "core/util/loaded_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orv {
namespace {

TEST(LoadedLibrary, BindsTheFunctionsOfALibraryThatOpens) {
  LoadedLibrary libc("libc.so.6");
  decltype(&::strlen) length = nullptr;
  libc.bind(length, "strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("gateway"), 7u);
  EXPECT_EQ(libc.error(), "");
}

TEST(LoadedLibrary, SaysWhatIsMissingAndKeepsTheFirstReason) {
  LoadedLibrary libc("libc.so.6");
  decltype(&::strlen) missing = nullptr;
  decltype(&::strlen) also_missing = nullptr;
  decltype(&::strlen) present = nullptr;
  libc.bind(missing, "orvendal_no_such_function");
  libc.bind(also_missing, "orvendal_no_such_function_either");
  libc.bind(present, "strlen");
  EXPECT_EQ(missing, nullptr);
  EXPECT_NE(present, nullptr);
  EXPECT_EQ(libc.error(), "libc.so.6 has no orvendal_no_such_function");

  LoadedLibrary absent("liborvendal-no-such-library.so.0");
  decltype(&::strlen) fn = nullptr;
  absent.bind(fn, "strlen");
  EXPECT_EQ(fn, nullptr);
  // rfind with position 0 checks only that the message starts with this prefix; the text after the
  // colon is left unchecked.
  EXPECT_EQ(absent.error().rfind("cannot load liborvendal-no-such-library.so.0: ", 0), 0u)
      << absent.error();
}

}  // namespace
}  // namespace orv
