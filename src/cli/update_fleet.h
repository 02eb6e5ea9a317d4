// The gateways of `orvendal-cli update`: one gateway's job, the fleet file that lists many, and
// the run that updates several at once.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "core/product/product.h"
#include "core/update/updater_params.h"
#include "core/util/result.h"

namespace orv::cli {

struct GatewayJob {
  int line = 0;                  // in the fleet file (0 for a single update)
  std::string folder_text;       // the folder as the fleet file names it
  std::filesystem::path folder;  // the configuration folder
  std::string address;           // the gateway's address
  ProductType product_type = 4;
  bool firmware = true;
  bool configuration = true;
  bool read_back = true;

  std::string name() const { return address + " (" + folder_text + ")"; }
};

// Why the job must not be sent, found before anything is: it leaves no operation (the firmware
// and the configuration both left out), or its folder holds none of its product type's documents
// (an empty or mistyped folder compiles to the factory defaults, and the gateway would lose its
// address and its objects). Empty when the job may be sent.
std::string refusal_of(const GatewayJob& job);

// Compiles the job's folder into bin/bank.bin and builds its operations as the updater's
// parameter file would list them. Nothing is sent.
Result<UpdaterParameters> prepare_update(const GatewayJob& job,
                                         const std::filesystem::path& master_folder);

// MASTER of the program folder: the firmware files.
std::filesystem::path master_folder();

// The lines of a fleet file. Relative folders are taken from `base` (the file's folder). Every
// bad line is named in the Error ("fleet.csv line 3: ..."), one per line.
Result<std::vector<GatewayJob>> parse_fleet(std::string_view text, const std::string& name,
                                            const std::filesystem::path& base,
                                            ProductType build_type);

// The gateways a log of an earlier run records as updated: "<folder>\n<address>" keys. Lines
// that are no JSON object (a run that was cut off) are passed over.
std::vector<std::string> updated_in_log(std::string_view log);
std::string resume_key(const GatewayJob& job);

struct FleetOptions {
  std::filesystem::path file;
  int jobs = 4;
  std::filesystem::path log;     // empty: none
  std::filesystem::path resume;  // empty: none
};

// Updates the gateways of the fleet file; the exit code.
int run_fleet(const FleetOptions& options, Io io);

}  // namespace orv::cli
