/*
 * Builds and serves the frame the access-table dialogs share. build_grid_window_frame lays out the
 * header, the body, the hidden error list and the button row and returns the widget pointers,
 * which the other helpers take back as GridWindowControls. Row commands run inside the model's
 * change_rows, so each command is one step to undo. Questions and errors go through
 * window_prompter. The window size and column widths are stored in ctx.settings under the window's
 * object name.
 */
#include "gui/widgets/grid_window_frame.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "core/grid/grid_rules.h"
#include "core/grid/row_commands.h"
#include "gui/app_context.h"
#include "gui/look.h"
#include "gui/services.h"
#include "gui/widgets/access_grid.h"

namespace orv::gui {

namespace {

QPushButton* row_button(QWidget* parent, const char* name) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  // With autoDefault off, the button does not become the dialog's default when it takes the focus,
  // so Enter never runs a row command.
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumWidth(90);
  return button;
}

// `command` (Insert_Row, Delete_Row) at the first of rows first..last, once per row, as one step
// to undo.
void repeat_at_first_row(AccessGrid* grid, int first, int last,
                         void (*command)(AccessTable&, int)) {
  AccessTable& table = grid->table();
  // The range from `first` to the current row count covers every row that shifts when rows are
  // inserted or removed at `first`.
  grid->grid_model()->change_rows(
      first, table.row_count(),
      [&] {
        // Each pass acts at `first` because the following rows move into its place. Selecting rows
        // 5..9 deletes row 5 five times.
        for (int i = first; i <= last; ++i)
          command(table, first);
      },
      false);
}

}  // namespace

GridWindowFrame build_grid_window_frame(QDialog* window, const QString& sw_code) {
  GridWindowFrame f;
  apply_window_look(window);

  auto* outer = new QVBoxLayout(window);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  const DialogHeader header = make_dialog_header_column(window, QMargins(12, 6, 12, 6));
  f.P_Title = header.P_Title;
  f.L_SW_Code = header.L_SW_Code;
  f.L_SW_Desc = header.L_SW_Desc;
  f.L_SW_Code->setText(sw_code);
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
  f.Btn_Check = row_button(f.P_Button, "Btn_Check");
  buttons->addWidget(f.Btn_Check);
  // The stretch pushes OK and Cancel to the right end, away from the row commands.
  buttons->addStretch(1);
  buttons->addWidget(f.Btn_OK);
  buttons->addWidget(f.Btn_Cancel);
  // The check's list of failing rows, between the table and the buttons.
  f.LB_Errors = new QListWidget(window);
  f.LB_Errors->setObjectName(QStringLiteral("LB_Errors"));
  f.LB_Errors->setMaximumHeight(130);
  f.LB_Errors->setAlternatingRowColors(true);
  f.LB_Errors->hide();
  auto* errors = new QVBoxLayout();
  errors->setContentsMargins(6, 4, 6, 0);
  errors->addWidget(f.LB_Errors);
  // Added after the body and before P_Button, so the list sits between the table and the buttons.
  outer->addLayout(errors);
  outer->addWidget(f.P_Button);
  return f;
}

void size_grid_window(QDialog* window, int width, int height, int grid_width) {
  // The 12 pixels leave room around the grid. For example, width 600 and grid_width 700 give 712,
  // which is then capped at the screen's available width.
  int w = std::max(width, grid_width + 12);
  if (const QScreen* screen = window->screen()) {
    w = std::min(w, screen->availableGeometry().width());
  }
  window->resize(w, height);
}

void show_check_entries(const GridWindowControls& c, const AppContext& ctx,
                        const std::vector<CheckEntry>& entries) {
  c.LB_Errors->clear();
  for (const CheckEntry& e : entries) {
    auto* item = new QListWidgetItem(e.text, c.LB_Errors);
    // The three roles are read back by the itemClicked handler of connect_grid_window_buttons and
    // passed to go_to_cell as page, row and column.
    item->setData(Qt::UserRole, e.page);
    item->setData(Qt::UserRole + 1, e.row);
    item->setData(Qt::UserRole + 2, e.column);
    item->setForeground(QColor(170, 30, 30));
  }
  // This single item carries no role data.
  if (entries.empty()) new QListWidgetItem(ctx.text(1885), c.LB_Errors);
  c.LB_Errors->show();
}

