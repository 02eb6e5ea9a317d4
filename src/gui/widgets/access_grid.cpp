/*
 * A spreadsheet-like grid over a table whose rows are numbered from 1 and whose column 0 holds the
 * row numbers, while Qt indexes are 0-based: hence the +1 and -1 throughout. AccessGridModel
 * serves the cells to the view, and it sends every edit (typed, toggled, pasted, cleared or
 * filled) through change_rows. That method snapshots the touched rows before and after the edit
 * and pushes one RowsStep, so one undo restores the whole edit. AccessGridDelegate picks an editor
 * from the column kind. AccessGrid adds the keys, the clipboard, find, go-to-row and row
 * selection, and calls the model's methods for every change.
 */
#include "gui/widgets/access_grid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyle>
#include <QToolTip>
#include <QUndoStack>
#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "core/grid/enable_cell.h"
#include "gui/look.h"
#include "gui/widgets/document_text_input.h"

namespace orv::gui {

namespace {

// Collects the indexes of the CheckBox columns in order for the table built in the model's
// constructor; e.g. kinds {RowNumber, Text, CheckBox} give {2}.
std::vector<int> check_columns_of(const std::vector<ColumnKind>& kinds) {
  std::vector<int> out;
  for (std::size_t c = 0; c < kinds.size(); ++c) {
    if (kinds[c] == ColumnKind::CheckBox) out.push_back(static_cast<int>(c));
  }
  return out;
}

// The kinds edited through a combo box. Of these, only List cannot be typed into (see
// createEditor).
bool is_list(ColumnKind kind) {
  return kind == ColumnKind::List || kind == ColumnKind::ListFree ||
         kind == ColumnKind::IntegerList;
}

// Only a whole number can be typed: digits with an optional leading sign, or "$" and
// hexadecimal digits.
QValidator* number_validator(QObject* parent) {
  // Both alternatives may be empty, so a lone sign or "$" is accepted while typing; "-12" and
  // "$1F" pass. "1-2" cannot even begin a match, so the line edit refuses it and emits
  // inputRejected.
  static const QRegularExpression kNumber(QStringLiteral("[-+]?[0-9]*|\\$[0-9A-Fa-f]*"));
  return new QRegularExpressionValidator(kNumber, parent);
}

// The combo box of a pick list. Choosing from its open list ends the editing, as a spreadsheet's
// drop-down does; typing on it picks the entry that starts with the typed text.
class PickListEditor : public QComboBox {
 public:
  using QComboBox::QComboBox;
  // Set by the delegate; called only after a popup that was visible has been hidden.
  std::function<void()> on_popup_closed;

  void hidePopup() override {
    // Only a list that was open ends the editing: the view hides the popup of an editor it is
    // already closing (Tab, Enter), and that editor must not be committed twice.
    const bool was_open = view() != nullptr && view()->isVisible();
    QComboBox::hidePopup();
    if (was_open && on_popup_closed) on_popup_closed();
  }

 protected:
  // A closed pick list finds its entry from everything typed since it opened, blanks included
  // ("Float16 to Int", "Swap All"), however slowly; Backspace takes the last character back.
  void keyPressEvent(QKeyEvent* event) override {
    const QString text = event->text();
    // Only a non-editable combo collects printable keys, and only those without Ctrl or Alt; an
    // editable one leaves them to its line edit.
    const bool typing = !isEditable() && !text.isEmpty() && text.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Backspace with nothing typed falls through to QComboBox's own handling.
    if (typing || (!isEditable() && event->key() == Qt::Key_Backspace && !typed_.isEmpty())) {
      if (typing) {
        typed_ += text;
      } else {
        typed_.chop(1);
      }
      // The first entry that starts with everything typed so far, ignoring case, becomes current.
      // With entries "Float16 to Int" and "Swap All", typing "s" then "w" picks "Swap All". When
      // nothing matches, the current entry stays.
      for (int i = 0; i < count(); ++i) {
        if (itemText(i).startsWith(typed_, Qt::CaseInsensitive)) {
          setCurrentIndex(i);
          break;
        }
      }
      // The key is consumed so QComboBox's own one-key search does not move the choice again.
      event->accept();
      return;
    }
    QComboBox::keyPressEvent(event);
  }

 private:
  QString typed_;
};

// One change of rows first..last: their cells before and after it.
class RowsStep : public QUndoCommand {
 public:
  // Holds two row-major snapshots taken with row_cells. report says whether replaying the step
  // emits cells_edited, as the original change did.
  RowsStep(AccessGridModel* model, int first, std::vector<std::string> before,
           std::vector<std::string> after, bool report)
      : model_(model),
        first_(first),
        before_(std::move(before)),
        after_(std::move(after)),
        report_(report) {}

  void undo() override { model_->put_rows(first_, before_, report_); }
  void redo() override {
    // The change itself was made before the step was pushed.
    if (done_) {
      // QUndoStack::push calls redo at once, so only this first call is skipped; every later redo
      // writes after_.
      done_ = false;
      return;
    }
    model_->put_rows(first_, after_, report_);
  }

