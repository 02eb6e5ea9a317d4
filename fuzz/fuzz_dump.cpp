// `orvendal-cli dump` on arbitrary bytes. The first byte picks the product type (its low four
// bits), the output form (bit 7 set: JSON) and whether a file name follows (bit 6 set: the next
// byte is the name's length, then the name's bytes, any encoding); the rest is the image. It is
// dumped as it is (nearly always the wrong length) and cut or padded with zeros to the type's
// length, so that every field of every record is decoded. Never a crash; the JSON form is always
// valid JSON, read back by a real parser, and names the file as given when its name is UTF-8;
// the exit code says whether the sum matches.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <nlohmann/json.hpp>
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

int dump(const std::string& file, std::string_view image, orv::ProductType type, bool json,
         std::string& out) {
  std::ostringstream o;
  std::ostringstream e;
  const int code = orv::cli::dump_image(file, image, type, json, orv::cli::Io{o, e, 4});
  out = o.str();
  return code;
}

bool is_utf8(const std::string& text) {
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const orv::ProductType type = kTypes[(selector & 0x0F) % std::size(kTypes)];
  const bool json = (selector & 0x80) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string file = "fuzz.bin";
  if ((selector & 0x40) != 0 && !rest.empty()) {
    const std::size_t length =
        std::min<std::size_t>(static_cast<uint8_t>(rest[0]), rest.size() - 1);
    file = std::string(rest.substr(1, length));
    rest.remove_prefix(1 + length);
  }
  const std::size_t length = orv::image_length(type);

  std::string out;
  const int code = dump(file, rest, type, json, out);
  if (rest.size() != length) check(code == 1 && out.empty(), "a wrong length is dumped");

  std::string image(rest.substr(0, length));
  image.resize(length, '\0');
  const int fitted = dump(file, image, type, json, out);
  check(fitted == 0 || fitted == 1, "exit code");
  check(!out.empty(), "nothing printed");
  if (!json) return 0;
  const auto parsed = nlohmann::json::parse(out, nullptr, false);
  check(!parsed.is_discarded(), "the JSON dump is not valid JSON");
  check(parsed.is_object() && parsed.contains("file") && parsed["file"].is_string(),
        "the JSON dump names no file");
  if (is_utf8(file)) check(parsed["file"] == file, "a UTF-8 file name is not shown as it is");
  check(parsed["sum_ok"] == (fitted == 0), "sum_ok disagrees with the exit code");
  return 0;
}
