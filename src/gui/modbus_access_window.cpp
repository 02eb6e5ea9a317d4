/*
 * The Modbus access dialog edits the read and write requests of an RTU or TCP master in two grids
 * on tabs, beside a Data Area view of the bytes those requests fill. Showing it loads the document
 * named by document_path into both grids. OK checks the rows, asks about warnings, and saves.
 * refresh_data_area rebuilds area_ from the current grid contents whenever a grid or the tab
 * changes. Each grid's columns come from modbus_layout(master_, list): grid column 0 is the row
 * number and grid column i+1 is layout column i.
 */
#include "gui/modbus_access_window.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/modbus/modbus_check.h"
#include "gui/file_error_text.h"
#include "gui/replace_document.h"
#include "gui/services.h"
#include "gui/widgets/access_grid.h"
#include "gui/widgets/default_button.h"
#include "gui/widgets/grid_window_frame.h"
#include "gui/window_title.h"

namespace orv::gui {

namespace {

// Cell kinds decide checkbox and list columns. A Text column becomes Integer only when its
// attribute is one of the six names below. For example, a Text column "Port" is edited as an
// integer, while "Mnemonic" stays Text.
ColumnKind grid_kind(const ModbusColumn& column) {
  switch (column.kind) {
    case ModbusCellKind::CheckBox:
      return ColumnKind::CheckBox;
    case ModbusCellKind::TypeList:
      return ColumnKind::List;
    case ModbusCellKind::PositionList:
    case ModbusCellKind::BitList:
      // Numbers are typed as they stand; the list is only a help.
      return ColumnKind::IntegerList;
    case ModbusCellKind::Text:
      break;
  }
  for (std::string_view number :
       {"Port", "Slave_ID", "Address", "NPoint", "PollTime", "MaxError"}) {
    if (column.attribute == number) return ColumnKind::Integer;
  }
  return ColumnKind::Text;
}

// Builds the list choices "0" up to count-1. For example, numbers(8) gives "0" to "7", the bit
// choices.
QStringList numbers(int count) {
  QStringList out;
  out.reserve(count);
  for (int i = 0; i < count; ++i)
    out.append(QString::number(i));
  return out;
}

// The grid column of the document attribute `attribute`, or -1.
int column_of(const ModbusTableLayout& layout, std::string_view attribute) {
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    // The +1 skips the row-number column, so layout column 0 is grid column 1.
    if (layout.columns[i].attribute == attribute) return static_cast<int>(i) + 1;
  }
  return -1;
}

}  // namespace

