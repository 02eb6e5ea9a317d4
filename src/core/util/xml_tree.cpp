#include "core/util/xml_tree.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <pugixml.hpp>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__SSE2__) && !defined(ORVENDAL_NO_SIMD)
#include <emmintrin.h>
#endif

namespace orv {
namespace fs = std::filesystem;

// The direct reader takes a strict subset of what pugixml takes, and gives for it the tree pugixml
// gives with kXmlParseOptions:
//   - no NUL byte; an optional UTF-8 byte-order mark; a declaration "<?xml ...?>" only at the very
//     start, and then (without a mark) not naming Latin-1, which pugixml would convert;
//   - one root element; before and after it only blanks and comments;
//   - ASCII names; every attribute after a blank, its value quoted, without '&', '<', tab or line
//     break (pugixml would replace the character reference or the blank);
//   - text without '&' or carriage return; blank text only as pugixml keeps it (the only content of
//     its element), comments without carriage return;
//   - nothing else: no CDATA, DOCTYPE, processing instruction, top-level text or second root.
// Anything outside it is handed to pugixml, which also gives the message for a faulty document.
namespace {

// The direct reader may read this many bytes past the end of the document (they are NUL).
constexpr std::size_t kPadding = 16;

enum : uint8_t {
  kSpace = 1,
  kNameStart = 2,
  kName = 4,
  kValueStop = 8,  // ends the scan of an attribute value: a control character, & < and quotes
  kTextStop = 16,  // not in kept text or comments: & CR
};
constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> c{};
  for (int ch : {' ', '\t', '\n', '\r'})
    c[ch] |= kSpace;
  for (int ch = 'a'; ch <= 'z'; ++ch)
    c[ch] |= kNameStart | kName;
  for (int ch = 'A'; ch <= 'Z'; ++ch)
    c[ch] |= kNameStart | kName;
  c['_'] |= kNameStart | kName;
  c[':'] |= kNameStart | kName;
  for (int ch = '0'; ch <= '9'; ++ch)
    c[ch] |= kName;
  c['-'] |= kName;
  c['.'] |= kName;
  // NUL, tab, line feed and carriage return end a value; the other control characters up to 13
  // are left to pugixml too.
  for (int ch = 0; ch <= 13; ++ch)
    c[ch] |= kValueStop;
  for (int ch : {'&', '<', '"', '\''})
    c[ch] |= kValueStop;
  for (int ch : {'&', '\r'})
    c[ch] |= kTextStop;
  return c;
}();

inline bool is(char ch, uint8_t cls) {
  return (kClasses[static_cast<unsigned char>(ch)] & cls) != 0;
}

// The end of the run of name characters from p, and the first value stop from p: 16 bytes at a
// time where the processor has SSE2 (the document is followed by kPadding NUL bytes, which end
// both runs). ORVENDAL_NO_SIMD selects the portable loops (a test runs them on every machine).
#if defined(__SSE2__) && !defined(ORVENDAL_NO_SIMD)
inline const char* skip_name(const char* p) {
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                         _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    // '-' '.' '/' '0'-'9' ':', without '/'.
    const __m128i punct =
        _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('/')),
                         _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('-' - 1)),
                                       _mm_cmplt_epi8(v, _mm_set1_epi8(':' + 1))));
    const __m128i under = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
    const unsigned mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, punct), under)));
    if (mask != 0xFFFF) return p + std::countr_one(mask);
    p += 16;
  }
}

inline const char* find_value_stop(const char* p) {
  for (;;) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v);
    const __m128i marks = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                     _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(control, marks)));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
}
#else
inline const char* skip_name(const char* p) {
  while (is(*p, kName))
    ++p;
  return p;
}

inline const char* find_value_stop(const char* p) {
  while (!is(*p, kValueStop))
    ++p;
  return p;
}
#endif

