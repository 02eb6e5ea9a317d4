// The datapoint codec on payloads and texts from anyone. The first byte picks the type (one the
// codec knows, or with its top bit a main type alone), the rest is a payload and a text:
//  - a payload that decodes gives a text that encodes to a payload of the same text, unless the
//    value is outside its subtype's range (shown with a note, refused when typed);
//  - whatever a text encodes to decodes.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "core/dpt/dpt.h"

namespace {

void check(bool ok, const char* what, const orv::dpt::Type& type, std::string_view text) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_dpt: %s: %s \"%.*s\"\n", what, orv::dpt::type_text(type).c_str(),
               static_cast<int>(text.size()), text.data());
  __builtin_trap();
}

constexpr int kMains[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                          12, 13, 14, 15, 16, 17, 18, 19, 20, 232};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto known = orv::dpt::known_types();
  orv::dpt::Type type;
  if (data[0] & 0x80) {
    type = {kMains[(data[0] & 0x7F) % std::size(kMains)], orv::dpt::Type::kNoSub};
  } else {
    type = known[data[0] % known.size()].type;
  }
  const std::span<const uint8_t> payload(data + 1, size - 1);

  if (auto v = orv::dpt::decode(type, payload)) {
    const std::string shown = v->display();
    if (v->out_of_range.empty()) {
      auto bytes = orv::dpt::encode(type, v->text);
      check(bytes.ok(), "a decoded text does not encode", type, v->text);
      auto again = orv::dpt::decode(type, *bytes);
      check(again.ok(), "an encoded text does not decode", type, v->text);
      check(again->text == v->text, "a decoded text changed through its encoding", type, v->text);
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (auto bytes = orv::dpt::encode(type, text)) {
    check(orv::dpt::decode(type, *bytes).ok(), "an encoded text does not decode", type, text);
  }
  return 0;
}