// Builds the shared grid-window frame, then the tabs, the Data Area view and the two grids, in
// that order. add_data_area_view needs PageControl1 to exist, and the grids need their tab pages.
ModbusAccessWindow::ModbusAccessWindow(AppContext& ctx, ModbusMaster master,
                                       ModbusWindowTexts texts, const char* object_name, int width,
                                       QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      master_(master),
      texts_(texts),
      load_messages_(ctx, this),
      width_(width) {
  setObjectName(QString::fromLatin1(object_name));
  setModal(true);
  const GridWindowFrame f = build_grid_window_frame(
      this, QString::fromUtf8(std::string(product(ctx_.product_type).sw_code).c_str()));
  // Copies the frame's control pointers into this window's GridWindowControls base, so Btn_OK,
  // Btn_DelRow and the rest refer to the frame's widgets.
  static_cast<GridWindowControls&>(*this) = f;

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  TS_Modbus_Read = new QWidget(PageControl1);
  TS_Modbus_Read->setObjectName(QStringLiteral("TS_Modbus_Read"));
  TS_Modbus_Write = new QWidget(PageControl1);
  TS_Modbus_Write->setObjectName(QStringLiteral("TS_Modbus_Write"));
  PageControl1->addTab(TS_Modbus_Read, QString());
  PageControl1->addTab(TS_Modbus_Write, QString());
  // Fills the DataAreaControls base in the same way; DataArea_View and its controls come from
  // here.
  static_cast<DataAreaControls&>(*this) = add_data_area_view(f.body, PageControl1);
  ACG_Modbus_Read = make_grid(ModbusList::Read, TS_Modbus_Read);
  ACG_Modbus_Read->setObjectName(QStringLiteral("ACG_Modbus_Read"));
  ACG_Modbus_Write = make_grid(ModbusList::Write, TS_Modbus_Write);
  ACG_Modbus_Write->setObjectName(QStringLiteral("ACG_Modbus_Write"));
  setTabOrder(PageControl1, Btn_DelRow);
  // The grid of the tab brought to the front takes the keyboard.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { active_grid()->setFocus(); });

  connect_grid_window_buttons(this);
  connect(Btn_AssignPositions, &QPushButton::clicked, this,
          &ModbusAccessWindow::Btn_AssignPositionsClick);
  connect(Btn_ExportCsv, &QPushButton::clicked, this, &ModbusAccessWindow::Btn_ExportCsvClick);
  connect(Btn_ImportCsv, &QPushButton::clicked, this, &ModbusAccessWindow::Btn_ImportCsvClick);
  // Each grid gets its own assign-positions command. The actions are kept in assign_actions_ so
  // that Set_Lang can caption them. The callback given to link_grid_and_view redraws the Data Area
  // view.
  for (AccessGrid* grid : {ACG_Modbus_Read, ACG_Modbus_Write}) {
    QAction* assign =
        grid->add_command(QString(), QKeySequence(), [this] { Btn_AssignPositionsClick(); });
    assign->setObjectName(QStringLiteral("assign_positions"));
    assign_actions_.push_back(assign);
    link_grid_and_view(grid, DataArea_View, [this] { refresh_data_area(); });
  }
  connect(PageControl1, &QTabWidget::currentChanged, this, [this] { refresh_data_area(); });
  // Each CSV export or import asks for a file through this. It proposes a default name for
  // whichever table, read or write, is on the current tab.
  choose_file = [this](QWidget* over, const QString& caption, bool save) {
    const area::Table table =
        active_table() == GridTable::Write ? area::Table::Write : area::Table::Read;
    return choose_csv_file(over, caption, save, ctx_.text(1848), export_file_name(ctx_, table));
  };
  make_default_button(this, Btn_OK);
  // Subclasses finish FormCreate (Set_Lang, size) in their constructors.
}

// One grid has kModbusMaxRequests rows: a row-number column, then one column per layout column.
// Choices and widths are set by cell kind, and each width is measured from a sample text.
AccessGrid* ModbusAccessWindow::make_grid(ModbusList list, QWidget* page) {
  const ModbusTableLayout& layout = modbus_layout(master_, list);
  std::vector<ColumnKind> kinds{ColumnKind::RowNumber};
  for (const ModbusColumn& c : layout.columns)
    kinds.push_back(grid_kind(c));
  auto* grid = new AccessGrid(kModbusMaxRequests, kinds, page);
  auto* box = new QVBoxLayout(page);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(grid);

  const int enable = column_of(layout, "Enable");
  // The grid starts with "Y" in the layout's Enable column.
  grid->table().reset({{enable, "Y"}});
  QStringList types;
  for (std::string_view t : layout.type_items)
    types.append(QString::fromUtf8(t));

  // A checkbox column is the style's indicator width plus 22 pixels of margin.
  const int check = style()->pixelMetric(QStyle::PM_IndicatorWidth) + 22;
  // The first width is the row-number column's, measured on "512".
  std::vector<int> widths{cell_width(grid, QStringLiteral("512"))};
  for (std::size_t i = 0; i < layout.columns.size(); ++i) {
    const ModbusColumn& c = layout.columns[i];
    const int column = static_cast<int>(i) + 1;
    // The default width fits a nine-digit number. Text columns not named below keep it.
    int w = cell_width(grid, QStringLiteral("100000000"));
    switch (c.kind) {
      case ModbusCellKind::CheckBox:
        w = check;
        break;
      case ModbusCellKind::TypeList:
        grid->grid_model()->set_choices(column, types);
        w = cell_width(grid, QStringLiteral("Holding Register"), true);
        break;
      case ModbusCellKind::PositionList:
        grid->grid_model()->set_choices(column, numbers(kModbusDataAreaBytes));
        w = cell_width(grid, QStringLiteral("1438"), true);
        break;
      case ModbusCellKind::BitList:
        grid->grid_model()->set_choices(column, numbers(8));
        w = cell_width(grid, QStringLiteral("7"), true);
        break;
      case ModbusCellKind::Text:
        if (c.attribute == "IP_Address") w = cell_width(grid, QStringLiteral("192.168.200.200"));
        if (c.attribute == "Slave_ID" || c.attribute == "Port") {
          w = cell_width(grid, QStringLiteral("65535"));
        }
        if (c.attribute == "Address" || c.attribute == "NPoint") {
          w = cell_width(grid, QStringLiteral("65535"));
        }
        // Mnemonic gets a fixed 140 pixels rather than a measured width.
        if (c.attribute == "Mnemonic") w = 140;
        break;
    }
    widths.push_back(w);
  }
  grid->set_content_widths(widths);
  connect_grid_messages(this, ctx_, grid);
  add_row_commands(this, grid);
  return grid;
}

// Only non-spontaneous show events reload: those from show() or exec(), not ones the window system
// sends, such as restoring a minimized window. That way, edits already in the grids are not
// reloaded away.
void ModbusAccessWindow::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) FormShow();
  QDialog::showEvent(event);
}