// Bit i: p[i] is a value stop, for the 16 bytes at p (all readable).
#if defined(__SSE2__) && !defined(ORVENDAL_NO_SIMD)
inline uint32_t value_stops16(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(13)), v);
  const __m128i marks = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), _mm_cmpeq_epi8(v, _mm_set1_epi8('<'))),
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\''))));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(control, marks)));
}
#else
inline uint32_t value_stops16(const char* p) {
  uint32_t stops = 0;
  for (int i = 0; i < 16; ++i)
    if (is(p[i], kValueStop)) stops |= 1u << i;
  return stops;
}
#endif

// a == b for the short names of attributes: fixed-size loads instead of a call to memcmp.
inline bool same_name(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  auto load8 = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  auto load4 = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  if (n >= 8) {
    if (n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
    return load8(a.data()) == load8(b.data()) && load8(a.data() + n - 8) == load8(b.data() + n - 8);
  }
  if (n >= 4) {
    return load4(a.data()) == load4(b.data()) && load4(a.data() + n - 4) == load4(b.data() + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The first `what` in [from, to), or `to`.
inline const char* find_text(const char* from, const char* to, std::string_view what) {
  const std::string_view text(from, static_cast<std::size_t>(to - from));
  const std::size_t at = text.find(what);
  return at == std::string_view::npos ? to : from + at;
}

// The mask of the n (at most 32) lowest bits.
inline uint32_t low_bits(uint32_t n) {
  return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1;
}

// The end of the value at p quoted by p[-1] (the other quote is an ordinary character), or
// nullptr at a character the direct reader leaves to pugixml.
inline const char* end_of_value(const char* p) {
  const char quote = p[-1];
  for (;;) {
    p = find_value_stop(p);
    if (*p == quote) return p;
    if (*p != '"' && *p != '\'') return nullptr;
    ++p;
  }
}

// Whether the bytes at a and b agree where `mask` has a bit (32 bytes are readable at both).
inline bool same_prefix32(const char* a, const char* b, uint32_t mask) {
#if defined(__SSE2__) && !defined(ORVENDAL_NO_SIMD)
  const auto load = [](const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const uint32_t low = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(a), load(b))));
  const uint32_t high =
      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load(a + 16), load(b + 16))));
  return ((low | (high << 16)) & mask) == mask;
#else
  return std::memcmp(a, b, static_cast<std::size_t>(std::popcount(mask))) == 0;
#endif
}

}  // namespace

class DirectXmlReader {
 public:
  DirectXmlReader(std::string_view text, std::vector<XmlTree::Node>& nodes,
                  detail::RecordBuffer<XmlTree::Attribute>& attributes)
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        nodes_(nodes),
        attributes_(attributes) {}

  // False: the document is not of the plain form (the arrays then hold a part of it).
  bool read();

 private:
  // Open elements: the node and its last child so far.
  struct Open {
    uint32_t node;
    uint32_t last_child;
  };

  uint32_t offset(const char* p) const { return static_cast<uint32_t>(p - begin_); }
  void skip_blanks() {
    const char* p = p_;
    while (is(*p, kSpace))
      ++p;
    p_ = p;
  }
  bool starts_with(const char* p, std::string_view s) const {
    return static_cast<std::size_t>(end_ - p) >= s.size() &&
           std::memcmp(p, s.data(), s.size()) == 0;
  }
  bool has_stop(const char* b, const char* e) const {
    for (; b != e; ++b)
      if (is(*b, kTextStop)) return true;
    return false;
  }
  // Appends a node as the last child of the innermost open element (or of the document).
  uint32_t add(XmlKind kind) {
    const uint32_t index = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(XmlTree::Node{kind});
    Open& parent = open_.back();
    if (parent.last_child == XmlTree::kNone) {
      nodes_[parent.node].first_child = index;
    } else {
      nodes_[parent.last_child].next_sibling = index;
    }
    parent.last_child = index;
    return index;
  }
  bool attributes(uint32_t node, const char* limit);
  bool declaration(bool marked);
  bool comment();
  bool element();
  bool start_tag();
  bool end_tag();

