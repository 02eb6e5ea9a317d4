// The document tree on arbitrary bytes: the direct reader and pugixml give the same result, the
// same message and the same tree, and the attribute lookups agree with attribute(name) on every
// element. Never a crash, never a read outside the bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/util/xml_tree.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_xml_tree: %s\n", what);
  __builtin_trap();
}

// A few names the inputs are likely to hold (from the dictionary), and the empty one.
constexpr std::array<std::string_view, 6> kNames = {"", "A", "Bb", "Enable", "Source_Address",
                                                    "x"};

void check_lookups(const orv::XmlTree& tree) {
  orv::AttributeFinder finder(kNames);
  std::array<orv::XmlAttribute, kNames.size()> found;
  // Depth first over every element, the finder seeing them in document order.
  std::array<orv::XmlNode, 64> stack;
  std::size_t depth = 0;
  stack[depth++] = tree.document();
  while (depth != 0) {
    const orv::XmlNode node = stack[--depth];
    if (node.is_element()) {
      finder.find(node, found);
      for (std::size_t i = 1; i < kNames.size(); ++i)
        check(found[i] == node.attribute(kNames[i]), "the finder disagrees with attribute(name)");
    }
    for (orv::XmlNode c = node.first_child(); c && depth < stack.size(); c = c.next_sibling())
      stack[depth++] = c;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  orv::XmlTree direct;
  orv::XmlTree reference;
  const orv::XmlLoad a = direct.load_buffer(bytes, "doc.xml");
  const orv::XmlLoad b = reference.load_buffer(bytes, "doc.xml", orv::XmlReader::Pugixml);
  check(a.ok == b.ok, "the two ways disagree on success");
  check(a.message == b.message, "the two ways give different messages");
  check(orv::describe_tree(direct) == orv::describe_tree(reference), "the trees differ");
  check_lookups(direct);
  return 0;
}
