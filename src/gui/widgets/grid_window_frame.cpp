#include "gui/widgets/grid_window_frame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/app_context.h"
#include "gui/look.h"
#include "gui/services.h"

namespace orv::gui {

namespace {

QPushButton* row_button(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumWidth(90);
  return button;
}

}  // namespace

GridWindowFrame build_grid_window_frame(QDialog* window, const QString& sw_code) {
  GridWindowFrame f;
  apply_window_look(window);

  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  f.P_Title = new QWidget(window);
  f.P_Title->setObjectName(QStringLiteral("P_Title"));
  style_header_panel(f.P_Title);
  auto* title = new QVBoxLayout(f.P_Title);
  title->setContentsMargins(12, 6, 12, 6);
  title->setSpacing(0);
  f.L_SW_Code = new QLabel(sw_code, f.P_Title);
  f.L_SW_Code->setObjectName(QStringLiteral("L_SW_Code"));
  style_header_code(f.L_SW_Code, 16);
  f.L_SW_Desc = new QLabel(f.P_Title);
  f.L_SW_Desc->setObjectName(QStringLiteral("L_SW_Desc"));
  style_header_desc(f.L_SW_Desc);
  title->addWidget(f.L_SW_Code);
  title->addWidget(f.L_SW_Desc);
  outer->addWidget(f.P_Title);

  f.body = new QVBoxLayout();
  f.body->setContentsMargins(6, 6, 6, 0);
  outer->addLayout(f.body, 1);

  f.P_Button = new QWidget(window);
  f.P_Button->setObjectName(QStringLiteral("P_Button"));
  auto* buttons = new QHBoxLayout(f.P_Button);
  buttons->setContentsMargins(6, 6, 6, 6);
  f.Btn_DelRow = row_button(f.P_Button, "Btn_DelRow");
  f.Btn_InsRow = row_button(f.P_Button, "Btn_InsRow");
  f.Btn_CopyRow = row_button(f.P_Button, "Btn_CopyRow");
  f.Btn_PasteRow = row_button(f.P_Button, "Btn_PasteRow");
  f.Btn_OK = make_button(f.P_Button, "Btn_OK", Glyph::Ok);
  f.Btn_Cancel = make_button(f.P_Button, "Btn_Cancel", Glyph::Cancel);
  f.Btn_OK->setMinimumWidth(90);
  f.Btn_Cancel->setMinimumWidth(90);
  buttons->addWidget(f.Btn_DelRow);
  buttons->addWidget(f.Btn_InsRow);
  buttons->addWidget(f.Btn_CopyRow);
  buttons->addWidget(f.Btn_PasteRow);
  buttons->addStretch(1);
  buttons->addWidget(f.Btn_OK);
  buttons->addWidget(f.Btn_Cancel);
  outer->addWidget(f.P_Button);
  return f;
}

}  // namespace orv::gui

namespace orv::gui {

void size_grid_window(QDialog* window, int width, int height, int grid_width) {
  int w = std::max(width, grid_width + 12);
  if (const QScreen* screen = window->screen()) {
    w = std::min(w, screen->availableGeometry().width());
  }
  window->resize(w, height);
}

}  // namespace orv::gui

namespace orv::gui {

Prompter& window_prompter(const AppContext& ctx) {
  static MessageBoxPrompter boxes;
  return ctx.services.prompter != nullptr ? *ctx.services.prompter : boxes;
}

int cell_width(const QWidget* grid, const QString& sample, bool list) {
  return grid->fontMetrics().horizontalAdvance(sample) + (list ? 30 : 14);
}

}  // namespace orv::gui
