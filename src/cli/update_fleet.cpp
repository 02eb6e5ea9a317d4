/*
 * Reads a fleet CSV into gateway jobs, checks every line, and rejects the whole file if any line
 * is bad; then it updates the jobs on a pool of worker threads. parse_fleet builds GatewayJob
 * values that refusal_of also checks. run_fleet can load a resume log through updated_in_log,
 * whose folder-and-address keys match resume_key, and skips the jobs listed there. Workers take
 * job indexes from a shared atomic counter, and each writes only its own Outcome slot, while one
 * mutex serializes console lines and log appends. Once all threads have joined, a table in file
 * order gives each result, and any failure makes the exit code 1.
 */
#include "cli/update_fleet.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "cli/command_args.h"
#include "core/formats/formats.h"
#include "core/image/image_compiler.h"
#include "core/update/update_session.h"
#include "core/util/atomic_write.h"
#include "core/util/csv_records.h"
#include "core/util/texts.h"

namespace orv::cli {
namespace {

namespace fs = std::filesystem;

// The fields of one line of the fleet file: separated by commas, blanks around a field dropped,
// a field in double quotes may hold commas and "" for a quote. Nothing when a quote is not closed
// or text follows a closing quote.
std::optional<std::vector<std::string>> csv_fields(std::string_view line) {
  // Strict mode turns an unclosed quote or text after a closing quote into an error, so the result
  // is nullopt. Only the first record is used, because the caller has already split the text into
  // lines.
  auto records = read_csv_records(line, ',', {.strict = true, .trim_blanks = true});
  if (!records) return std::nullopt;
  // Input that yields no record comes back as an empty field list, which the caller reports as 0
  // fields.
  if (records->empty()) return std::vector<std::string>{};
  return std::move(records->front().fields);
}

struct Outcome {
  enum class Result { Updated, Failed, Skipped };
  // Each slot is overwritten by the worker that takes its index, skipped jobs included, before the
  // table reads it.
  Result result = Result::Failed;
  double seconds = 0;
  std::string reason;
};

std::string_view result_text(Outcome::Result r) {
  switch (r) {
    case Outcome::Result::Updated:
      return "updated";
    case Outcome::Result::Skipped:
      return "skipped";
    // Covers Failed.
    default:
      return "failed";
  }
}

}  // namespace

std::string refusal_of(const GatewayJob& job) {
  // With both left out the job has no operation at all.
  if (!job.firmware && !job.configuration) {
    return "the firmware and the configuration are both left out: nothing would be sent";
  }
  std::error_code ec;
  // The error_code overload makes an unreadable path count as missing instead of throwing.
  if (!fs::is_directory(job.folder, ec)) {
    return "the configuration folder " + job.folder.string() + " does not exist";
  }
  const auto names = image_document_names(job.product_type);
  std::string listed;
  // The job is accepted as soon as any one document exists. listed only feeds the message, so when
  // none exists it names all of them, e.g. "(ParGen.xml, KNX_SetAccess.xml)".
  for (const std::string& n : names) {
    if (fs::is_regular_file(job.folder / n, ec)) return {};
    listed += (listed.empty() ? "" : ", ") + n;
  }
  return job.folder.string() + " holds none of the documents of product type " +
         std::to_string(job.product_type) + " (" + listed +
         "): it would send the factory defaults, and the gateway would lose its address";
}

Result<std::vector<GatewayJob>> parse_fleet(std::string_view text, const std::string& name,
                                            const fs::path& base, ProductType build_type) {
  std::vector<GatewayJob> jobs;
  std::vector<std::string> bad;
  // Maps each formatted address to the line that first listed it, for the duplicate check.
  std::map<std::string, int> addresses;
  int number = 0;
  std::size_t at = 0;
  // Skips a UTF-8 byte order mark, so the first folder name does not start with it.
  if (text.starts_with("\xEF\xBB\xBF")) at = 3;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    // Accepts CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trim(line).empty() || trim(line).starts_with('#')) {
      if (end == text.size()) break;
      continue;
    }
    // Each complaint is prefixed with the file name and line number. The loop then continues, so
    // every bad line is collected, not just the first.
    auto complain = [&](const std::string& why) {
      std::string line_text = name;
      line_text += " line " + std::to_string(number) + ": ";
      line_text += why;
      bad.push_back(std::move(line_text));
    };
    const auto fields = csv_fields(line);
    if (!fields) {
      complain("a quoted field is not closed");
      continue;
    }
    // Exactly two or three fields: folder, address, and optional option words.
    if (fields->size() < 2 || fields->size() > 3) {
      complain("takes a configuration folder, an address and optional option words, not " +
               std::to_string(fields->size()) + " field(s)");
      continue;
    }
    GatewayJob job;
    job.line = number;
    job.folder_text = (*fields)[0];
    job.address = (*fields)[1];
    job.product_type = build_type;
    if (job.folder_text.empty()) {
      complain("the configuration folder is empty");
      continue;
    }
    // Builds the path from UTF-8 bytes through u8string, so non-ASCII folder names keep their
    // meaning.
    const fs::path folder = fs::path(std::u8string(job.folder_text.begin(), job.folder_text.end()));
    // Relative folders are resolved against base, the fleet file's folder, not the working
    // directory.
    job.folder = folder.is_absolute() ? folder : base / folder;
    std::error_code ec;
    if (!fs::is_directory(job.folder, ec)) {
      complain("the configuration folder " + job.folder.string() + " does not exist");
      continue;
    }
    if (!parse_device_address(job.address)) {
      complain("\"" + job.address + "\" is not an IPv4 address");
      continue;
    }
    // Stores the formatted form of the parsed address, so the duplicate check, the log and the
    // resume keys compare that form rather than the text as written.
    job.address = format_device_address(*parse_device_address(job.address));
    bool ok = true;
    if (fields->size() == 3) {
      // Words are split on whitespace. The first bad word drops the line, and the words after it
      // are not checked.
      std::istringstream words((*fields)[2]);
      std::string word;
      while (words >> word) {
        if (word == "no-firmware") {
          job.firmware = false;
        } else if (word == "no-config") {
          job.configuration = false;
        } else if (word == "no-read-back") {
          job.read_back = false;
        } else if (word.starts_with("product-type=")) {
          // 13 is the length of "product-type=", so only the number is parsed.
          const auto type = parse_product_type(std::string_view(word).substr(13));
          if (!type) {
            complain("\"" + word + "\": the product type is 1, 2, 3, 4, 1001 or 1003");
            ok = false;
            break;
          }
          job.product_type = *type;
        } else {
          complain("unknown option word \"" + word +
                   "\" (no-firmware, no-config, no-read-back, product-type=N)");
          ok = false;
          break;
        }
      }
    }
    if (!ok) continue;
    // Checked after the option words, because product-type changes which documents are required
    // and no-firmware/no-config can leave nothing to send.
    if (const std::string refusal = refusal_of(job); !refusal.empty()) {
      complain(refusal);
      continue;
    }
    const auto [it, fresh] = addresses.emplace(job.address, number);
    if (!fresh) {
      complain("the gateway " + job.address + " is already on line " + std::to_string(it->second));
      continue;
    }
    jobs.push_back(std::move(job));
    if (end == text.size()) break;
  }
  // Any bad line rejects the whole file, with its messages joined by newlines, so nothing is sent
  // for the good lines either.
  if (!bad.empty()) {
    std::string message;
    for (const auto& b : bad)
      message += (message.empty() ? "" : "\n") + b;
    return make_error(message);
  }
  // A file of only blank or comment lines is an error, not an empty run.
  if (jobs.empty()) return make_error(name + " lists no gateway");
  return jobs;
}

