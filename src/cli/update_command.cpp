// orvendal-cli update: what "Update Device" and the updater do together, without a window: the
// configuration folder is compiled into bin/bank.bin, the operations are built in memory by the
// code that writes the updater's parameter file, and the core's update session carries them out.
// With --fleet, many gateways from a CSV file, several at once.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/command_args.h"
#include "cli/commands.h"
#include "cli/update_fleet.h"
#include "core/formats/formats.h"
#include "core/image/image_compiler.h"
#include "core/settings/settings.h"
#include "core/update/update_session.h"
#include "core/update/updater_params.h"
#include "core/util/texts.h"

namespace orv::cli {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: orvendal-cli update DIR --address A [--no-firmware] [--no-config] [--no-read-back]\n"
    "                           [--product-type N]\n"
    "       orvendal-cli update --fleet FILE.csv [--jobs N] [--log FILE.jsonl]\n"
    "                           [--resume FILE.jsonl]\n"
    "\n"
    "Compiles the configuration folder DIR into DIR/bin/bank.bin as \"Update Device\" does (when\n"
    "that fails, nothing is sent), then brings the firmware of MASTER/ and the image to the\n"
    "gateway at A with the operations of the updater's parameter file: the firmware, then the\n"
    "configuration, each read back and compared. On a terminal one progress bar per operation;\n"
    "otherwise one log line per step.\n"
    "\n"
    "With --fleet, FILE.csv lists one gateway a line: the configuration folder (relative to the\n"
    "file's folder), its address and optional option words separated by blanks: no-firmware,\n"
    "no-config, no-read-back, product-type=N. Empty lines and lines starting with # are skipped;\n"
    "a field may be quoted (\"a,b\"). Every line is checked before anything is sent. Up to N\n"
    "gateways are updated at once; one gateway's failure never stops the others. The end prints\n"
    "a table: gateway, result, time, reason.\n"
    "\n"
    "A folder that holds none of the product type's documents (ParGen.xml, KNX_SetAccess.xml,\n"
    "the Modbus document) is refused, as are options that leave out both the firmware and the\n"
    "configuration: nothing is sent.\n"
    "\n"
    "options:\n"
    "  --address A              the gateway's IPv4 address\n"
    "  --no-firmware            leave the firmware out\n"
    "  --no-config              leave the configuration out\n"
    "  --no-read-back           do not read back what was written\n"
    "  --product-type N         1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  --fleet FILE.csv         update the gateways the file lists\n"
    "  --jobs N                 gateways updated at once, 1 to 64 (default 4)\n"
    "  --log FILE.jsonl         append one JSON line per gateway as it ends\n"
    "  --resume FILE.jsonl      skip the gateways that log records as updated\n"
    "  -h, --help               this text\n"
    "\n"
    "exit status: 0 updated (every gateway of the fleet), 1 an update failed (the reason is\n"
    "printed), 2 usage error, a bad fleet file, a folder without documents, or a configuration\n"
    "that cannot be compiled\n";

constexpr CommandUsage kCommand{"update", kUsage, "DIR"};

// True only when io.out is the process's std::cout and that descriptor is a terminal. Any other
// stream gets log lines instead of carriage-return redraws.
bool stdout_is_terminal(const Io& io) {
  return &io.out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
}

// One progress bar per operation, redrawn in place.
class ProgressBars {
 public:
  // Names follow the order of params.Operations, so the operation index from the progress event
  // selects names_[index].
  ProgressBars(std::ostream& out, const UpdaterParameters& params) : out_(out) {
    for (const auto& op : params.Operations)
      names_.push_back(updater::describe_operation(op));
  }
  // When the index changes, the previous bar is redrawn at 100% with a newline so it stays on
  // screen, and only then is the new bar drawn.
  void show(int index, int percent) {
    std::lock_guard lock(mutex_);
    if (index != current_) {
      if (current_ >= 0) draw(current_, 100, true);
      current_ = index;
    }
    draw(index, percent, false);
  }
  // Writes the closing newline only if a bar was drawn, then resets current_ so a later show
  // starts a new bar.
  void end() {
    std::lock_guard lock(mutex_);
    if (current_ >= 0) out_ << "\n" << std::flush;
    current_ = -1;
  }

 private:
  void draw(int index, int percent, bool done) {
    constexpr int kWidth = 30;
    // Scaled to 30 columns with integer division: 50% gives 15 '#', 99% gives 29 (29.7 truncated).
    const int filled = percent * kWidth / 100;
    const auto i = static_cast<std::size_t>(index);
    // "\r" returns to the start of the line so each draw overwrites the last. The label is
    // 1-based, and an unknown index draws an empty name.
    out_ << "\r" << index + 1 << ". " << (i < names_.size() ? names_[i] : "") << " ["
         << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kWidth - filled), ' ') << "] " << percent << "%"
         << (done ? "\n" : "") << std::flush;
  }
  std::ostream& out_;
  std::vector<std::string> names_;
  // -1 means no bar has been drawn yet.
  int current_ = -1;
  std::mutex mutex_;
};

}  // namespace

