// orvendal-cli import-ets: reads the group addresses of a CSV or XML export or a project file,
// merges them into the configuration's KNX access document, runs the KNX Access window's OK check
// and writes the document. One line per added, updated or skipped address, or JSON.
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if __has_include(<termios.h>)
#include <termios.h>
#include <unistd.h>
// Where termios.h exists, NoEcho can turn echo off. With 0, NoEcho does nothing and the typed
// password is echoed.
#define ORV_HAVE_TERMIOS 1
#else
#define ORV_HAVE_TERMIOS 0
#endif

#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/ets/group_addresses.h"
#include "core/ets/import_datapoints.h"
#include "core/ets/knx_import.h"
#include "core/formats/formats.h"
#include "core/knx/knx_access.h"
#include "core/projects/projects.h"
#include "core/text/text_table.h"
#include "core/util/atomic_write.h"

namespace orv::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Exit 0 needs added + updated > 0. Exit 1 means nothing was imported or the check refused the
// table. Exit 2 covers usage, file, document, password and write errors.
constexpr std::string_view kUsage =
    "usage: orvendal-cli import-ets FILE DIR [--password-file F | --password-stdin]\n"
    "                               [--source-address A] [--apci Read|Write] [--priority P]\n"
    "                               [--start-position N] [--with-path]\n"
    "                               [--untyped skip|disabled] [--existing skip|update]\n"
    "                               [--dry-run] [--json]\n"
    "\n"
    "Reads the group addresses of FILE (an ETS group-address export, CSV or XML, or an ETS\n"
    "project file .knxproj), merges them as KNX objects into DIR/KNX_SetAccess.xml, runs the\n"
    "KNX Access window's OK check and writes the document. Prints one line per added, updated\n"
    "or skipped address with the reason.\n"
    "\n"
    "options:\n"
    "  --password-file F        the project's password: the first line of file F\n"
    "  --password-stdin         the project's password: the first line of the standard input\n"
    "  --source-address A       Source Add of the new objects (default: the gateway's own\n"
    "                           individual address, KNX_ID_DEV of ParGen.xml)\n"
    "  --apci Read|Write        APCI of the new objects (default Write)\n"
    "  --priority P             System, Urgent, Normal or Low (default Low)\n"
    "  --start-position N       no new object below byte N (default 0); each new object takes\n"
    "                           the lowest free place of the data area that fits it, bit-sized\n"
    "                           objects packed into the free bits of partly used bytes\n"
    "  --with-path              Mnemonic with the range names: \"Lighting/Ground floor/Hall\"\n"
    "  --untyped skip|disabled  addresses without a known size: skipped (default), or imported\n"
    "                           disabled with an empty Length, to be completed by hand\n"
    "  --existing skip|update   addresses already in the table: left as they are (default), or\n"
    "                           their name and size updated\n"
    "  --dry-run                report what would happen; write nothing\n"
    "  --json                   one JSON object instead of text\n"
    "  -h, --help               this text\n"
    "\n"
    "The password is never taken on the command line.\n"
    "\n"
    "exit status: 0 something was imported, 1 nothing could be, 2 usage error, an unreadable\n"
    "file or document, a missing or wrong password\n";

// Two positional arguments: FILE first, then DIR.
constexpr CommandUsage kCommand{"import-ets", kUsage, "FILE", "DIR"};

// A password read for the command: wiped when it goes.
struct Password {
  // Holds nothing when neither password option is given; read_export then receives nullopt.
  std::optional<std::string> text;
  ~Password() {
    if (text) ets::wipe_secret(*text);
  }
};

