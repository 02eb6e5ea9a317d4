// make-sim-firmware: writes the demonstration firmware files FWK-01.sim to FWK-04.sim into a
// folder (the build puts them into the program folder's MASTER).
//
//   make-sim-firmware FOLDER

#include <filesystem>
#include <iostream>
#include <string>

#include "core/update/sim_firmware.h"
#include "core/util/atomic_write.h"

namespace {
// 48 KiB of filler: large enough for a transfer of many blocks, small enough for quick tests.
constexpr std::size_t kPayload = 48 * 1024;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-sim-firmware FOLDER\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::cerr << "make-sim-firmware: cannot create " << folder.string() << ": " << ec.message()
              << "\n";
    return 1;
  }
  for (int type : {1, 2, 3, 4}) {
    const std::string name = "FWK-0" + std::to_string(type);
    const auto bytes = orv::make_sim_firmware(type, name, kPayload);
    const auto st = orv::write_file_atomic(
        folder / (name + ".sim"),
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (st) {
      std::cerr << "make-sim-firmware: " << st->message << "\n";
      return 1;
    }
  }
  return 0;
}