// Refuses first, then compiles and saves bin/bank.bin, and only then builds the parameters. A
// failure at any step returns an error with no parameters, so nothing can be sent.
Result<UpdaterParameters> prepare_update(const GatewayJob& job, const fs::path& master_folder) {
  if (const std::string refusal = refusal_of(job); !refusal.empty()) return make_error(refusal);
  ImageCompiler compiler;
  auto compiled = compiler.Compile_Bin(job.folder, job.product_type, '.');
  if (!compiled) return make_error("cannot compile the configuration: " + compiled.error().message);
  // A set Status means failure and carries the message.
  if (Status saved = compiler.Save_Bin(job.folder)) {
    return make_error("cannot save the image: " + saved->message);
  }
  UpdateInputs in;
  in.product_type = job.product_type;
  in.ip_address = job.address;
  in.choices.firmware = job.firmware;
  in.choices.read_firmware = job.read_back;
  in.choices.configuration = job.configuration;
  // read_back drives both reads: --no-read-back drops the read-back of the firmware and of the
  // configuration together.
  in.choices.read_configuration = job.read_back;
  in.master_folder = master_folder;
  in.conf_folder = job.folder;
  return updater_parameters_for(in);
}

// Located from the running program's folder, not from the working directory.
fs::path master_folder() {
  return folders_for(running_program_folder()).master;
}

int cmd_update(const std::vector<std::string>& args, Io io) {
  // The first list names options that take a value, the second bare flags.
  const CommandArgs a = parse_command_args(
      args, {"--address", "--product-type", "--fleet", "--jobs", "--log", "--resume"},
      {"--no-firmware", "--no-config", "--no-read-back"});
  if (const auto done = parse_error_or_help(a, io, kCommand)) return *done;
  // Each line of the fleet file carries its own folder, address and options, so the single-gateway
  // options and a DIR are refused here.
  if (a.has("--fleet")) {
    for (const char* single :
         {"--address", "--no-firmware", "--no-config", "--no-read-back", "--product-type"}) {
      if (a.has(single)) {
        return usage_error(io, kCommand,
                           std::string(single) + " belongs on the lines of the fleet file");
      }
    }
    if (!a.positional.empty()) return usage_error(io, kCommand, "--fleet takes no DIR");
    int jobs = 4;
    if (const std::string* text = a.value("--jobs")) {
      // Non-numeric text, 0 or 65 is a usage error, exit 2.
      if (!parse_int32(*text, jobs) || jobs < 1 || jobs > 64) {
        return usage_error(io, kCommand, "--jobs must be 1 to 64, not \"" + *text + "\"");
      }
    }
    FleetOptions options;
    // Not null here, because has("--fleet") held.
    options.file = *a.value("--fleet");
    options.jobs = jobs;
    if (const std::string* log = a.value("--log")) options.log = *log;
    if (const std::string* resume = a.value("--resume")) options.resume = *resume;
    return run_fleet(options, io);
  }
  // Without --fleet, the fleet-only options are usage errors rather than silently ignored.
  for (const char* fleet_only : {"--jobs", "--log", "--resume"}) {
    if (a.has(fleet_only)) {
      return usage_error(io, kCommand, std::string(fleet_only) + " goes with --fleet");
    }
  }
  if (a.positional.size() != 1) {
    return usage_error(io, kCommand,
                       a.positional.empty() ? "DIR is missing" : "only one DIR is taken");
  }
  const std::string* address = a.value("--address");
  if (!address) return usage_error(io, kCommand, "--address is missing");
  // Only validated; unlike fleet lines, the address is kept as typed.
  if (!parse_device_address(*address)) {
    return usage_error(io, kCommand, "\"" + *address + "\" is not an IPv4 address");
  }
  std::string error;
  GatewayJob job;
  // Fills error instead of returning one; without --product-type the type comes from
  // io.build_type.
  job.product_type = product_type_option(a, io.build_type, error);
  if (!error.empty()) return usage_error(io, kCommand, error);
  job.folder = a.positional[0];
  job.address = *address;
  job.firmware = !a.has("--no-firmware");
  job.configuration = !a.has("--no-config");
  job.read_back = !a.has("--no-read-back");
  // Checked before compiling, so a refused job exits 2 with "Nothing was sent." and the folder is
  // not written to.
  if (const std::string refusal = refusal_of(job); !refusal.empty()) {
    io.err << "orvendal-cli update: " << refusal << "\nNothing was sent.\n";
    return 2;
  }

  // A compile or save failure also exits 2, matching the exit status the usage text gives for
  // configurations that cannot be compiled.
  auto params = prepare_update(job, master_folder());
  if (!params) {
    io.err << "orvendal-cli update: " << params.error().message << "\n";
    return 2;
  }
  const bool terminal = stdout_is_terminal(io);
  // Built in both modes, but fed only when terminal is true.
  ProgressBars bars(io.out, *params);
  updater::SessionEvents events;
  // Exactly one event is set: the progress callback drives the bars, otherwise each step is logged
  // as its own flushed line.
  if (terminal) {
    events.progress = [&bars](int index, int percent) { bars.show(index, percent); };
  } else {
    events.log = [&io](const std::string& line) { io.out << line << std::endl; };
  }
  const auto start = std::chrono::steady_clock::now();
  // An empty Status is success. The timer covers only the session, not the compile done earlier.
  const Status st = updater::run_update(*params, events);
  // Closes the last bar's line before any result message, so the message does not land on the bar
  // line.
  if (terminal) bars.end();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (st) {
    io.err << "orvendal-cli update: " << job.address << ": " << st->message << "\n";
    return 1;
  }
  io.out << job.address << ": updated in " << seconds_text(took) << "\n";
  return 0;
}

}  // namespace orv::cli
