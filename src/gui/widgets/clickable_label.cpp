/*
 * A label that emits clicked() when the left button is released inside its rectangle, after the
 * base label handles the release.
 */
#include "gui/widgets/clickable_label.h"

#include <QMouseEvent>

namespace orv::gui {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

}  // namespace orv::gui
