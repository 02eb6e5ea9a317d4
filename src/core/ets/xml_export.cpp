// The XML group-address export: GroupRange elements nested to any depth (two levels in a
// three-level project, one in a two-level project, any in a free-level project, where a range may
// hold addresses and sub-ranges side by side), each GroupAddress with its address in the
// project's style and, in the newer form, DPTs whose last entry is the address's own type.
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/ets/address_text.h"
#include "core/ets/group_addresses.h"
#include "core/util/control_chars.h"
#include "core/util/xml.h"

namespace orv::ets {

namespace {

// One GroupAddress element of range `range`.
void address(Addresses& out, const pugi::xml_node& node, int range) {
  const char* name = node.attribute("Name").as_string();
  const char* text = node.attribute("Address").as_string();
  const detail::ParsedAddress parsed = detail::parse_address(text);
  if (parsed.kind != detail::ParsedAddress::Address) {
    out.skipped.push_back(detail::not_an_address(parsed, name, text, 0));
    return;
  }
  GroupAddress& a = detail::add_address(out, parsed, name);
  a.range = range;
  a.description = without_control_chars(node.attribute("Description").as_string());
  a.datapoint = parse_datapoint(node.attribute("DPTs").as_string());
}

}  // namespace

ReadResult read_xml_export(std::string_view bytes) {
  ReadResult r;
  pugi::xml_document doc;
  const XmlLoad load = load_xml_buffer(doc, bytes, "XML export");
  if (!load.ok) {
    r.failure = ReadFailure::Unreadable;
    r.message = load.message;
    return r;
  }
  const pugi::xml_node root = first_element(doc);
  if (detail::local_name(root) != "GroupAddress-Export") {
    r.failure = ReadFailure::Unreadable;
    r.message = "not a group-address export: the root element is <" +
                without_control_chars(root.name()) + ">";
    return r;
  }
  detail::walk_group_ranges(
      r.data, root, [&r](const pugi::xml_node& node, int range) { address(r.data, node, range); });
  drop_duplicates(r.data);
  return r;
}

}  // namespace orv::ets
