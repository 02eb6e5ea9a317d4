// Pictures of windows for a person to look at (the README, a layout under review): PNG files in
// the folder named by ORVENDAL_SCREENSHOT_DIR, or else the build's screenshots folder.
#pragma once

#include <QString>

class QWidget;

namespace orv::gui::test {

QString screenshot_dir();

// Saves `window` as <name>.png in screenshot_dir(), which is made when missing. A shown window is
// grabbed once it is on the screen and its pending paints are done.
void save_screenshot(QWidget* window, const QString& name);

}  // namespace orv::gui::test