 private:
  AccessGridModel* model_;
  int first_;
  std::vector<std::string> before_;
  std::vector<std::string> after_;
  bool report_;
  bool done_ = true;
};

}  // namespace

// ---- model -----------------------------------------------------------------------------------

AccessGridModel::AccessGridModel(int rows, std::vector<ColumnKind> kinds, QObject* parent)
    : QAbstractTableModel(parent),
      table_(rows, static_cast<int>(kinds.size()), check_columns_of(kinds)),
      kinds_(std::move(kinds)),
      choices_(kinds_.size(), nullptr) {
  // One empty title per column, so set_headers and header can work by index.
  for (int c = 0; c < static_cast<int>(kinds_.size()); ++c)
    headers_.append(QString());
  table_.reset({});
  // Owned by the model through its QObject parent.
  undo_stack_ = new QUndoStack(this);
}

// Rows are 1-based. only_column greater than 0 limits the reported columns to that one; otherwise
// columns 1 to the last are reported.
void AccessGridModel::change_rows(int first, int last, const std::function<void()>& change,
                                  bool report, int only_column) {
  // The range is clamped to the table, e.g. 0..15 on a 10-row table becomes 1..10.
  first = std::max(first, 1);
  last = std::min(last, table_.row_count());
  // When no table row is in range the change still runs, but no undo step is recorded and nothing
  // is repainted here.
  if (last < first) {
    change();
    return;
  }
  std::vector<std::string> before = table_.row_cells(first, last);
  change();
  // The window's own answer to the change (column 0 renumbered) belongs to the step.
  if (report) {
    if (only_column > 0) {
      emit cells_edited(first, last, only_column, only_column);
    } else {
      emit cells_edited(first, last, 1, table_.column_count() - 1);
    }
  }
  std::vector<std::string> after = table_.row_cells(first, last);
  // An edit that leaves every cell as it was pushes nothing, so the stack's clean state, and
  // modified(), are not touched.
  if (before == after) return;
  undo_stack_->push(new RowsStep(this, first, std::move(before), std::move(after), report));
  emit dataChanged(index(first - 1, 0), index(last - 1, table_.column_count() - 1));
}

// Writes a snapshot back for undo and redo. The row count is the cell count over the column count;
// e.g. 12 cells over 4 columns restore rows first to first+2, clamped to the table's last row.
void AccessGridModel::put_rows(int first, const std::vector<std::string>& cells, bool report) {
  table_.set_row_cells(first, cells);
  const int rows = static_cast<int>(cells.size()) / std::max(table_.column_count(), 1);
  if (rows <= 0) return;
  const int last = std::min(first + rows - 1, table_.row_count());
  emit dataChanged(index(first - 1, 0), index(last - 1, table_.column_count() - 1));
  if (report) {
    // restoring_ is true only while a replayed cells_edited is being emitted.
    restoring_ = true;
    emit cells_edited(first, last, 1, table_.column_count() - 1);
    restoring_ = false;
  }
}

bool AccessGridModel::modified() const {
  // Any step pushed, or any undo or redo that moves away from the clean index, counts as modified.
  return !undo_stack_->isClean();
}

void AccessGridModel::set_unmodified() {
  // Clearing drops every step, so undo cannot go back past the state now marked clean.
  undo_stack_->clear();
  undo_stack_->setClean();
}

AccessGridModel::~AccessGridModel() = default;

void AccessGridModel::table_changed() {
  // Repaints without an undo step; an empty table emits nothing, since its last index would be -1.
  if (table_.row_count() == 0) return;
  emit dataChanged(index(0, 0), index(table_.row_count() - 1, table_.column_count() - 1));
}

void AccessGridModel::column_changed(int column) {
  if (table_.row_count() == 0) return;
  emit dataChanged(index(0, column), index(table_.row_count() - 1, column));
}

ColumnKind AccessGridModel::kind(int column) const {
  // An out-of-range column, e.g. -1 from an invalid index, reads as RowNumber, which is neither
  // editable nor a list.
  if (column < 0 || column >= static_cast<int>(kinds_.size())) return ColumnKind::RowNumber;
  return kinds_[static_cast<std::size_t>(column)];
}

void AccessGridModel::set_headers(const QStringList& titles) {
  // Extra titles are ignored, and columns without a title keep their old one.
  for (int c = 0; c < headers_.size() && c < titles.size(); ++c)
    headers_[c] = titles[c];
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

QString AccessGridModel::header(int column) const {
  return headers_.value(column);
}

void AccessGridModel::set_choices(int column, const QStringList& choices) {
  if (column < 0 || column >= static_cast<int>(choices_.size())) return;
  auto& model = choices_[static_cast<std::size_t>(column)];
  // Created on first use and owned by the model; the list is replaced only when it differs,
  // because setStringList resets the list model and any combo box showing it.
  if (model == nullptr) model = new QStringListModel(this);
  if (model->stringList() != choices) model->setStringList(choices);
}

QStringListModel* AccessGridModel::choices(int column) const {
  if (column < 0 || column >= static_cast<int>(choices_.size())) return nullptr;
  return choices_[static_cast<std::size_t>(column)];
}

QString AccessGridModel::cell(int row, int column) const {
  return QString::fromStdString(table_.cell(row, column));
}

void AccessGridModel::edit_cell(int row, int column, const QString& text) {
  // Row is 1-based; column 0 and cells outside the table are refused.
  if (!table_.valid_row(row) || column <= 0 || column >= table_.column_count()) return;
  std::string value = text.toStdString();
  if (table_.cell(row, column) == value) return;
  // An edit_hook that returns true has taken the edit over: nothing is written or recorded here.
  if (edit_hook && edit_hook(row, column, text)) return;
  // A one-row undo step that reports only the edited column.
  change_rows(
      row, row, [&] { table_.set_cell(row, column, std::move(value)); }, true, column);
}

// A cell that is_enabled_cell accepts becomes "N", any other becomes "Y", through edit_cell so the
// toggle can be undone.
void AccessGridModel::toggle(int row, int column) {
  if (kind(column) != ColumnKind::CheckBox) return;
  edit_cell(row, column,
            is_enabled_cell(table_.cell(row, column)) ? QStringLiteral("N") : QStringLiteral("Y"));
}

// Copies the rectangle with both ends included; rows are 1-based, columns as in the table.
CellBlock AccessGridModel::block(int first_row, int last_row, int first_column,
                                 int last_column) const {
  CellBlock out;
  for (int r = first_row; r <= last_row; ++r) {
    std::vector<std::string> line;
    for (int c = first_column; c <= last_column; ++c)
      line.push_back(table_.cell(r, c));
    out.push_back(std::move(line));
  }
  return out;
}

void AccessGridModel::paste_block(int row, int column, const CellBlock& block) {
  // Lines past the table's end are left out of the undo range; e.g. a 3-line block at row 9 of a
  // 10-row table gives last = 10, and the third line is skipped by valid_row.
  const int last = std::min(row + static_cast<int>(block.size()) - 1, table_.row_count());
  change_rows(row, last, [&] {
    for (std::size_t i = 0; i < block.size(); ++i) {
      const int r = row + static_cast<int>(i);
      if (!table_.valid_row(r)) break;
      for (std::size_t j = 0; j < block[i].size(); ++j) {
        const int c = column + static_cast<int>(j);
        // Columns left of 1 are skipped and those past the last end the line, so the row-number
        // column is never written.
        if (c <= 0) continue;
        if (c >= table_.column_count()) break;
        table_.set_cell(r, c, block[i][j]);
      }
    }
  });
}

void AccessGridModel::clear_cells(const QModelIndexList& cells) {
  // first_row starts one past the last row, so any index lowers it; the undo range then runs from
  // the lowest touched row to the highest, 1-based.
  int first_row = table_.row_count() + 1;
  int last_row = 0;
  for (const QModelIndex& i : cells) {
    first_row = std::min(first_row, i.row() + 1);
    last_row = std::max(last_row, i.row() + 1);
  }
  // An empty list of indexes records nothing.
  if (last_row == 0) return;
  change_rows(first_row, last_row, [&] {
    for (const QModelIndex& i : cells) {
      const ColumnKind k = kind(i.column());
      // Row numbers and check boxes keep their text, so Delete never clears a check box.
      if (k == ColumnKind::RowNumber || k == ColumnKind::CheckBox) continue;
      table_.set_cell(i.row() + 1, i.column(), std::string());
    }
  });
}

// One rule per column: its kind and, for a column with a choice list, a copy of the entries.
// paste_block hands these rules to plan_paste.
std::vector<ColumnRule> AccessGridModel::column_rules() const {
  std::vector<ColumnRule> rules;
  for (int c = 0; c < static_cast<int>(kinds_.size()); ++c) {
    ColumnRule rule{kinds_[static_cast<std::size_t>(c)], {}};
    if (const QStringListModel* list = choices(c)) {
      for (const QString& item : list->stringList())
        rule.items.push_back(item.toStdString());
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

void AccessGridModel::set_enable_column(int column, const QString& off_mark) {
  // A negative column makes every row enabled (see row_enabled); table_changed repaints all cells.
  enable_column_ = column;
  off_mark_ = off_mark;
  table_changed();
}

bool AccessGridModel::row_enabled(int row) const {
  return enable_column_ < 0 || is_enabled_cell(table_.cell(row, enable_column_));
}

int AccessGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.row_count();
}

int AccessGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : table_.column_count();
}

const QColor AccessGridModel::kMarkColour(255, 205, 205);

// Only a real change repaints, and only the background and tooltip roles.
void AccessGridModel::set_marks(CellMarks marks) {
  if (marks == marks_) return;
  marks_ = std::move(marks);
  if (rowCount() > 0 && columnCount() > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                     {Qt::BackgroundRole, Qt::ToolTipRole});
  }
}

QVariant AccessGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The model's 0-based row becomes the table's 1-based row.
  const int row = index.row() + 1;
  const ColumnKind k = kind(index.column());
  switch (role) {
    case Qt::DisplayRole: {
      // A check box column shows no text; its state comes from CheckStateRole.
      if (k == ColumnKind::CheckBox) return {};
      const QString text = QString::fromStdString(table_.cell(row, index.column()));
      // A disabled row says so in its number cell: it is neither checked nor compiled.
      if (k == ColumnKind::RowNumber && !row_enabled(row)) {
        return text.isEmpty() ? off_mark_ : text + QLatin1Char(' ') + off_mark_;
      }
      return text;
    }
    case Qt::ForegroundRole:
      if (!row_enabled(row)) return QColor(140, 140, 140);
      return {};
    case Qt::BackgroundRole:
      // A mark outranks the grey background of a disabled row. The row-number cell gets no grey
      // here because paint gives it the button colour.
      if (!marks_.empty() && marks_.count({row, index.column()}) > 0) return kMarkColour;
      if (!row_enabled(row) && k != ColumnKind::RowNumber) return QColor(236, 236, 236);
      return {};
    case Qt::EditRole:
      return QString::fromStdString(table_.cell(row, index.column()));
    case Qt::CheckStateRole:
      if (k != ColumnKind::CheckBox) return {};
      return is_enabled_cell(table_.cell(row, index.column())) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      if (k == ColumnKind::RowNumber) return int(Qt::AlignRight | Qt::AlignVCenter);
      if (k == ColumnKind::CheckBox) return int(Qt::AlignCenter);
      return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
      // Tooltip order: a mark's message first, then odd text in a check box, then the row's
      // tooltip column.
      if (!marks_.empty()) {
        const auto mark = marks_.find({row, index.column()});
        if (mark != marks_.end()) return mark->second;
      }
      // A check box holding some other text (written by hand) shows it on hover.
      if (k == ColumnKind::CheckBox) {
        const std::string& t = table_.cell(row, index.column());
        if (t != "Y" && t != "N" && !t.empty()) return QString::fromStdString(t);
      }
      // A row_tooltip_column_ of 0 or less turns the row tooltip off.
      if (row_tooltip_column_ > 0 && table_.valid_row(row)) {
        const std::string& t = table_.cell(row, row_tooltip_column_);
        if (!t.empty())
          return header(row_tooltip_column_) + QStringLiteral(": ") + QString::fromStdString(t);
      }
      return {};
    default:
      return {};
  }
}

bool AccessGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  const ColumnKind k = kind(index.column());
  if (k == ColumnKind::RowNumber) return false;
  // A check state becomes "Y" or "N"; other text goes through edit_cell, and the result is true
  // even if edit_cell ignored the edit.
  if (role == Qt::CheckStateRole && k == ColumnKind::CheckBox) {
    const bool on = value.toInt() == Qt::Checked;
    edit_cell(index.row() + 1, index.column(), on ? QStringLiteral("Y") : QStringLiteral("N"));
    return true;
  }
  if (role != Qt::EditRole) return false;
  edit_cell(index.row() + 1, index.column(), value.toString());
  return true;
}

