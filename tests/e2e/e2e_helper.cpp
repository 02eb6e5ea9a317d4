// e2e-helper: the updater parameter file, written by the core as "Execute update firmware"
// writes it, for the end-to-end tests that run without the windows.
//
//   e2e-helper params PROGRAM_FOLDER TYPE IP CONF_FOLDER [FLAGS]
//       writes Ethernet_Update.xml where the configurator run from PROGRAM_FOLDER writes it
//       (PROGRAM_FOLDER itself, or the user's data folder when PROGRAM_FOLDER is not writable)
//       with Master_Folder = PROGRAM_FOLDER/MASTER;
//       FLAGS is four characters for CB_Firmware, CB_Read_Firm, CB_Conf and CB_Read_Conf, "1"
//       checked, "0" not (default "1111").

#include <filesystem>
#include <iostream>
#include <string>

#include "core/settings/settings.h"
#include "core/update/updater_params.h"

namespace {

int usage() {
  std::cerr << "usage: e2e-helper params PROGRAM_FOLDER TYPE IP CONF_FOLDER [FLAGS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "params" && (argc == 6 || argc == 7)) {
    const orv::ProgramFolders folders = orv::locate_folders(argv[2]);
    orv::create_program_folders(folders);  // as the configurator does when it starts
    orv::UpdateInputs in;
    in.product_type = std::stoi(argv[3]);
    in.ip_address = argv[4];
    in.conf_folder = argv[5];
    in.master_folder = folders.master;
    const std::string flags = argc == 7 ? argv[6] : "1111";
    if (flags.size() != 4) return usage();
    in.choices = {flags[0] == '1', flags[1] == '1', flags[2] == '1', flags[3] == '1'};
    if (auto st = orv::write_updater_parameter_file(in, folders.data)) {
      std::cerr << "e2e-helper: " << st->message << "\n";
      return 1;
    }
    return 0;
  }
  return usage();
}
