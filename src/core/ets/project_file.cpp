// The project file: a zip archive with the project folder P-XXXX/ (project.xml with the address
// style, 0.xml with the installation's group addresses), or, when the project is protected, an
// inner archive P-XXXX.zip holding the same files encrypted: ZipCrypto with the password as typed
// (older tool versions) or WinZip AES-256 with a password derived from it (the newer ones).
//
// Only the group addresses are read. A group address's Data Secure key (its Key attribute) only
// marks it secured: the key is never copied, and the buffer the file was parsed in is wiped.
#include <string.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/ets/address_text.h"
#include "core/ets/archive_library.h"
#include "core/ets/group_addresses.h"
#include "core/formats/formats.h"
#include "core/util/xml.h"

namespace orv::ets {

namespace {

// The libraries, once read_project has found them loadable.
const detail::ZipLibrary& Z() {
  std::string ignored;
  return *detail::zip_library(ignored);
}
const detail::CryptoLibrary& C() {
  std::string ignored;
  return *detail::crypto_library(ignored);
}

// Bytes that held a password or a project's secrets: wiped when they go.
struct SecretBuffer {
  std::string bytes;
  SecretBuffer() = default;
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  ~SecretBuffer() {
    if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
  }
};

struct ZipCloser {
  void operator()(zip_t* z) const { Z().zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
  void operator()(zip_file_t* f) const { Z().zip_fclose(f); }
};

// Opens an archive held in memory (the bytes must outlive it).
Zip open_zip(std::string_view bytes, std::string& message) {
  zip_error_t error;
  Z().zip_error_init(&error);
  zip_source_t* source = Z().zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr) {
    message = Z().zip_error_strerror(&error);
    Z().zip_error_fini(&error);
    return nullptr;
  }
  zip_t* z = Z().zip_open_from_source(source, ZIP_RDONLY, &error);
  if (z == nullptr) {
    message = std::string("not a readable zip archive: ") + Z().zip_error_strerror(&error);
    Z().zip_source_free(source);
  }
  Z().zip_error_fini(&error);
  return Zip(z);
}

enum class EntryRead { Ok, WrongPassword, Damaged };

// Reads entry `index` whole, decrypting with `password` when it is encrypted. For an encrypted
// entry every failure is the password's: a wrong ZipCrypto password can pass the header check and
// only give garbage (a broken stream or a CRC error).
EntryRead read_entry(zip_t* z, zip_uint64_t index, const char* password, std::string& out,
                     std::string& message) {
  zip_stat_t st;
  Z().zip_stat_init(&st);
  if (Z().zip_stat_index(z, index, 0, &st) != 0) {
    message = Z().zip_strerror(z);
    return EntryRead::Damaged;
  }
  const bool encrypted =
      (st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE;
  std::unique_ptr<zip_file_t, FileCloser> file(
      Z().zip_fopen_index_encrypted(z, index, 0, encrypted ? password : nullptr));
  if (!file) {
    const int code = Z().zip_error_code_zip(Z().zip_get_error(z));
    message = Z().zip_strerror(z);
    if (encrypted && (code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_NOPASSWD))
      return EntryRead::WrongPassword;
    return EntryRead::Damaged;
  }
  // Read straight into the text, as large as the entry says it is.
  std::size_t size = 65536;
  if ((st.valid & ZIP_STAT_SIZE) != 0 && st.size < (std::uint64_t{1} << 31)) {
    size = std::max<std::size_t>(static_cast<std::size_t>(st.size) + 1, 1);
  }
  out.assign(size, '\0');
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) out.resize(out.size() * 2);
    const zip_int64_t n = Z().zip_fread(file.get(), out.data() + used, out.size() - used);
    if (n < 0) {
      message = Z().zip_file_strerror(file.get());
      explicit_bzero(out.data(), out.size());
      out.clear();
      return encrypted ? EntryRead::WrongPassword : EntryRead::Damaged;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return EntryRead::Ok;
}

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

// "P-0123/0.xml" .. "P-0123/16.xml" (any folder depth inside the inner archive).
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

// Whether an outer entry lies in a project folder "P-xxxx/".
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

std::string_view local_name(const pugi::xml_node& node) {
  std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child_named(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element && local_name(c) == name) return c;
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

// The project's group addresses from one installation file.
struct InstallationWalk {
  Addresses& out;
  AddressStyle style;
  std::vector<std::string> path;

  void ranges(const pugi::xml_node& node) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      if (c.type() != pugi::node_element) continue;
      const std::string_view name = local_name(c);
      if (name == "GroupRange") {
        path.emplace_back(c.attribute("Name").as_string());
        ranges(c);
        path.pop_back();
      } else if (name == "GroupAddress") {
        address(c);
      }
    }
  }

  void address(const pugi::xml_node& node) {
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
      s.what = name;
      s.detail = text;
      out.skipped.push_back(std::move(s));
      return;
    }
    GroupAddress a;
    a.value = static_cast<std::uint16_t>(*value);
    a.address = address_text(a.value, style);
    a.name = name;
    a.ranges = path;
    a.description = description;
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

  // GroupAddresses/GroupRanges parsed on their own (see group_address_sections).
  void sections(const pugi::xml_document& doc) {
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element && local_name(c) == "GroupAddresses")
        ranges(child_named(c, "GroupRanges"));
    }
  }