// RTU and TCP masters keep their requests in separate documents.
const std::filesystem::path& ModbusAccessWindow::document_path() const {
  return master_ == ModbusMaster::Rtu ? ctx_.files.modbus_rtu : ctx_.files.modbus_tcp;
}

// Fills a grid from loaded requests. Rows past the grid's row_count are not loaded. Each layout
// column is copied through its pointer-to-member. The model is then told the whole table changed,
// and the cursor goes to row 1, column 1.
void ModbusAccessWindow::load_table(AccessGrid* grid, ModbusList list,
                                    const std::vector<ModbusRequest>& rows) {
  const ModbusTableLayout& layout = modbus_layout(master_, list);
  AccessTable& table = grid->table();
  table.reset({{column_of(layout, "Enable"), "Y"}});
  int row = 1;
  for (const ModbusRequest& request : rows) {
    if (row > table.row_count()) break;
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      table.set_cell(row, static_cast<int>(i) + 1, request.*(layout.columns[i].cell));
    }
    ++row;
  }
  grid->grid_model()->table_changed();
  grid->set_current_cell(1, 1);
  grid->scrollToTop();
}

// Starts every showing from the document: first tab, full-size data areas, both grids reloaded and
// marked unmodified. Load errors and not-loaded rows are passed to load_messages_.
void ModbusAccessWindow::FormShow() {
  setWindowTitle(window_title(ctx_, ctx_.text(texts_.caption)));
  PageControl1->setCurrentIndex(0);
  // These sizes are the limits Btn_AssignPositionsClick passes for the write and read tables.
  NByte_IN = kModbusDataAreaBytes;
  NByte_OUT = kModbusDataAreaBytes;
  ModbusAccessLoad load;
  // With no document path, load stays default-constructed, so both grids are reset with no
  // requests.
  if (!document_path().empty()) load = load_modbus_access(document_path(), master_);
  // Kept for may_replace_document in Btn_OKClick.
  read_whole_ = load.read_whole();
  load_table(ACG_Modbus_Read, ModbusList::Read, load.rows.read);
  load_table(ACG_Modbus_Write, ModbusList::Write, load.rows.write);
  Copy_Marks.clear();
  ACG_Modbus_Read->setFocus();

  // Done after loading, so the loaded contents do not count as changes when reject asks about
  // discarding.
  ACG_Modbus_Read->grid_model()->set_unmodified();
  ACG_Modbus_Write->grid_model()->set_unmodified();
  LB_Errors->clear();
  LB_Errors->hide();
  if (load.error) load_messages_.error(QString::fromStdString(load.error->message));
  const std::string dropped = modbus_not_loaded_message(load, master_, ctx_.texts);
  if (!dropped.empty()) load_messages_.error(QString::fromStdString(dropped));
}