void set_check_texts(const GridWindowControls& c, const AppContext& ctx) {
  c.Btn_Check->setText(ctx.text(1884));
  c.Btn_Check->setToolTip(ctx.text(1884) + QStringLiteral(" (F7)"));
}

void set_grid_command_texts(const GridWindowControls& c, const AppContext& ctx, AccessGrid* grid) {
  grid->set_command_texts(ctx.text(1839), ctx.text(1840), ctx.text(1886), ctx.text(1887),
                          ctx.text(1888), ctx.text(1841), ctx.text(1889));
  // add_row_commands gives the context-menu actions these object names. The actions copy the
  // buttons' current captions, so the buttons must already have their texts for this language.
  for (QAction* action : grid->actions()) {
    if (action->objectName() == QLatin1String("insert_rows")) action->setText(c.Btn_InsRow->text());
    if (action->objectName() == QLatin1String("delete_rows")) action->setText(c.Btn_DelRow->text());
  }
  // For example, "OK" becomes "OK (Ctrl+Enter)".
  auto tip = [](QPushButton* b, const QString& keys) {
    b->setToolTip(b->text() + QStringLiteral(" (") + keys + QLatin1Char(')'));
  };
  tip(c.Btn_OK, QStringLiteral("Ctrl+Enter"));
  tip(c.Btn_Cancel, QStringLiteral("Esc"));
  tip(c.Btn_InsRow, QStringLiteral("Ctrl++"));
  tip(c.Btn_DelRow, QStringLiteral("Ctrl+-"));
}

bool may_leave_rows_after_end(QWidget* window, const AppContext& ctx, AccessGrid* grid,
                              int key_column, const std::function<void()>& bring_to_front) {
  const std::optional<RowsAfterEnd> rows = rows_after_end(grid->table(), key_column);
  // No rows after the end means there is nothing to lose, so OK may proceed without asking.
  if (!rows) return true;
  if (window_prompter(ctx).question(window, QString::fromStdString(rows_after_end_message(
                                                *rows, ctx.texts, true, grid->row_name)))) {
    return true;
  }
  if (bring_to_front) bring_to_front();
  // The current cell moves to the empty key cell at rows->end, where the table ends.
  grid->set_current_cell(rows->end, key_column);
  grid->setFocus();
  return false;
}

bool may_discard_changes(QWidget* window, const AppContext& ctx,
                         std::initializer_list<const AccessGrid*> grids) {
  bool changed = false;
  // Once one grid is modified, the rest are not queried. An empty list gives no question and true.
  for (const AccessGrid* g : grids)
    changed = changed || g->grid_model()->modified();
  return !changed || window_prompter(ctx).question(window, ctx.text(167));
}

void connect_grid_messages(QWidget* window, const AppContext& ctx, AccessGrid* grid) {
  // The lambda keeps `ctx` by reference, so the context must outlive the grid's callback.
  grid->on_paste_refused = [window, grid, &ctx](const PasteRefusal& refusal, const QString& title) {
    window_prompter(ctx).error(
        window, QString::fromStdString(paste_refusal_message(refusal, title.toStdString(),
                                                             ctx.texts, grid->row_name)));
  };
}

void set_grid_texts(const AppContext& ctx, AccessGrid* grid, int enable_column) {
  grid->set_number_hint(ctx.text(1882));
  grid->grid_model()->set_enable_column(enable_column, ctx.text(1883));
}

