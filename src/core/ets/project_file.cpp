// The project file: a zip archive with the project folder P-XXXX/ (project.xml with the address
// style, 0.xml with the installation's group addresses), or, when the project is protected, an
// inner archive P-XXXX.zip holding the same files encrypted: ZipCrypto with the password as typed
// (older tool versions) or WinZip AES-256 with a password derived from it (the newer ones).
//
// A project file comes from anyone. Its entries are read as streams, and of an installation file
// only the GroupAddresses elements are kept; what is unpacked is counted against ProjectLimits.
// Only the group addresses are read. A group address's Data Secure key (its Key attribute) only
// marks it secured: the key is never copied, and every buffer that held decrypted text, the
// password or the derived password is wiped before it is let go.
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/ets/address_text.h"
#include "core/ets/group_addresses.h"
#include "core/formats/formats.h"
#include "core/util/control_chars.h"

namespace orv::ets {

namespace {

// Text that held a password, a key or decrypted bytes: wiped when it goes, and its old storage
// wiped whenever it grows.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { append(text); }
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { wipe(); }

  void append(std::string_view more) {
    if (text_.size() + more.size() > text_.capacity()) {
      std::string bigger;
      bigger.reserve(std::max(text_.capacity() * 2, text_.size() + more.size()));
      bigger.append(text_);
      wipe();
      text_.swap(bigger);
    }
    text_.append(more);
  }
  // Drops the first `n` bytes; the bytes left behind are wiped.
  void drop_front(std::size_t n) {
    n = std::min(n, text_.size());
    std::memmove(text_.data(), text_.data() + n, text_.size() - n);
    OPENSSL_cleanse(text_.data() + text_.size() - n, n);
    text_.resize(text_.size() - n);
  }
  void wipe() {
    if (!text_.empty()) OPENSSL_cleanse(text_.data(), text_.size());
    text_.clear();
  }
  std::string& str() { return text_; }
  const std::string& str() const { return text_; }

 private:
  std::string text_;
};

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Opens an archive held in memory (the bytes must outlive it).
Zip open_zip(std::string_view bytes, std::string& message) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    message = zip_error_strerror(&error);
    zip_error_fini(&error);
    return nullptr;
  }
  zip_t* z = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (z == nullptr) {
    message = std::string("not a readable zip archive: ") + zip_error_strerror(&error);
    zip_source_free(source);
  }
  zip_error_fini(&error);
  return Zip(z);
}