  const char* begin_;
  const char* p_;
  const char* end_;
  std::vector<XmlTree::Node>& nodes_;
  detail::RecordBuffer<XmlTree::Attribute>& attributes_;
  std::vector<Open> open_;
  // From the end of a value (or of the element's name) to the start of the next value, as the
  // last element that had an attribute at that position spelled it (size 0: none, or longer than
  // 32 bytes).
  struct Segment {
    uint32_t offset, size;
    uint32_t name, name_size;
    uint32_t value_size;
  };
  static constexpr uint32_t kSegments = 64;
  std::array<Segment, kSegments> segments_{};
};

bool DirectXmlReader::read() {
  if (std::memchr(begin_, 0, static_cast<std::size_t>(end_ - begin_)) != nullptr) return false;
  open_.clear();
  open_.reserve(8);
  nodes_.push_back(XmlTree::Node{XmlKind::Document});
  open_.push_back(Open{0, XmlTree::kNone});
  const bool marked = starts_with(p_, "\xEF\xBB\xBF");
  if (marked) p_ += 3;
  if (starts_with(p_, "<?xml") && is(p_[5], kSpace) && !declaration(marked)) return false;
  bool root = false;
  for (;;) {
    skip_blanks();
    if (p_ == end_) return root;
    if (*p_ != '<') return false;
    if (starts_with(p_, "<!--")) {
      if (!comment()) return false;
      continue;
    }
    if (root || !is(p_[1], kNameStart)) return false;
    root = true;
    if (!element()) return false;
  }
}

// "<?xml" and a blank at p_: the attributes up to the first "?>", as pugixml reads them.
bool DirectXmlReader::declaration(bool marked) {
  const char* close = find_text(p_, end_, "?>");
  if (close == end_) return false;
  if (!marked) {
    // Without a mark, pugixml converts a document declared as Latin-1.
    std::string lower(p_, close);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char ch) {
      return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    });
    if (lower.find("latin1") != std::string::npos ||
        lower.find("iso-8859-1") != std::string::npos) {
      return false;
    }
  }
  const uint32_t node = add(XmlKind::Declaration);
  nodes_[node].name = offset(p_ + 2);
  nodes_[node].name_size = 3;
  p_ += 5;
  if (!attributes(node, close) || p_ != close) return false;
  p_ = close + 2;
  return true;
}

// Attributes up to `limit` (exclusive), each after a blank; p_ is left on the first character
// that is neither blank nor the start of an attribute. A local cursor: the compiler cannot keep
// a member pointer in a register across reads through a char pointer.
//
// The rows of a table spell their attributes alike: the bytes from the end of one value to the
// start of the next (the blank, the name, '=' and the quote) usually repeat those the same
// position had in an earlier element. Where they do, the same bytes parse the same way: the name
// is taken from there (stored once for all rows), and the value is first tried at the length it
// had there, so that finding the next attribute does not wait for the scan of this value.
bool DirectXmlReader::attributes(uint32_t node, const char* limit) {
  const uint32_t first = static_cast<uint32_t>(attributes_.size());
  nodes_[node].first_attribute = first;
  XmlTree::Attribute* out = attributes_.data() + first;
  XmlTree::Attribute* room_end = attributes_.data() + attributes_.capacity();
  const char* p = p_;
  uint32_t k = 0;
  for (;; ++k) {
    const char* value;
    uint32_t name_offset;
    uint32_t name_size;
    Segment* known = k < kSegments ? &segments_[k] : nullptr;
    if (known != nullptr && known->size != 0 && static_cast<std::size_t>(end_ - p) >= 32 &&
        same_prefix32(p, begin_ + known->offset, low_bits(known->size))) {
      value = p + known->size;
      name_offset = known->name;
      name_size = known->name_size;
      const uint32_t stops = value_stops16(value);
      const uint32_t length = known->value_size;
      if (length < 16 && (stops & low_bits(length + 1)) == (1u << length) &&
          value[length] == value[-1] && value + length < limit) {
        p = value + length;
      } else {
        const int first = std::countr_zero(stops);
        p = stops != 0 && value[first] == value[-1] ? value + first : end_of_value(value);
        if (p == nullptr || p >= limit) return false;
        known->value_size = static_cast<uint32_t>(p - value);
      }
    } else {
      if (p >= limit || !is(*p, kSpace)) break;
      const char* start = p;
      ++p;
      while (is(*p, kSpace))
        ++p;
      if (p >= limit || !is(*p, kNameStart)) break;
      const char* name = p;
      p = skip_name(p);
      name_offset = offset(name);
      name_size = static_cast<uint32_t>(p - name);
      while (is(*p, kSpace))
        ++p;
      if (*p != '=') return false;
      ++p;
      while (is(*p, kSpace))
        ++p;
      if (*p != '"' && *p != '\'') return false;
      value = p + 1;
      p = end_of_value(value);
      if (p == nullptr || p >= limit) return false;
      if (known != nullptr) {
        const uint32_t size = static_cast<uint32_t>(value - start);
        // A longer stretch is not remembered (size 0).
        *known = Segment{offset(start), size <= 32 ? size : 0, name_offset, name_size,
                         static_cast<uint32_t>(p - value)};
      }
    }
    if (out == room_end) {
      const std::size_t used = static_cast<std::size_t>(out - attributes_.data());
      attributes_.set_size(used);
      attributes_.reserve(used * 2 + 64);
      out = attributes_.data() + used;
      room_end = attributes_.data() + attributes_.capacity();
    }
    *out++ =
        XmlTree::Attribute{name_offset, name_size, offset(value), static_cast<uint32_t>(p - value)};
    ++p;
  }
  p_ = p;
  attributes_.set_size(static_cast<std::size_t>(out - attributes_.data()));
  nodes_[node].attribute_count = k;
  return true;
}

