// The grid of every access table (KNX objects, Modbus read and write requests): a fixed number of
// rows of text cells held in one AccessTable, shown through a model/view table so that a thousand
// rows cost no more than the rows on screen. Column 0 holds the row number; the data columns are
// check boxes ("Y"/"N"), pick lists, pick lists that accept typed text, or free text.
//
// It edits like a spreadsheet: typing starts editing, Enter moves down and Tab right, F4, Alt+Down
// or Space open a pick list, Space or a click toggles a check box, Delete empties the selected
// text cells, and Ctrl+C / Ctrl+X / Ctrl+V copy, cut and paste a block of cells through the
// system clipboard as tab-separated text.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/grid/cell_block.h"
#include "core/grid/grid_rules.h"
#include "core/grid/row_commands.h"

class QStringListModel;
class QUndoStack;
class QAction;
class QKeySequence;

namespace orv::gui {

class AccessGridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `rows` rows below the header; one kind per column, kinds[0] is the row-number column. A check
  // box shows "Y" checked and anything else unchecked; an Integer cell (and the typed text of an
  // IntegerList cell) takes only digits, a leading sign or a "$" hexadecimal number.
  AccessGridModel(int rows, std::vector<ColumnKind> kinds, QObject* parent = nullptr);
  ~AccessGridModel() override;

  // The cells, rows 1 .. rows. After changing them directly call table_changed().
  const AccessTable& table() const { return table_; }
  AccessTable& table() { return table_; }
  // Repaints the whole table (after loading or a row command).
  void table_changed();
  // Runs `change` (which may change any cell of rows first..last) as one step the user can undo
  // and redo; repaints those rows and reports cells_edited when something changed.
  // `report` false: cells_edited is not reported (the row commands, which leave column 0 as it
  // is until the next Enable change). `only_column` > 0: the change touched that column only, and
  // cells_edited says so (else it names every column).
  void change_rows(int first, int last, const std::function<void()>& change, bool report = true,
                   int only_column = 0);
  // Writes rows taken with AccessTable::row_cells back (an undo or redo step).
  void put_rows(int first, const std::vector<std::string>& cells, bool report = true);
  // Whether the cells_edited being reported comes from an undo or a redo (put_rows).
  bool restoring() const { return restoring_; }
  // A window's own handling of a value the user types or chooses in a cell (edit_cell): true
  // when it took the edit over (made it, or refused it), false to let the cell take the text.
  std::function<bool(int row, int column, const QString& text)> edit_hook;
  // Every change since the loading, to undo and redo (Ctrl+Z, Ctrl+Y).
  QUndoStack* undo_stack() const { return undo_stack_; }
  // Whether the table differs from its state at set_unmodified() (a loading or a save): undoing
  // every change makes it unchanged again.
  bool modified() const;
  // The current state becomes the unchanged one, and the steps before it are forgotten.
  void set_unmodified();
  // Repaints column `column` of every row (a renumbering of column 0).
  void column_changed(int column);

  ColumnKind kind(int column) const;
  int grid_row_count() const { return table_.row_count(); }

  void set_headers(const QStringList& titles);
  QString header(int column) const;
  // The texts a pick list offers; shared by every editor of the column.
  void set_choices(int column, const QStringList& choices);
  QStringListModel* choices(int column) const;

  // Text of a 1-based row, as the grid holds it.
  QString cell(int row, int column) const;
  // A change made by the user: writes the cell and reports cells_edited.
  void edit_cell(int row, int column, const QString& text);
  // Toggles a check-box cell: "Y" becomes "N", anything else "Y"; reports cells_edited.
  void toggle(int row, int column);
  // The cells of rows first..last and columns first_column..last_column (1-based rows).
  CellBlock block(int first_row, int last_row, int first_column, int last_column) const;
  // Writes `block` as it stands with its first cell at (row, column): cells beyond the table and
  // in column 0 are dropped. Reports cells_edited once. (A paste from the clipboard goes through
  // plan_paste first, which lines the block up and turns each cell into its column's text.)
  void paste_block(int row, int column, const CellBlock& block);
  // What each column accepts (its kind and, for the lists, the offered texts).
  std::vector<ColumnRule> column_rules() const;
  // The Enable column: a row whose Enable cell is not "Y" is drawn greyed and its number cell
  // says `off_mark`. -1: no Enable column.
  void set_enable_column(int column, const QString& off_mark);
  bool row_enabled(int row) const;
  // Empties the free-text and pick-list cells of `cells` (check boxes and column 0 stay).
  void clear_cells(const QModelIndexList& cells);
  // Cells whose value fails the window's check, by (row, column) with the check's message: drawn
  // in kMarkColour, the message as their tooltip. Replaces the earlier marks.
  using CellMarks = std::map<std::pair<int, int>, QString>;
  void set_marks(CellMarks marks);
  const CellMarks& marks() const { return marks_; }
  static const QColor kMarkColour;
  // A column whose text every cell of its row shows as its tooltip ("Mnemonic: Hall ceiling"), so
  // that it stays in sight while the table is scrolled sideways; -1: none.
  void set_row_tooltip_column(int column) { row_tooltip_column_ = column; }
  // The last `count` columns are the window's own, not the document's: a pasted whole row may
  // leave them out.
  void set_view_columns(int count) { view_columns_ = count; }
  int view_columns() const { return view_columns_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  // The user changed cells in rows first_row..last_row (1-based) and the columns given.
  void cells_edited(int first_row, int last_row, int first_column, int last_column);

 private:
  AccessTable table_;
  std::vector<ColumnKind> kinds_;
  QStringList headers_;
  std::vector<QStringListModel*> choices_;
  int enable_column_ = -1;
  QString off_mark_;
  CellMarks marks_;
  int row_tooltip_column_ = -1;
  QUndoStack* undo_stack_ = nullptr;
  bool restoring_ = false;
  int view_columns_ = 0;
};

// Draws check boxes centred and gives pick-list columns a combo box editor.
class AccessGridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit AccessGridDelegate(AccessGridModel* model, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

  // The editor opened last (the grid opens a pick list's popup through it).
  QWidget* last_editor() const { return last_editor_; }

 private:
  AccessGridModel* model_;
  mutable QPointer<QWidget> last_editor_;
};

class AccessGrid : public QTableView {
  Q_OBJECT

