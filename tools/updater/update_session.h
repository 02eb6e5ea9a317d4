// One run of the updater: the operations of the parameter file, in order, on the device. No Qt
// here: the window only shows what the session reports.
#pragma once

#include <functional>
#include <string>

#include "core/update/updater_params.h"
#include "core/util/result.h"

namespace orv::updater {

struct SessionEvents {
  // One line of the log.
  std::function<void(const std::string&)> log;
  // Progress of operation `index` (0-based) in percent.
  std::function<void(int index, int percent)> progress;
  // Asked now and then; true stops the session.
  std::function<bool()> cancelled;
};

// Carries out every operation of `params`; stops at the first failure and returns it.
Status run_update(const UpdaterParameters& params, const SessionEvents& events);

// What the window shows for an operation: "FWK-04.sim to 0x8000, read back".
std::string describe_operation(const UpdaterOperation& op);

}  // namespace orv::updater
