// The program entry: the real services, the build's product type and maker's site, the windows
// in their start-up order, then the event loop until the main window is closed.
#include <QApplication>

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
  return QApplication::exec();
}
