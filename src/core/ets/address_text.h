// What the readers share: an address text of an export taken apart (address, range or neither)
// and the range path of an address from the range names by address prefix.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/ets/group_addresses.h"

namespace orv::ets::detail {

struct ParsedAddress {
  enum Kind { Address, Range, Bad } kind = Bad;
  std::uint16_t value = 0;
  AddressStyle style = AddressStyle::ThreeLevel;
  std::string text;    // blanks removed: "1/2/3"; a range "1/2/-"
  std::string prefix;  // a range's levels without the "-": "1/2"
};

// "1/2/3", "1/515", "300" are addresses (when valid group addresses); "1/-/-", "1/2/-", "1/-"
// ranges; anything else bad.
ParsedAddress parse_address(std::string_view text);

// Appends the address `parsed` named `name` to out.addresses and returns it for the reader's other
// fields; the first address gives out.style, the style of the whole export.
GroupAddress& add_address(Addresses& out, const ParsedAddress& parsed, std::string_view name);

// What a reader reports for a row whose address text is a range or bad (`line`: the CSV line, 0
// for the other formats).
Skipped not_an_address(const ParsedAddress& parsed, std::string_view name, std::string_view text,
                       int line);

// The prefixes that name the ranges holding an address: "1" and "1/2" for 1/2/3, "1" for 1/515,
// none for a free address.
std::vector<std::string> range_prefixes(std::string_view address);

// A range node appended to `out.ranges` (its name's control characters taken out); its index.
int add_range(Addresses& out, std::string_view name, int parent);

// The ranges of a CSV export, named by their rows ("1/2/-" names prefix "1/2"): an address's
// innermost named range, the nodes made when an address first needs them.
class PrefixRanges {
 public:
  void name(std::string prefix, std::string name) { names_.emplace(std::move(prefix), name); }
  int range_of(Addresses& out, std::string_view address);

 private:
  std::map<std::string, std::string, std::less<>> names_;
  std::map<std::string, int, std::less<>> nodes_;
};

// Walks the GroupRange and GroupAddress elements below `parent` in document order, without
// recursion (ranges nest to any depth in a stranger's file): each GroupRange becomes a node of
// out.ranges, and `address` is called for each GroupAddress with its innermost range's index.
void walk_group_ranges(Addresses& out, const pugi::xml_node& parent,
                       const std::function<void(const pugi::xml_node&, int)>& address);

// The element's name without a namespace prefix.
std::string_view local_name(const pugi::xml_node& node);

// The text as UTF-8: a byte-order mark (UTF-8, UTF-16 LE or BE), else UTF-8 when valid, else
// Windows-1252. Never fails: bytes that do not decode become U+FFFD.
std::string decode_text(std::string_view bytes);

}  // namespace orv::ets::detail
