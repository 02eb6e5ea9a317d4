#include "cli/commands.h"

namespace orv::cli {

int cmd_dump(const std::vector<std::string>& args, Io io) {
  io.err << "orvendal-cli: dump is not available in this build yet\n";
  return 2;
}

}  // namespace orv::cli
