// The program entry: the real services, the build's product type and maker's site, the windows
// in their start-up order, then the event loop until the main window is closed.
#include <QApplication>
#include <QSocketNotifier>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

#include "core/formats/formats.h"
#include "core/settings/settings.h"
#include "gui/app_context.h"
#include "gui/echo.h"
#include "gui/http_getter.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/process_starter.h"
#include "gui/services.h"
#include "gui/window_set.h"
#include "orvendal_build.h"

namespace {

#if defined(__unix__) || defined(__APPLE__)
// The end of the session (SIGTERM, SIGHUP) or Ctrl+C closes the main window as the user would,
// so that the settings are saved: the handler only wakes the event loop through a pipe.
int g_end_pipe[2] = {-1, -1};

void on_end_signal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_end_pipe[1], &byte, 1);
}

void close_on_end_signals(QWidget& main_window) {
  if (::pipe2(g_end_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_end_pipe[0], QSocketNotifier::Read, &main_window);
  QObject::connect(notifier, &QSocketNotifier::activated, &main_window, [&main_window] {
    char byte = 0;
    while (::read(g_end_pipe[0], &byte, 1) > 0) {
    }
    main_window.close();
    QApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : {SIGTERM, SIGHUP, SIGINT})
    ::sigaction(signal_number, &action, nullptr);
}
#else
void close_on_end_signals(QWidget&) {}
#endif

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Orvendal"));
  QApplication::setFont(orv::gui::window_font());

  orv::gui::DesktopUrlOpener opener;
  orv::gui::NetworkHttpGetter http;
  orv::gui::SystemEchoClient echo;
  orv::gui::QProcessStarter process;

  orv::gui::AppContext ctx;
  ctx.product_type = orv::build::kProductType;
  ctx.maker_url = orv::build::kMakerUrl;
  ctx.folders.program = orv::running_program_folder();
  ctx.decimal_separator = orv::Get_Decimal_Separator();
  // No prompter: the windows show the real message boxes in the context's language
  // (window_prompter).
  ctx.services.opener = &opener;
  ctx.services.http = &http;
  ctx.services.echo = &echo;
  ctx.services.process = &process;

  const std::unique_ptr<orv::gui::WindowSet> windows = orv::gui::create_windows(ctx);
  windows->main().show();
  close_on_end_signals(windows->main());
  return QApplication::exec();
}