// The size of the window and both grids is saved when it is hidden and restored before it is
// shown. show_kept runs after QDialog::setVisible, which delivers the show event and so FormShow,
// so whatever load_messages_ holds appears once the window is on screen.
void ModbusAccessWindow::setVisible(bool visible) {
  if (!visible && isVisible()) {
    remember_window_size(this, ctx_, {ACG_Modbus_Read, ACG_Modbus_Write});
  }
  if (visible && !isVisible()) restore_window_size(this, ctx_, {ACG_Modbus_Read, ACG_Modbus_Write});
  QDialog::setVisible(visible);
  if (visible) load_messages_.show_kept();
}

// Gives one request per grid row, empty rows included; grid row r goes to index r-1. Each cell's
// text is copied into the request member its layout column names.
std::vector<ModbusRequest> ModbusAccessWindow::table_requests(const AccessGrid* grid,
                                                              ModbusList list) const {
  const ModbusTableLayout& layout = modbus_layout(master_, list);
  const AccessTable& table = grid->table();
  std::vector<ModbusRequest> out(static_cast<std::size_t>(table.row_count()));
  for (int r = 1; r <= table.row_count(); ++r) {
    ModbusRequest& request = out[static_cast<std::size_t>(r - 1)];
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      request.*(layout.columns[i].cell) = table.cell(r, static_cast<int>(i) + 1);
    }
  }
  return out;
}

ModbusAccess ModbusAccessWindow::requests() const {
  ModbusAccess access;
  access.read = table_requests(ACG_Modbus_Read, ModbusList::Read);
  access.write = table_requests(ACG_Modbus_Write, ModbusList::Write);
  return access;
}

// Checks both tables and stops at the first failure. It brings that failure's tab to the front and
// puts the cursor on its row, keeping the current column but never the row-number column. A
// failure with row 0 or below leaves the cursor where it is.
bool ModbusAccessWindow::Controllo_dati() {
  const std::vector<ModbusFailure> failures =
      check_modbus_tables(requests(), ctx_.product_type, ctx_.texts, CheckMode::FirstFailure);
  if (failures.empty()) return true;
  const Error& e = failures.front().error;
  // The failing row is brought into view on its tab.
  const bool write = failures.front().list == ModbusList::Write;
  AccessGrid* grid = write ? ACG_Modbus_Write : ACG_Modbus_Read;
  PageControl1->setCurrentIndex(write ? 1 : 0);
  if (e.row > 0) grid->set_current_cell(e.row, std::max(grid->currentIndex().column(), 1));
  prompter().error(this, QString::fromStdString(e.message));
  return false;
}