std::string byte_text(std::uint64_t bytes) {
  if (bytes >= (1U << 20) && bytes % (1U << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

enum class EntryRead { Ok, WrongPassword, Damaged, OverLimit, Cancelled };

// Reads entries as streams and counts what they unpack against the limits.
class Unpacker {
 public:
  Unpacker(const ProjectLimits& limits, const std::atomic<bool>* cancel)
      : limits_(limits), cancel_(cancel) {}

  // Reads entry `index`, decrypting with `password` when it is encrypted, and hands each piece to
  // `sink`. A wrong ZipCrypto password can pass the header's one-byte check and only give garbage
  // (a broken stream or a CRC error): every failure of such an entry is the password's. An AES
  // entry checks the password before its first byte (the two-byte verifier): a failure after that
  // is damage.
  EntryRead read(zip_t* z, zip_uint64_t index, const char* password,
                 const std::function<void(std::string_view)>& sink) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0) {
      message = zip_strerror(z);
      return EntryRead::Damaged;
    }
    const std::string name = without_control_chars(
        (st.valid & ZIP_STAT_NAME) != 0 ? st.name : "entry " + std::to_string(index),
        LineBreaks::Blank);
    const bool encrypted =
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
    const bool aes = encrypted && (st.encryption_method == ZIP_EM_AES_128 ||
                                   st.encryption_method == ZIP_EM_AES_192 ||
                                   st.encryption_method == ZIP_EM_AES_256);
    std::unique_ptr<zip_file_t, FileCloser> file(
        zip_fopen_index_encrypted(z, index, 0, encrypted ? password : nullptr));
    if (!file) {
      const int code = zip_error_code_zip(zip_get_error(z));
      message = name + ": " + zip_strerror(z);
      if (encrypted && (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD))
        return EntryRead::WrongPassword;
      return EntryRead::Damaged;
    }
    const std::uint64_t packed = (st.valid & ZIP_STAT_COMP_SIZE) != 0 ? st.comp_size : 0;
    std::array<char, 65536> chunk;
    std::uint64_t unpacked = 0;
    EntryRead result = EntryRead::Ok;
    for (;;) {
      const zip_int64_t n = zip_fread(file.get(), chunk.data(), chunk.size());
      if (n < 0) {
        message = name + ": " + zip_file_strerror(file.get());
        result = encrypted && !aes ? EntryRead::WrongPassword : EntryRead::Damaged;
        break;
      }
      if (n == 0) break;
      if (cancel_ != nullptr && cancel_->load()) {
        message = "cancelled";
        result = EntryRead::Cancelled;
        break;
      }
      const auto got = static_cast<std::uint64_t>(n);
      unpacked += got;
      total_ += got;
      if (unpacked > limits_.entry_bytes) {
        message = name + " unpacks to more than " + byte_text(limits_.entry_bytes) +
                  " (the limit for one entry)";
        result = EntryRead::OverLimit;
      } else if (total_ > limits_.total_bytes) {
        message = "the entries read unpack to more than " + byte_text(limits_.total_bytes) +
                  " (the limit for one project file)";
        result = EntryRead::OverLimit;
      } else if (unpacked > limits_.ratio_from &&
                 unpacked / std::max<std::uint64_t>(packed, 1) > limits_.ratio) {
        message = name + " unpacks to more than " + std::to_string(limits_.ratio) +
                  " times its packed size (the limit for one entry)";
        result = EntryRead::OverLimit;
      }
      if (result != EntryRead::Ok) break;
      sink(std::string_view(chunk.data(), got));
    }
    OPENSSL_cleanse(chunk.data(), chunk.size());
    return result;
  }

  const ProjectLimits& limits() const { return limits_; }
  std::string message;

 private:
  const ProjectLimits& limits_;
  const std::atomic<bool>* cancel_;
  std::uint64_t total_ = 0;
};

// The GroupAddresses elements of an installation file as it streams past: from each
// "<GroupAddresses" tag to the first "</GroupAddresses>" after it. The rest (the devices, most of
// a real project) is never held.
class GroupAddressSpans {
 public:
  void feed(std::string_view piece) {
    SecretText rest;  // what follows a closed span, searched again
    while (!piece.empty()) {
      if (!inside_) {
        // Bytes before an opening tag go; a tag cut by the piece's end waits for the next one.
        pending_.append(piece);
        piece = {};
        const std::size_t at = find_open(pending_.str());
        if (at == std::string::npos) {
          const std::size_t keep = std::min(pending_.str().size(), kOpen.size());
          pending_.drop_front(pending_.str().size() - keep);
          continue;
        }
        pending_.drop_front(at);
        if (pending_.str().size() <= kOpen.size()) continue;  // the character after it is to come
        inside_ = true;
        searched_ = 0;
        spans_.push_back(std::make_unique<SecretText>(pending_.str()));
        pending_.wipe();
      } else {
        spans_.back()->append(piece);
        piece = {};
      }
      // Inside: the closing tag ends the span; what follows it is searched again.
      std::string& span = spans_.back()->str();
      const std::size_t close = span.find(kClose, searched_);
      if (close == std::string::npos) {
        searched_ = span.size() >= kClose.size() ? span.size() - kClose.size() + 1 : 0;
        continue;
      }
      const std::size_t end = close + kClose.size();
      SecretText next(std::string_view(span).substr(end));
      OPENSSL_cleanse(span.data() + end, span.size() - end);
      span.resize(end);
      inside_ = false;
      rest.wipe();
      rest.str().swap(next.str());
      piece = rest.str();
    }
  }

  // The complete spans; nothing when a span was left open at the end of the file.
  std::vector<std::unique_ptr<SecretText>> finish() {
    if (inside_) spans_.clear();
    return std::move(spans_);
  }

 private:
  static constexpr std::string_view kOpen = "<GroupAddresses";
  static constexpr std::string_view kClose = "</GroupAddresses>";

  // The first "<GroupAddresses" followed by the end of the name (or by nothing yet).
  static std::size_t find_open(std::string_view text) {
    for (std::size_t from = 0;;) {
      const std::size_t at = text.find(kOpen, from);
      if (at == std::string_view::npos) return at;
      const std::size_t after = at + kOpen.size();
      if (after == text.size()) return at;
      const char c = text[after];
      if (c == '>' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/') return at;
      from = at + 1;
    }
  }

  bool inside_ = false;
  std::size_t searched_ = 0;
  SecretText pending_;
  std::vector<std::unique_ptr<SecretText>> spans_;
};

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The file name after the last "/".
std::string_view base_name(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// "0.xml" .. "99.xml" (the schema has 0 .. 16).
bool is_installation_file(std::string_view name) {
  const std::string_view base = base_name(name);
  if (base.size() < 5 || lower(base.substr(base.size() - 4)) != ".xml") return false;
  const std::string_view number = base.substr(0, base.size() - 4);
  return !number.empty() && number.size() <= 2 &&
         std::all_of(number.begin(), number.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool is_project_xml(std::string_view name) {
  return lower(base_name(name)) == "project.xml";
}

// Whether an entry lies directly in a project folder "P-xxxx/".
bool in_project_folder(std::string_view name) {
  const std::size_t slash = name.find('/');
  return slash != std::string_view::npos && name.substr(0, 2) == "P-" &&
         name.find('/', slash + 1) == std::string_view::npos;
}

// "P-xxxx.zip" at the top of the archive.
bool is_inner_archive(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.substr(0, 2) == "P-" &&
         lower(name).ends_with(".zip");
}

pugi::xml_node child_named(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && detail::local_name(c) == name) return c;
  }
  return {};
}

AddressStyle style_of(std::string_view project_xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(project_xml.data(), project_xml.size(), pugi::parse_default)) {
    return AddressStyle::ThreeLevel;
  }
  const pugi::xml_node info =
      child_named(child_named(child_named(doc, "KNX"), "Project"), "ProjectInformation");
  const std::string_view style = info.attribute("GroupAddressStyle").as_string();
  if (style == "TwoLevel") return AddressStyle::TwoLevel;
  if (style == "Free") return AddressStyle::Free;
  return AddressStyle::ThreeLevel;
}

// One GroupAddress element of an installation file, in range `range`.
void read_address(Addresses& out, AddressStyle style, const pugi::xml_node& node, int range) {
  // One pass over the attributes.
  const char* text = "";
  const char* name = "";
  const char* description = "";
  const char* types = "";
  bool key = false;
  for (pugi::xml_attribute at = node.first_attribute(); at; at = at.next_attribute()) {
    const char* n = at.name();
    // The first letter sorts out most names (Id, Puid, Central, Unfiltered, Comment, ...).
    switch (n[0]) {
      case 'A':
        if (std::strcmp(n, "Address") == 0) text = at.value();
        break;
      case 'N':
        if (std::strcmp(n, "Name") == 0) name = at.value();
        break;
      case 'D':
        if (std::strcmp(n, "Description") == 0) {
          description = at.value();
        } else if (std::strcmp(n, "DatapointType") == 0) {
          types = at.value();
        }
        break;
      case 'K':
        // Only whether there is one: its value is never read.
        if (std::strcmp(n, "Key") == 0) key = true;
        break;
      default:
        break;
    }
  }
  const std::optional<int32_t> value = text_to_int32(text);
  if (!value || *value < 1 || *value > 65535) {
    Skipped s;
    s.reason = SkipReason::BadAddress;
    s.what = without_control_chars(name);
    s.detail = without_control_chars(text);
    out.skipped.push_back(std::move(s));
    return;
  }
  GroupAddress a;
  a.value = static_cast<std::uint16_t>(*value);
  a.address = address_text(a.value, style);
  a.name = without_control_chars(name);
  a.range = range;
  a.description = without_control_chars(description);
  // The address's own types; a list names the same type again and again: the first counts.
  std::string_view own = trim(types);
  std::size_t first_end = 0;
  while (first_end < own.size() && own[first_end] != ' ' && own[first_end] != '\t' &&
         own[first_end] != ',') {
    ++first_end;
  }
  own = own.substr(0, first_end);
  a.datapoint = parse_datapoint(own);
  a.secured = key;
  out.addresses.push_back(std::move(a));
}

void read_ranges(Addresses& out, AddressStyle style, const pugi::xml_node& group_ranges) {
  detail::walk_group_ranges(out, group_ranges, [&](const pugi::xml_node& node, int range) {
    read_address(out, style, node, range);
  });
}

// Where the files of the project stand, and whether they are encrypted.
struct Source {
  zip_t* zip = nullptr;
  std::vector<zip_uint64_t> entries;  // project.xml and the installation files
  bool encrypted = false;
  bool aes = false;
};

Source project_entries(zip_t* z, bool inner) {
  Source s;
  s.zip = z;
  const zip_int64_t count = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (raw == nullptr) continue;
    const std::string_view name = raw;
    // The project folder of the file, or the top (or one project folder) of the inner archive.
    if (!in_project_folder(name) && !(inner && name.find('/') == std::string_view::npos)) continue;
    if (!is_project_xml(name) && !is_installation_file(name)) continue;
    s.entries.push_back(static_cast<zip_uint64_t>(i));
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
      s.encrypted = true;
      if (st.encryption_method == ZIP_EM_AES_128 || st.encryption_method == ZIP_EM_AES_192 ||
          st.encryption_method == ZIP_EM_AES_256) {
        s.aes = true;
      }
    }
  }
  return s;
}