std::string resume_key(const GatewayJob& job) {
  // Folder text as written plus the formatted address, the same pair that record writes as
  // "folder" and "address".
  return job.folder_text + "\n" + job.address;
}

std::vector<std::string> updated_in_log(std::string_view log) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    if (end == std::string_view::npos) end = log.size();
    const auto line = log.substr(at, end - at);
    at = end + 1;
    // With exceptions off, a bad line parses to a discarded value that is_object rejects, so a
    // half-written last line is skipped.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (!j.is_object()) continue;
    const auto result = j.find("result");
    const auto folder = j.find("folder");
    const auto address = j.find("address");
    if (result == j.end() || folder == j.end() || address == j.end()) continue;
    if (!result->is_string() || !folder->is_string() || !address->is_string()) continue;
    // Only "updated" records count; gateways logged as failed are tried again.
    if (result->get<std::string>() != "updated") continue;
    out.push_back(folder->get<std::string>() + "\n" + address->get<std::string>());
  }
  return out;
}

int run_fleet(const FleetOptions& options, Io io) {
  const std::string name = options.file.filename().string();
  auto text = read_file(options.file);
  if (!text) {
    io.err << "orvendal-cli update: " << text.error().message << "\n";
    return 2;
  }
  // Every line is checked before the resume log, the output log or any gateway is touched; a bad
  // file exits 2.
  auto jobs = parse_fleet(*text, name, options.file.parent_path(), io.build_type);
  if (!jobs) {
    io.err << jobs.error().message << "\nNothing was sent.\n";
    return 2;
  }
  std::set<std::string> done;
  // The whole resume log is read into the done set before any worker starts, so workers only read
  // it.
  if (!options.resume.empty()) {
    auto log = read_file(options.resume);
    if (!log) {
      io.err << "orvendal-cli update: " << log.error().message << "\n";
      return 2;
    }
    for (auto& key : updated_in_log(*log))
      done.insert(std::move(key));
  }
  std::ofstream log_file;
  if (!options.log.empty()) {
    // Appended: a log given to --resume as well keeps what it records.
    log_file.open(options.log, std::ios::app | std::ios::binary);
    if (!log_file) {
      io.err << "orvendal-cli update: cannot open " << options.log.string() << " to append\n";
      return 2;
    }
  }

  const fs::path master = master_folder();
  // One outcome per job, at the same index, so workers write distinct elements without locking.
  std::vector<Outcome> outcomes(jobs->size());
  std::mutex mutex;
  std::atomic<std::size_t> next{0};
  // Every console line from every worker goes through this mutex, so lines from parallel gateways
  // never interleave mid-line.
  auto say = [&](const std::string& line) {
    std::lock_guard lock(mutex);
    io.out << line << std::endl;
  };
  auto record = [&](const GatewayJob& job, const Outcome& o) {
    std::lock_guard lock(mutex);
    io.out << job.name() << ": " << result_text(o.result);
    if (!o.reason.empty()) io.out << ": " << o.reason;
    io.out << std::endl;
    // Skipped jobs are printed but not logged, so the log keeps only real attempts.
    if (log_file.is_open() && o.result != Outcome::Result::Skipped) {
      nlohmann::ordered_json j;
      j["gateway"] = job.name();
      j["line"] = job.line;
      j["folder"] = job.folder_text;
      j["address"] = job.address;
      j["result"] = result_text(o.result);
      // Rounded to one decimal: 12.34 s becomes lround(123.4)=123, then 12.3.
      j["seconds"] = static_cast<double>(std::lround(o.seconds * 10)) / 10;
      j["reason"] = o.reason;
      // The replace handler swaps invalid UTF-8 in a folder or reason instead of throwing.
      // Flushing after each line leaves only whole records if the run is cut off.
      log_file << j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
      log_file.flush();
    }
  };
  auto worker = [&] {
    while (true) {
      // fetch_add gives each index to exactly one worker; a worker that draws an index past the
      // end exits.
      const std::size_t i = next.fetch_add(1);
      if (i >= jobs->size()) return;
      const GatewayJob& job = (*jobs)[i];
      Outcome& o = outcomes[i];
      if (done.count(resume_key(job))) {
        o.result = Outcome::Result::Skipped;
        o.reason = "updated in " + options.resume.filename().string();
        record(job, o);
        continue;
      }
      const auto start = std::chrono::steady_clock::now();
      say(job.name() + ": starting");
      auto params = prepare_update(job, master);
      // A preparation failure becomes the job's status, so it is recorded as Failed without
      // run_update being called.
      Status st = params ? std::nullopt : Status(params.error());
      if (params) {
        updater::SessionEvents events;
        events.log = [&say, &job](const std::string& line) {
          say("[" + job.address + "] " + line);
        };
        st = updater::run_update(*params, events);
      }
      // The time counts compiling and saving as well as the transfer.
      o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      o.result = st ? Outcome::Result::Failed : Outcome::Result::Updated;
      if (st) o.reason = st->message;
      record(job, o);
    }
  };
  // No more threads than jobs. parse_fleet guarantees at least one job, so at least one thread
  // starts.
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(options.jobs), jobs->size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers; ++i)
    threads.emplace_back(worker);
  for (auto& t : threads)
    t.join();

  // The table.
  std::size_t width = 7;
  // The column is at least 7 wide, the width of "gateway".
  for (const auto& job : *jobs)
    width = std::max(width, job.name().size());
  auto pad = [](std::string s, std::size_t w) {
    if (s.size() < w) s.append(w - s.size(), ' ');
    return s;
  };
  io.out << "\n" << pad("gateway", width) << "  result   time     reason\n";
  bool failed = false;
  for (std::size_t i = 0; i < jobs->size(); ++i) {
    const Outcome& o = outcomes[i];
    failed = failed || o.result == Outcome::Result::Failed;
    // Skipped jobs show "-" for time, since o.seconds was never measured for them.
    io.out << pad((*jobs)[i].name(), width) << "  " << pad(std::string(result_text(o.result)), 7)
           << "  " << pad(o.result == Outcome::Result::Skipped ? "-" : seconds_text(o.seconds), 7)
           << "  " << o.reason << "\n";
  }
  // Skipped jobs do not count as failures, so a fully resumed run exits 0.
  return failed ? 1 : 0;
}

}  // namespace orv::cli
