// orvendal-report: the program behind `orvendal-cli report`, which starts it with the command's
// words. It draws with Qt's PDF writer on the offscreen platform: no display is needed.
#include <QGuiApplication>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "orvendal_build.h"
#include "report/report_command.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  // argv[1] is "report" when orvendal-cli starts the program; it may also be run alone.
  int first = 1;
  if (argc > 1 && std::string(argv[1]) == "report") first = 2;
  const std::vector<std::string> args(argv + first, argv + argc);
  orv::cli::Io io{std::cout, std::cerr, orv::build::kProductType};
  return orv::report::run_report_command(args, io);
}
