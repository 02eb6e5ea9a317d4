// The configuration documents as the readers see them: a read-only tree held in three flat arrays
// (the bytes, the nodes, the attributes), built in one pass.
//
// The documents the windows write, and most written by hand or by scripts, are plain XML: UTF-8
// or ASCII, elements with quoted attributes, comments, text without character references. Those
// are read directly, without building a pugixml DOM first. Anything else (a character reference,
// CDATA, a DOCTYPE, UTF-16, a Latin-1 declaration, a line break inside a value, a fault) goes to
// pugixml, whose tree is copied into the same arrays: both ways give the same tree for every
// document the direct way takes, and a document pugixml refuses gives pugixml's message.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/xml.h"

namespace orv {

namespace detail {

// A growing array of trivially copyable records whose reserved room is left uninitialised: the
// reader writes each record once, through a plain pointer.
template <class T>
class RecordBuffer {
 public:
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  void clear() { size_ = 0; }
  void set_size(std::size_t n) { size_ = n; }
  void reserve(std::size_t n) {
    if (n <= capacity_) return;
    auto bigger = std::make_unique_for_overwrite<T[]>(n);
    if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_ * sizeof(T));
    data_ = std::move(bigger);
    capacity_ = n;
  }
  void push_back(const T& v) {
    if (size_ == capacity_) reserve(capacity_ < 32 ? 64 : capacity_ * 2);
    data_[size_++] = v;
  }
  void append(const T* p, std::size_t n) {
    if (capacity_ - size_ < n) reserve(std::max(size_ + n, capacity_ * 2));
    if (n != 0) std::memcpy(data_.get() + size_, p, n * sizeof(T));
    size_ += n;
  }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace detail

enum class XmlKind : uint8_t { Document, Element, Text, CData, Comment, Declaration, Pi, Doctype };

// Which way a document is read: Auto reads plain documents directly and gives the rest to
// pugixml; Pugixml always takes pugixml (tests compare the two).
enum class XmlReader : uint8_t { Auto, Pugixml };

class XmlTree;
class XmlNode;

namespace detail {

// What an attribute or a node handle holds: the tree and the index of the record in it.
template <class Self>
class TreeHandle {
 public:
  explicit operator bool() const { return tree_ != nullptr; }
  friend bool operator==(const Self& a, const Self& b) {
    return a.tree_ == b.tree_ && a.index_ == b.index_;
  }

 protected:
  TreeHandle() = default;
  TreeHandle(const XmlTree* tree, uint32_t index) : tree_(tree), index_(index) {}
  const XmlTree* tree_ = nullptr;
  uint32_t index_ = 0;
};

}  // namespace detail

// An attribute of an XmlTree, or no attribute (false).
class XmlAttribute : public detail::TreeHandle<XmlAttribute> {
 public:
  XmlAttribute() = default;
  std::string_view name() const;
  std::string_view value() const;  // "" for the absent attribute

 private:
  friend class XmlNode;
  friend class AttributeFinder;
  using TreeHandle::TreeHandle;
};

// A node of an XmlTree, or no node (false). Valid while its tree lives and is not reloaded.
class XmlNode : public detail::TreeHandle<XmlNode> {
 public:
  XmlNode() = default;

  XmlKind kind() const;
  bool is_element() const { return tree_ && kind() == XmlKind::Element; }
  // An element's (or declaration's, processing instruction's) name.
  std::string_view name() const;
  // The text of a text, CDATA, comment, processing instruction or DOCTYPE node.
  std::string_view value() const;

  XmlNode first_child() const;
  XmlNode next_sibling() const;
  // The first child element named `name`.
  XmlNode child(std::string_view name) const;

  std::size_t attribute_count() const;
  XmlAttribute attribute(std::size_t i) const;
  // The first attribute named `name`.
  XmlAttribute attribute(std::string_view name) const;

 private:
  friend class XmlTree;
  friend class AttributeFinder;
  using TreeHandle::TreeHandle;
};

class XmlTree {
 public:
  // Loads `path`. A missing file gives exists == false and an empty tree; a folder, an unreadable
  // file or a document pugixml refuses gives ok == false and a message naming the file (the
  // parser's description with its offset).
  XmlLoad load_file(const std::filesystem::path& path, XmlReader reader = XmlReader::Auto);
  // The same from bytes (tests, fuzzing); `name` names them in a message.
  XmlLoad load_buffer(std::string_view bytes, const std::string& name,
                      XmlReader reader = XmlReader::Auto);

  // The document node: its children are the top-level nodes (declaration, comments, the root).
  XmlNode document() const;
  XmlNode first_child() const { return document().first_child(); }
  // The first top-level element: the root of the configuration documents, whatever its name.
  // Leading comments and a declaration are skipped.
  XmlNode first_element() const;

  // Whether the last load read the document directly (without pugixml).
  bool read_directly() const { return direct_; }