// The project's files as read: project.xml whole, of each installation file its spans.
struct Installation {
  zip_uint64_t index = 0;
  std::vector<std::unique_ptr<SecretText>> spans;
};

struct ProjectFiles {
  SecretText project_xml;
  std::vector<Installation> installations;
};

EntryRead read_files(Unpacker& unpacker, const Source& s, const char* password,
                     ProjectFiles& files) {
  files.project_xml.wipe();
  files.installations.clear();
  for (zip_uint64_t index : s.entries) {
    const std::string_view name = zip_get_name(s.zip, index, 0);
    EntryRead r = EntryRead::Ok;
    if (is_project_xml(name)) {
      files.project_xml.wipe();
      r = unpacker.read(s.zip, index, password,
                        [&](std::string_view piece) { files.project_xml.append(piece); });
    } else {
      GroupAddressSpans spans;
      r = unpacker.read(s.zip, index, password, [&](std::string_view piece) { spans.feed(piece); });
      files.installations.push_back({index, spans.finish()});
    }
    if (r != EntryRead::Ok) return r;
  }
  return EntryRead::Ok;
}

ReadResult failure(ReadFailure kind, std::string message) {
  ReadResult r;
  r.failure = kind;
  r.message = std::move(message);
  return r;
}

// The failure of a read that did not end well.
ReadResult failure(EntryRead read, const std::string& message) {
  switch (read) {
    case EntryRead::Ok:
      break;
    case EntryRead::WrongPassword:
      return failure(ReadFailure::WrongPassword, "wrong password");
    case EntryRead::Damaged:
      return failure(ReadFailure::Unreadable, "damaged archive: " + message);
    case EntryRead::OverLimit:
      return failure(ReadFailure::Unreadable, "the project file is refused: " + message);
    case EntryRead::Cancelled:
      return failure(ReadFailure::Cancelled, "cancelled");
  }
  return {};
}