Qt::ItemFlags AccessGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const ColumnKind k = kind(index.column());
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Check boxes are neither editable nor user-checkable here; the grid toggles them itself in
  // keyPressEvent and mouseReleaseEvent.
  if (k != ColumnKind::RowNumber && k != ColumnKind::CheckBox) f |= Qt::ItemIsEditable;
  return f;
}

QVariant AccessGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal) return headers_.value(section);
  // Vertical sections are numbered from 1, like the table's rows.
  return section + 1;
}

// ---- delegate --------------------------------------------------------------------------------

AccessGridDelegate::AccessGridDelegate(AccessGridModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

void AccessGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  const ColumnKind k = model_->kind(index.column());
  // Only check boxes and row numbers are drawn by hand; every other cell is drawn the standard
  // way.
  if (k != ColumnKind::CheckBox && k != ColumnKind::RowNumber) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  // Fills the text, colours and check state from the model's roles.
  initStyleOption(&opt, index);
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  if (k == ColumnKind::RowNumber) {
    // The row numbers look like a header column.
    if (!(opt.state & QStyle::State_Selected)) {
      // A selected row number keeps the selection colour instead of the button colour.
      painter->fillRect(opt.rect, opt.palette.button());
    }
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    return;
  }
  const bool checked = opt.checkState == Qt::Checked;
  // The standard indicator and any text are removed; the background is drawn first, then a centred
  // indicator on top.
  opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
  opt.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  QStyleOptionViewItem box = option;
  const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
  const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
  // Centres the indicator; e.g. a 60x20 cell with a 13x13 indicator puts it 23 px in and 3 px
  // down.
  box.rect = QRect(option.rect.x() + (option.rect.width() - w) / 2,
                   option.rect.y() + (option.rect.height() - h) / 2, w, h);
  // The focus state is dropped so the indicator has no focus frame; on or off comes from the
  // model's check state.
  box.state = (option.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_HasFocus)) |
              (checked ? QStyle::State_On : QStyle::State_Off);
  style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
}