// The steps run in order: check, data-area overlap warnings, rows after an empty key, replacing
// the document, then save. Any refusal or failure returns with the dialog still open.
void ModbusAccessWindow::Btn_OKClick() {
  if (!Controllo_dati()) return;
  // Two read requests filling the same bytes mix their slaves' data: not saved without a word.
  refresh_data_area();
  if (!may_save_with_warnings(this, ctx_, area_, texts_.tab_read, [this](const area::RowRef& ref) {
        const ModbusTableLayout& layout = modbus_layout(master_, ModbusList::Read);
        // Jumps to the Position cell of the warned row on that row's tab.
        go_to_cell(ref.table == area::Table::Write ? 1 : 0, ref.row, column_of(layout, "Position"));
      })) {
    return;
  }
  // Rows after an empty key cell are not saved: never without a word.
  for (ModbusList list : {ModbusList::Read, ModbusList::Write}) {
    const ModbusTableLayout& layout = modbus_layout(master_, list);
    // The grid column whose layout cell is the layout's key. It stays -1 when no column matches.
    int key = -1;
    for (std::size_t c = 0; c < layout.columns.size(); ++c) {
      if (layout.columns[c].cell == layout.key) key = static_cast<int>(c) + 1;
    }
    const int page = list == ModbusList::Read ? 0 : 1;
    AccessGrid* grid = page == 0 ? ACG_Modbus_Read : ACG_Modbus_Write;
    if (!may_leave_rows_after_end(this, ctx_, grid, key,
                                  [this, page] { PageControl1->setCurrentIndex(page); })) {
      return;
    }
  }
  // The grids hold less than the document: it is not replaced unasked.
  if (!may_replace_document(this, ctx_, document_path(), read_whole_)) return;
  const Status saved = save_modbus_access(document_path(), requests(), ctx_.product_type);
  // A Status that holds a value means the save failed. Its error becomes the message text.
  if (saved) {
    // The user's requests are still in the grids: stay open so that nothing is lost.
    prompter().error(this, file_error_text(ctx_, *saved));
    return;
  }
  // Marked unmodified only once the document is written.
  ACG_Modbus_Read->grid_model()->set_unmodified();
  ACG_Modbus_Write->grid_model()->set_unmodified();
  accept();
}

void ModbusAccessWindow::Btn_CancelClick() {
  reject();
}

// A hidden window is rejected without the discard question.
void ModbusAccessWindow::reject() {
  // Escape, Cancel and the close button come here: changes are not lost unasked.
  if (isVisible() && !may_discard_changes(this, ctx_, {ACG_Modbus_Read, ACG_Modbus_Write})) {
    return;
  }
  QDialog::reject();
}

void ModbusAccessWindow::refresh_data_area() {
  // Does nothing until both the view and the write grid exist.
  if (!DataArea_View || !ACG_Modbus_Write) return;
  const ModbusAccess access = requests();
  area::Sources sources;
  sources.modbus = &access;
  sources.master = master_;
  area_ = area::build_data_area(sources);
  const bool write = active_table() == GridTable::Write;
  const area::Table shown = write ? area::Table::Write : area::Table::Read;
  const ModbusTableLayout& layout =
      modbus_layout(master_, write ? ModbusList::Write : ModbusList::Read);
  const AccessGrid* grid = active_grid();
  auto labelled = [&](std::string_view attribute, const std::string& value) {
    return grid->grid_model()->header(column_of(layout, attribute)) + QStringLiteral(" ") +
           QString::fromStdString(value);
  };
  std::vector<DataAreaView::Range> ranges;
  for (const area::Item& item : area_.items) {
    if (item.ref.table != shown) continue;
    const auto& list = write ? access.write : access.read;
    // item.ref.row is a 1-based grid row, and the request list has one entry per grid row, hence
    // row-1.
    const ModbusRequest& r = list[static_cast<std::size_t>(item.ref.row - 1)];
    QString addresses;
    if (master_ == ModbusMaster::Tcp) {
      addresses = QString::fromStdString(r.ip_address) + QStringLiteral(":") +
                  QString::fromStdString(r.port) + QStringLiteral(", ");
    }
    addresses +=
        labelled("Slave_ID", r.slave_id) + QStringLiteral(", ") + labelled("Address", r.address);
    ranges.push_back({item.ref.row, item.bits, item.bit_mode,
                      item_tooltip(ctx_, item, addresses, texts_.tab_read)});
  }
  // The view also gets the bits area_ warned about for this table, and then the grid's selected
  // rows.
  DataArea_View->set_area(area_.area_bytes(shown), std::move(ranges), area_.warned_bits(shown));
  DataArea_View->set_selected_rows(selected_grid_rows(grid));
}

