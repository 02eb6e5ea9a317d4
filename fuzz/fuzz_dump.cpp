// `orvendal-cli dump` on arbitrary bytes. The first byte picks the product type and the output
// form; the rest is the image. It is dumped as it is (nearly always the wrong length) and cut or
// padded with zeros to the type's length, so that every field of every record is decoded. Never
// a crash; the JSON form is always valid JSON; the exit code says whether the sum matches.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "core/image/image_compiler.h"

namespace {

constexpr orv::ProductType kTypes[] = {1, 2, 3, 4, 1001, 1003};

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_dump: %s\n", what);
  __builtin_trap();
}

// A strict JSON reader that only says whether the text is one JSON value (RFC 8259).
class JsonCheck {
 public:
  explicit JsonCheck(std::string_view text) : s_(text) {}

  bool valid() {
    blanks();
    if (!value(0)) return false;
    blanks();
    return i_ == s_.size();
  }

 private:
  bool value(int depth) {
    if (depth > 64 || i_ >= s_.size()) return false;
    switch (s_[i_]) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }
  bool object(int depth) {
    ++i_;
    blanks();
    if (eat('}')) return true;
    do {
      blanks();
      if (!string()) return false;
      blanks();
      if (!eat(':')) return false;
      blanks();
      if (!value(depth + 1)) return false;
      blanks();
    } while (eat(','));
    return eat('}');
  }
  bool array(int depth) {
    ++i_;
    blanks();
    if (eat(']')) return true;
    do {
      blanks();
      if (!value(depth + 1)) return false;
      blanks();
    } while (eat(','));
    return eat(']');
  }
  bool string() {
    if (!eat('"')) return false;
    while (i_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        const char e = s_[i_++];
        if (e == 'u') {
          for (int k = 0; k < 4; ++k) {
            if (i_ >= s_.size() || !std::isxdigit(static_cast<unsigned char>(s_[i_++]))) {
              return false;
            }
          }
        } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
          return false;
        }
      }
    }
    return false;
  }
  bool number() {
    eat('-');
    if (eat('0')) {
    } else if (!digits()) {
      return false;
    }
    if (eat('.') && !digits()) return false;
    if (eat('e') || eat('E')) {
      if (!eat('+')) eat('-');
      if (!digits()) return false;
    }
    return true;
  }
  bool digits() {
    const std::size_t from = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9')
      ++i_;
    return i_ > from;
  }
  bool word(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool eat(char c) {
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
      ++i_;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

int dump(std::string_view image, orv::ProductType type, bool json, std::string& out) {
  std::ostringstream o;
  std::ostringstream e;
  const int code = orv::cli::dump_image("fuzz.bin", image, type, json, orv::cli::Io{o, e, 4});
  out = o.str();
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const orv::ProductType type = kTypes[data[0] % std::size(kTypes)];
  const bool json = (data[0] & 0x80) != 0;
  const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t length = orv::image_length(type);

  std::string out;
  const int code = dump(raw, type, json, out);
  if (raw.size() != length) check(code == 1 && out.empty(), "a wrong length is dumped");

  std::string image(raw.substr(0, length));
  image.resize(length, '\0');
  const int fitted = dump(image, type, json, out);
  check(fitted == 0 || fitted == 1, "exit code");
  check(!out.empty(), "nothing printed");
  if (json) check(JsonCheck(out).valid(), "the JSON dump is not valid JSON");
  return 0;
}