// RowNumber and CheckBox cells get no editor (nullptr); flags already marks them as not editable.
QWidget* AccessGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
  const ColumnKind k = model_->kind(index.column());
  QWidget* editor = nullptr;
  // Null when the delegate's parent is not an AccessGrid, in which case no hint is shown on
  // rejected input.
  auto* grid = qobject_cast<AccessGrid*>(this->parent());
  // A persistent index keeps pointing at the same cell if rows move while the editor is open.
  const QPersistentModelIndex where(index);
  if (is_list(k)) {
    auto* combo = new PickListEditor(parent);
    combo->setFrame(false);
    // A List offers only its entries; ListFree and IntegerList also take typed text.
    combo->setEditable(k != ColumnKind::List);
    combo->setInsertPolicy(QComboBox::NoInsert);
    if (k == ColumnKind::IntegerList) {
      // What is typed is what is stored: no completion from the offered numbers.
      combo->setCompleter(nullptr);
      combo->lineEdit()->setValidator(number_validator(combo));
      if (grid != nullptr) {
        connect(combo->lineEdit(), &QLineEdit::inputRejected, grid,
                [grid, where] { grid->show_hint(where); });
      }
    }
    combo->setMaxVisibleItems(16);
    if (QStringListModel* list = model_->choices(index.column())) combo->setModel(list);
    // createEditor is const, but the commit and close signals must be emitted from the delegate.
    auto* self = const_cast<AccessGridDelegate*>(this);
    // The editor may be destroyed before the queued call runs; the guard then reads null.
    QPointer<PickListEditor> guard(combo);
    // The list closes before it tells its choice (Enter in the open list hides it first, then
    // selects): the editor is committed once the choice has arrived.
    combo->on_popup_closed = [self, guard]() {
      QMetaObject::invokeMethod(
          self,
          [self, guard] {
            if (!guard) return;
            emit self->commitData(guard);
            emit self->closeEditor(guard, QAbstractItemDelegate::NoHint);
          },
          Qt::QueuedConnection);
    };
    if (combo->isEditable()) accept_document_text_only(combo->lineEdit());
    editor = combo;
  } else if (k == ColumnKind::Text) {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
    accept_document_text_only(qobject_cast<QLineEdit*>(editor));
  } else if (k == ColumnKind::Integer) {
    auto* line = new QLineEdit(parent);
    line->setFrame(false);
    line->setValidator(number_validator(line));
    if (grid != nullptr) {
      connect(line, &QLineEdit::inputRejected, grid, [grid, where] { grid->show_hint(where); });
    }
    editor = line;
  }
  // Lets keyPressEvent and AccessGrid::edit open the popup of the editor just created.
  last_editor_ = editor;
  return editor;
}

void AccessGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    const QString text = index.data(Qt::EditRole).toString();
    // Exact, case-sensitive match. Text not in the list gives -1, so a pick list starts with no
    // choice.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    if (combo->isEditable()) {
      // Typing replaces the text, as in a text cell.
      combo->setEditText(text);
      combo->lineEdit()->selectAll();
    }
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void AccessGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                      const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    // A pick list left without a choice keeps the cell's text (a value written by hand).
    if (!combo->isEditable() && combo->currentIndex() < 0) return;
    QString text = combo->isEditable() ? combo->lineEdit()->text() : combo->currentText();
    // Surrounding blanks are removed from a number before it is stored.
    if (model_->kind(index.column()) == ColumnKind::IntegerList) text = text.trimmed();
    model->setData(index, text, Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

// ---- view ------------------------------------------------------------------------------------

AccessGrid::AccessGrid(int rows, std::vector<ColumnKind> kinds, QWidget* parent)
    : QTableView(parent) {
  const int columns = static_cast<int>(kinds.size());
  model_ = new AccessGridModel(rows, std::move(kinds), this);
  delegate_ = new AccessGridDelegate(model_, this);
  setModel(model_);
  setItemDelegate(delegate_);
  // Each column needs 40 px until set_content_widths gives other widths.
  content_widths_.assign(static_cast<std::size_t>(columns), 40);

  // Every row has the same height: the view never measures rows, whatever their number.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  // Row height is the font's line height plus 6 px.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

  setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                  QAbstractItemView::EditKeyPressed);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setWordWrap(false);
  setTabKeyNavigation(true);
  setCornerButtonEnabled(false);
  setAlternatingRowColors(false);
  // The selection in the program's orange, light enough to read the cells through it.
  QPalette colours = palette();
  colours.setColor(QPalette::Highlight, QColor(255, 207, 153));
  colours.setColor(QPalette::HighlightedText, QColor(45, 54, 64));
  setPalette(colours);
  // Starts on row 1's first data column, not on the row number.
  if (rows > 0 && columns > 1) setCurrentIndex(model_->index(0, 1));

  // Returns nullopt when the dialog is cancelled.
  ask_text = [this](const QString& title) -> std::optional<QString> {
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("ID_Ask"));
    dialog.setWindowTitle(title);
    dialog.setLabelText(title);
    // The program's own picture, as on its buttons and in its message boxes.
    dialog.setWindowIcon(picture_icon(QString::fromLatin1(kFindPicture), 16));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
  };
  // The order matters: find uses entry 4 as its dialog title, go_to_row uses entry 6, and
  // set_command_texts assigns texts in this same order.
  own_commands_ = {
      add_command(QStringLiteral("Copy"), QKeySequence::Copy, [this] { copy_block(); }),
      add_command(QStringLiteral("Paste"), QKeySequence::Paste, [this] { paste_block(); }),
      add_command(QStringLiteral("Undo"), QKeySequence::Undo, [this] { undo(); }),
      add_command(QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { redo(); }),
      add_command(QStringLiteral("Find"), QKeySequence::Find, [this] { find(); }),
      add_command(QStringLiteral("Find next"), QKeySequence(Qt::Key_F3),
                  [this] { find_next(find_text_); }),
      add_command(QStringLiteral("Go to row"), QKeySequence(Qt::CTRL | Qt::Key_G),
                  [this] { go_to_row(); }),
  };
}

QAction* AccessGrid::add_command(const QString& text, const QKeySequence& keys,
                                 const std::function<void()>& run) {
  auto* action = new QAction(text, this);
  action->setShortcut(keys);
  // The grid's keys work while the grid has the focus, not inside an open cell editor.
  action->setShortcutContext(Qt::WidgetShortcut);
  // The key is shown next to each entry in the context menu.
  action->setShortcutVisibleInContextMenu(true);
  connect(action, &QAction::triggered, this, [run] { run(); });
  addAction(action);
  return action;
}

void AccessGrid::set_command_texts(const QString& copy, const QString& paste, const QString& undo,
                                   const QString& redo, const QString& find,
                                   const QString& find_next, const QString& go_to) {
  const QString texts[] = {copy, paste, undo, redo, find, find_next, go_to};
  for (std::size_t i = 0; i < own_commands_.size() && i < std::size(texts); ++i)
    own_commands_[i]->setText(texts[i]);
}

void AccessGrid::contextMenuEvent(QContextMenuEvent* event) {
  // Lists every action added to the grid, including the commands added in the constructor.
  QMenu menu(this);
  menu.addActions(actions());
  menu.exec(event->globalPos());
}

bool AccessGrid::find() {
  if (!ask_text) return false;
  const std::optional<QString> text = ask_text(own_commands_[4]->text());
  // Cancel or empty text returns false and keeps the previous search text for F3.
  if (!text || text->isEmpty()) return false;
  find_text_ = *text;
  return find_next(find_text_);
}