  // Node and attribute records: offsets into the text (internal to the reader).
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Node {
    XmlKind kind;
    uint32_t name = 0, name_size = 0;
    uint32_t value = 0, value_size = 0;
    uint32_t first_child = kNone, next_sibling = kNone;
    uint32_t first_attribute = 0, attribute_count = 0;
  };
  struct Attribute {
    uint32_t name, name_size, value, value_size;
  };

 private:
  friend class XmlNode;
  friend class XmlAttribute;
  friend class DirectXmlReader;
  friend class AttributeFinder;

  XmlLoad parse(const std::string& name, XmlReader reader);
  void clear();
  void copy_from(const pugi::xml_document& doc);
  uint32_t copy_text(std::string_view text);
  std::string_view view(uint32_t offset, uint32_t size) const {
    return std::string_view(text_.data() + offset, size);
  }

  // The document's bytes (followed by NUL bytes for the direct reader); after pugixml, its
  // names and values.
  detail::RecordBuffer<char> text_;
  std::vector<Node> nodes_;
  detail::RecordBuffer<Attribute> attributes_;
  bool direct_ = false;
};

// The accessors are inline: the readers call them for every attribute.
inline std::string_view XmlAttribute::name() const {
  if (!tree_) return {};
  const XmlTree::Attribute& a = tree_->attributes_[index_];
  return tree_->view(a.name, a.name_size);
}

inline std::string_view XmlAttribute::value() const {
  if (!tree_) return {};
  const XmlTree::Attribute& a = tree_->attributes_[index_];
  return tree_->view(a.value, a.value_size);
}

inline XmlKind XmlNode::kind() const {
  return tree_ ? tree_->nodes_[index_].kind : XmlKind::Document;
}

inline std::string_view XmlNode::name() const {
  if (!tree_) return {};
  const XmlTree::Node& n = tree_->nodes_[index_];
  return tree_->view(n.name, n.name_size);
}

inline std::string_view XmlNode::value() const {
  if (!tree_) return {};
  const XmlTree::Node& n = tree_->nodes_[index_];
  return tree_->view(n.value, n.value_size);
}

inline XmlNode XmlNode::first_child() const {
  if (!tree_) return {};
  const uint32_t c = tree_->nodes_[index_].first_child;
  return c == XmlTree::kNone ? XmlNode() : XmlNode(tree_, c);
}

inline XmlNode XmlNode::next_sibling() const {
  if (!tree_) return {};
  const uint32_t s = tree_->nodes_[index_].next_sibling;
  return s == XmlTree::kNone ? XmlNode() : XmlNode(tree_, s);
}

inline std::size_t XmlNode::attribute_count() const {
  return tree_ ? tree_->nodes_[index_].attribute_count : 0;
}

inline XmlAttribute XmlNode::attribute(std::size_t i) const {
  if (i >= attribute_count()) return {};
  return XmlAttribute(tree_, tree_->nodes_[index_].first_attribute + static_cast<uint32_t>(i));
}

// The first attribute of `element` named names[i], into out[i] (the absent attribute where there
// is none), for every i; `out` holds at least names.size() entries (at most 64 names are looked
// for, all different). AttributeFinder::find, for one element.
void find_attributes(const XmlNode& element, std::span<const std::string_view> names,
                     std::span<XmlAttribute> out);

// find_attributes for the rows of one table, in one tree: it remembers which of the names each
// position held in the rows before, so that rows spelled alike (the reader stores such a name
// once) cost no name comparison. The names must differ from each other.
class AttributeFinder {
 public:
  explicit AttributeFinder(std::span<const std::string_view> names);
  void find(const XmlNode& element, std::span<XmlAttribute> out);

 private:
  static constexpr std::size_t kRemembered = 64;
  static constexpr uint8_t kNoName = 0xFF;
  std::span<const std::string_view> names_;
  uint64_t wanted_ = 0;  // bit i: names[i] is looked for (not empty)
  const XmlTree* tree_ = nullptr;
  // Position k of a row: the stored name last seen there (offset and size in one key; kNoKey:
  // nothing yet) and which of the names it is.
  static constexpr uint64_t kNoKey = ~uint64_t{0};
  struct Slot {
    uint64_t key = kNoKey;
    std::size_t index = 0;
  };
  std::array<Slot, kRemembered> slots_{};
  // The last element: the keys of its attributes (when it had at most kRemembered) and, for each
  // name, the position of its attribute (kNoPosition: none). An element spelled exactly alike
  // takes the same positions.
  static constexpr uint8_t kNoPosition = 0xFF;
  std::size_t last_count_ = kRemembered + 1;
  std::array<uint64_t, kRemembered> last_keys_{};
  std::array<uint8_t, kRemembered> positions_{};
};

// A canonical dump of the tree (kinds, names, values, attributes, nesting), one node per line:
// tests compare the two ways of reading with it.
std::string describe_tree(const XmlTree& tree);

}  // namespace orv