  // KNX/Project/Installations/Installation/GroupAddresses/GroupRanges.
  void installation_file(const pugi::xml_document& doc) {
    const pugi::xml_node project = child_named(child_named(doc, "KNX"), "Project");
    const pugi::xml_node installations = child_named(project, "Installations");
    for (pugi::xml_node inst = installations.first_child(); inst; inst = inst.next_sibling()) {
      if (inst.type() != pugi::node_element || local_name(inst) != "Installation") continue;
      ranges(child_named(child_named(inst, "GroupAddresses"), "GroupRanges"));
    }
  }
};

// Where the installation file's group addresses stand: from the first "<GroupAddresses" tag to
// the end of the last "</GroupAddresses>", as offset and length; nothing when there is no such
// pair (a prefixed name, say), and the whole file is parsed then.
std::optional<std::pair<std::size_t, std::size_t>> group_address_sections(std::string_view xml) {
  static constexpr std::string_view kOpen = "<GroupAddresses";
  static constexpr std::string_view kClose = "</GroupAddresses>";
  // '<' is in every tag: a search that skips ahead by the pattern's length is much faster here.
  static const std::boyer_moore_horspool_searcher search(kOpen.begin(), kOpen.end());
  std::size_t first = std::string_view::npos;
  for (auto from = xml.begin();;) {
    const auto at = std::search(from, xml.end(), search);
    if (at == xml.end()) break;
    const std::size_t after = static_cast<std::size_t>(at - xml.begin()) + kOpen.size();
    if (after < xml.size() && (xml[after] == '>' || xml[after] == ' ' || xml[after] == '\t' ||
                               xml[after] == '\r' || xml[after] == '\n' || xml[after] == '/')) {
      first = static_cast<std::size_t>(at - xml.begin());
      break;
    }
    from = at + 1;
  }
  const std::size_t last = xml.rfind(kClose);
  if (first == std::string_view::npos || last == std::string_view::npos || last < first) {
    return std::nullopt;
  }
  return std::make_pair(first, last + kClose.size() - first);
}

// The files of the project folder, decrypted where needed.
struct ProjectFiles {
  std::string project_xml;
  std::vector<std::unique_ptr<SecretBuffer>> installations;
};

struct Source {
  zip_t* zip;
  std::vector<zip_uint64_t> entries;  // project.xml and the installation files
  bool encrypted = false;
  bool aes = false;
};

