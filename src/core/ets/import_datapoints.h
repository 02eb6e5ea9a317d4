// The datapoint types an import brings: each address the import added or updated keeps the type
// the export gives it, in the configuration's Datapoints.csv (src/core/dpt/datapoints_file.h).
#pragma once

#include <filesystem>

#include "core/dpt/datapoints_file.h"
#include "core/ets/group_addresses.h"
#include "core/ets/knx_import.h"
#include "core/util/result.h"

namespace orv::ets {

// Sets in `types` the type of each address of `data` that `merged` added or updated and that
// has one; returns how many types changed.
int take_datapoints(const Addresses& data, const MergeResult& merged, dpt::DatapointTable& types);

// The same for the Datapoints.csv of `folder`, written only when a type changed. The warnings
// of its unreadable lines go to `warnings`.
Status save_imported_datapoints(const std::filesystem::path& folder, const Addresses& data,
                                const MergeResult& merged, std::vector<std::string>& warnings);

}  // namespace orv::ets
