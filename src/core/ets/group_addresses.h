// Group addresses as the KNX project tool exports them: its CSV and XML group-address exports and
// its project files (.knxproj, also password-protected). Every reader yields the same result: the
// group addresses with their names, range path, description, datapoint type and security, and a
// finding for every row it did not take, so that nothing is dropped silently.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::ets {

// How the project writes its group addresses: "1/2/3", "1/515" or "300".
enum class AddressStyle { ThreeLevel, TwoLevel, Free };

// A datapoint type: main number and, when the export names it, the subtype (-1: main only).
struct Datapoint {
  int main = 0;
  int sub = -1;
  bool operator==(const Datapoint&) const = default;
};

// "DPST-9-1", "DPT-9", "9.001", "9": the type; nothing for an empty or unknown text. A list
// ("DPST-1-1 DPST-1-1", or "DPST-5-1,DPST-1-1" in the XML export) gives its last entry.
std::optional<Datapoint> parse_datapoint(std::string_view text);

// A range of addresses as a node of the file's tree of ranges: its name and the range that holds
// it (an index of Addresses::ranges, always lower than the node's own; -1 at the top).
struct RangeNode {
  std::string name;
  int parent = -1;
};

struct GroupAddress {
  std::string address;      // in the project's style: "1/2/3", "1/515", "300"
  std::uint16_t value = 0;  // the 16-bit address
  std::string name;         // as written, line breaks included (control characters taken out)
  int range = -1;           // the innermost range that holds it (Addresses::ranges), -1 for none
  std::string description;
  std::optional<Datapoint> datapoint;
  bool secured = false;  // carries a Data Secure key (the key itself is never kept)
  int line = 0;          // the CSV line its record starts on; 0 for the other formats
};

// Why a row of the file was not taken.
enum class SkipReason {
  Range,       // a main or middle group (a range of addresses, not an address)
  BadAddress,  // an address that is no valid group address
  Unreadable,  // a row that cannot be read (too few fields, no address)
  Duplicate,   // the same address again: the first one is taken
};

struct Skipped {
  SkipReason reason = SkipReason::Unreadable;
  std::string what;    // the row's name and address as far as they could be read
  std::string detail;  // "1/2/-", "1/8/3", "duplicate of line 4"
  int line = 0;        // CSV line (0 for the other formats)
};

struct Addresses {
  AddressStyle style = AddressStyle::ThreeLevel;
  std::vector<GroupAddress> addresses;  // file order, each address once
  std::vector<Skipped> skipped;
  std::vector<RangeNode> ranges;  // the ranges the addresses refer to, parents first
};

// The names of the ranges that hold `address`, outermost first (a walk up the tree, no copy kept).
std::vector<std::string> range_names(const std::vector<RangeNode>& ranges,
                                     const GroupAddress& address);

// The project file's protection.
enum class ReadFailure {
  None,
  Unreadable,      // not a file of these formats, damaged, past a limit, or cannot be opened
  PasswordNeeded,  // a protected project and no password given
  WrongPassword,   // a protected project that the password does not open
  Cancelled,       // the reading was cancelled (read_project's `cancel`)
};

struct ReadResult {
  ReadFailure failure = ReadFailure::None;
  std::string message;  // what went wrong, in English, for a failure
  Addresses data;
  bool ok() const { return failure == ReadFailure::None; }
};

// The address text in `style` for a 16-bit value: three levels main/middle/sub, two levels
// main/sub, free the integer.
std::string address_text(std::uint16_t value, AddressStyle style);

// The CSV export (layouts 1/1, 3/1 and 3/3, with or without header, tab, semicolon or comma),
// in any of the encodings the tool writes.
Addresses read_csv_export(std::string_view bytes);

// The XML export (namespace and nesting of any depth; the ETS 4 form without DPTs too).
ReadResult read_xml_export(std::string_view bytes);

// How a project password is given: as the user typed it (UTF-8), or as the zip password of the
// AES-protected entries itself (derived_project_password done already).
enum class PasswordForm { Typed, ZipPassword };

// What reading a project file may cost at most. A project file comes from anyone: its directory's
// size claims are not believed, and a file that passes one of these is refused with a message
// naming the limit, without unpacking the rest. The defaults let a real project of several hundred
// megabytes (unpacked) through.
struct ProjectLimits {
  std::uint64_t entry_bytes = std::uint64_t{1} << 30;  // unpacked from one entry: 1 GiB
  std::uint64_t total_bytes = std::uint64_t{2} << 30;  // unpacked from all entries: 2 GiB
  int entries = 20;  // entries read: project.xml, the installation files, the inner archive
  // Unpacked bytes per packed byte of one entry, once it has unpacked more than `ratio_from`
  // (real project files pack 10 to 30 times; a zip bomb about a thousand times).
  std::uint64_t ratio = 200;
  std::uint64_t ratio_from = std::uint64_t{1} << 20;
};

// The project file. `password` is needed only for a protected project. Memory is taken in
// proportion to the GroupAddresses elements of the installation files (the entries are read as
// streams, and only those elements are kept), not to what the archive claims or unpacks to.
ReadResult read_project(std::string_view bytes, const std::optional<std::string>& password,
                        PasswordForm form = PasswordForm::Typed, const ProjectLimits& limits = {},
                        const std::atomic<bool>* cancel = nullptr);

// The password of the project's inner archive in the newer tool's AES-protected projects:
// Base64(PBKDF2-HMAC-SHA256(password as UTF-16LE, "21.project.ets.knx.org", 65536, 32 bytes)).
std::string derived_project_password(std::string_view password);

// Overwrites a password's bytes before the text is let go (the compiler may not leave it out).
void wipe_secret(std::string& text);

// What kind of file the bytes are: a zip archive is a project, an XML document the XML export,
// anything else the CSV export.
enum class FileKind { Csv, Xml, Project };
FileKind file_kind(std::string_view bytes);

// Reads any of the three; a CSV export is never a failure. `cancel`, when it turns true, stops
// the reading of a project file between two pieces of an entry.
ReadResult read_export(std::string_view bytes, const std::optional<std::string>& password,
                       const std::atomic<bool>* cancel = nullptr);

// Whether a project needs a password (an encrypted entry in its project folder).
bool project_is_protected(std::string_view bytes);

// Marks the second and later entries with the same address as duplicates (first one kept) and
// orders nothing else; every reader calls it last. Constant time per address (an index by
// address).
void drop_duplicates(Addresses& data);

}  // namespace orv::ets
