// The frame the access-table windows share: the white header panel P_Title with the software
// code and the window's description, the body (a grid or a page control), and the bottom panel
// P_Button with OK, Cancel and the four row commands.
#pragma once

#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace orv::gui {

struct GridWindowFrame {
  QWidget* P_Title = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  QWidget* P_Button = nullptr;
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  QPushButton* Btn_DelRow = nullptr;
  QPushButton* Btn_InsRow = nullptr;
  QPushButton* Btn_CopyRow = nullptr;
  QPushButton* Btn_PasteRow = nullptr;
  QVBoxLayout* body = nullptr;  // the window adds its grid or page control here
};

// Lays out `window` (look, header, empty body, buttons); L_SW_Code shows `sw_code`.
GridWindowFrame build_grid_window_frame(QDialog* window, const QString& sw_code);

}  // namespace orv::gui

namespace orv::gui {

// Gives `window` its client area of `width` x `height`, wider when the grid needs more to show
// every column (`grid_width`), never wider than the screen.
void size_grid_window(QDialog* window, int width, int height, int grid_width);

}  // namespace orv::gui

namespace orv::gui {

class Prompter;
struct AppContext;

// The context's prompter; message boxes when none was given.
Prompter& window_prompter(const AppContext& ctx);

// Least width of a cell showing `sample` in `grid`'s font; `list` adds room for a drop-down arrow.
int cell_width(const QWidget* grid, const QString& sample, bool list = false);

}  // namespace orv::gui
