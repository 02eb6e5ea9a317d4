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
#include "core/util/xml.h"

namespace orv::ets {

namespace {

// The element's name without a namespace prefix.
std::string_view local_name(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

struct Walk {
  Addresses& out;
  std::vector<std::string> path;

  void range(const pugi::xml_node& node) {
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = local_name(child);
      if (name == "GroupRange") {
        path.emplace_back(child.attribute("Name").as_string());
        range(child);
        path.pop_back();
      } else if (name == "GroupAddress") {
        address(child);
      }
    }
  }

  void address(const pugi::xml_node& node) {
    const char* name = node.attribute("Name").as_string();
    const char* text = node.attribute("Address").as_string();
    const detail::ParsedAddress parsed = detail::parse_address(text);
    if (parsed.kind != detail::ParsedAddress::Address) {
      out.skipped.push_back(detail::not_an_address(parsed, name, text, 0));
      return;
    }
    GroupAddress& a = detail::add_address(out, parsed, name);
    a.ranges = path;
    a.description = node.attribute("Description").as_string();
    a.datapoint = parse_datapoint(node.attribute("DPTs").as_string());
  }
};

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
  if (local_name(root) != "GroupAddress-Export") {
    r.failure = ReadFailure::Unreadable;
    r.message =
        std::string("not a group-address export: the root element is <") + root.name() + ">";
    return r;
  }
  Walk walk{r.data, {}};
  walk.range(root);
  drop_duplicates(r.data);
  return r;
}

}  // namespace orv::ets
