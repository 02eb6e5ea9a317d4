#include "core/util/utf16.h"

#include <iconv.h>

namespace orv {

std::optional<std::string> utf8_from_utf16(std::string_view bytes, bool big_endian) {
  const iconv_t cd = ::iconv_open("UTF-8", big_endian ? "UTF-16BE" : "UTF-16LE");
  // iconv_open's failure value is (iconv_t)-1.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // A unit of two bytes becomes at most three, a pair of four bytes four.
  std::string out(bytes.size() / 2 * 3, '\0');
  std::string in(bytes);  // iconv's input pointer is not const
  char* from = in.data();
  std::size_t from_left = in.size();
  char* to = out.data();
  std::size_t to_left = out.size();
  const std::size_t done = ::iconv(cd, &from, &from_left, &to, &to_left);
  ::iconv_close(cd);
  // EILSEQ: a surrogate without its partner; EINVAL: an odd byte or a pair cut at the end.
  if (done == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - to_left);
  return out;
}

}  // namespace orv
