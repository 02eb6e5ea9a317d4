// One run of the updater: the operations of the parameter file, in order, on the device. No Qt
// here: the window only shows what the session reports.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// A read of the gateway's memory.
struct MemoryRead {
  std::array<uint8_t, 4> address{};
  uint32_t memory = 0;  // 0: flash
  uint32_t start = 0;
  uint32_t length = 0;
  uint16_t application_port = 10000;
  uint16_t boot_port = 2008;
  uint16_t boot_port_sec = 2007;
};

// Reads the area: the application hands over to the boot loader (or the boot loader runs
// already), the bytes come over TFTP, then the application is started again. Progress is that of
// operation 0. Fails when the gateway does not answer or sends another length.
Result<std::vector<uint8_t>> read_device_memory(const MemoryRead& read,
                                                const SessionEvents& events);

// Where a product type's configuration image lies in the gateway's memory, and its length.
struct ConfigurationArea {
  uint32_t start = 0;
  uint32_t length = 0;
};
std::optional<ConfigurationArea> configuration_area(ProductType type);

// What the window shows for an operation: "FWK-04.sim to 0x8000, read back".
std::string describe_operation(const UpdaterOperation& op);

}  // namespace orv::updater