Source project_entries(zip_t* z, bool inner) {
  Source s{z, {}};
  const zip_int64_t count = Z().zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = Z().zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    if (raw == nullptr) continue;
    const std::string_view name = raw;
    if (!inner && !in_project_folder(name)) continue;
    if (!is_project_xml(name) && !is_installation_file(name)) continue;
    s.entries.push_back(static_cast<zip_uint64_t>(i));
    zip_stat_t st;
    Z().zip_stat_init(&st);
    if (Z().zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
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

EntryRead read_files(const Source& s, const char* password, ProjectFiles& files,
                     std::string& message) {
  files = {};
  for (zip_uint64_t index : s.entries) {
    auto buffer = std::make_unique<SecretBuffer>();
    const EntryRead r = read_entry(s.zip, index, password, buffer->bytes, message);
    if (r != EntryRead::Ok) return r;
    const std::string_view name = Z().zip_get_name(s.zip, index, 0);
    if (is_project_xml(name)) {
      files.project_xml = std::move(buffer->bytes);
    } else {
      files.installations.push_back(std::move(buffer));
    }
  }
  return EntryRead::Ok;
}

// Opens the project's files: the folder as it stands, or the inner archive with the password.
ReadResult open_project(std::string_view bytes, const std::optional<std::string>& password,
                        PasswordForm form, ProjectFiles& files, SecretBuffer& inner_bytes,
                        Zip& inner) {
  ReadResult r;
  std::string message;
  if (detail::zip_library(message) == nullptr || detail::crypto_library(message) == nullptr) {
    r.failure = ReadFailure::Unreadable;
    r.message = "project files cannot be read here: " + message;
    return r;
  }
  Zip outer = open_zip(bytes, message);
  if (!outer) {
    r.failure = ReadFailure::Unreadable;
    r.message = message;
    return r;
  }
  Source source = project_entries(outer.get(), false);
  if (source.entries.empty()) {
    const zip_int64_t count = Z().zip_get_num_entries(outer.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = Z().zip_get_name(outer.get(), static_cast<zip_uint64_t>(i), 0);
      if (name == nullptr || !is_inner_archive(name)) continue;
      if (read_entry(outer.get(), static_cast<zip_uint64_t>(i), nullptr, inner_bytes.bytes,
                     message) != EntryRead::Ok) {
        r.failure = ReadFailure::Unreadable;
        r.message = std::string(name) + ": " + message;
        return r;
      }
      inner = open_zip(inner_bytes.bytes, message);
      if (!inner) {
        r.failure = ReadFailure::Unreadable;
        r.message = std::string(name) + ": " + message;
        return r;
      }
      source = project_entries(inner.get(), true);
      break;
    }
  }
  if (source.entries.empty()) {
    r.failure = ReadFailure::Unreadable;
    r.message = "no project folder with group addresses in the archive";
    return r;
  }
  if (source.encrypted && !password) {
    r.failure = ReadFailure::PasswordNeeded;
    r.message = "the project is protected by a password";
    return r;
  }
  EntryRead read = EntryRead::Ok;
  if (source.encrypted && password->empty()) {
    // No protected project has an empty password (the zip library refuses one outright).
    read = EntryRead::WrongPassword;
  } else if (!source.encrypted) {
    read = read_files(source, nullptr, files, message);
  } else {
    // AES entries take the derived password (the password as typed is tried after it); classic
    // encryption takes the password as typed.
    SecretBuffer first;
    const bool derive = source.aes && form == PasswordForm::Typed;
    first.bytes = derive ? derived_project_password(*password) : *password;
    read = read_files(source, first.bytes.c_str(), files, message);
    if (read == EntryRead::WrongPassword && derive) {
      read = read_files(source, password->c_str(), files, message);
    }
  }
  if (read == EntryRead::WrongPassword) {
    r.failure = ReadFailure::WrongPassword;
    r.message = "wrong password";
  } else if (read == EntryRead::Damaged) {
    r.failure = ReadFailure::Unreadable;
    r.message = "damaged archive: " + message;
  }
  return r;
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
  std::string unavailable;
  if (detail::crypto_library(unavailable) == nullptr) return {};
  static constexpr std::string_view kSalt = "21.project.ets.knx.org";
  SecretBuffer utf16;
  utf16.bytes = utf16le(password);
  unsigned char key[32];
  C().PKCS5_PBKDF2_HMAC(utf16.bytes.data(), static_cast<int>(utf16.bytes.size()),
                        reinterpret_cast<const unsigned char*>(kSalt.data()),
                        static_cast<int>(kSalt.size()), 65536, C().EVP_sha256(), sizeof key, key);
  unsigned char base64[4 * ((sizeof key + 2) / 3) + 1];
  const int n = C().EVP_EncodeBlock(base64, key, sizeof key);
  std::string out(reinterpret_cast<const char*>(base64), static_cast<std::size_t>(n));
  explicit_bzero(key, sizeof key);
  explicit_bzero(base64, sizeof base64);
  return out;
}

void wipe_secret(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

bool project_is_protected(std::string_view bytes) {
  const ReadResult r = [&] {
    ProjectFiles files;
    SecretBuffer inner_bytes;
    Zip inner;
    // Without a password a protected project stops before anything is decrypted.
    return open_project(bytes, std::nullopt, PasswordForm::Typed, files, inner_bytes, inner);
  }();
  return r.failure == ReadFailure::PasswordNeeded;
}

ReadResult read_project(std::string_view bytes, const std::optional<std::string>& password,
                        PasswordForm form) {
  ProjectFiles files;
  SecretBuffer inner_bytes;
  Zip inner;
  ReadResult r = open_project(bytes, password, form, files, inner_bytes, inner);
  if (!r.ok()) return r;
  const AddressStyle style = style_of(files.project_xml);
  r.data.style = style;
  InstallationWalk walk{r.data, style, {}};
  for (const auto& buffer : files.installations) {
    pugi::xml_document doc;
    // Parsed in place: the key texts stay in the buffer, which is wiped when it goes. Only the
    // GroupAddresses elements are parsed when they can be found: the devices before them, most
    // of a real project, are not needed.
    if (const auto found = group_address_sections(buffer->bytes)) {
      const pugi::xml_parse_result parsed =
          doc.load_buffer_inplace(buffer->bytes.data() + found->first, found->second,
                                  pugi::parse_default | pugi::parse_fragment);
      if (parsed) {
        walk.sections(doc);
        continue;
      }
      // Not well-formed there: the whole file is parsed, for its error message.
    }
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(buffer->bytes.data(), buffer->bytes.size(), pugi::parse_default);
    if (!parsed) {
      r.failure = ReadFailure::Unreadable;
      r.message = std::string("the project's group addresses cannot be read: ") +
                  parsed.description() + " at offset " + std::to_string(parsed.offset);
      return r;
    }
    walk.installation_file(doc);
  }
  drop_duplicates(r.data);
  return r;
}

}  // namespace orv::ets