bool DirectXmlReader::comment() {
  const char* text = p_ + 4;
  const char* close = find_text(text, end_, "-->");
  if (close == end_ || has_stop(text, close)) return false;
  const uint32_t node = add(XmlKind::Comment);
  nodes_[node].value = offset(text);
  nodes_[node].value_size = static_cast<uint32_t>(close - text);
  p_ = close + 3;
  return true;
}

// "<name" at p_: the element and, unless it closes itself, its content up to its end tag.
bool DirectXmlReader::start_tag() {
  const char* name = p_ + 1;
  p_ = skip_name(name);
  const uint32_t node = add(XmlKind::Element);
  nodes_[node].name = offset(name);
  nodes_[node].name_size = static_cast<uint32_t>(p_ - name);
  if (!attributes(node, end_)) return false;
  if (*p_ == '>') {
    ++p_;
    open_.push_back(Open{node, XmlTree::kNone});
    return true;
  }
  if (p_[0] == '/' && p_[1] == '>') {
    p_ += 2;
    return true;
  }
  return false;
}

// "</" at p_: the end tag of the innermost open element, its name exactly.
bool DirectXmlReader::end_tag() {
  const XmlTree::Node& node = nodes_[open_.back().node];
  p_ += 2;
  if (static_cast<uint32_t>(end_ - p_) < node.name_size ||
      std::memcmp(p_, begin_ + node.name, node.name_size) != 0) {
    return false;
  }
  p_ += node.name_size;
  if (is(*p_, kName)) return false;
  skip_blanks();
  if (*p_ != '>') return false;
  ++p_;
  open_.pop_back();
  return true;
}

