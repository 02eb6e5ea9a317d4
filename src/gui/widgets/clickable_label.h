// A label or picture that reacts to a click (the web-address labels, logos, language flags).
#pragma once

#include <QLabel>

namespace orv::gui {

class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ClickableLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace orv::gui
