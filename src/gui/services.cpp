#include "gui/services.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace orv::gui {

void MessageBoxPrompter::error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QStringLiteral("Error"), text, QMessageBox::Ok);
}

bool MessageBoxPrompter::question(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MessageBoxPrompter::information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QStringLiteral("Information"), text, QMessageBox::Ok);
}

void DesktopUrlOpener::open(const QString& url) {
  QDesktopServices::openUrl(QUrl(url));
}

}  // namespace orv::gui