// The root element at p_, with everything inside it.
bool DirectXmlReader::element() {
  const std::size_t outside = open_.size();
  if (!start_tag()) return false;
  while (open_.size() > outside) {
    const char* text = p_;
    const char* lt =
        static_cast<const char*>(std::memchr(p_, '<', static_cast<std::size_t>(end_ - p_)));
    if (lt == nullptr) return false;
    if (lt != text) {
      const bool blank = std::all_of(text, lt, [](char ch) { return is(ch, kSpace); });
      // pugixml keeps blank text only when it is all its element holds.
      if (!blank || (lt[1] == '/' && open_.back().last_child == XmlTree::kNone)) {
        if (has_stop(text, lt)) return false;
        const uint32_t node = add(XmlKind::Text);
        nodes_[node].value = offset(text);
        nodes_[node].value_size = static_cast<uint32_t>(lt - text);
      }
    }
    p_ = lt;
    if (p_[1] == '/') {
      if (!end_tag()) return false;
    } else if (starts_with(p_, "<!--")) {
      if (!comment()) return false;
    } else if (is(p_[1], kNameStart)) {
      if (!start_tag()) return false;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

XmlKind kind_of(pugi::xml_node_type type) {
  // In the order of pugi::xml_node_type: null, document, element, pcdata, cdata, comment, pi,
  // declaration, doctype.
  static constexpr XmlKind kKinds[] = {XmlKind::Document, XmlKind::Document,    XmlKind::Element,
                                       XmlKind::Text,     XmlKind::CData,       XmlKind::Comment,
                                       XmlKind::Pi,       XmlKind::Declaration, XmlKind::Doctype};
  const auto i = static_cast<std::size_t>(type);
  return i < std::size(kKinds) ? kKinds[i] : XmlKind::Document;
}

// Documents are far below this; offsets are 32 bits.
constexpr std::size_t kMaxDocumentSize = std::size_t{1} << 31;

std::string too_large(const std::string& name) {
  return name + ": the document is larger than 2 GiB";
}

enum class ReadOutcome { Read, Absent, Folder, Failed };

#ifndef _WIN32
// Reads the whole file into `out`: one open, one fstat, then read() until the end (a file that
// grows meanwhile is read to its end).
ReadOutcome read_whole(const fs::path& path, detail::RecordBuffer<char>& out, std::string& error) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    std::error_code ec;
    if (!fs::exists(path, ec)) return ReadOutcome::Absent;
    error = path.string() + ": " + std::generic_category().message(err);
    return ReadOutcome::Failed;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return ReadOutcome::Folder;
  }
  std::size_t expected = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  if (expected >= kMaxDocumentSize) expected = kMaxDocumentSize;
  out.reserve(expected + 1 + kPadding);
  for (;;) {
    if (out.capacity() - out.size() < kPadding + 1) out.reserve(out.capacity() * 2);
    const std::size_t room = out.capacity() - out.size() - kPadding;
    const ssize_t got = ::read(fd, out.data() + out.size(), room);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = path.string() + ": " + std::generic_category().message(errno);
      ::close(fd);
      return ReadOutcome::Failed;
    }
    if (got == 0 || out.size() > kMaxDocumentSize) break;
    out.set_size(out.size() + static_cast<std::size_t>(got));
  }
  ::close(fd);
  return ReadOutcome::Read;
}
#else
ReadOutcome read_whole(const fs::path& path, detail::RecordBuffer<char>& out, std::string& error) {
  out.clear();
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (!fs::exists(status)) return ReadOutcome::Absent;
  if (fs::is_directory(status)) return ReadOutcome::Folder;
  std::FILE* f = ::_wfopen(path.c_str(), L"rb");
  if (f == nullptr) {
    error = path.string() + ": " + std::generic_category().message(errno);
    return ReadOutcome::Failed;
  }
  char chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) != 0 && out.size() <= kMaxDocumentSize)
    out.append(chunk, got);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) {
    error = path.string() + ": " + std::generic_category().message(EIO);
    return ReadOutcome::Failed;
  }
  return ReadOutcome::Read;
}
#endif

}  // namespace

void XmlTree::clear() {
  nodes_.clear();
  attributes_.clear();
  direct_ = false;
}

XmlLoad XmlTree::load_file(const fs::path& path, XmlReader reader) {
  clear();
  XmlLoad out;
  switch (read_whole(path, text_, out.message)) {
    case ReadOutcome::Absent:
      return XmlLoad{};
    case ReadOutcome::Folder:
      out.exists = true;
      out.message = path.string() + ": is a folder, not a document";
      return out;
    case ReadOutcome::Failed:
      text_.clear();
      out.exists = true;
      return out;
    case ReadOutcome::Read:
      break;
  }
  return parse(path.string(), reader);
}

XmlLoad XmlTree::load_buffer(std::string_view bytes, const std::string& name, XmlReader reader) {
  clear();
  text_.clear();
  text_.append(bytes.data(), bytes.size());
  return parse(name, reader);
}