// Searches the cells in row-major order, starting after the current cell and wrapping round.
// Column 0 and hidden columns are skipped, and the match ignores case.
bool AccessGrid::find_next(const QString& text) {
  // Empty text, e.g. F3 before any search, asks for the text first.
  if (text.isEmpty()) return find();
  const int rows = model_->grid_row_count();
  const int columns = model_->columnCount();
  const QModelIndex current = currentIndex();
  const int start = current.isValid() ? current.row() * columns + current.column() : -1;
  const int cells = rows * columns;
  for (int step = 1; step <= cells; ++step) {
    // With 3 rows of 4 columns and the current cell at row 0 column 2, start is 2, so cells 3 to
    // 11 are tried, then 0 and 1, and the current cell last, at step 12.
    const int at = (start + step) % cells;
    const int r = at / columns + 1;
    const int c = at % columns;
    if (c == 0 || isColumnHidden(c)) continue;
    const QString cell = QString::fromStdString(table().cell(r, c));
    if (cell.contains(text, Qt::CaseInsensitive)) {
      set_current_cell(r, c);
      return true;
    }
  }
  return false;
}

bool AccessGrid::go_to_row() {
  if (!ask_text) return false;
  const std::optional<QString> text = ask_text(own_commands_[6]->text());
  if (!text) return false;
  bool ok = false;
  const int row = text->trimmed().toInt(&ok);
  // Text that is not a whole number, or a number outside 1 to grid_row_count, returns false and
  // moves nothing.
  if (!ok || row < 1 || row > model_->grid_row_count()) return false;
  // Keeps the current column, but never column 0.
  set_current_cell(row, std::max(currentIndex().column(), 1));
  return true;
}

// Returns 1 when there is no current cell.
int AccessGrid::current_row() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? i.row() + 1 : 1;
}

// Row is 1-based; a cell outside the model does nothing.
void AccessGrid::set_current_cell(int row, int column) {
  const QModelIndex i = model_->index(row - 1, column);
  if (!i.isValid()) return;
  selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
  scrollTo(i);
}

// Selects the whole row, number included; the current index moves to column 0 without changing the
// selection, and the row becomes the anchor for a later Shift-click.
void AccessGrid::select_row(int row) {
  const QModelIndex first = model_->index(row - 1, 0);
  if (!first.isValid()) return;
  const QModelIndex last = model_->index(row - 1, model_->columnCount() - 1);
  selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
  selectionModel()->select(QItemSelection(first, last), QItemSelectionModel::ClearAndSelect);
  row_anchor_ = row;
}

void AccessGrid::set_headers(const QStringList& titles) {
  model_->set_headers(titles);
  size_columns();
}

void AccessGrid::set_content_widths(const std::vector<int>& widths) {
  for (std::size_t c = 0; c < widths.size() && c < content_widths_.size(); ++c) {
    content_widths_[c] = widths[c];
  }
  size_columns();
}

// The larger of the content width and the header text plus both header margins and 6 px; e.g.
// content 40 px against a 70 px title plus margins gives the title's width.
int AccessGrid::column_width(int column) const {
  const QFontMetrics fm(horizontalHeader()->font());
  const int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 6;
  return std::max(content_widths_[static_cast<std::size_t>(column)],
                  fm.horizontalAdvance(model_->header(column)) + margin);
}

void AccessGrid::size_columns() {
  for (int c = 0; c < model_->columnCount(); ++c)
    setColumnWidth(c, column_width(c));
}

// Adds the frame, the vertical scroll bar and 2 px to the widths of the shown columns.
int AccessGrid::needed_width() const {
  // The stretched last column may be wider than it needs; count what it needs.
  int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + 2;
  for (int c = 0; c < model_->columnCount(); ++c) {
    if (!isColumnHidden(c)) width += column_width(c);
  }
  return width;
}

// The bounding rectangle of the selection, rows 1-based and columns 0-based. With no selection it
// is the current cell; false only when neither exists.
bool AccessGrid::selection_bounds(int& first_row, int& last_row, int& first_column,
                                  int& last_column) const {
  const QModelIndexList cells = selectionModel()->selectedIndexes();
  if (cells.isEmpty()) {
    const QModelIndex i = currentIndex();
    if (!i.isValid()) return false;
    first_row = last_row = i.row() + 1;
    first_column = last_column = i.column();
    return true;
  }
  first_row = first_column = std::numeric_limits<int>::max();
  last_row = last_column = -1;
  for (const QModelIndex& i : cells) {
    first_row = std::min(first_row, i.row() + 1);
    last_row = std::max(last_row, i.row() + 1);
    first_column = std::min(first_column, i.column());
    last_column = std::max(last_column, i.column());
  }
  return true;
}

// The first and last fully selected rows, with any rows between them counted whether selected or
// not; with none, both are the current row.
void AccessGrid::selected_rows(int& first, int& last) const {
  first = last = current_row();
  int a = 0;
  int b = 0;
  for (int r = 1; r <= model_->grid_row_count(); ++r) {
    if (!selectionModel()->isRowSelected(r - 1, QModelIndex())) continue;
    if (a == 0) a = r;
    b = r;
  }
  if (a == 0) return;
  first = a;
  last = b;
}

// Ctrl+D: each selected column takes its top selected cell's text into the selected cells below
// it, all in one undo step covering the rows below the top. A selection of one row does nothing.
void AccessGrid::fill_down() {
  int r0, r1, c0, c1;
  if (!selection_bounds(r0, r1, c0, c1) || r1 <= r0) return;
  model_->change_rows(r0 + 1, r1, [&] {
    for (int c = std::max(c0, 1); c <= c1; ++c) {
      // A column whose top cell is not selected is left alone.
      if (!selectionModel()->isSelected(model_->index(r0 - 1, c))) continue;
      const std::string text = table().cell(r0, c);
      for (int r = r0 + 1; r <= r1; ++r) {
        if (selectionModel()->isSelected(model_->index(r - 1, c))) table().set_cell(r, c, text);
      }
    }
  });
}

void AccessGrid::undo() {
  // Does nothing while editing() is true, so the stack never changes cells under an open editor.
  if (editing()) return;
  model_->undo_stack()->undo();
}

