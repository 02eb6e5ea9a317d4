#include "gui/support/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTest>
#include <QWidget>

namespace orv::gui::test {

QString screenshot_dir() {
  const QString dir = qEnvironmentVariable("ORVENDAL_SCREENSHOT_DIR");
  // An unset or empty variable falls back to the compiled-in folder.
  return dir.isEmpty() ? QStringLiteral(ORVENDAL_SCREENSHOT_DIR) : dir;
}

void save_screenshot(QWidget* window, const QString& name) {
  QVERIFY(QDir().mkpath(screenshot_dir()));
  // A hidden window is grabbed at once without waiting for exposure.
  if (window->isVisible()) QVERIFY(QTest::qWaitForWindowExposed(window));
  QCoreApplication::processEvents();
  const QString path = QDir(screenshot_dir()).filePath(name + QStringLiteral(".png"));
  QVERIFY2(window->grab().save(path), qPrintable(path));
}

}  // namespace orv::gui::test
