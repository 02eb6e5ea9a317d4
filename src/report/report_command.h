// `orvendal-cli report`: a configuration folder's commissioning report as a PDF. It runs in its
// own program, orvendal-report, which orvendal-cli starts: the PDF writer is Qt's, and orvendal-cli
// itself loads no Qt.
#pragma once

#include <string>
#include <vector>

#include "cli/commands.h"

namespace orv::report {

// The command's words after "report"; the exit code.
int run_report_command(const std::vector<std::string>& args, cli::Io io);

}  // namespace orv::report