// The archive opened down to the project's files: the outer archive, and the inner one of a
// protected project.
struct Opened {
  Zip outer;
  SecretText inner_bytes;
  Zip inner;
  Source source;
};

ReadResult open_project(std::string_view bytes, Unpacker& unpacker, Opened& o) {
  std::string message;
  o.outer = open_zip(bytes, message);
  if (!o.outer) return failure(ReadFailure::Unreadable, message);
  o.source = project_entries(o.outer.get(), false);
  if (o.source.entries.empty()) {
    const zip_int64_t count = zip_get_num_entries(o.outer.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = zip_get_name(o.outer.get(), static_cast<zip_uint64_t>(i), 0);
      if (name == nullptr || !is_inner_archive(name)) continue;
      const EntryRead read =
          unpacker.read(o.outer.get(), static_cast<zip_uint64_t>(i), nullptr,
                        [&](std::string_view piece) { o.inner_bytes.append(piece); });
      if (read != EntryRead::Ok) return failure(read, unpacker.message);
      o.inner = open_zip(o.inner_bytes.str(), message);
      if (!o.inner) {
        return failure(ReadFailure::Unreadable,
                       without_control_chars(name, LineBreaks::Blank) + ": " + message);
      }
      o.source = project_entries(o.inner.get(), true);
      break;
    }
  }
  if (o.source.entries.empty()) {
    return failure(ReadFailure::Unreadable,
                   "no project folder with group addresses in the archive");
  }
  const int limit = unpacker.limits().entries;
  if (o.source.entries.size() + (o.inner ? 1 : 0) > static_cast<std::size_t>(std::max(limit, 0))) {
    return failure(ReadFailure::Unreadable,
                   "the project file is refused: it has more than " + std::to_string(limit) +
                       " entries to read (the limit for one project file)");
  }
  return {};
}

