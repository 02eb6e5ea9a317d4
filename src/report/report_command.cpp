/*
 * Runs the report command. It reads the command's words into ReportOptions, builds the
 * commissioning report of the folder, writes it as a PDF, and prints the file's path. Usage errors
 * return 2; a report that cannot be built or a file that cannot be written returns 1, with a
 * message on the error stream; 0 means written. When the paper or the language is not given, it
 * comes from the system locale or from the configurator's saved settings.
 */
#include "report/report_command.h"

#include <filesystem>
#include <string_view>

#include "cli/command_args.h"
#include "core/report/commissioning_report.h"
#include "core/settings/settings.h"
#include "core/text/text_table.h"
#include "report/pdf_report.h"

namespace orv::report {
namespace {

// Printed for --help and with every usage error.
constexpr std::string_view kUsage =
    "usage: orvendal-cli report DIR [-o FILE.pdf] [--live LOG.jsonl] [--engineer NAME]\n"
    "                           [--site NAME] [--update-log LOG.jsonl] [--page a4|letter]\n"
    "                           [--language NAME] [--product-type N]\n"
    "\n"
    "Writes the commissioning report of the configuration folder DIR as a PDF: the\n"
    "configuration's name, product type and version, the communication parameters as the Set\n"
    "Communication window groups them, the KNX objects with their datapoint types (Datapoints.csv\n"
    "in DIR) and the Modbus requests, the data-area map with its findings, the last update and "
    "the\n"
    "test of each object on both sides. Every page carries the date, its number and the SHA-256\n"
    "of the image DIR compiles to.\n"
    "\n"
    "options:\n"
    "  -o, --output FILE.pdf    where the report goes (default: DIR/report.pdf)\n"
    "  --live LOG.jsonl         a live monitor's log (orvendal-cli monitor --json): the test "
    "table\n"
    "  --update-log LOG.jsonl   an update log (orvendal-cli update --fleet --log): the last "
    "update\n"
    "                           of DIR\n"
    "  --engineer NAME          the commissioning engineer\n"
    "  --site NAME              the site\n"
    "  --page a4|letter         the paper (default: the system's locale's)\n"
    "  --language NAME          the texts of LANGUAGE/NAME.lng (default: the configurator's)\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 written, 1 DIR does not compile, a log cannot be read or the report cannot\n"
    "be written, 2 usage error\n";

constexpr cli::CommandUsage kCommand{"report", kUsage, "DIR"};

}  // namespace

int run_report_command(const std::vector<std::string>& args, cli::Io io) {
  const CommandArgs a =
      parse_command_args(args,
                         {"-o", "--output", "--live", "--update-log", "--engineer", "--site",
                          "--page", "--language NAME", "--product-type"},
                         {});
  // Returns early for --help or a malformed command line; after this point the first positional
  // word is taken as DIR.
  if (const auto done = cli::usage_or_help(a, io, kCommand)) return *done;
  // -o and --output are the same option, so giving both is refused.
  if (a.has("-o") && a.has("--output")) return cli::usage_error(io, kCommand, "-o is given twice");
  std::string error;
  ReportOptions o;
  // error is set when the product type is not accepted; without the option, the build's type from
  // io is used.
  o.type = cli::product_type_option(a, io.build_type, error);
  if (!error.empty()) return cli::usage_error(io, kCommand, error);
  o.folder = a.positional[0];
  const std::string* output = a.value("-o") ? a.value("-o") : a.value("--output");
  if (output && output->empty()) return cli::usage_error(io, kCommand, "-o needs a file name");
  // Without -o, the report goes into DIR as report.pdf.
  const std::filesystem::path file =
      output ? std::filesystem::path(*output) : o.folder / "report.pdf";
  if (const std::string* v = a.value("--live")) o.live_log = *v;
  if (const std::string* v = a.value("--update-log")) o.update_log = *v;
  if (const std::string* v = a.value("--engineer")) o.engineer = *v;
  if (const std::string* v = a.value("--site")) o.site = *v;
  // The locale's paper applies unless --page names one, and only a4, A4, letter and Letter are
  // accepted.
  o.page = default_page_size();
  if (const std::string* v = a.value("--page")) {
    if (*v == "a4" || *v == "A4") {
      o.page = PageSize::A4;
    } else if (*v == "letter" || *v == "Letter") {
      o.page = PageSize::Letter;
    } else {
      return cli::usage_error(io, kCommand, "--page takes a4 or letter");
    }
  }
  // The user's language: the configurator's choice, unless --language names another.
  std::string language;
  if (const std::string* v = a.value("--language")) {
    language = *v;
  } else {
    // The saved settings are located from the running program's own folder.
    language =
        read_settings(settings_path(locate_folders(running_program_folder()))).Current_Language;
  }
  TextTable texts;
  if (const std::string why = cli::apply_language_option(texts, language); !why.empty()) {
    // A language named on the command line that cannot be loaded is a usage error. A saved
    // language that cannot be loaded falls back to an empty text table instead.
    if (a.has("--language")) {
      io.err << "orvendal-cli report: " << why << "\n";
      return 2;
    }
    texts = TextTable();  // the configurator's language is gone: English
  }
  o.date = today();

  auto document = build_report(o, texts);
  if (!document) {
    io.err << "orvendal-cli report: " << document.error().message << "\n";
    return 1;
  }
  // The chosen language is recorded on the built document before the PDF is made from it.
  document->language = language;
  // write_pdf's Status is true when writing failed; its message is reported and the exit code is
  // 1.
  if (Status st = write_pdf(*document, file)) {
    io.err << "orvendal-cli report: " << st->message << "\n";
    return 1;
  }
  // On success, the path written is printed, whether it was given or is the default.
  io.out << file.string() << "\n";
  return 0;
}

}  // namespace orv::report