// Positions are computed on a copy of the active table's requests for the selected rows. The limit
// is NByte_OUT for write and NByte_IN for read. Only the Position and Bit cells of placed rows are
// written back, inside one change_rows spanning the lowest to the highest placed row. The result
// is reported even when nothing was placed.
void ModbusAccessWindow::Btn_AssignPositionsClick() {
  const bool write = active_table() == GridTable::Write;
  const ModbusList list = write ? ModbusList::Write : ModbusList::Read;
  AccessGrid* grid = active_grid();
  const std::vector<int> chosen = selected_grid_rows(grid);
  std::vector<ModbusRequest> rows = table_requests(grid, list);
  const area::Assignment done =
      area::assign_modbus_positions(rows, master_, list, chosen, write ? NByte_OUT : NByte_IN);
  if (!done.placed.empty()) {
    const ModbusTableLayout& layout = modbus_layout(master_, list);
    const int position = column_of(layout, "Position");
    const int bit = column_of(layout, "Bit");
    AccessTable& table = grid->table();
    // done.placed is not empty here, so both iterators point at rows.
    const auto [first, last] = std::minmax_element(done.placed.begin(), done.placed.end());
    grid->grid_model()->change_rows(*first, *last, [&] {
      for (int r : done.placed) {
        const ModbusRequest& request = rows[static_cast<std::size_t>(r - 1)];
        table.set_cell(r, position, request.position);
        table.set_cell(r, bit, request.bit);
      }
    });
  }
  report_assignment(this, ctx_, done);
}

// Exports the active grid's rows, converted to text rows for the CSV, to the file chosen for the
// active table.
void ModbusAccessWindow::Btn_ExportCsvClick() {
  const area::Table table =
      active_table() == GridTable::Write ? area::Table::Write : area::Table::Read;
  const ModbusList list = table == area::Table::Write ? ModbusList::Write : ModbusList::Read;
  export_csv_rows(this, ctx_,
                  csv::modbus_text_rows(table_requests(active_grid(), list), master_, list), table,
                  master_, choose_file(this, Btn_ExportCsv->text(), true));
}

// Imports into the active grid. The table and master decide how the CSV columns are read.
void ModbusAccessWindow::Btn_ImportCsvClick() {
  const area::Table table =
      active_table() == GridTable::Write ? area::Table::Write : area::Table::Read;
  import_grid_csv(this, ctx_, active_grid(), table, master_,
                  choose_file(this, Btn_ImportCsv->text(), false));
}

// Tab index 1 is the write grid; any other index gives the read grid.
AccessGrid* ModbusAccessWindow::active_grid() const {
  return PageControl1->currentIndex() == 1 ? ACG_Modbus_Write : ACG_Modbus_Read;
}

GridTable ModbusAccessWindow::active_table() const {
  return PageControl1->currentIndex() == 1 ? GridTable::Write : GridTable::Read;
}

void ModbusAccessWindow::Btn_DelRowClick() {
  delete_grid_row(this, ctx_, active_grid(), ctx_.text(texts_.delete_question));
}

void ModbusAccessWindow::Btn_InsRowClick() {
  insert_grid_rows(active_grid());
}

// The row goes to the context's shared Row_Clipboard. Copy_Marks records the table it came from,
// which paste then uses.
void ModbusAccessWindow::Btn_CopyRowClick() {
  AccessGrid* grid = active_grid();
  Copy_Row(grid->table(), grid->current_row(), ctx_.Row_Clipboard);
  Copy_Marks.copied(active_table());
}

void ModbusAccessWindow::Btn_PasteRowClick() {
  paste_grid_row(this, ctx_, active_grid(), Copy_Marks.marked(active_table()));
}

