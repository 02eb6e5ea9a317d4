// One function per orvendal-cli command, each in its own file. `args` are the words after the
// command name. Each returns the process exit code.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/product/product.h"

namespace orv::cli {

struct Io {
  std::ostream& out;
  std::ostream& err;
  ProductType build_type;  // the product type the program was built for
};

int cmd_texts(const std::vector<std::string>& args, Io io);       // texts_command.cpp
int cmd_compile(const std::vector<std::string>& args, Io io);     // compile_command.cpp
int cmd_validate(const std::vector<std::string>& args, Io io);    // validate_command.cpp
int cmd_dump(const std::vector<std::string>& args, Io io);        // dump_command.cpp
int cmd_map(const std::vector<std::string>& args, Io io);         // map_command.cpp
int cmd_table(const std::vector<std::string>& args, Io io);       // table_command.cpp
int cmd_import_ets(const std::vector<std::string>& args, Io io);  // import_ets_command.cpp

// The gateway and the way back from an image.
int cmd_decompile(const std::vector<std::string>& args, Io io);  // decompile_command.cpp
int cmd_ping(const std::vector<std::string>& args, Io io);       // ping_command.cpp
int cmd_update(const std::vector<std::string>& args, Io io);     // update_command.cpp
int cmd_read_back(const std::vector<std::string>& args, Io io);  // read_back_command.cpp
int cmd_diff(const std::vector<std::string>& args, Io io);       // diff_command.cpp
int cmd_report(const std::vector<std::string>& args, Io io);     // report_command.cpp

// The running gateway: both sides of its objects, and a value written to either.
int cmd_monitor(const std::vector<std::string>& args, Io io);  // live_commands.cpp
int cmd_write(const std::vector<std::string>& args, Io io);    // live_commands.cpp

// What `dump` prints for the bytes of an image (`file` names it in the output); the exit code.
int dump_image(const std::string& file, std::string_view bytes, ProductType type, bool json, Io io);

}  // namespace orv::cli