// The group addresses of one installation file: its spans parsed on their own, or, when there are
// none or one is not well-formed (a prefixed name, say), the whole file from a fresh copy.
ReadResult read_installation(Unpacker& unpacker, zip_t* zip, const char* password,
                             Installation& installation, AddressStyle style, Addresses& out) {
  std::vector<std::unique_ptr<pugi::xml_document>> docs;
  bool parsed = !installation.spans.empty();
  for (const auto& span : installation.spans) {
    if (!parsed) break;
    auto doc = std::make_unique<pugi::xml_document>();
    // Parsed in place: the key texts stay in the buffer, which is wiped when it goes.
    parsed = doc->load_buffer_inplace(span->str().data(), span->str().size(),
                                      pugi::parse_default | pugi::parse_fragment);
    docs.push_back(std::move(doc));
  }
  if (parsed) {
    for (const auto& doc : docs) {
      for (pugi::xml_node c = doc->first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && detail::local_name(c) == "GroupAddresses")
          read_ranges(out, style, child_named(c, "GroupRanges"));
      }
    }
    return {};
  }
  docs.clear();
  SecretText whole;
  const EntryRead read = unpacker.read(zip, installation.index, password,
                                       [&](std::string_view piece) { whole.append(piece); });
  if (read != EntryRead::Ok) return failure(read, unpacker.message);
  pugi::xml_document doc;
  const pugi::xml_parse_result result =
      doc.load_buffer_inplace(whole.str().data(), whole.str().size(), pugi::parse_default);
  if (!result) {
    return failure(ReadFailure::Unreadable,
                   std::string("the project's group addresses cannot be read: ") +
                       result.description() + " at offset " + std::to_string(result.offset));
  }
  // KNX/Project/Installations/Installation/GroupAddresses/GroupRanges, each installation.
  const pugi::xml_node project = child_named(child_named(doc, "KNX"), "Project");
  const pugi::xml_node installations = child_named(project, "Installations");
  for (pugi::xml_node inst = installations.first_child(); inst; inst = inst.next_sibling()) {
    if (inst.type() != pugi::node_element || detail::local_name(inst) != "Installation") continue;
    read_ranges(out, style, child_named(child_named(inst, "GroupAddresses"), "GroupRanges"));
  }
  return {};
}