void restore_window_size(QDialog* window, AppContext& ctx, const std::vector<AccessGrid*>& grids) {
  const QScreen* screen = window->screen();
  // Without a screen, the 4000 x 4000 room leaves the sizes practically uncapped.
  const QRect room = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 4000, 4000);
  const auto stored = ctx.settings.window_sizes.find(window->objectName().toStdString());
  if (stored != ctx.settings.window_sizes.end()) {
    const WindowSize& size = stored->second;
    window->resize(std::min(size.width, room.width()), std::min(size.height, room.height()));
    // `i` runs across the columns of all grids in turn, matching the flat list
    // remember_window_size writes. The grids must come in the same order both times. A missing or
    // non-positive stored width leaves that column as it is.
    std::size_t i = 0;
    for (AccessGrid* grid : grids) {
      for (int c = 0; c < grid->model()->columnCount(); ++c, ++i) {
        if (i < size.column_widths.size() && size.column_widths[i] > 0) {
          grid->setColumnWidth(c, size.column_widths[i]);
        }
      }
    }
    // A stored size wins, so the 25-row growth below applies only at the first showing without
    // settings.
    return;
  }
  if (grids.empty() || window->layout() == nullptr) return;
  // Activating the layout first makes the viewport height reflect the current window before it is
  // measured.
  window->layout()->activate();
  const AccessGrid* grid = grids.front();
  // The max with 1 keeps a zero row height from dividing by zero. Only the first grid is measured.
  const int rows_shown = grid->viewport()->height() / std::max(grid->rowHeight(0), 1);
  if (rows_shown >= 25) return;
  // With a 400-pixel viewport and 20-pixel rows, 20 rows show, so the window grows by (25 - 20) *
  // 20 = 100 pixels, capped at the screen's available height.
  const int wanted = window->height() + (25 - rows_shown) * grid->rowHeight(0);
  window->resize(window->width(), std::min(wanted, room.height()));
}

void remember_window_size(QDialog* window, AppContext& ctx, const std::vector<AccessGrid*>& grids) {
  WindowSize size{window->width(), window->height(), {}};
  for (const AccessGrid* grid : grids) {
    for (int c = 0; c < grid->model()->columnCount(); ++c)
      size.column_widths.push_back(grid->columnWidth(c));
  }
  ctx.settings.window_sizes[window->objectName().toStdString()] = std::move(size);
}

int cell_width(const QWidget* grid, const QString& sample, bool list) {
  // The list padding is 16 pixels wider than the plain one, to leave room for the arrow.
  return grid->fontMetrics().horizontalAdvance(sample) + (list ? 30 : 14);
}

void delete_grid_row(QWidget* window, const AppContext& ctx, AccessGrid* grid,
                     const QString& question) {
  int first = 0;
  int last = 0;
  grid->selected_rows(first, last);
  // One question for the rows selected by their numbers: "... 5" or "... 5 to 9".
  QString rows = grid->name_of_row(first);
  // Two selected rows give "5 to 9" after the question. One row gives just its name.
  if (last > first) rows += ctx.text(kRowsAfterEndTo) + grid->name_of_row(last);
  if (!window_prompter(ctx).question(window, question + rows)) return;
  repeat_at_first_row(grid, first, last, Delete_Row);
}

void insert_grid_rows(AccessGrid* grid) {
  int first = 0;
  int last = 0;
  grid->selected_rows(first, last);
  repeat_at_first_row(grid, first, last, Insert_Row);
}

void paste_grid_row(QWidget* window, const AppContext& ctx, AccessGrid* grid, bool copied_here) {
  AccessTable& table = grid->table();
  AccessGridModel* model = grid->grid_model();
  const int row = grid->current_row();
  // Each attempt is one step to undo (one that changes nothing leaves no step).
  PasteResult r = PasteResult::NoRow;
  // `r` is read right after this call, so the callback runs within change_rows.
  model->change_rows(row, row, [&] { r = Paste_Row(table, row, copied_here, ctx.Row_Clipboard); });
  if (r == PasteResult::AskOverwrite) {
    if (!window_prompter(ctx).question(window, ctx.text(346))) return;
    // The second attempt passes true to overwrite the row, again as its own step to undo.
    model->change_rows(row, row,
                       [&] { r = Paste_Row(table, row, copied_here, ctx.Row_Clipboard, true); });
  }
  if (r == PasteResult::NotCopied || r == PasteResult::WrongSize) {
    // The result's numeric value doubles as the text number of its message.
    window_prompter(ctx).error(window, ctx.text(static_cast<int>(r)));
  }
}

}  // namespace orv::gui
