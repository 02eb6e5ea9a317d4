#include "cli/commands.h"

namespace orv::cli {

int cmd_validate(const std::vector<std::string>& args, Io io) {
  io.err << "orvendal-cli: validate is not available in this build yet\n";
  return 2;
}

}  // namespace orv::cli