// UTF-8 to UTF-16LE bytes; a byte that starts no valid sequence stands for itself (Latin-1).
std::string utf16le(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  auto unit = [&](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp = b;
    std::size_t len = 1;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      cp = b & 0x07;
    }
    bool ok = len == 1 || i + len <= utf8.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      cp = b;
      len = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
    i += len;
  }
  return out;
}

}  // namespace

std::string derived_project_password(std::string_view password) {
  static constexpr std::string_view kSalt = "21.project.ets.knx.org";
  // Made with room for the whole text at once: no shorter copy is left behind.
  std::string utf16 = utf16le(password);
  std::array<unsigned char, 32> key{};
  std::array<unsigned char, 4 * ((32 + 2) / 3) + 1> base64{};
  std::string out;
  if (utf16.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()) &&
      PKCS5_PBKDF2_HMAC(utf16.data(), static_cast<int>(utf16.size()),
                        reinterpret_cast<const unsigned char*>(kSalt.data()),
                        static_cast<int>(kSalt.size()), 65536, EVP_sha256(),
                        static_cast<int>(key.size()), key.data()) == 1) {
    const int n = EVP_EncodeBlock(base64.data(), key.data(), static_cast<int>(key.size()));
    if (n > 0)
      out.assign(reinterpret_cast<const char*>(base64.data()), static_cast<std::size_t>(n));
  }
  OPENSSL_cleanse(key.data(), key.size());
  OPENSSL_cleanse(base64.data(), base64.size());
  wipe_secret(utf16);
  return out;
}

void wipe_secret(std::string& text) {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

bool project_is_protected(std::string_view bytes) {
  const ProjectLimits limits;
  Unpacker unpacker(limits, nullptr);
  Opened opened;
  // Nothing of the project folder is read: only whether its entries are encrypted.
  return open_project(bytes, unpacker, opened).ok() && opened.source.encrypted;
}

ReadResult read_project(std::string_view bytes, const std::optional<std::string>& password,
                        PasswordForm form, const ProjectLimits& limits,
                        const std::atomic<bool>* cancel) {
  Unpacker unpacker(limits, cancel);
  Opened opened;
  if (ReadResult r = open_project(bytes, unpacker, opened); !r.ok()) return r;
  const Source& source = opened.source;
  if (source.encrypted && !password) {
    return failure(ReadFailure::PasswordNeeded, "the project is protected by a password");
  }
  // No protected project has an empty password (the zip library refuses one outright).
  if (source.encrypted && password->empty()) {
    return failure(ReadFailure::WrongPassword, "wrong password");
  }
  // AES entries take the derived password (the password as typed is tried after it); classic
  // encryption takes the password as typed.
  SecretText used;
  const bool derive = source.encrypted && source.aes && form == PasswordForm::Typed;
  if (derive) {
    std::string derived = derived_project_password(*password);
    used.append(derived);
    wipe_secret(derived);
    if (used.str().empty()) {
      return failure(ReadFailure::Unreadable, "the project's password cannot be derived here");
    }
  } else if (source.encrypted) {
    used.append(*password);
  }
  const char* key = source.encrypted ? used.str().c_str() : nullptr;
  ProjectFiles files;
  EntryRead read = read_files(unpacker, source, key, files);
  if (read == EntryRead::WrongPassword && derive) {
    used.wipe();
    used.append(*password);
    key = used.str().c_str();
    read = read_files(unpacker, source, key, files);
  }
  if (read != EntryRead::Ok) return failure(read, unpacker.message);
  ReadResult r;
  const AddressStyle style = style_of(files.project_xml.str());
  r.data.style = style;
  for (Installation& installation : files.installations) {
    ReadResult one = read_installation(unpacker, source.zip, key, installation, style, r.data);
    if (!one.ok()) return one;
  }
  drop_duplicates(r.data);
  return r;
}

}  // namespace orv::ets
