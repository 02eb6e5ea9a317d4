// Ethernet_Update: brings firmware and configuration to a gateway. The configurator writes
// Ethernet_Update.xml where it keeps its data (beside this program, or in the user's data folder
// when the program folder is not writable) and starts it without arguments; it carries out the
// operations listed there, shows its progress and its result, and ends when the user closes its
// window.
//
// Exit code: 0 updated, 1 the update failed, 2 the parameter file cannot be used, 3 stopped by
// the user. With --close-on-success the program ends as soon as the update has succeeded (for
// scripts); with ORVENDAL_UPDATER_AUTOCLOSE=1 it ends as soon as the update ends, also after a
// failure (for scripts and tests).

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings/settings.h"
#include "core/update/updater_params.h"
#include "orvendal_build.h"
#include "updater_window.h"

int main(int argc, char** argv) {
  // Answered before the window system is asked for anything: works without a display.
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", orv::build::kVersion);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);

  const char* autoclose = std::getenv("ORVENDAL_UPDATER_AUTOCLOSE");
  const bool close_at_end = autoclose && std::strcmp(autoclose, "1") == 0;
  const bool close_on_success =
      close_at_end || QCoreApplication::arguments().contains(QStringLiteral("--close-on-success"));

  // The configurator writes the file where it keeps its data: beside the programs in portable use,
  // in the user's data folder when the program folder is not writable (an installed program).
  const auto folder = QCoreApplication::applicationDirPath().toStdU16String();
  const auto file =
      orv::updater_parameter_path(orv::locate_folders(std::filesystem::path(folder)).data);
  auto params = orv::read_updater_parameters(file);

  std::optional<orv::UpdaterParameters> usable;
  QString problem;
  if (params) {
    usable = std::move(*params);
  } else {
    problem = QString::fromStdString(params.error().message);
  }
  orv::updater::UpdaterWindow window(std::move(usable), problem, close_on_success, close_at_end);
  window.show();
  // Started from the event loop, so that the end of the update can end the loop.
  QTimer::singleShot(0, &window, [&window] { window.start(); });
  return QApplication::exec();
}