XmlLoad XmlTree::parse(const std::string& name, XmlReader reader) {
  XmlLoad out;
  out.exists = true;
  if (text_.size() >= kMaxDocumentSize) {
    text_.clear();
    out.message = too_large(name);
    return out;
  }
  if (reader == XmlReader::Auto) {
    nodes_.reserve(text_.size() / 256 + 16);
    // An attribute takes at least 5 bytes, mostly 15 and more.
    attributes_.reserve(text_.size() / 8 + 16);
    const std::size_t size = text_.size();
    static constexpr char kZeros[kPadding] = {};
    text_.append(kZeros, kPadding);
    const std::string_view document(text_.data(), size);
    if (DirectXmlReader(document, nodes_, attributes_).read()) {
      direct_ = true;
      out.ok = true;
      return out;
    }
    clear();
    text_.set_size(size);
  }
  pugi::xml_document doc;
  const XmlLoad load = load_xml_buffer(doc, std::string_view(text_.data(), text_.size()), name);
  text_.clear();
  if (!load.ok) {
    nodes_.push_back(Node{XmlKind::Document});
    return load;
  }
  copy_from(doc);
  return load;
}

uint32_t XmlTree::copy_text(std::string_view text) {
  const uint32_t at = static_cast<uint32_t>(text_.size());
  text_.append(text.data(), text.size());
  return at;
}

void XmlTree::copy_from(const pugi::xml_document& doc) {
  nodes_.push_back(Node{XmlKind::Document});
  struct Step {
    pugi::xml_node source;
    uint32_t parent;
  };
  std::vector<Step> todo;
  std::vector<uint32_t> last_child = {kNone};  // by node index
  // Depth first, in document order: the children of a node are pushed in reverse.
  auto push_children = [&todo](const pugi::xml_node& source, uint32_t parent) {
    const std::size_t at = todo.size();
    for (pugi::xml_node c = source.first_child(); c; c = c.next_sibling())
      todo.push_back(Step{c, parent});
    std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(at), todo.end());
  };
  push_children(doc, 0);
  while (!todo.empty()) {
    const Step step = todo.back();
    todo.pop_back();
    const uint32_t index = static_cast<uint32_t>(nodes_.size());
    Node node{kind_of(step.source.type())};
    const std::string_view name = step.source.name();
    const std::string_view value = step.source.value();
    node.name = copy_text(name);
    node.name_size = static_cast<uint32_t>(name.size());
    node.value = copy_text(value);
    node.value_size = static_cast<uint32_t>(value.size());
    node.first_attribute = static_cast<uint32_t>(attributes_.size());
    for (pugi::xml_attribute a = step.source.first_attribute(); a; a = a.next_attribute()) {
      const std::string_view an = a.name();
      const std::string_view av = a.value();
      const uint32_t n = copy_text(an);
      const uint32_t v = copy_text(av);
      attributes_.push_back(
          Attribute{n, static_cast<uint32_t>(an.size()), v, static_cast<uint32_t>(av.size())});
    }
    node.attribute_count = static_cast<uint32_t>(attributes_.size()) - node.first_attribute;
    nodes_.push_back(node);
    last_child.push_back(kNone);
    if (last_child[step.parent] == kNone) {
      nodes_[step.parent].first_child = index;
    } else {
      nodes_[last_child[step.parent]].next_sibling = index;
    }
    last_child[step.parent] = index;
    push_children(step.source, index);
  }
}

XmlNode XmlTree::document() const {
  if (nodes_.empty()) return {};
  return XmlNode(this, 0);
}

XmlNode XmlTree::first_element() const {
  for (XmlNode n = first_child(); n; n = n.next_sibling()) {
    if (n.kind() == XmlKind::Element) return n;
  }
  return {};
}

XmlNode XmlNode::child(std::string_view name) const {
  for (XmlNode c = first_child(); c; c = c.next_sibling()) {
    if (c.kind() == XmlKind::Element && c.name() == name) return c;
  }
  return {};
}

XmlAttribute XmlNode::attribute(std::string_view name) const {
  const std::size_t n = attribute_count();
  for (std::size_t i = 0; i < n; ++i) {
    XmlAttribute a = attribute(i);
    if (a.name() == name) return a;
  }
  return {};
}

