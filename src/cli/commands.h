// One function per orvendal-cli command, each in its own file. `args` are the words after the
// command name. Each returns the process exit code.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/product/product.h"

namespace orv::cli {

struct Io {
  std::ostream& out;
  std::ostream& err;
  ProductType build_type;  // the product type the program was built for
};

int cmd_texts(const std::vector<std::string>& args, Io io);     // texts_command.cpp
int cmd_compile(const std::vector<std::string>& args, Io io);   // compile_command.cpp
int cmd_validate(const std::vector<std::string>& args, Io io);  // validate_command.cpp
int cmd_dump(const std::vector<std::string>& args, Io io);      // dump_command.cpp

}  // namespace orv::cli
