/*
 * The KNX Access dialog: a grid with one row per KNX object of the access document, plus a
 * trailing Datapoint column that shows the datapoint type of each row's destination group address.
 * FormCreate builds the frame, grid, choice lists, column widths, the check timer and the buttons
 * once; FormShow, run on every non-spontaneous show, resets the table, reads the setup and the
 * document into rows 1 upward, and loads Datapoints.csv into datapoints_. Every grid edit passes
 * through the cells_edited handler, which renumbers, fills defaults, syncs the datapoint types and
 * restarts the pause before the check. datapoints_ is keyed by group address and is shared by the
 * grid cells, the Data Area tooltips and the CSV export and import. OK writes the document first
 * and the types second.
 */
#include "gui/knx_access_window.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/ets/typed_row.h"
#include "core/formats/formats.h"
#include "core/grid/row_commands.h"
#include "core/text/window_captions.h"
#include "gui/file_error_text.h"
#include "gui/live_window.h"
#include "gui/replace_document.h"
#include "gui/services.h"
#include "gui/widgets/access_grid.h"
#include "gui/widgets/default_button.h"
#include "gui/widgets/grid_window_frame.h"
#include "gui/window_title.h"

namespace orv::gui {

namespace {

using knx::kColumnCount;
using knx::kRowCount;

// Maps each document column kind to a grid column kind in the same order, so index c of the result
// is document column c. It then appends one more entry, so the vector has kColumnCount + 1 kinds
// and its last index is ColDatapoint.
std::vector<ColumnKind> grid_kinds() {
  std::vector<ColumnKind> kinds;
  for (knx::CellKind k : knx::kColumnKinds) {
    switch (k) {
      case knx::CellKind::Computed:
        kinds.push_back(ColumnKind::RowNumber);
        break;
      case knx::CellKind::CheckBox:
        kinds.push_back(ColumnKind::CheckBox);
        break;
      case knx::CellKind::FreeText:
        kinds.push_back(ColumnKind::Text);
        break;
      case knx::CellKind::ListFree:
        kinds.push_back(ColumnKind::ListFree);
        break;
      case knx::CellKind::PickList:
        kinds.push_back(ColumnKind::List);
        break;
    }
  }
  // Numbers are typed as they stand; the Position list is only a help.
  for (int c : {knx::ColPollTime, knx::ColLength, knx::ColTimeOut})
    kinds[static_cast<std::size_t>(c)] = ColumnKind::Integer;
  // Position takes a typed integer but also offers a list, which FormShow fills from
  // position_choices(Max_Num_Byte) once the setup is known.
  kinds[knx::ColPosition] = ColumnKind::IntegerList;
  // After the document's columns: the datapoint type of the destination address.
  kinds.push_back(ColumnKind::ListFree);
  return kinds;
}

// The type a Datapoint cell names: "9.001", "DPST-9-1", "9.1", or a label of the list
// ("9.001 temperature (°C)"), whose first word is the type.
std::optional<dpt::Type> cell_type(const std::string& text) {
  // When there is no space, find returns npos and substr(0, npos) keeps the whole text. So "9.001
  // temperature (°C)" parses "9.001", and "9.001" parses "9.001" unchanged.
  const std::string t(trim(text));
  return dpt::parse_type(t.substr(0, t.find(' ')));
}

// Nullopt when the trimmed Destination Address cell is not a group address. The value is the key
// into datapoints_.types, so rows with equal results share one type.
std::optional<uint16_t> destination_of(const AccessTable& table, int row) {
  return dpt::parse_group_address(trim(table.cell(row, knx::ColDestinationAddress)));
}

// Turns a fixed array of UTF-8 views into the QStringList that set_choices takes.
template <std::size_t N>
QStringList to_list(const std::array<std::string_view, N>& items) {
  QStringList out;
  for (std::string_view s : items)
    out.append(QString::fromUtf8(s));
  return out;
}

}  // namespace

TFKNXAccess::TFKNXAccess(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), load_messages_(ctx, this) {
  FormCreate();
}

void TFKNXAccess::FormCreate() {
  setObjectName(QStringLiteral("FKNXAccess"));
  setModal(true);
  // The frame's text is the product's sw_code, converted through a std::string because sw_code is
  // a view and may not end in a terminator.
  const GridWindowFrame f = build_grid_window_frame(
      this, QString::fromUtf8(std::string(product(ctx_.product_type).sw_code).c_str()));
  // Copies the frame's control pointers into the inherited GridWindowControls members (Btn_OK,
  // P_Button, Btn_DelRow and the others) that every later call uses.
  static_cast<GridWindowControls&>(*this) = f;

  // The grid has a fixed kRowCount rows. Its columns follow grid_kinds, so column ColDatapoint
  // exists only in the grid and not in the document.
  ACG_KNX_in_Write = new AccessGrid(kRowCount, grid_kinds(), this);
  ACG_KNX_in_Write->setObjectName(QStringLiteral("ACG_KNX_in_Write"));
  static_cast<DataAreaControls&>(*this) = add_data_area_view(f.body, ACG_KNX_in_Write);
  setTabOrder(ACG_KNX_in_Write, Btn_DelRow);

  AccessGridModel* model = ACG_KNX_in_Write->grid_model();
  model->set_choices(knx::ColApci, to_list(knx::kApciChoices));
  model->set_choices(knx::ColPriority, to_list(knx::kPriorityChoices));
  model->set_choices(knx::ColFormat, to_list(knx::kFormatChoices));
  model->set_choices(knx::ColBitMode, to_list(knx::kBitModeChoices));
  // Left empty here because the choices depend on Max_Num_Byte, which is only final after FormShow
  // reads the general values.
  model->set_choices(knx::ColPosition, {});
  QStringList types;
  // The same type_label text that show_datapoints writes, so a chosen entry and a shown type look
  // alike.
  for (const dpt::TypeInfo& info : dpt::known_types())
    types.append(QString::fromStdString(dpt::type_label(info.type)));
  model->set_choices(ColDatapoint, types);
  model->set_view_columns(1);
  // Datapoint edits do not go into the cell directly: set_datapoint validates the text and writes
  // every row of the address. For any other column the hook returns false and leaves the edit to
  // the model.
  model->edit_hook = [this](int row, int column, const QString& text) {
    if (column != ColDatapoint) return false;
    set_datapoint(row, text);
    return true;
  };
  // The mnemonic names the row wherever the table is scrolled; a long imported path shows its
  // start and its end.
  model->set_row_tooltip_column(knx::ColMnemonic);
  ACG_KNX_in_Write->setTextElideMode(Qt::ElideMiddle);
  // The same reset FormShow does, so the grid holds a defined table before the first show.
  ACG_KNX_in_Write->table().reset({{knx::ColEnable, "Y"}});

  // Room for the widest content of each column; the titles may widen them further.
  const QWidget* g = ACG_KNX_in_Write;
  // The box indicator plus 22 pixels of margin, used for each check-box column.
  const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 22;
  const int address = cell_width(g, QStringLiteral("15.15.255"));
  const int big = cell_width(g, QStringLiteral("100000000"));
  // One width per grid column in column order, including Datapoint. The five unlabelled check
  // entries cover the check-box columns from Extended to OnTimer.
  ACG_KNX_in_Write->set_content_widths({
      cell_width(g, QStringLiteral("1024")),                      // N
      check,                                                      // Enable
      address,                                                    // Source Add
      address,                                                    // Dest/Group
      cell_width(g, QStringLiteral("Write"), true),               // APCI
      cell_width(g, QStringLiteral("Urgent"), true),              // Priority
      cell_width(g, QStringLiteral("Float16 to Float32"), true),  // Format
      cell_width(g, QStringLiteral("0.000001")),                  // Mul. Factor
      check,
      check,
      check,
      check,
      check,                                                               // Extended .. OnTimer
      big,                                                                 // Poll Time
      cell_width(g, QStringLiteral("1438"), true),                         // Position
      cell_width(g, QStringLiteral("No"), true),                           // Bit Mode
      cell_width(g, QStringLiteral("2040")),                               // Length
      big,                                                                 // TimeOut
      140,                                                                 // Mnemonic
      cell_width(g, QStringLiteral("9.001 temperature (\u00b0C)"), true),  // Datapoint
  });

  // The check follows the edits after a pause, not at each key.
  check_timer_ = new QTimer(this);
  check_timer_->setObjectName(QStringLiteral("check_timer"));
  // Single-shot and restarted by each edit, so the check runs once, kCheckPauseMs (300 ms) after
  // the last of a series of edits.
  check_timer_->setSingleShot(true);
  check_timer_->setInterval(kCheckPauseMs);
  connect(check_timer_, &QTimer::timeout, this, [this] { refresh_check(); });
  connect(model, &AccessGridModel::cells_edited, this,
          [this](int first_row, int last_row, int first_column, int last_column) {
            // The numbers depend only on Enable cells, so renumbering happens only when the edited
            // column range includes Enable.
            if (first_column <= knx::ColEnable && knx::ColEnable <= last_column) {
              CompileRowNumber();
            }
            // Defaults are given only for a single-cell edit; a paste or an import of several
            // cells keeps what it brought.
            if (first_row == last_row && first_column == last_column) {
              give_typed_row_defaults(first_row, first_column);
            }
            // Runs for every edit, because a changed Destination Address changes which type its
            // Datapoint cell must show.
            sync_datapoints(first_row, last_row, first_column, last_column);
            check_timer_->start();
          });
  connect_grid_window_buttons(this);
  Btn_ImportEts = new QPushButton(P_Button);
  Btn_ImportEts->setObjectName(QStringLiteral("Btn_ImportEts"));
  // A narrow window squeezes this button rather than growing wider than before it came.
  Btn_ImportEts->setMinimumWidth(48);
  // Index 5 of the button row's box layout, with Btn_Live right after it at 6. The cast relies on
  // P_Button's layout being a QBoxLayout.
  static_cast<QBoxLayout*>(P_Button->layout())->insertWidget(5, Btn_ImportEts);
  connect(Btn_ImportEts, &QPushButton::clicked, this, &TFKNXAccess::Btn_ImportEtsClick);
  Btn_Live = new QPushButton(P_Button);
  Btn_Live->setObjectName(QStringLiteral("Btn_Live"));
  // Squeezed like the import button in a narrow window, whole where there is room.
  Btn_Live->setMinimumWidth(20);
  static_cast<QBoxLayout*>(P_Button->layout())->insertWidget(6, Btn_Live);
  connect(Btn_Live, &QPushButton::clicked, this, &TFKNXAccess::Btn_LiveClick);
  connect_grid_messages(this, ctx_, ACG_KNX_in_Write);
  // Every message names a row as the N column numbers it: enabled rows only are counted.
  ACG_KNX_in_Write->row_name = [this](int row) {
    // Row names are computed from the current rows on each call, so they follow renumbering.
    return knx::row_name(object_rows(), row, ctx_.texts);
  };
  add_row_commands(this, ACG_KNX_in_Write);
  connect(Btn_AssignPositions, &QPushButton::clicked, this, &TFKNXAccess::Btn_AssignPositionsClick);
  connect(Btn_ExportCsv, &QPushButton::clicked, this, &TFKNXAccess::Btn_ExportCsvClick);
  connect(Btn_ImportCsv, &QPushButton::clicked, this, &TFKNXAccess::Btn_ImportCsvClick);
  // Empty text and no shortcut here; Set_Lang gives it text 1701.
  assign_action_ = ACG_KNX_in_Write->add_command(QString(), QKeySequence(),
                                                 [this] { Btn_AssignPositionsClick(); });
  assign_action_->setObjectName(QStringLiteral("assign_positions"));
  // CSV file chooser titled by the button's text, with text 1848 and the default export name for
  // the KNX table.
  choose_file = [this](QWidget* over, const QString& caption, bool save) {
    return choose_csv_file(over, caption, save, ctx_.text(1848),
                           export_file_name(ctx_, area::Table::Knx));
  };
  // The view is rebuilt through refresh_data_area whenever the grid asks.
  link_grid_and_view(ACG_KNX_in_Write, DataArea_View, [this] { refresh_data_area(); });
  make_default_button(this, Btn_OK);

  // At creation the setup comes from the product type alone; FormShow recomputes it with the
  // general values read from the file.
  setup_ = knx::window_setup(ctx_.product_type);
  apply_setup();
  Set_Lang();
  // The grid and the Data Area view beside it.
  size_grid_window(this, setup_.client_width, 337,
                   ACG_KNX_in_Write->needed_width() + DataArea_View->sizeHint().width() + 30);
}

// Copies the setup's byte counts into the public fields and hides the optional columns. It must
// follow every change of setup_, or the fields and the visible columns keep the previous product's
// values.
void TFKNXAccess::apply_setup() {
  Max_Num_Byte = setup_.Max_Num_Byte;
  DMX_Type = setup_.DMX_Type;
  Num_Byte_Read_InPROFI = setup_.Num_Byte_Read_InPROFI;
  Num_Byte_Write_OutPROFI = setup_.Num_Byte_Write_OutPROFI;
  ACG_KNX_in_Write->setColumnHidden(knx::ColMultiplicationFactor, !setup_.mul_factor_visible);
  ACG_KNX_in_Write->setColumnHidden(knx::ColApci, !setup_.apci_visible);
  ACG_KNX_in_Write->setColumnHidden(knx::ColOnCommand, !setup_.on_command_visible);
  ACG_KNX_in_Write->setColumnHidden(knx::ColOnChange, !setup_.on_change_visible);
}

void TFKNXAccess::showEvent(QShowEvent* event) {
  // A window brought back from the task bar is not shown anew.
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

void TFKNXAccess::FormShow() {
  setWindowTitle(window_title(ctx_, ctx_.text(caption_text::kKnxAccess)));
  AccessTable& table = ACG_KNX_in_Write->table();
  // The table starts empty at each show, so rows the document does not fill keep only the Enable
  // default.
  table.reset({{knx::ColEnable, "Y"}});

  // Max_Num_Byte and the hidden columns can depend on the product's general values, so the setup
  // is read again before the Position list is built.
  setup_ = knx::window_setup(ctx_.product_type,
                             knx::read_general_values(ctx_.files.par_gen, ctx_.product_type));
  apply_setup();

  QStringList positions;
  const std::vector<std::string> choices = knx::position_choices(Max_Num_Byte);
  positions.reserve(qsizetype(choices.size()));
  for (const std::string& s : choices)
    positions.append(QString::fromStdString(s));
  ACG_KNX_in_Write->grid_model()->set_choices(knx::ColPosition, positions);

  knx::LoadResult load;
  // Without a document path the default LoadResult is used: no rows and no error.
  if (!ctx_.files.knx_access.empty()) load = knx::load_document(ctx_.files.knx_access);
  read_whole_ = load.read_whole();
  // Document rows go into grid rows from 1 and stop at kRowCount; rows beyond that are not loaded,
  // and not_loaded_message later reports what was left out.
  int row = 1;
  for (const knx::ObjectRow& object : load.rows) {
    if (row > kRowCount) break;
    // Column 0 is the computed number, which CompileRowNumber rewrites below.
    for (int c = 1; c < kColumnCount; ++c)
      table.set_cell(row, c, object.cell(c));
    ++row;
  }
  CompileRowNumber();
  // The datapoint types of the addresses, beside the documents.
  datapoints_ = {};
  datapoints_unreadable_ = false;
  std::optional<Error> datapoints_error;
  if (!ctx_.Conf_Folder.empty()) {
    auto types = dpt::load_datapoints(ctx_.Conf_Folder);
    if (types) {
      datapoints_ = std::move(types->table);
    } else {
      // A file that exists but cannot be read blocks save_datapoints, so OK never overwrites it
      // with an empty or partial table.
      datapoints_unreadable_ = true;
      datapoints_error = types.error();
    }
  }
  show_datapoints();
  // A row copied before this show does not count as copied in this window.
  Do_Copy_In_Write = false;
  ACG_KNX_in_Write->grid_model()->table_changed();
  ACG_KNX_in_Write->set_current_cell(1, knx::ColEnable);
  ACG_KNX_in_Write->scrollToTop();
  ACG_KNX_in_Write->setFocus();

  // Marked unmodified only after all loading, so the loaded rows are not taken for user changes
  // when Cancel asks.
  ACG_KNX_in_Write->grid_model()->set_unmodified();
  LB_Errors->clear();
  LB_Errors->hide();
  // A check queued before the show is dropped and replaced by one now; the list was just hidden,
  // so only the grid marks are refreshed.
  check_timer_->stop();
  refresh_check();
  // Messages are queued and shown by setVisible through show_kept, after QDialog::setVisible has
  // put the window on screen.
  if (load.error) load_messages_.error(QString::fromStdString(load.error->message));
  if (datapoints_error) load_messages_.error(file_error_text(ctx_, *datapoints_error));
  const std::string dropped = knx::not_loaded_message(load, ctx_.texts);
  if (!dropped.empty()) load_messages_.error(QString::fromStdString(dropped));
}

void TFKNXAccess::setVisible(bool visible) {
  // The isVisible tests act only on a real change of state: size is saved when a visible window
  // hides and restored before a hidden one shows.
  if (!visible && isVisible()) remember_window_size(this, ctx_, {ACG_KNX_in_Write});
  if (visible && !isVisible()) restore_window_size(this, ctx_, {ACG_KNX_in_Write});
  QDialog::setVisible(visible);
  if (visible) load_messages_.show_kept();
}

// Returns table.row_count() rows, where grid row r becomes element r - 1. It copies document
// columns 0 to kColumnCount - 1, so the Datapoint column is not included.
std::vector<knx::ObjectRow> TFKNXAccess::object_rows() const {
  const AccessTable& table = ACG_KNX_in_Write->table();
  std::vector<knx::ObjectRow> rows(static_cast<std::size_t>(table.row_count()));
  for (int r = 1; r <= table.row_count(); ++r) {
    knx::ObjectRow& o = rows[static_cast<std::size_t>(r - 1)];
    for (int c = 0; c < kColumnCount; ++c)
      o.cell(c) = table.cell(r, c);
  }
  return rows;
}

// Fills only the Enable field of each row, lets knx::CompileRowNumber number them, and writes the
// numbers back. For example, three rows with only rows 1 and 3 enabled get 1, empty and 2. A
// single column_changed updates the view.
void TFKNXAccess::CompileRowNumber() {
  AccessTable& table = ACG_KNX_in_Write->table();
  // Only the Enable cells decide the numbers.
  std::vector<knx::ObjectRow> rows(static_cast<std::size_t>(table.row_count()));
  for (int r = 1; r <= table.row_count(); ++r) {
    rows[static_cast<std::size_t>(r - 1)].enable = table.cell(r, knx::ColEnable);
  }
  knx::CompileRowNumber(rows);
  for (int r = 1; r <= table.row_count(); ++r) {
    table.set_cell(r, knx::ColNumber, std::move(rows[static_cast<std::size_t>(r - 1)].number));
  }
  ACG_KNX_in_Write->grid_model()->column_changed(knx::ColNumber);
}

// Stops at the first error. The cursor moves to its row when the error names one (row > 0),
// keeping the current column but never column 0, the number column.
bool TFKNXAccess::Controllo_dati() {
  const std::vector<knx::ObjectRow> rows = object_rows();
  const std::vector<Error> errors =
      knx::Controllo_dati(rows, setup_, ctx_.decimal_separator, ctx_.texts);
  if (errors.empty()) return true;
  const Error& e = errors.front();
  if (e.row > 0) {
    const int column = std::max(ACG_KNX_in_Write->currentIndex().column(), 1);
    ACG_KNX_in_Write->set_current_cell(e.row, column);
  }
  prompter().error(this, QString::fromStdString(e.message));
  return false;
}

void TFKNXAccess::Btn_OKClick() {
  if (!Controllo_dati()) return;
  // Overlapping objects mix their data in the gateway: not saved without a word.
  refresh_data_area();
  // Each finding in the warning can move the cursor to the Position cell of its row; 236 is the
  // text passed along for the findings.
  if (!may_save_with_warnings(this, ctx_, area_, 236, [this](const area::RowRef& ref) {
        go_to_cell(0, ref.row, knx::ColPosition);
      })) {
    return;
  }
  // Rows after an empty Source Add are not saved: never without a word.
  if (!may_leave_rows_after_end(this, ctx_, ACG_KNX_in_Write, knx::ColSourceAddress)) return;
  // The grid holds less than the document: it is not replaced unasked.
  if (!may_replace_document(this, ctx_, ctx_.files.knx_access, read_whole_)) return;
  // Written before the types. If the types then fail, the document is already saved while the
  // window stays open.
  const Status saved = knx::save_document(ctx_.files.knx_access, object_rows(), setup_);
  if (saved) {
    // The user's rows are still in the grid: stay open so that nothing is lost.
    prompter().error(this, file_error_text(ctx_, *saved));
    return;
  }
  // A Status that tests true is an error; an empty one means success or nothing to write.
  if (const Status types = save_datapoints()) {
    prompter().error(this, file_error_text(ctx_, *types));
    return;
  }
  ACG_KNX_in_Write->grid_model()->set_unmodified();
  accept();
}

void TFKNXAccess::Btn_CancelClick() {
  reject();
}

void TFKNXAccess::reject() {
  // Escape, Cancel and the close button come here: changes are not lost unasked.
  if (isVisible() && !may_discard_changes(this, ctx_, {ACG_KNX_in_Write})) return;
  QDialog::reject();
}

void TFKNXAccess::Btn_DelRowClick() {
  delete_grid_row(this, ctx_, ACG_KNX_in_Write, ctx_.text(227));
}

void TFKNXAccess::Btn_InsRowClick() {
  insert_grid_rows(ACG_KNX_in_Write);
}

void TFKNXAccess::Btn_CopyRowClick() {
  Copy_Row(ACG_KNX_in_Write->table(), ACG_KNX_in_Write->current_row(), ctx_.Row_Clipboard);
  // Tells paste_grid_row that the clipboard row came from this window's copy; FormShow clears the
  // mark.
  Do_Copy_In_Write = true;
}

void TFKNXAccess::Btn_PasteRowClick() {
  paste_grid_row(this, ctx_, ACG_KNX_in_Write, Do_Copy_In_Write);
}

void TFKNXAccess::give_typed_row_defaults(int row, int column) {
  // Edits of the number and Enable columns, and edits that leave the cell empty, never give
  // defaults.
  if (column <= knx::ColEnable) return;
  AccessTable& table = ACG_KNX_in_Write->table();
  if (!table.valid_row(row) || trim(table.cell(row, column)).empty()) return;
  knx::ObjectRow object;
  for (int c = 0; c < kColumnCount; ++c)
    object.cell(c) = table.cell(row, c);
  // Only the row's first value: a row that held something keeps what it held.
  if (!ets::blank_but(object, column, column)) return;
  // Uses the options of the last ETS import in this run, or the defaults if there was none. Only
  // the cells that fill_typed_row reports as filled are written back.
  const std::vector<int> filled =
      ets::fill_typed_row(object, remembered_import_options().value_or(ets::ImportOptions{}));
  for (int c : filled)
    table.set_cell(row, c, object.cell(c));
  // table_changed is sent only when something was filled, so an edit that fills nothing causes no
  // extra repaint.
  if (!filled.empty()) ACG_KNX_in_Write->grid_model()->table_changed();
}

void TFKNXAccess::Btn_CheckClick() {
  // Stops a pending timed check, so the explicit check is not repeated a moment later.
  check_timer_->stop();
  refresh_check(true);
}

void TFKNXAccess::refresh_check(bool show_list) {
  // Not while a cell is being typed: repainting the marks would give its editor the cell's old
  // text back. The check comes once the editor has closed.
  if (!show_list && ACG_KNX_in_Write->editing()) {
    check_timer_->start();
    return;
  }
  const std::vector<knx::ObjectRow> rows = object_rows();
  const std::vector<Error> errors =
      knx::Controllo_dati(rows, setup_, ctx_.decimal_separator, ctx_.texts, CheckMode::Every);
  AccessGridModel* model = ACG_KNX_in_Write->grid_model();
  AccessGridModel::CellMarks marks;
  for (const Error& e : errors)
    marks.emplace(std::pair{e.row, knx::rule_column(e.text)}, QString::fromStdString(e.message));
  model->set_marks(std::move(marks));
  // Timed checks only refresh the marks while the list is hidden; the list is rebuilt only when it
  // is visible or asked for.
  if (!show_list && !LB_Errors->isVisible()) return;

  std::vector<CheckEntry> entries;
  for (const Error& e : errors) {
    const int column = knx::rule_column(e.text);
    entries.push_back(
        {0, e.row, column,
         model->header(column) + QStringLiteral(": ") + QString::fromStdString(e.message)});
  }
  // What OK asks about after the check: overlapping objects, rows after the end of the table.
  refresh_data_area();
  // Only findings that are warnings are listed, at the Position cell of the first object involved.
  for (const area::Finding& f : area_.findings) {
    if (f.warning()) entries.push_back({0, f.a.row, knx::ColPosition, finding_line(ctx_, f, 236)});
  }
  if (const auto gap = rows_after_end(ACG_KNX_in_Write->table(), knx::ColSourceAddress)) {
    entries.push_back({0, gap->end, knx::ColSourceAddress,
                       QString::fromStdString(rows_after_end_message(*gap, ctx_.texts, false,
                                                                     ACG_KNX_in_Write->row_name))});
  }
  // The list keeps its place while it follows the edits.
  const int scrolled = LB_Errors->verticalScrollBar()->value();
  show_check_entries(*this, ctx_, entries);
  LB_Errors->verticalScrollBar()->setValue(scrolled);
}

void TFKNXAccess::Btn_LiveClick() {
  // Does nothing without a configuration. The window is owned by this dialog and deleted when it
  // closes.
  if (!ctx_.has_configuration()) return;
  auto* live = new TFLive(ctx_, this);
  live->setAttribute(Qt::WA_DeleteOnClose);
  live->show();
}

void TFKNXAccess::Btn_ImportEtsClick() {
  // The import writes the types of its addresses to Datapoints.csv itself: what it changed there
  // comes into the window's types, which may hold edits not yet saved.
  std::optional<dpt::DatapointTable> before;
  if (!ctx_.Conf_Folder.empty()) {
    // Taken before the import so the changes the import makes to the file can be found. If the
    // file cannot be read before or after, the window's types are left as they are.
    if (auto loaded = dpt::load_datapoints(ctx_.Conf_Folder)) before = std::move(loaded->table);
  }
  import_from_ets(this, ctx_, ACG_KNX_in_Write, Max_Num_Byte, ets_import_hooks);
  if (!before) return;
  auto after = dpt::load_datapoints(ctx_.Conf_Folder);
  if (!after) return;
  // Only addresses the import added or changed in the file overwrite the window's types; others
  // keep unsaved edits. For example, if the window holds an edited type for address A that the
  // file still has unchanged, and the import adds address B, A keeps its edit and B gains the
  // file's type.
  for (const auto& [address, type] : after->table.types) {
    const auto was = before->types.find(address);
    if (was == before->types.end() || was->second != type) datapoints_.types[address] = type;
  }
  // Addresses the import removed from the file lose their type in the window as well.
  for (const auto& [address, type] : before->types) {
    if (!after->table.types.contains(address)) datapoints_.types.erase(address);
  }
  show_datapoints();
  refresh_data_area();
}

void TFKNXAccess::set_datapoint(int row, const QString& text) {
  AccessTable& table = ACG_KNX_in_Write->table();
  if (!table.valid_row(row)) return;
  const std::string typed(trim(text.toStdString()));
  std::optional<dpt::Type> type;
  QString refusal;
  // An empty text is no refusal: it clears the type of the row's address.
  if (!typed.empty()) {
    type = cell_type(typed);
    if (!type)
      refusal = QStringLiteral("\"") + text.trimmed() + QStringLiteral("\"") + ctx_.text(1891);
  }
  const std::optional<uint16_t> address = destination_of(table, row);
  // A known type on a row without a group address is refused with text 1892, because a type can
  // only be kept per address.
  if (refusal.isEmpty() && !address && type) refusal = ctx_.text(1892);
  if (!refusal.isEmpty()) {
    // After the cell's editor has closed.
    QMetaObject::invokeMethod(
        this, [this, refusal] { prompter().error(this, refusal); }, Qt::QueuedConnection);
    return;
  }
  // An empty text on a row without an address is ignored silently.
  if (!address) return;
  // Every row of the address shows its type: one step to undo.
  std::vector<int> rows;
  // Collects every row whose destination equals this address. The edited row is among them, so
  // rows is never empty and front and back bound the change.
  for (int r = 1; r <= table.row_count(); ++r) {
    if (destination_of(table, r) == address) rows.push_back(r);
  }
  const std::string label = type ? dpt::type_label(*type) : std::string();
  ACG_KNX_in_Write->grid_model()->change_rows(
      rows.front(), rows.back(),
      [&] {
        for (int r : rows)
          table.set_cell(r, ColDatapoint, label);
      },
      true, ColDatapoint);
}

// In restoring, typed or importing mode, rows are clamped to 1..row_count. A row without an
// address is skipped, an empty cell removes its address's type, a parseable cell sets it, and
// other text is ignored. When two rows of one address hold different types, the later row wins
// because the loop runs upward.
void TFKNXAccess::sync_datapoints(int first_row, int last_row, int first_column, int last_column) {
  AccessGridModel* model = ACG_KNX_in_Write->grid_model();
  AccessTable& table = model->table();
  const bool typed = first_column == ColDatapoint && last_column == ColDatapoint;
  // An undo or redo puts back rows whose cells agreed with the types of their time; an edit of
  // the column alone (typed, pasted, emptied) and an imported file give the types of their rows.
  // Other changes (pasted rows, an ETS import) show the types of the rows' addresses.
  if (model->restoring() || typed || importing_csv_) {
    for (int r = std::max(first_row, 1); r <= std::min(last_row, table.row_count()); ++r) {
      const std::optional<uint16_t> address = destination_of(table, r);
      if (!address) continue;
      const std::string cell(trim(table.cell(r, ColDatapoint)));
      if (cell.empty()) {
        datapoints_.types.erase(*address);
      } else if (const auto type = cell_type(cell)) {
        datapoints_.types[*address] = *type;
      }
    }
  }
  // Then every row's cell is rewritten from datapoints_, so all rows of an address agree, and rows
  // whose address changed show that address's type.
  show_datapoints();
}

void TFKNXAccess::show_datapoints() {
  AccessTable& table = ACG_KNX_in_Write->table();
  for (int r = 1; r <= table.row_count(); ++r) {
    const std::optional<uint16_t> address = destination_of(table, r);
    // Rows without an address, or with an address that has no type, get an empty label.
    const auto type = address ? datapoints_.types.find(*address) : datapoints_.types.end();
    std::string label = type != datapoints_.types.end() ? dpt::type_label(type->second) : "";
    // Only cells whose text actually differs are written; the column is then announced once.
    if (table.cell(r, ColDatapoint) != label) table.set_cell(r, ColDatapoint, std::move(label));
  }
  ACG_KNX_in_Write->grid_model()->column_changed(ColDatapoint);
}

Status TFKNXAccess::save_datapoints() {
  std::error_code ec;
  // Returns success without writing when the file was unreadable, no folder is set, or the folder
  // is not a directory. The error_code overload keeps is_directory from throwing.
  if (datapoints_unreadable_ || ctx_.Conf_Folder.empty() ||
      !std::filesystem::is_directory(ctx_.Conf_Folder, ec)) {
    return {};
  }
  // Reads the file again, so an unchanged table is not written back and lines the program could
  // not read are carried over.
  auto now = dpt::load_datapoints(ctx_.Conf_Folder);
  if (!now) return now.error();
  if (now->table.types == datapoints_.types) return {};
  dpt::DatapointTable out = datapoints_;
  // Lines a user wrote that could not be read stay in the file.
  out.unreadable = now->table.unreadable;
  return dpt::save_datapoints(ctx_.Conf_Folder, out);
}

// The page argument is ignored because there is only one grid. Row 0 and below are ignored, and
// column 0 is replaced by 1.
void TFKNXAccess::go_to_cell(int, int row, int column) {
  if (row <= 0) return;
  ACG_KNX_in_Write->set_current_cell(row, std::max(column, 1));
  ACG_KNX_in_Write->setFocus();
}

void TFKNXAccess::refresh_data_area() {
  // Skipped while the view does not exist.
  if (!DataArea_View) return;
  const std::vector<knx::ObjectRow> rows = object_rows();
  area::Sources sources;
  sources.knx = rows;
  sources.knx_area_bytes = Max_Num_Byte;
  area_ = area::build_data_area(sources);
  const std::map<uint16_t, dpt::Type>& types = datapoints_.types;
  std::vector<DataAreaView::Range> ranges;
  for (const area::Item& item : area_.items) {
    // Item rows are 1-based grid rows, matching the r - 1 index of object_rows.
    const knx::ObjectRow& o = rows[static_cast<std::size_t>(item.ref.row - 1)];
    // The tooltip reads "source → destination", followed by ", type" when the destination has a
    // known datapoint type.
    QString addresses = QString::fromStdString(o.source_address) + QStringLiteral(" \u2192 ") +
                        QString::fromStdString(o.destination_address);
    // The destination address's datapoint type, from Datapoints.csv beside the documents.
    const auto ga = dpt::parse_group_address(o.destination_address);
    const auto type = ga ? types.find(*ga) : types.end();
    if (type != types.end())
      addresses += QStringLiteral(", ") + QString::fromStdString(dpt::type_label(type->second));
    ranges.push_back(
        {item.ref.row, item.bits, item.bit_mode, item_tooltip(ctx_, item, addresses, 236)});
  }
  DataArea_View->set_area(area_.area_bytes(area::Table::Knx), std::move(ranges),
                          area_.warned_bits(area::Table::Knx));
}

void TFKNXAccess::Btn_AssignPositionsClick() {
  const std::vector<int> chosen = selected_grid_rows(ACG_KNX_in_Write);
  // The assignment works on a copy of the rows, which it updates in place, and lists the placed
  // rows.
  std::vector<knx::ObjectRow> rows = object_rows();
  const area::Assignment done = area::assign_knx_positions(rows, chosen, Max_Num_Byte);
  if (!done.placed.empty()) {
    AccessTable& table = ACG_KNX_in_Write->table();
    const auto [first, last] = std::minmax_element(done.placed.begin(), done.placed.end());
    // Only Position and Bit Mode of the placed rows are written back, in one change spanning the
    // lowest to the highest placed row. The report runs even when nothing was placed.
    ACG_KNX_in_Write->grid_model()->change_rows(*first, *last, [&] {
      for (int r : done.placed) {
        const knx::ObjectRow& o = rows[static_cast<std::size_t>(r - 1)];
        table.set_cell(r, knx::ColPosition, o.position);
        table.set_cell(r, knx::ColBitMode, o.bit_mode);
      }
    });
  }
  report_assignment(this, ctx_, done);
}

void TFKNXAccess::Btn_ExportCsvClick() {
  // The exported rows carry the window's current types, including those not yet saved.
  export_csv_rows(this, ctx_, csv::knx_text_rows(object_rows(), &datapoints_), area::Table::Knx,
                  ModbusMaster::Rtu, choose_file(this, Btn_ExportCsv->text(), true));
}

void TFKNXAccess::Btn_ImportCsvClick() {
  // The file's Datapoint column gives the types of its addresses; a file without it leaves the
  // types as they are.
  const auto datapoint_cells = [this](csv::CsvImport& imported) -> std::optional<QString> {
    const auto& missing = imported.missing_columns;
    const bool has_types =
        std::find(missing.begin(), missing.end(), csv::kDatapointColumn) == missing.end();
    if (has_types) {
      dpt::DatapointTable checked;
      // The file's types are first checked into a scratch table. A failure returns its message and
      // leaves the rows unchanged by this lambda.
      if (const Status s = csv::knx_datapoints(imported.rows, checked))
        return QString::fromStdString(s->message);
    }
    // Imported rows start at document column 1, with no number column, so grid column c is at
    // index c - 1.
    constexpr auto kDatapointCell = static_cast<std::size_t>(ColDatapoint - 1);
    constexpr auto kDestinationCell = static_cast<std::size_t>(knx::ColDestinationAddress - 1);
    for (std::vector<std::string>& row : imported.rows) {
      // Rows too short to hold a Datapoint cell are left as they are. The Destination index is
      // lower, so it is in range whenever the Datapoint cell is.
      if (row.size() <= kDatapointCell) continue;
      std::string& cell = row[kDatapointCell];
      if (has_types) {
        const auto type = cell_type(cell);
        // A type the file names becomes its list label; anything else becomes empty.
        cell = type ? dpt::type_label(*type) : std::string();
      } else {
        // Without the column, each row shows the type the window already holds for its
        // destination, so the import does not change datapoints_.
        const auto address = dpt::parse_group_address(trim(row[kDestinationCell]));
        const auto type = address ? datapoints_.types.find(*address) : datapoints_.types.end();
        cell = type != datapoints_.types.end() ? dpt::type_label(type->second) : std::string();
      }
    }
    return std::nullopt;
  };
  // The flag makes sync_datapoints take the imported Datapoint cells into datapoints_ while the
  // rows go in; it is cleared once the import returns.
  importing_csv_ = true;
  import_grid_csv(this, ctx_, ACG_KNX_in_Write, area::Table::Knx, ModbusMaster::Rtu,
                  choose_file(this, Btn_ImportCsv->text(), false), datapoint_cells);
  importing_csv_ = false;
}

void TFKNXAccess::Set_Lang() {
  setWindowTitle(window_title(ctx_, ctx_.text(caption_text::kKnxAccess)));
  L_SW_Desc->setText(ctx_.text(169));
  Btn_OK->setText(ctx_.text(170));
  Btn_Cancel->setText(ctx_.text(171));
  Btn_DelRow->setText(ctx_.text(172));
  Btn_InsRow->setText(ctx_.text(173));
  Btn_CopyRow->setText(ctx_.text(877));
  Btn_PasteRow->setText(ctx_.text(878));
  Btn_ImportEts->setText(ctx_.text(1859));
  Btn_Live->setText(ctx_.text(1613));
  // The document's column titles in order, followed by text 1890 for the Datapoint column.
  QStringList titles;
  for (int n : knx::kHeaderTexts)
    titles.append(ctx_.text(n));
  titles.append(ctx_.text(1890));
  ACG_KNX_in_Write->set_headers(titles);
  set_grid_texts(ctx_, ACG_KNX_in_Write, knx::ColEnable);
  set_check_texts(*this, ctx_);
  set_grid_command_texts(*this, ctx_, ACG_KNX_in_Write);
  set_data_area_texts(*this, ctx_);
  assign_action_->setText(ctx_.text(1701));
  // The view's tooltip is cleared and the area rebuilt, so the range tooltips use the new
  // language's texts.
  DataArea_View->setToolTip(QString());
  refresh_data_area();
}

Prompter& TFKNXAccess::prompter() const {
  return window_prompter(ctx_);
}

}  // namespace orv::gui