void find_attributes(const XmlNode& element, std::span<const std::string_view> names,
                     std::span<XmlAttribute> out) {
  AttributeFinder(names).find(element, out);
}

AttributeFinder::AttributeFinder(std::span<const std::string_view> names)
    : names_(names.first(std::min<std::size_t>(names.size(), 64))) {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (!names_[i].empty()) wanted_ |= uint64_t{1} << i;
  }
}

void AttributeFinder::find(const XmlNode& element, std::span<XmlAttribute> out) {
  const std::size_t n = names_.size();
  const std::size_t count = element.attribute_count();
  if (count == 0 || wanted_ == 0) {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = XmlAttribute();
    return;
  }
  const XmlTree& tree = *element.tree_;
  if (tree_ != &tree) {
    tree_ = &tree;
    slots_.fill(Slot{});
    last_count_ = kRemembered + 1;
  }
  const uint32_t first = tree.nodes_[element.index_].first_attribute;
  const XmlTree::Attribute* raw = tree.attributes_.data() + first;
  auto key_of = [raw](std::size_t k) { return uint64_t{raw[k].name} << 32 | raw[k].name_size; };

  // Spelled like the last element: the same positions.
  if (count == last_count_) {
    std::size_t k = 0;
    while (k < count && key_of(k) == last_keys_[k])
      ++k;
    if (k == count) {
      for (std::size_t i = 0; i < n; ++i) {
        out[i] = positions_[i] == kNoPosition ? XmlAttribute()
                                              : XmlAttribute(&tree, first + positions_[i]);
      }
      return;
    }
  }

  for (std::size_t i = 0; i < n; ++i)
    out[i] = XmlAttribute();
  const bool remember = count <= kRemembered;
  if (remember) positions_.fill(kNoPosition);
  uint64_t missing = wanted_;
  for (std::size_t k = 0; k < count; ++k) {
    const uint64_t key = key_of(k);
    if (remember) last_keys_[k] = key;
    if (missing == 0) continue;  // the keys are still remembered
    std::size_t i;
    if (k < kRemembered && slots_[k].key == key) {
      i = slots_[k].index;
    } else {
      const std::string_view name(tree.text_.data() + raw[k].name, raw[k].name_size);
      i = 0;
      while (i < n && !same_name(names_[i], name))
        ++i;
      if (i == n) i = kNoName;
      if (k < kRemembered) slots_[k] = Slot{key, i};
    }
    // The first attribute of a name counts, as with attribute(name).
    if (i != kNoName && (missing & (uint64_t{1} << i)) != 0) {
      out[i] = XmlAttribute(&tree, first + static_cast<uint32_t>(k));
      if (remember) positions_[i] = static_cast<uint8_t>(k);
      missing &= ~(uint64_t{1} << i);
    }
  }
  last_count_ = remember ? count : kRemembered + 1;
}

std::string describe_tree(const XmlTree& tree) {
  static constexpr const char* kKinds[] = {"document", "element",     "text", "cdata",
                                           "comment",  "declaration", "pi",   "doctype"};
  std::string out;
  struct Step {
    XmlNode node;
    int depth;
  };
  std::vector<Step> todo;
  if (XmlNode d = tree.document()) todo.push_back(Step{d, 0});
  while (!todo.empty()) {
    const Step s = todo.back();
    todo.pop_back();
    out.append(static_cast<std::size_t>(s.depth) * 2, ' ');
    out += kKinds[static_cast<int>(s.node.kind())];
    out += " [";
    out += s.node.name();
    out += "] [";
    out += s.node.value();
    out += "]";
    for (std::size_t i = 0; i < s.node.attribute_count(); ++i) {
      const XmlAttribute a = s.node.attribute(i);
      out += " [";
      out += a.name();
      out += "]=[";
      out += a.value();
      out += "]";
    }
    out += "\n";
    const std::size_t at = todo.size();
    for (XmlNode c = s.node.first_child(); c; c = c.next_sibling())
      todo.push_back(Step{c, s.depth + 1});
    std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(at), todo.end());
  }
  return out;
}

}  // namespace orv
