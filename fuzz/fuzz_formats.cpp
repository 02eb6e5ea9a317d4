// The integer, real and KNX-address texts, checked against each other:
//  - Text_To_Int gives its fallback exactly when the text is no number: asked with two
//    different fallbacks it answers the same number, or each fallback;
//  - a number's decimal form converts back to the number;
//  - a decimal integer text is also a real text, of the nearest single-precision value;
//  - a real text gives a finite value whose shortest decimal form converts back to it, whatever
//    the decimal separator;
//  - an address that Check_KNX_Address accepts encodes to a value whose printed form is again an
//    accepted address of the same kind, that encodes to the same value;
//  - Text_To_Int, Check_KNX_Address and Encode_KNX_Address answer exactly as their earlier,
//    slower forms (reference_formats.h) did.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/formats/formats.h"
#include "reference_formats.h"

namespace {

void check(bool ok, const char* what, std::string_view text) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_formats: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  __builtin_trap();
}

bool decimal_only(std::string_view text) {
  return text.find_first_of("$xX") == std::string_view::npos;
}

void same_as_before(std::string_view text) {
  for (const int32_t fallback : {0, -1, 7}) {
    check(orv::Text_To_Int(text, fallback) == orv::reference::Text_To_Int(text, fallback),
          "Text_To_Int changed", text);
  }
  for (const bool group : {false, true}) {
    check(orv::Encode_KNX_Address(text, group) == orv::reference::Encode_KNX_Address(text, group),
          "Encode_KNX_Address changed", text);
    for (const bool zero_allowed : {false, true}) {
      check(orv::Check_KNX_Address(text, group, zero_allowed) ==
                orv::reference::Check_KNX_Address(text, group, zero_allowed),
            "Check_KNX_Address changed", text);
    }
  }
}

void integers(std::string_view text) {
  const int32_t a = orv::Text_To_Int(text, 7);
  const int32_t b = orv::Text_To_Int(text, -9);
  check(a == b || (a == 7 && b == -9), "the fallback leaks into a number", text);
  if (a != b) return;  // no number
  check(orv::Text_To_Int(std::to_string(a), a == 0 ? 1 : 0) == a, "decimal form", text);

  if (decimal_only(text)) {
    float f = 0.0f;
    check(orv::Text_To_Real(text, '.', f), "an integer text is no real text", text);
    check(f == static_cast<float>(a), "the integer as a real", text);
  }
}

void reals(std::string_view text) {
  float dot = 0.0f;
  float comma = 0.0f;
  const bool ok = orv::Text_To_Real(text, '.', dot);
  check(ok == orv::Text_To_Real(text, ',', comma), "the separator changes the answer", text);
  if (!ok) {
    check(dot == 1.0f, "a refused real leaves 1.0", text);
    return;
  }
  check(std::isfinite(dot), "a real is finite", text);
  check(dot == comma, "the separator changes the value", text);
  char shortest[64];
  std::snprintf(shortest, sizeof shortest, "%.9g", static_cast<double>(dot));
  float back = 0.0f;
  check(orv::Text_To_Real(shortest, '.', back) && back == dot, "the printed real reads back", text);
}

void address(std::string_view text, bool group, bool zero_allowed) {
  const std::string_view t = orv::trim(text);
  if (orv::Check_KNX_Address(t, group, zero_allowed) != 0) {
    // Not valid: the encoder still answers something, without complaint.
    (void)orv::Encode_KNX_Address(text, group);
    return;
  }
  const uint16_t value = orv::Encode_KNX_Address(text, group);
  const std::string printed = orv::Format_KNX_Address(value, group);
  check(orv::Check_KNX_Address(printed, group, true) == 0, "the printed address is refused", text);
  check(orv::Is_Group_Address(printed) == group, "the printed address changes its kind", text);
  check(orv::Encode_KNX_Address(printed, group) == value, "the printed address encodes otherwise",
        text);
  if (!zero_allowed) check(value != 0, "a refused zero address was accepted", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  same_as_before(text);
  integers(text);
  reals(text);
  for (const bool group : {false, true}) {
    for (const bool zero_allowed : {false, true})
      address(text, group, zero_allowed);
  }
  (void)orv::Apci_Code(text);
  (void)orv::Priority_Code(text);
  (void)orv::Format_Code(text);
  return 0;
}