 public:
  // The picture of Find and Go to row, of the program's own set (resources/icons/).
  static constexpr const char* kFindPicture = ":/icons/find.svg";

  AccessGrid(int rows, std::vector<ColumnKind> kinds, QWidget* parent = nullptr);

  AccessGridModel* grid_model() const { return model_; }
  AccessTable& table() { return model_->table(); }
  const AccessTable& table() const { return model_->table(); }

  // The row of the focused cell (1-based); 1 when no cell has the focus yet.
  int current_row() const;
  // Moves the focus to a cell (1-based row) and makes it the only selected cell.
  void set_current_cell(int row, int column);
  // Selects the whole row (1-based), as a click on its number does.
  void select_row(int row);
  // Whether a cell editor is open.
  bool editing() const { return state() == QAbstractItemView::EditingState; }

  // Header titles; the columns are then widened where a title or the content needs it.
  void set_headers(const QStringList& titles);
  // Least width of each column for its content (a pick list's longest text, an address).
  void set_content_widths(const std::vector<int>& widths);
  // Width of every visible column together, with the frame and the scroll bar.
  int needed_width() const;

  // The selected whole rows (first..last), or the current row when no whole row is selected.
  void selected_rows(int& first, int& last) const;
  // Ctrl+D: the first selected row's selected cells go down into the other selected rows.
  void fill_down();
  void undo();
  void redo();
  // Ctrl+F: asks for a text and selects the next cell holding it (letter case ignored, from the
  // current cell on, round the table). F3: the next one. False when no cell holds it.
  bool find();
  bool find_next(const QString& text);
  // Ctrl+G: asks for a row number and goes there, in the current column.
  bool go_to_row();

  // Asks the user for a text (the find text, a row number), in a dialog with kFindPicture;
  // nothing when cancelled. The windows' tests answer it themselves.
  std::function<std::optional<QString>(const QString& title)> ask_text;
  // The grid's commands with their shortcuts, for its context menu; a window adds its own
  // (Insert, Delete) with add_command.
  QAction* add_command(const QString& text, const QKeySequence& keys,
                       const std::function<void()>& run);
  // Sets the captions of the grid's own commands (Undo, Redo, Find, Go to).
  void set_command_texts(const QString& copy, const QString& paste, const QString& undo,
                         const QString& redo, const QString& find, const QString& find_next,
                         const QString& go_to);

  void copy_block();
  void cut_block();
  // Pastes the system clipboard's block where the selection is (plan_paste): applied whole, or
  // refused whole through on_paste_refused.
  void paste_block();
  void clear_block();

  // How messages name row `row` (1-based): the window's own naming (the KNX window names a row by
  // its N number), else the row number.
  RowNamer row_name;
  QString name_of_row(int row) const {
    return row_name ? QString::fromStdString(row_name(row)) : QString::number(row);
  }

  // Called with the reason when a paste is refused (the window shows it in an error box).
  std::function<void(const PasteRefusal&, const QString& column_title)> on_paste_refused;
  // The hint shown when a number cell refuses a typed character.
  void set_number_hint(const QString& hint) { number_hint_ = hint; }
  // The hint shown last (empty when none was shown).
  QString last_hint() const { return last_hint_; }
  void show_hint(const QModelIndex& index);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  void size_columns();
  // The width a column needs for its title and its content.
  int column_width(int column) const;
  void move_current(int row_step, int column_step);
  // The bounding rectangle of the selection, or the current cell.
  bool selection_bounds(int& first_row, int& last_row, int& first_column, int& last_column) const;
  QRect check_area(const QModelIndex& index) const;

  AccessGridModel* model_;
  AccessGridDelegate* delegate_;
  std::vector<int> content_widths_;
  QPersistentModelIndex pressed_;
  int row_anchor_ = -1;
  QString number_hint_;
  QString last_hint_;
  QString find_text_;
  std::vector<QAction*> own_commands_;
};

}  // namespace orv::gui
