// The frame the access-table windows share: the white header panel P_Title with the software
// code and the window's description, the body (a grid or a page control), and the bottom panel
// P_Button with OK, Cancel and the four row commands.
#pragma once

#include <QListWidget>
#include <QObject>
#include <QPushButton>
#include <QShortcut>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace orv::gui {

struct AppContext;
class AccessGrid;

// The frame's controls; the access windows have them as members under these names.
struct GridWindowControls {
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
  QPushButton* Btn_Check = nullptr;  // F7: every failing row at once, in LB_Errors
  QListWidget* LB_Errors = nullptr;  // the check's list, hidden until the first check
};

// One failing row of the check: its tab (0 for a window with one table), row, column and the
// message of the error box it would give.
struct CheckEntry {
  int page = 0;
  int row = 0;
  int column = 0;
  QString text;
};

// Fills LB_Errors with `entries` (or text 1885 when there are none) and shows it.
void show_check_entries(const GridWindowControls& c, const AppContext& ctx,
                        const std::vector<CheckEntry>& entries);
// The Check button's caption and tooltip (text 1884, "F7"), the shortcuts in the buttons'
// tooltips and the captions of `grid`'s commands.
void set_check_texts(const GridWindowControls& c, const AppContext& ctx);
void set_grid_command_texts(const GridWindowControls& c, const AppContext& ctx, AccessGrid* grid);

struct GridWindowFrame : GridWindowControls {
  QVBoxLayout* body = nullptr;  // the window adds its grid or page control here
};

// Lays out `window` (look, header, empty body, buttons); L_SW_Code shows `sw_code`.
GridWindowFrame build_grid_window_frame(QDialog* window, const QString& sw_code);

// The six buttons of the frame to the window's Btn_OKClick .. Btn_PasteRowClick.
template <class Window>
void connect_grid_window_buttons(Window* window) {
  QObject::connect(window->Btn_OK, &QPushButton::clicked, window, &Window::Btn_OKClick);
  QObject::connect(window->Btn_Cancel, &QPushButton::clicked, window, &Window::Btn_CancelClick);
  QObject::connect(window->Btn_DelRow, &QPushButton::clicked, window, &Window::Btn_DelRowClick);
  QObject::connect(window->Btn_InsRow, &QPushButton::clicked, window, &Window::Btn_InsRowClick);
  QObject::connect(window->Btn_CopyRow, &QPushButton::clicked, window, &Window::Btn_CopyRowClick);
  QObject::connect(window->Btn_PasteRow, &QPushButton::clicked, window, &Window::Btn_PasteRowClick);
  QObject::connect(window->Btn_Check, &QPushButton::clicked, window, &Window::Btn_CheckClick);
  QObject::connect(
      window->LB_Errors, &QListWidget::itemClicked, window, [window](QListWidgetItem* item) {
        window->go_to_cell(item->data(Qt::UserRole).toInt(), item->data(Qt::UserRole + 1).toInt(),
                           item->data(Qt::UserRole + 2).toInt());
      });
  auto* f7 = new QShortcut(QKeySequence(Qt::Key_F7), window);
  QObject::connect(f7, &QShortcut::activated, window, &Window::Btn_CheckClick);
  // Ctrl+Enter is OK; the focus goes to the button first so that an open cell editor commits.
  for (QKeySequence keys :
       {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
    auto* ok = new QShortcut(keys, window);
    QObject::connect(ok, &QShortcut::activated, window, [window] {
      window->Btn_OK->setFocus(Qt::ShortcutFocusReason);
      window->Btn_OKClick();
    });
  }
}

// The window's row commands in the context menu of `grid`, with their keys (Ctrl++ inserts,
// Ctrl+- deletes rows); call once per grid.
template <class Window>
void add_row_commands(Window* window, AccessGrid* grid);

// Gives `window` its client area of `width` x `height`, wider when the grid needs more to show
// every column (`grid_width`), never wider than the screen.
void size_grid_window(QDialog* window, int width, int height, int grid_width);

// The Delete Row command on the rows selected by their numbers (or the current row), after one
// `question` followed by the row number or the range ("5 to 9"); one step to undo.
void delete_grid_row(QWidget* window, const AppContext& ctx, AccessGrid* grid,
                     const QString& question);
// The Insert Row command: as many empty rows as are selected, at the first; one step to undo.
void insert_grid_rows(AccessGrid* grid);
// The Paste Row command on `grid`'s current row: asks before overwriting a row that holds data,
// shows why nothing was pasted. `copied_here` is the window's copy mark for this table.
void paste_grid_row(QWidget* window, const AppContext& ctx, AccessGrid* grid, bool copied_here);

// On OK: when rows after the end of the table (its first row whose `key_column` is blank) hold
// data, asks whether to save without them ("Rows N to M follow an empty row and will not be
// saved. Save anyway?"). No: `bring_to_front` shows the grid, whose current cell becomes the key
// cell of the empty row, and false comes back.
bool may_leave_rows_after_end(QWidget* window, const AppContext& ctx, AccessGrid* grid,
                              int key_column, const std::function<void()>& bring_to_front = {});

// Escape, Cancel, the close button: true when nothing was changed in `grids` since the loading,
// or when the user agrees to lose the changes (text 167).
bool may_discard_changes(QWidget* window, const AppContext& ctx,
                         std::initializer_list<const AccessGrid*> grids);

// The grid's own messages in the window: a refused paste in an error box; the texts of the
// number-cell hint and of a disabled row's number cell (call again when the language changes).
void connect_grid_messages(QWidget* window, const AppContext& ctx, AccessGrid* grid);
void set_grid_texts(const AppContext& ctx, AccessGrid* grid, int enable_column);

// At a showing: the size and column widths the window was left at (settings), or else a height
// that shows at least 25 rows where the screen allows.
void restore_window_size(QDialog* window, AppContext& ctx, const std::vector<AccessGrid*>& grids);
// At a hiding: the window's size and column widths into the settings (written at the end).
void remember_window_size(QDialog* window, AppContext& ctx, const std::vector<AccessGrid*>& grids);

// Least width of a cell showing `sample` in `grid`'s font; `list` adds room for a drop-down arrow.
int cell_width(const QWidget* grid, const QString& sample, bool list = false);

}  // namespace orv::gui

#include "gui/widgets/access_grid.h"

namespace orv::gui {

template <class Window>
void add_row_commands(Window* window, AccessGrid* grid) {
  grid->add_command(window->Btn_InsRow->text(), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                    [window] { window->Btn_InsRowClick(); })
      ->setObjectName(QStringLiteral("insert_rows"));
  grid->add_command(window->Btn_DelRow->text(), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                    [window] { window->Btn_DelRowClick(); })
      ->setObjectName(QStringLiteral("delete_rows"));
}

}  // namespace orv::gui