void AccessGrid::redo() {
  if (editing()) return;
  model_->undo_stack()->redo();
}

// Copies the whole bounding rectangle as tab-separated text, including cells inside it that are
// not selected.
void AccessGrid::copy_block() {
  int r0, r1, c0, c1;
  if (!selection_bounds(r0, r1, c0, c1)) return;
  QApplication::clipboard()->setText(
      QString::fromStdString(cells_to_tsv(model_->block(r0, r1, c0, c1))));
}

void AccessGrid::cut_block() {
  // The clear skips row numbers and check boxes, so after a cut those cells keep their text.
  copy_block();
  clear_block();
}

void AccessGrid::paste_block() {
  // Characters a document cannot carry do not enter the cells.
  const CellBlock block =
      tsv_to_cells(without_undocumentable_chars(QApplication::clipboard()->text()).toStdString());
  // An empty clipboard pastes nothing.
  if (block.empty()) return;
  int r0, r1, c0, c1;
  if (!selection_bounds(r0, r1, c0, c1)) return;
  const std::vector<ColumnRule> rules = model_->column_rules();
  auto refuse = [this](const PasteRefusal& refusal) {
    if (on_paste_refused) on_paste_refused(refusal, model_->header(refusal.column));
  };
  const QModelIndexList cells = selectionModel()->selectedIndexes();
  // One copied cell and more than one selected cell: the single-cell fill below; otherwise the
  // block is planned as a whole.
  if (block.size() == 1 && block[0].size() == 1 && cells.size() > 1) {
    // One copied cell fills every selected cell, as in a spreadsheet; the number column and
    // cells of the bounding rectangle that are not selected keep their text.
    CellBlock filled(static_cast<std::size_t>(r1 - r0 + 1),
                     std::vector<std::string>(static_cast<std::size_t>(c1 - c0 + 1)));
    for (int r = r0; r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) {
        std::string& out =
            filled[static_cast<std::size_t>(r - r0)][static_cast<std::size_t>(c - c0)];
        out = table().cell(r, c);
        if (c == 0 || !selectionModel()->isSelected(model_->index(r - 1, c))) continue;
        // Each target cell is planned on its own against its column's rule; the first refusal
        // reports and ends the paste with nothing written.
        PastePlan cell =
            plan_paste(block, PasteTarget{r, r, c, false}, rules, model_->grid_row_count());
        if (cell.refusal) {
          refuse(*cell.refusal);
          return;
        }
        out = std::move(cell.cells[0][0]);
      }
    }
    // The whole rectangle is written at once, unselected cells with their own text, so one undo
    // restores it all.
    model_->paste_block(r0, c0, filled);
    return;
  }
  PasteTarget target{r0, r1, c0, true};
  // whole_rows stays true only when every row in the bounds is fully selected.
  for (int r = r0; r <= r1 && target.whole_rows; ++r)
    target.whole_rows = selectionModel()->isRowSelected(r - 1, QModelIndex());
  PastePlan plan = plan_paste(block, target, rules, model_->grid_row_count());
  // A whole row without the grid's own columns after the document's (a row of the document as
  // another program holds it) goes on the document's columns.
  const int view_columns = model_->view_columns();
  // Retries with the last view_columns rules dropped, e.g. 8 rules and 2 view columns leave the
  // first 6; the retry is kept only if it is not refused.
  if (plan.refusal && view_columns > 0 && static_cast<int>(rules.size()) > view_columns) {
    const std::span<const ColumnRule> document_rules(rules.data(),
                                                     rules.size() - std::size_t(view_columns));
    PastePlan document_plan = plan_paste(block, target, document_rules, model_->grid_row_count());
    if (!document_plan.refusal) plan = std::move(document_plan);
  }
  if (plan.refusal) {
    refuse(*plan.refusal);
    return;
  }
  model_->paste_block(plan.row, plan.column, plan.cells);
  // The pasted block becomes the selection.
  std::size_t widest = 0;
  for (const auto& line : plan.cells)
    widest = std::max(widest, line.size());
  const QModelIndex tl = model_->index(plan.row - 1, plan.column);
  // plan.row is 1-based, so its last 0-based index is plan.row + lines - 2; e.g. 3 lines at row 5
  // select indexes 4 to 6.
  const QModelIndex br = model_->index(plan.row + static_cast<int>(plan.cells.size()) - 2,
                                       plan.column + static_cast<int>(widest) - 1);
  // Nothing is selected when the plan holds no lines or reaches past the table.
  if (tl.isValid() && br.isValid()) {
    selectionModel()->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
  }
}

void AccessGrid::show_hint(const QModelIndex& index) {
  // last_hint_ records the hint even when it is empty. The tooltip below stays for up to 3 s and
  // hides once the mouse leaves the cell.
  last_hint_ = number_hint_;
  if (number_hint_.isEmpty()) return;
  const QRect cell = visualRect(index);
  QToolTip::showText(viewport()->mapToGlobal(cell.bottomLeft()), number_hint_, viewport(), cell,
                     3000);
}

void AccessGrid::clear_block() {
  model_->clear_cells(selectionModel()->selectedIndexes());
}

void AccessGrid::move_current(int row_step, int column_step) {
  const QModelIndex i = currentIndex();
  if (!i.isValid()) return;
  // Clamped to the table, so Enter on the last row stays there.
  const int row = std::clamp(i.row() + row_step, 0, model_->rowCount() - 1);
  const int column = std::clamp(i.column() + column_step, 0, model_->columnCount() - 1);
  const QModelIndex next = model_->index(row, column);
  selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
  scrollTo(next);
}