// Lists every failure rather than the first. Each entry holds its tab, row and the column of the
// rule's attribute, with the message prefixed by the tab title and column header.
void ModbusAccessWindow::Btn_CheckClick() {
  const std::vector<ModbusFailure> failures =
      check_modbus_tables(requests(), ctx_.product_type, ctx_.texts, CheckMode::Every);
  std::vector<CheckEntry> entries;
  for (const ModbusFailure& f : failures) {
    const int page = f.list == ModbusList::Read ? 0 : 1;
    const ModbusTableLayout& layout = modbus_layout(master_, f.list);
    const int column = column_of(layout, modbus_rule_attribute(master_, f.list, f.error.text));
    AccessGrid* grid = page == 0 ? ACG_Modbus_Read : ACG_Modbus_Write;
    entries.push_back({page, f.error.row, column,
                       PageControl1->tabText(page) + QStringLiteral(" - ") +
                           grid->grid_model()->header(column) + QStringLiteral(": ") +
                           QString::fromStdString(f.error.message)});
  }
  show_check_entries(*this, ctx_, entries);
}

// Rows 0 and below are ignored. The column is raised to at least 1, so a -1 from column_of lands
// on the first data column.
void ModbusAccessWindow::go_to_cell(int page, int row, int column) {
  if (row <= 0) return;
  PageControl1->setCurrentIndex(page);
  AccessGrid* grid = page == 0 ? ACG_Modbus_Read : ACG_Modbus_Write;
  grid->set_current_cell(row, std::max(column, 1));
  grid->setFocus();
}

// Recaptions the window, buttons and tabs, then the headers of each grid. The row-number header
// comes first, then one header per layout column.
void ModbusAccessWindow::Set_Lang() {
  setWindowTitle(window_title(ctx_, ctx_.text(texts_.caption)));
  L_SW_Desc->setText(ctx_.text(texts_.desc));
  Btn_OK->setText(ctx_.text(texts_.ok));
  Btn_Cancel->setText(ctx_.text(texts_.cancel));
  Btn_DelRow->setText(ctx_.text(texts_.del_row));
  Btn_InsRow->setText(ctx_.text(texts_.ins_row));
  // These two captions are the same in every language.
  Btn_CopyRow->setText(QStringLiteral("Copy Row"));
  Btn_PasteRow->setText(QStringLiteral("Paste Row"));
  PageControl1->setTabText(0, ctx_.text(texts_.tab_read));
  PageControl1->setTabText(1, ctx_.text(texts_.tab_write));
  for (ModbusList list : {ModbusList::Read, ModbusList::Write}) {
    const ModbusTableLayout& layout = modbus_layout(master_, list);
    QStringList titles{ctx_.text(layout.number_header_text)};
    for (const ModbusColumn& c : layout.columns)
      titles.append(ctx_.text(c.header_text));
    AccessGrid* grid = list == ModbusList::Read ? ACG_Modbus_Read : ACG_Modbus_Write;
    grid->set_headers(titles);
    set_grid_texts(ctx_, grid, column_of(layout, "Enable"));
    set_check_texts(*this, ctx_);
    set_grid_command_texts(*this, ctx_, grid);
  }
  set_data_area_texts(*this, ctx_);
  for (QAction* assign : assign_actions_)
    assign->setText(ctx_.text(1701));
  refresh_data_area();
  // The grid and the Data Area view beside it.
  const int grid = std::max(ACG_Modbus_Read->needed_width(), ACG_Modbus_Write->needed_width()) +
                   DataArea_View->sizeHint().width() + 30;
  // Sized only while hidden, so a window on screen keeps the size the user gave it. The grid width
  // is the wider grid plus the view's width plus 30.
  if (!isVisible()) size_grid_window(this, width_, 337, grid + 8);
}

// Message boxes go through the prompter the context supplies.
Prompter& ModbusAccessWindow::prompter() const {
  return window_prompter(ctx_);
}

}  // namespace orv::gui