// The first line of `in`, without its line break. Room is made first, so that no shorter copy of
// the password is left behind when the text grows.
std::string first_line(std::istream& in) {
  std::string line;
  line.reserve(4096);
  std::getline(in, line);
  // Only one trailing CR is removed, so a CRLF line ending leaves no '\r' in the password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// While it lives, a terminal on the standard input does not echo what is typed (the password of
// --password-stdin); the terminal's settings come back when it goes.
class NoEcho {
 public:
  NoEcho() {
#if ORV_HAVE_TERMIOS
    // When stdin is not a terminal, or its settings cannot be read, active_ stays false and the
    // destructor restores nothing.
    if (isatty(STDIN_FILENO) == 0 || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    // Only ECHO is cleared. Canonical mode stays on, so getline still returns at Enter.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // active_ is set only when the new settings were applied, so the destructor never writes back
    // settings it did not change.
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
#endif
  }
  // Copying is deleted so that the terminal is restored once, by one object.
  NoEcho(const NoEcho&) = delete;
  NoEcho& operator=(const NoEcho&) = delete;
  ~NoEcho() {
#if ORV_HAVE_TERMIOS
    if (!active_) return;
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    // The line break goes to stderr, so standard output (the JSON, for one) gets no stray line.
    std::cerr << "\n";  // the line break the terminal did not echo
#endif
  }

 private:
#if ORV_HAVE_TERMIOS
  termios saved_{};
  bool active_ = false;
#endif
};

// Shared by the text lines and the JSON. Any outcome other than Added or Updated reads "skipped";
// the other two word functions follow the same pattern.
std::string_view outcome_word(ets::Outcome o) {
  switch (o) {
    case ets::Outcome::Added:
      return "added";
    case ets::Outcome::Updated:
      return "updated";
    case ets::Outcome::Skipped:
      break;
  }
  return "skipped";
}

std::string_view style_word(ets::AddressStyle s) {
  switch (s) {
    case ets::AddressStyle::ThreeLevel:
      return "three-level";
    case ets::AddressStyle::TwoLevel:
      return "two-level";
    case ets::AddressStyle::Free:
      break;
  }
  return "free";
}

std::string_view kind_word(ets::FileKind k) {
  switch (k) {
    case ets::FileKind::Csv:
      return "csv";
    case ets::FileKind::Xml:
      return "xml";
    case ets::FileKind::Project:
      break;
  }
  return "knxproj";
}

// "added 1/2/3 "Hall ceiling on/off" row 5", "skipped 1/2/5 "Spare": <reason> (DPT 24)". The row
// is named as the window's N column numbers it (`table` is the table after the import).
std::string line_text(const ets::ImportLine& l, std::span<const knx::ObjectRow> table,
                      const TextTable& texts) {
  std::string out(outcome_word(l.outcome));
  if (!l.address.empty()) out += " " + l.address;
  // The name passes through mnemonic_of as a GroupAddress that has only its name set and with_path
  // false, so the quoted text is the same whatever --with-path says.
  out += " \"" + ets::mnemonic_of(ets::GroupAddress{"", 0, l.name, -1, "", {}, false, 0}, false) +
         "\"";
  // A row is named only for added or updated lines with a row above 0. row_name is given the table
  // after the import, so the name matches the written document.
  if (l.outcome != ets::Outcome::Skipped && l.row > 0)
    out += " row " + knx::row_name(table, l.row, texts);
  // A reason_text of 0 or below means the reason has no text to show.
  if (const int text = ets::reason_text(l.reason); text > 0) {
    out += ": ";
    out += english_text(text);
  }
  if (!l.detail.empty()) out += " (" + l.detail + ")";
  return out;
}

// Compares case-insensitively and rewrites `value` in the choice's own spelling: "write" becomes
// "Write". The later exact comparisons with "skip" rely on this.
bool one_of(std::string& value, std::initializer_list<std::string_view> choices) {
  for (std::string_view c : choices) {
    if (equals_ignoring_case(value, c)) {
      value = std::string(c);
      return true;
    }
  }
  return false;
}

}  // namespace

int cmd_import_ets(const std::vector<std::string>& args, Io io) {
  CommandArgs a =
      parse_command_args(args,
                         {"--password-file F", "--source-address A", "--apci", "--priority",
                          "--start-position N", "--untyped", "--existing"},
                         {"--password-stdin", "--with-path", "--dry-run", "--json"});
  if (const auto done = usage_or_help(a, io, kCommand)) return *done;
  // The password has one source or none.
  if (a.has("--password-file") && a.has("--password-stdin")) {
    return usage_error(io, kCommand, "give --password-file or --password-stdin, not both");
  }

  const fs::path file = a.positional[0];
  const fs::path folder = a.positional[1];
  // There is no --product-type option; the build's type is always used.
  const ProductType type = io.build_type;
  const DocumentPaths paths = Set_Files(folder);

  ets::ImportOptions options;
  // The default comes from ParGen.xml and is set before --source-address can replace it.
  options.source_address = ets::gateway_address(paths.par_gen, type);
  if (const std::string* v = a.value("--source-address")) {
    // The trimmed text is both checked and stored; the error message quotes what was typed.
    if (!is_valid_individual_address(trim(*v), true)) {
      return usage_error(
          io, kCommand,
          "--source-address must be an individual address like 1.1.200, not \"" + *v + "\"");
    }
    options.source_address = std::string(trim(*v));
  }
  if (const std::string* v = a.value("--apci")) {
    std::string apci = *v;
    if (!one_of(apci, {"Read", "Write"}))
      return usage_error(io, kCommand, "--apci must be Read or Write, not \"" + *v + "\"");
    options.apci = apci;
  }
  if (const std::string* v = a.value("--priority")) {
    std::string priority = *v;
    if (!one_of(priority, {"System", "Urgent", "Normal", "Low"})) {
      return usage_error(io, kCommand,
                         "--priority must be System, Urgent, Normal or Low, not \"" + *v + "\"");
    }
    options.priority = priority;
  }
  if (const std::string* v = a.value("--untyped")) {
    std::string choice = *v;
    if (!one_of(choice, {"skip", "disabled"}))
      return usage_error(io, kCommand, "--untyped must be skip or disabled, not \"" + *v + "\"");
    options.untyped = choice == "skip" ? ets::UntypedChoice::Skip : ets::UntypedChoice::Disabled;
  }
  if (const std::string* v = a.value("--existing")) {
    std::string choice = *v;
    if (!one_of(choice, {"skip", "update"}))
      return usage_error(io, kCommand, "--existing must be skip or update, not \"" + *v + "\"");
    options.existing = choice == "skip" ? ets::ExistingChoice::Skip : ets::ExistingChoice::Update;
  }
  options.with_path = a.has("--with-path");
  const bool dry_run = a.has("--dry-run");
  const bool json = a.has("--json");

  std::error_code ec;
  // The error_code overload reports a missing folder without throwing, and that is exit 2. It runs
  // after the option checks, so option errors are reported first.
  if (!fs::is_directory(folder, ec)) {
    io.err << "orvendal-cli import-ets: " << folder.string()
           << ": the configuration folder does not exist\n";
    return 2;
  }
  const knx::WindowSetup setup =
      knx::window_setup(type, knx::read_general_values(paths.par_gen, type));
  if (const std::string* v = a.value("--start-position")) {
    // -1 is given as the fallback, and any result below 0 is refused. With Max_Num_Byte 100, for
    // example, 0 to 99 is accepted.
    const int start = Text_To_Int(*v, -1);
    if (start < 0 || start >= setup.Max_Num_Byte) {
      return usage_error(io, kCommand,
                         "--start-position must be between 0 and " +
                             std::to_string(setup.Max_Num_Byte - 1) + ", not \"" + *v + "\"");
    }
    options.start_position = start;
  }

  Result<std::string> bytes = read_file(file);
  if (!bytes) {
    io.err << "orvendal-cli import-ets: " << file.string() << ": " << bytes.error().message << "\n";
    return 2;
  }
  // The kind is judged from the contents and is used only for the JSON "format" key.
  const ets::FileKind kind = ets::file_kind(*bytes);

  Password password;
  if (const std::string* f = a.value("--password-file")) {
    auto text = read_file(*f);
    if (!text) {
      io.err << "orvendal-cli import-ets: " << *f << ": " << text.error().message << "\n";
      return 2;
    }
    // The password is the first line; npos, when the file has no line break, takes the whole text.
    const std::size_t end = text->find_first_of("\r\n");
    password.text = text->substr(0, end);
    // The file's whole text is wiped once its first line is copied; the Password destructor wipes
    // the copy.
    ets::wipe_secret(*text);
  } else if (a.has("--password-stdin")) {
    // Echo is off only for this block; the terminal is restored as soon as the line is read.
    const NoEcho quiet;
    password.text = first_line(std::cin);
  }

  ets::ReadResult read = ets::read_export(*bytes, password.text);
  if (!read.ok()) {
    io.err << "orvendal-cli import-ets: " << file.string() << ": ";
    // A missing and a wrong password get their own messages; both, like every read failure, exit
    // with 2.
    if (read.failure == ets::ReadFailure::PasswordNeeded) {
      io.err << "the project is protected by a password: give it with --password-file F or "
                "--password-stdin\n";
    } else if (read.failure == ets::ReadFailure::WrongPassword) {
      io.err << "wrong password\n";
    } else {
      io.err << read.message << "\n";
    }
    return 2;
  }

  knx::LoadResult load = knx::load_document(paths.knx_access);
  // Either the document could not be read or it holds more objects than the table. Nothing is
  // merged, and the file is left as it was.
  if (!load.read_whole()) {
    io.err << "orvendal-cli import-ets: " << paths.knx_access.string() << ": "
           << (load.error ? load.error->message : "holds more objects than the table")
           << "; the document is not changed\n";
    return 2;
  }
  const std::vector<knx::ObjectRow> before = knx::window_table(std::move(load.rows));
  ets::MergeResult merged = ets::merge_into_table(before, read.data, options, setup.Max_Num_Byte);
  // Row numbers are compiled again after the merge, since line_text names rows from merged.table.
  knx::CompileRowNumber(merged.table);
  // Skipped lines do not count; only added or updated ones make the import a success.
  const bool imported = merged.added + merged.updated > 0;

  const TextTable texts;
  // The check runs even on a dry run or when nothing was imported, so the report can always show
  // its verdict.
  const std::vector<Error> refused = knx::Controllo_dati(merged.table, setup, '.', texts);
  bool written = false;
  std::string write_error;
  // Writing needs all three conditions: something imported, the check passed, and no --dry-run.
  if (imported && refused.empty() && !dry_run) {
    // A Status that tests true carries an error.
    if (const Status saved = knx::save_document(paths.knx_access, merged.table, setup)) {
      write_error = saved->message;
    } else {
      written = true;
      // The addresses' datapoint types, beside the documents.
      std::vector<std::string> warnings;
      // The datapoint types are saved only after the document was saved. A failure here sets
      // write_error, but `written` stays true.
      if (const Status types = ets::save_imported_datapoints(folder, read.data, merged, warnings))
        write_error = types->message;
      for (const std::string& w : warnings)
        io.err << "orvendal-cli import-ets: " << w << "\n";
    }
  }

  if (json) {
    Json j;
    j["file"] = file.string();
    j["format"] = kind_word(kind);
    j["address_style"] = style_word(read.data.style);
    j["document"] = paths.knx_access.string();
    j["dry_run"] = dry_run;
    j["written"] = written;
    j["added"] = merged.added;
    j["updated"] = merged.updated;
    j["skipped"] = merged.skipped;
    // null when the check passes; otherwise only its first message.
    j["check"] = refused.empty() ? Json(nullptr) : Json(refused.front().message);
    if (!write_error.empty()) j["write_error"] = write_error;
    Json lines = Json::array();
    for (const ets::ImportLine& l : merged.lines) {
      Json e;
      e["outcome"] = outcome_word(l.outcome);
      e["address"] = l.address;
      e["name"] = l.name;
      e["reason"] = l.reason == ets::Reason::None
                        ? std::string()
                        : std::string(english_text(ets::reason_text(l.reason)));
      e["detail"] = l.detail;
      // The raw row number, not the window's row name that the text form shows.
      e["row"] = l.row;
      lines.push_back(std::move(e));
    }
    j["lines"] = std::move(lines);
    // The replace handler stops invalid UTF-8, in file names or address names, from throwing in
    // dump().
    io.out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else {
    for (const ets::ImportLine& l : merged.lines)
      io.out << line_text(l, merged.table, texts) << "\n";
    // The summary line is always printed, after the per-address lines.
    io.out << merged.added << " added, " << merged.updated << " updated, " << merged.skipped
           << " skipped" << (dry_run ? " (dry run: nothing written)" : "") << "\n";
  }
  // A refusal is reported after the lines and exits with 1, even when addresses were added.
  if (!refused.empty()) {
    io.err << "orvendal-cli import-ets: the KNX Access check refuses the table, nothing is "
              "written: "
           << refused.front().message << "\n";
    return 1;
  }
  if (!write_error.empty()) {
    io.err << "orvendal-cli import-ets: " << write_error << "\n";
    return 2;
  }
  // Reached only with no refusal and no write error; also the end of a dry run.
  return imported ? 0 : 1;
}

}  // namespace orv::cli