// The largest square centred in the cell; only a click inside it toggles the check box.
QRect AccessGrid::check_area(const QModelIndex& index) const {
  const QRect cell = visualRect(index);
  const int side = std::min(cell.width(), cell.height());
  return QRect(cell.x() + (cell.width() - side) / 2, cell.y() + (cell.height() - side) / 2, side,
               side);
}

void AccessGrid::keyPressEvent(QKeyEvent* event) {
  // While an editor is open every key goes to the standard handling, so the editor's own Copy,
  // Undo and the rest are not taken over.
  if (state() == QAbstractItemView::EditingState) {
    QTableView::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    copy_block();
    return;
  }
  if (event->matches(QKeySequence::Cut)) {
    cut_block();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    paste_block();
    return;
  }
  if (event->matches(QKeySequence::Undo)) {
    undo();
    return;
  }
  // Redo also answers Ctrl+Y and Ctrl+Shift+Z, whatever the platform's standard redo key.
  if (event->matches(QKeySequence::Redo) ||
      (event->key() == Qt::Key_Y && event->modifiers() == Qt::ControlModifier) ||
      (event->key() == Qt::Key_Z &&
       event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
    redo();
    return;
  }
  if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
    fill_down();
    return;
  }
  const QModelIndex current = currentIndex();
  const ColumnKind kind = model_->kind(current.column());
  // The keypad flag is dropped so keypad Enter acts like Return.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Escape:
      // Nothing being edited: the window's Escape (Cancel, which asks after a change).
      event->ignore();
      return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
      // Clears the selected cells except row numbers and check boxes.
      clear_block();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (mods == Qt::NoModifier || mods == Qt::ShiftModifier) {
        move_current(mods == Qt::ShiftModifier ? -1 : 1, 0);
        return;
      }
      break;
    case Qt::Key_Space:
      if (kind == ColumnKind::CheckBox && mods == Qt::NoModifier) {
        model_->toggle(current.row() + 1, current.column());
        return;
      }
      if (kind == ColumnKind::List && mods == Qt::NoModifier) {
        // Goes through edit below, which opens the list's popup; if no editor opens, the key falls
        // to the standard handling.
        if (edit(current, QAbstractItemView::EditKeyPressed, event)) return;
      }
      break;
    case Qt::Key_Y:
    case Qt::Key_N:
      // Y or N, with or without Shift, set a check box directly.
      if (kind == ColumnKind::CheckBox && (mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        model_->edit_cell(current.row() + 1, current.column(),
                          event->key() == Qt::Key_Y ? QStringLiteral("Y") : QStringLiteral("N"));
        return;
      }
      break;
    case Qt::Key_F4:
    case Qt::Key_Down:
      // F4, or Alt+Down, opens the editor and its popup here; a plain Down falls through and moves
      // the current cell.
      if (is_list(kind) && (event->key() == Qt::Key_F4 || mods == Qt::AltModifier)) {
        if (edit(current, QAbstractItemView::EditKeyPressed, event)) {
          if (auto* combo = qobject_cast<QComboBox*>(delegate_->last_editor())) combo->showPopup();
        }
        // Returns even when no editor opened, so F4 and Alt+Down are never handled further.
        return;
      }
      break;
    default:
      break;
  }
  QTableView::keyPressEvent(event);
}

bool AccessGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  const bool opened = QTableView::edit(index, trigger, event);
  // A pick list opened by a double click, F2 or Space shows its entries at once.
  if (opened &&
      (trigger == QAbstractItemView::DoubleClicked ||
       (trigger == QAbstractItemView::EditKeyPressed && event != nullptr &&
        event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() != Qt::Key_F4 &&
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Down))) {
    // Only List shows its entries at once; F4 and Down are left out because keyPressEvent opens
    // their popup itself.
    if (model_->kind(index.column()) == ColumnKind::List) {
      if (auto* combo = qobject_cast<QComboBox*>(delegate_->last_editor())) combo->showPopup();
    }
  }
  return opened;
}

void AccessGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  QTableView::closeEditor(editor, hint);
  // Enter in an editor commits and moves down, as in a spreadsheet.
  if (hint == QAbstractItemDelegate::SubmitModelCache) move_current(1, 0);
}

void AccessGrid::mousePressEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Remembered so that mouseReleaseEvent toggles only when the press and release hit the same
  // cell.
  pressed_ = index;
  if (index.isValid() && index.column() == 0 && event->button() == Qt::LeftButton) {
    // A click on a row number selects the whole row; with Shift, every row from the last one.
    setFocus(Qt::MouseFocusReason);
    const int row = index.row() + 1;
    // With Shift and an anchor set, rows from the anchor to this one are selected; the anchor
    // stays, so further Shift-clicks extend from the same row.
    if ((event->modifiers() & Qt::ShiftModifier) && row_anchor_ > 0) {
      const int a = std::min(row_anchor_, row);
      const int b = std::max(row_anchor_, row);
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
      selectionModel()->select(
          QItemSelection(model_->index(a - 1, 0), model_->index(b - 1, model_->columnCount() - 1)),
          QItemSelectionModel::ClearAndSelect);
    } else {
      select_row(row);
    }
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void AccessGrid::mouseReleaseEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // Toggles only on a plain left click pressed and released on the same check box cell, inside its
  // centred square.
  if (index.isValid() && index == pressed_ && event->button() == Qt::LeftButton &&
      event->modifiers() == Qt::NoModifier &&
      model_->kind(index.column()) == ColumnKind::CheckBox &&
      check_area(index).contains(event->position().toPoint())) {
    model_->toggle(index.row() + 1, index.column());
  }
  pressed_ = QPersistentModelIndex();
  QTableView::mouseReleaseEvent(event);
}

}  // namespace orv::gui
