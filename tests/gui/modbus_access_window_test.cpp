// The two Modbus master windows (RTU: TFSetAccess, TCP: TFModbus_TCP_Master_Set_Access): their
// read and write tabs, the row commands over the shared clipboard with one copy mark per table,
// the check on OK and the documents they write.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringListModel>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/modbus/modbus_access.h"
#include "core/util/atomic_write.h"
#include "gui/modbus_tcp_master_set_access_window.h"
#include "gui/set_access_window.h"
#include "gui/support/grid_fakes.h"
#include "gui/widgets/access_grid.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::GridContext;

Q_DECLARE_METATYPE(orv::ModbusMaster)

namespace {

// Reads the file in binary mode, so the byte-for-byte comparisons below see line endings and every
// other byte exactly as written.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A valid enabled request of either list; `n` varies it.
ModbusRequest request(ModbusMaster master, ModbusList list, int n) {
  ModbusRequest r;
  r.enable = "Y";
  if (master == ModbusMaster::Tcp) {
    // n % 250 + 1 keeps the last octet in 1..250, so n = 250 wraps back to 127.0.0.1.
    r.ip_address = "127.0.0." + std::to_string(n % 250 + 1);
    r.port = "502";
  }
  // Keeps the Slave ID in 1..247; n = 247 wraps to "1".
  r.slave_id = std::to_string(n % 247 + 1);
  r.type = "Holding Register";
  r.address = std::to_string(n * 10);
  r.npoint = "2";
  // Use FC 15/16, On Change and On Cmd are filled only for the write list.
  r.use_fc1516 = list == ModbusList::Write ? "N" : "";
  r.poll_time = "1000";
  r.on_change = list == ModbusList::Write ? "Y" : "";
  r.on_cmd = list == ModbusList::Write ? "N" : "";
  r.max_error = "3";
  // Keeps Position below 1400; n = 3 gives "12", and n = 350 wraps to "0".
  r.position = std::to_string((n * 4) % 1400);
  r.bit = "0";
  r.swap = "N";
  // Swap Word is filled only for the RTU master.
  r.swap_word = master == ModbusMaster::Rtu ? "N" : "";
  r.mnemonic = "request " + std::to_string(n);
  return r;
}

}  // namespace

class ModbusAccessWindowTest : public QObject {
  Q_OBJECT

 private:
  // The fake context that each window is built on. It must outlive the window, which is why make
  // and cleanup destroy the window before the context.
  std::unique_ptr<GridContext> env;
  std::unique_ptr<ModbusAccessWindow> window;

  // Drops the old window first, because it was built on the old env->ctx. Then it makes a fresh
  // context and the window of the chosen master. The context is given 1 for RTU and 3 for TCP.
  void make(ModbusMaster master) {
    window.reset();
    env = std::make_unique<GridContext>(master == ModbusMaster::Rtu ? 1 : 3);
    if (master == ModbusMaster::Rtu) {
      window = std::make_unique<TFSetAccess>(env->ctx);
    } else {
      window = std::make_unique<TFModbus_TCP_Master_Set_Access>(env->ctx);
    }
  }
  // The document the window loads and saves, chosen by the master of the window itself rather than
  // by the test's argument.
  const std::filesystem::path& path() const {
    return window->master() == ModbusMaster::Rtu ? env->ctx.files.modbus_rtu
                                                 : env->ctx.files.modbus_tcp;
  }
  AccessGrid* grid(ModbusList list) const {
    return list == ModbusList::Read ? window->ACG_Modbus_Read : window->ACG_Modbus_Write;
  }
  // Writes `r` into grid row `row` through the table's columns.
  void put(ModbusList list, int row, const ModbusRequest& r) {
    // Field i of the layout goes to grid column i + 1, because column 0 holds the row number.
    // table_changed lets the grid model pick up cells written straight into its table.
    const ModbusTableLayout& layout = modbus_layout(window->master(), list);
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      grid(list)->table().set_cell(row, static_cast<int>(i) + 1, r.*(layout.columns[i].cell));
    }
    grid(list)->grid_model()->table_changed();
  }
  // Uses the same i + 1 offset as put, so the column it returns matches the cell put wrote. It
  // returns -1 when the layout has no such attribute.
  int column(ModbusList list, std::string_view attribute) const {
    const ModbusTableLayout& layout = modbus_layout(window->master(), list);
    for (std::size_t i = 0; i < layout.columns.size(); ++i) {
      if (layout.columns[i].attribute == attribute) return static_cast<int>(i) + 1;
    }
    return -1;
  }
  void tab(ModbusList list) {
    // The read tab is page 0 and the write tab is page 1.
    window->PageControl1->setCurrentIndex(list == ModbusList::Read ? 0 : 1);
  }
  void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

 private slots:
  // Runs after each test function. The window is destroyed before the context it refers to.
  void cleanup() {
    window.reset();
    env.reset();
  }

  // F7 lists every failing row of both tabs; a click on an entry brings its cell to the front.
  void check_lists_the_failures_of_both_tabs() {
    // TCP master: rows 1 to 3 of both tables are valid. Then read row 2 gets NPoint 0 and write
    // row 3 gets Port 70000, so two entries are expected, the read one first.
    make(ModbusMaster::Tcp);
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    for (int r = 1; r <= 3; ++r) {
      put(ModbusList::Read, r, request(ModbusMaster::Tcp, ModbusList::Read, r));
      put(ModbusList::Write, r, request(ModbusMaster::Tcp, ModbusList::Write, r));
    }
    ModbusRequest bad = request(ModbusMaster::Tcp, ModbusList::Read, 2);
    bad.npoint = "0";
    put(ModbusList::Read, 2, bad);
    bad = request(ModbusMaster::Tcp, ModbusList::Write, 3);
    bad.port = "70000";
    put(ModbusList::Write, 3, bad);
    // The error list stays hidden until a check is asked for.
    QVERIFY(!window->LB_Errors->isVisible());
    QTest::keyClick(window.get(), Qt::Key_F7);
    QVERIFY(window->LB_Errors->isVisible());
    QCOMPARE(window->LB_Errors->count(), 2);
    QVERIFY(window->LB_Errors->item(0)->text().startsWith(QStringLiteral("Modbus Read - ")));
    QVERIFY(window->LB_Errors->item(0)->text().contains(QStringLiteral("Error row 2")));
    QVERIFY(window->LB_Errors->item(1)->text().contains(QStringLiteral("Error row 3")));
    // The F7 check reports through the list only and raises no error box.
    QVERIFY(env->prompter.errors().isEmpty());
    // Clicking the centre of the second entry must switch to tab 1 and make row 3, Port column,
    // current.
    const QRect second = window->LB_Errors->visualItemRect(window->LB_Errors->item(1));
    QTest::mouseClick(window->LB_Errors->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(window->PageControl1->currentIndex(), 1);
    QCOMPARE(grid(ModbusList::Write)->current_row(), 3);
    QCOMPARE(grid(ModbusList::Write)->currentIndex().column(), column(ModbusList::Write, "Port"));
    // Mended, checked again: the list says that every row passes.
    put(ModbusList::Read, 2, request(ModbusMaster::Tcp, ModbusList::Read, 2));
    put(ModbusList::Write, 3, request(ModbusMaster::Tcp, ModbusList::Write, 3));
    // After both rows are restored, the check button leaves a single passing entry in the list.
    QTest::mouseClick(window->Btn_Check, Qt::LeftButton);
    QCOMPARE(window->LB_Errors->count(), 1);
    QCOMPARE(window->LB_Errors->item(0)->text(), QStringLiteral("Every row passes the check."));
  }

  // A gap in the write table: OK asks; No brings the write tab and its empty row to the front.
  void ok_asks_before_leaving_out_rows_after_an_empty_key() {
    // For each master, rows 1 to 4 are filled, then row 2's key is set to a single blank. That key
    // is Slave_ID for RTU and IP_Address for TCP, and the check must treat the blank as empty.
    for (ModbusMaster master : {ModbusMaster::Rtu, ModbusMaster::Tcp}) {
      make(master);
      window->show();
      for (int r = 1; r <= 4; ++r)
        put(ModbusList::Write, r, request(master, ModbusList::Write, r));
      const int key =
          column(ModbusList::Write, master == ModbusMaster::Rtu ? "Slave_ID" : "IP_Address");
      grid(ModbusList::Write)->table().set_cell(2, key, " ");
      // No answer is queued, so the question is declined: the window stays open on write row 2 and
      // no file is written.
      click(window->Btn_OK);
      QCOMPARE(env->prompter.questions(),
               QStringList{QStringLiteral(
                   "Rows 3 to 4 follow an empty row and will not be saved. Save anyway?")});
      QVERIFY(window->isVisible());
      QCOMPARE(window->PageControl1->currentIndex(), 1);
      QCOMPARE(grid(ModbusList::Write)->current_row(), 2);
      QVERIFY(!std::filesystem::exists(path()));
      // Queues Yes for the repeated question. Only row 1 comes before the gap, so exactly one
      // write row is saved.
      env->prompter.answer(true);
      click(window->Btn_OK);
      QVERIFY(!window->isVisible());
      QCOMPARE(load_modbus_access(path(), master).rows.write.size(), std::size_t(1));
    }
  }

  // The same grid, the same alignment: a read request copied by its number and pasted on the
  // Enable cell of another row, or its data cells pasted on a row selected by its number, is
  // saved column for column; a Type outside the list is refused at the paste and on OK.
  void paste_lands_column_for_column_and_types_stay_in_their_list() {
    for (ModbusMaster master : {ModbusMaster::Rtu, ModbusMaster::Tcp}) {
      make(master);
      window->show();
      QApplication::setActiveWindow(window.get());
      QVERIFY(QTest::qWaitForWindowActive(window.get()));
      AccessGrid* g = grid(ModbusList::Read);
      const ModbusRequest r = request(master, ModbusList::Read, 1);
      put(ModbusList::Read, 1, r);
      g->select_row(1);
      // Ctrl+C on a row selected by its number copies the whole row, number first, as
      // tab-separated text. The paste then goes to cell (2, 1), which is row 2's Enable cell.
      QTest::keyClick(g, Qt::Key_C, Qt::ControlModifier);
      g->set_current_cell(2, 1);
      QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier);
      // The data cells alone, the type in other letters, on row 3 selected by its number.
      QString line = QApplication::clipboard()->text().section('\t', 1);
      line.replace(QStringLiteral("Holding Register"), QStringLiteral("holding register"));
      QApplication::clipboard()->setText(line);
      g->select_row(3);
      QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier);
      QVERIFY2(env->prompter.errors().isEmpty(), qPrintable(env->prompter.errors().join('\n')));

      // "Holding Reg" is not in the Type list, so one error quoting it is expected and the cell
      // stays empty.
      QApplication::clipboard()->setText(QStringLiteral("Holding Reg"));
      g->set_current_cell(4, column(ModbusList::Read, "Type"));
      QTest::keyClick(g, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(env->prompter.errors().size(), 1);
      QVERIFY(env->prompter.errors().first().contains(QStringLiteral("\"Holding Reg\"")));
      QCOMPARE(g->table().cell(4, column(ModbusList::Read, "Type")), std::string());

      // Three copies of one read request fill the same bytes: OK asks, and Yes saves.
      env->prompter.answer(true);
      click(window->Btn_OK);
      QCOMPARE(env->prompter.errors().size(), 1);
      const ModbusAccessLoad saved = load_modbus_access(path(), master);
      QCOMPARE(saved.rows.read.size(), std::size_t(3));
      // Rows 2 and 3 must equal r, the lowercase Type pasted on row 3 included.
      QVERIFY(saved.rows.read[1] == r);
      QVERIFY(saved.rows.read[2] == r);

      // A type written by hand outside the list is refused on OK.
      window->show();
      ModbusRequest odd = r;
      odd.type = "Holding Reg";
      put(ModbusList::Read, 1, odd);
      click(window->Btn_OK);
      // A second error is expected and the window stays open.
      QCOMPARE(env->prompter.errors().size(), 2);
      QVERIFY(window->isVisible());
    }
  }

  void rtu_window_names_and_texts() {
    make(ModbusMaster::Rtu);
    QCOMPARE(window->objectName(), QStringLiteral("FSetAccess"));
    // Each listed name must be found by findChild among the window's widgets.
    for (const char* name :
         {"P_Title", "L_SW_Code", "L_SW_Desc", "PageControl1", "TS_Modbus_Read", "TS_Modbus_Write",
          "ACG_Modbus_Read", "ACG_Modbus_Write", "P_Button", "Btn_OK", "Btn_Cancel", "Btn_DelRow",
          "Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow"}) {
      QVERIFY2(window->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    }
    QCOMPARE(window->windowTitle(), QStringLiteral("Set Modbus Access"));
    QCOMPARE(window->L_SW_Code->text(), QStringLiteral("CFG-K01"));
    QCOMPARE(window->PageControl1->tabText(1), QStringLiteral("Modbus Write"));
    // 512 rows. The RTU read table has 13 columns, the write table 16.
    QCOMPARE(window->ACG_Modbus_Read->model()->rowCount(), 512);
    QCOMPARE(window->ACG_Modbus_Read->model()->columnCount(), 13);
    QCOMPARE(window->ACG_Modbus_Write->model()->columnCount(), 16);
    QCOMPARE(window->ACG_Modbus_Write->model()->headerData(6, Qt::Horizontal).toString(),
             QStringLiteral("Use FC 15/16"));
    // Copy Row and Paste Row keep their captions in every language.
    env->ctx.texts.set(234, "Cancella riga");
    window->Set_Lang();
    QCOMPARE(window->Btn_DelRow->text(), QStringLiteral("Cancella riga"));
    QCOMPARE(window->Btn_CopyRow->text(), QStringLiteral("Copy Row"));
  }

  void tcp_window_takes_its_texts_from_281_on() {
    make(ModbusMaster::Tcp);
    QCOMPARE(window->objectName(), QStringLiteral("FModbus_TCP_Master_Set_Access"));
    // Texts 281 to 288 go in order to the title, description, OK, Cancel, Delete, Insert and the
    // two tab captions.
    QCOMPARE(static_cast<TFModbus_TCP_Master_Set_Access*>(window.get())->Ind_Lang, 281);
    for (int n = 281; n <= 288; ++n)
      env->ctx.texts.set(n, "t" + std::to_string(n));
    window->Set_Lang();
    QCOMPARE(window->windowTitle(), QStringLiteral("t281"));
    QCOMPARE(window->L_SW_Desc->text(), QStringLiteral("t282"));
    QCOMPARE(window->Btn_OK->text(), QStringLiteral("t283"));
    QCOMPARE(window->Btn_Cancel->text(), QStringLiteral("t284"));
    QCOMPARE(window->Btn_DelRow->text(), QStringLiteral("t285"));
    QCOMPARE(window->Btn_InsRow->text(), QStringLiteral("t286"));
    QCOMPARE(window->PageControl1->tabText(0), QStringLiteral("t287"));
    QCOMPARE(window->PageControl1->tabText(1), QStringLiteral("t288"));
    // Column 2's header is not taken from the texts. The TCP write table has 17 columns against
    // the 16 of RTU.
    QCOMPARE(window->ACG_Modbus_Read->model()->headerData(2, Qt::Horizontal).toString(),
             QStringLiteral("Slave IP Address"));
    QCOMPARE(window->ACG_Modbus_Write->model()->columnCount(), 17);
  }

  void delete_question_text_data() {
    // Each master uses its own text for the delete question; the row number is appended to it.
    QTest::addColumn<ModbusMaster>("master");
    QTest::addColumn<int>("text");
    QTest::newRow("rtu asks text 280") << ModbusMaster::Rtu << 280;
    QTest::newRow("tcp asks text 337") << ModbusMaster::Tcp << 337;
  }
  void delete_question_text() {
    QFETCH(ModbusMaster, master);
    QFETCH(int, text);
    make(master);
    window->show();
    env->ctx.texts.set(text, "Delete number ");
    put(ModbusList::Write, 1, request(master, ModbusList::Write, 1));
    put(ModbusList::Write, 2, request(master, ModbusList::Write, 2));
    tab(ModbusList::Write);
    // Row 1 is current in the write tab, the active table.
    grid(ModbusList::Write)->set_current_cell(1, 3);
    // The first click is answered No and keeps the row. The second is answered Yes and deletes it.
    env->prompter.answers = {false, true};
    click(window->Btn_DelRow);
    QCOMPARE(env->prompter.questions(), QStringList{QStringLiteral("Delete number 1")});
    QCOMPARE(window->requests().write[0].mnemonic, std::string("request 1"));
    click(window->Btn_DelRow);
    // Yes: the write table lost its first row; the read table is untouched.
    const ModbusAccess now = window->requests();
    QCOMPARE(now.write[0].mnemonic, std::string("request 2"));
    // Row 2 moved up into row 1, and the old row 2 is now empty.
    QCOMPARE(now.write[1].mnemonic, std::string());
  }

  void loading_fills_both_tabs_and_activates_read() {
    make(ModbusMaster::Rtu);
    ModbusAccess doc;
    doc.read = {request(ModbusMaster::Rtu, ModbusList::Read, 1)};
    doc.write = {request(ModbusMaster::Rtu, ModbusList::Write, 1),
                 request(ModbusMaster::Rtu, ModbusList::Write, 2)};
    // save_modbus_access gives a value that tests false when the save succeeds, as
    // write_file_atomic does below.
    QVERIFY(!save_modbus_access(path(), doc, 1));
    window->show();
    // The write tab is left active before hiding, yet after showing again the read tab must be
    // page 0.
    tab(ModbusList::Write);
    window->hide();
    window->show();
    QCOMPARE(window->PageControl1->currentIndex(), 0);
    QVERIFY(env->prompter.errors().isEmpty());
    const ModbusAccess shown = window->requests();
    QCOMPARE(shown.read[0], doc.read[0]);
    QCOMPARE(shown.write[1], doc.write[1]);
    // A row beyond the document shows Enable "Y" with an empty Slave ID.
    QCOMPARE(shown.read[1].enable, std::string("Y"));
    QCOMPARE(shown.read[1].slave_id, std::string());
    // Column 0 holds the row number, so row 512 reads "512".
    QCOMPARE(grid(ModbusList::Read)->table().cell(512, 0), std::string("512"));
    // NByte_IN must be 1439, and the Position column must offer exactly that many choices.
    QCOMPARE(window->NByte_IN, 1439);
    QCOMPARE(grid(ModbusList::Write)
                 ->grid_model()
                 ->choices(column(ModbusList::Write, "Position"))
                 ->rowCount(),
             1439);
  }

  void more_than_512_requests_load_the_first_and_say_so() {
    make(ModbusMaster::Rtu);
    std::string rows;
    // 515 rows go into the read list, so 512 load and 3 are dropped. The message names the list by
    // text 236.
    for (int n = 1; n <= 515; ++n) {
      rows += "<row Enable=\"Y\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"" +
              std::to_string(n) +
              "\" NPoint=\"1\" PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"0\" "
              "Mnemonic=\"\"/>";
    }
    QVERIFY(!write_file_atomic(path(), "<EtherNetIP_to_Modbus><Modbus_Read>" + rows +
                                           "</Modbus_Read><Modbus_Write/></EtherNetIP_to_Modbus>"));
    env->ctx.texts.set(236, "Lettura Modbus");
    window->show();
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral("Lettura Modbus: 3 requests were not loaded (a list holds "
                                        "at most 512); saving drops them.")});
    // The error box is parented to the window, and the window was already on screen when the box
    // came.
    QCOMPARE(env->prompter.boxes.front().parent, static_cast<QWidget*>(window.get()));
    QVERIFY2(env->prompter.boxes.front().parent_on_screen, "the box came before the window");
    // Row 512 carries Address 512, so the first 512 rows were the ones kept.
    QCOMPARE(window->requests().read[511].address, std::string("512"));
  }

  void a_request_lacking_an_attribute_stops_the_loading() {
    make(ModbusMaster::Rtu);
    // The second row lacks Address. Loading stops there with one error, and the first row is kept.
    QVERIFY(!write_file_atomic(
        path(),
        "<EtherNetIP_to_Modbus><Modbus_Read>"
        "<row Slave_ID=\"5\" Type=\"Coil Status\" Address=\"1\" NPoint=\"1\" PollTime=\"1\" "
        "MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>"
        "<row Slave_ID=\"6\" Type=\"Coil Status\" NPoint=\"1\" PollTime=\"1\" "
        "MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>"
        "</Modbus_Read></EtherNetIP_to_Modbus>"));
    window->show();
    QCOMPARE(env->prompter.errors().size(), 1);
    QCOMPARE(window->requests().read[0].slave_id, std::string("5"));
    // Swap is absent from the document, yet it is loaded as "N".
    QCOMPARE(window->requests().read[0].swap, std::string("N"));
    QCOMPARE(window->requests().read[1].slave_id, std::string());
  }

  // The tables hold less than the document: OK asks first and keeps the old file as a backup.
  void ok_after_a_stopped_load_asks_and_keeps_a_backup_data() {
    QTest::addColumn<ModbusMaster>("master");
    QTest::addColumn<bool>("yes");
    QTest::newRow("RTU, No") << ModbusMaster::Rtu << false;
    QTest::newRow("RTU, Yes") << ModbusMaster::Rtu << true;
    QTest::newRow("TCP, Yes") << ModbusMaster::Tcp << true;
  }

  void ok_after_a_stopped_load_asks_and_keeps_a_backup() {
    QFETCH(ModbusMaster, master);
    QFETCH(bool, yes);
    make(master);
    // The old document lacks its closing root tag. It loads with one error, which marks the tables
    // as partial.
    const std::string old = "<EtherNetIP_to_Modbus><Modbus_Read><row/></Modbus_Read>";
    QVERIFY(!write_file_atomic(path(), old));
    window->show();
    QCOMPARE(env->prompter.errors().size(), 1);
    put(ModbusList::Write, 1, request(master, ModbusList::Write, 1));
    env->prompter.answer(yes);
    click(window->Btn_OK);
    const QString name = QString::fromStdString(path().filename().string());
    QCOMPARE(env->prompter.questions(),
             QStringList{name +
                         QStringLiteral(" could not be read whole and will be replaced. The "
                                        "old file is kept as ") +
                         name + QStringLiteral(".bak. Continue?")});
    std::filesystem::path backup = path();
    backup += ".bak";
    // No keeps the window open, leaves the file unchanged and writes no backup. Yes closes the
    // window, copies the old bytes to .bak and writes a document that reads whole.
    QCOMPARE(window->isVisible(), !yes);
    QCOMPARE(std::filesystem::exists(backup), yes);
    if (!yes) {
      QCOMPARE(read_text(path()), old);
      return;
    }
    QCOMPARE(read_text(backup), old);
    const ModbusAccessLoad saved = load_modbus_access(path(), master);
    QVERIFY(saved.read_whole());
    QCOMPARE(saved.rows.write.size(), std::size_t(1));
  }

  void copy_in_read_then_paste_in_write_gives_348() {
    make(ModbusMaster::Rtu);
    window->show();
    put(ModbusList::Read, 1, request(ModbusMaster::Rtu, ModbusList::Read, 1));
    grid(ModbusList::Read)->set_current_cell(1, 2);
    // Copying in the read table sets only the read mark.
    click(window->Btn_CopyRow);
    QVERIFY(window->Copy_Marks.Do_Copy_In_Read);
    QVERIFY(!window->Copy_Marks.Do_Copy_In_Write);
    tab(ModbusList::Write);
    grid(ModbusList::Write)->set_current_cell(3, 2);
    // Pasting into the write table with only the read mark set gives text 348 and leaves the row
    // empty.
    click(window->Btn_PasteRow);
    QCOMPARE(env->prompter.errors(), QStringList{env->ctx.text(348)});
    QCOMPARE(window->requests().write[2].slave_id, std::string());
    // Back in the read table the same row pastes.
    tab(ModbusList::Read);
    grid(ModbusList::Read)->set_current_cell(3, 2);
    // In the read table the paste succeeds with no new error, and row 3 becomes a copy of row 1.
    click(window->Btn_PasteRow);
    QCOMPARE(env->prompter.errors().size(), 1);
    QCOMPARE(window->requests().read[2], window->requests().read[0]);
    // A copy in the write table moves the mark there.
    tab(ModbusList::Write);
    // The write table's current cell is unchanged; copying there clears the read mark and sets the
    // write mark.
    click(window->Btn_CopyRow);
    QVERIFY(!window->Copy_Marks.Do_Copy_In_Read);
    QVERIFY(window->Copy_Marks.Do_Copy_In_Write);
  }

  void a_clipboard_filled_by_another_window_gives_347() {
    make(ModbusMaster::Rtu);
    window->show();
    put(ModbusList::Read, 1, request(ModbusMaster::Rtu, ModbusList::Read, 1));
    // The read mark is set by this copy, so the test expects text 347 rather than 348 once the
    // clipboard content changes.
    click(window->Btn_CopyRow);
    // The KNX Access window copied one of its rows (18 texts) into the shared clipboard.
    env->ctx.Row_Clipboard.assign(18, "Y");
    grid(ModbusList::Read)->set_current_cell(2, 2);
    click(window->Btn_PasteRow);
    QCOMPARE(env->prompter.errors(), QStringList{env->ctx.text(347)});
  }

  void paste_without_copy_since_showing_gives_348() {
    make(ModbusMaster::Tcp);
    window->show();
    click(window->Btn_CopyRow);
    window->hide();
    window->show();  // the marks are cleared at every showing
    // Showing the window again cleared the copy made before, so the paste gives text 348.
    click(window->Btn_PasteRow);
    QCOMPARE(env->prompter.errors(), QStringList{env->ctx.text(348)});
  }

  void insert_moves_the_active_table_only() {
    make(ModbusMaster::Tcp);
    window->show();
    put(ModbusList::Read, 1, request(ModbusMaster::Tcp, ModbusList::Read, 1));
    put(ModbusList::Write, 1, request(ModbusMaster::Tcp, ModbusList::Write, 1));
    tab(ModbusList::Write);
    grid(ModbusList::Write)->set_current_cell(1, 4);
    // Insert asks nothing. It puts an empty row, Enable empty too, at write row 1, pushes the old
    // row down and leaves the read table alone.
    click(window->Btn_InsRow);
    QVERIFY(env->prompter.questions().isEmpty());
    const ModbusAccess now = window->requests();
    QCOMPARE(now.write[0].enable, std::string());
    QCOMPARE(now.write[1].mnemonic, std::string("request 1"));
    QCOMPARE(now.read[0].mnemonic, std::string("request 1"));
    // Row 1 still shows number "1" after the insert.
    QCOMPARE(grid(ModbusList::Write)->table().cell(1, 0), std::string("1"));
  }

  // The read table ends at its empty Slave ID; the write table is still checked and saved.
  void empty_read_table_still_checks_and_saves_the_write_table() {
    make(ModbusMaster::Rtu);
    window->show();
    ModbusRequest hidden = request(ModbusMaster::Rtu, ModbusList::Read, 2);
    hidden.npoint = "99999";  // after the end of the read table: neither checked nor saved
    put(ModbusList::Read, 2, hidden);
    ModbusRequest bad = request(ModbusMaster::Rtu, ModbusList::Write, 1);
    // 124 is outside the allowed 1..123. The error names the row and the list, and OK switches to
    // the write tab.
    bad.npoint = "124";
    put(ModbusList::Write, 1, bad);
    click(window->Btn_OK);
    QCOMPARE(env->prompter.errors(),
             QStringList{
                 QStringLiteral("Error row 1!! [Modbus Write] NPoint must be between 1 and 123")});
    QCOMPARE(window->PageControl1->currentIndex(), 1);
    QVERIFY(window->isVisible());
    QVERIFY(!std::filesystem::exists(path()));

    bad.npoint = "123";
    put(ModbusList::Write, 1, bad);
    // Earlier prompts are dropped so the lists hold only what this OK raises.
    env->prompter.clear();
    env->prompter.answer(true);  // the hidden read row is left out knowingly
    click(window->Btn_OK);
    QVERIFY2(env->prompter.errors().isEmpty(), qPrintable(env->prompter.errors().join('\n')));
    QCOMPARE(env->prompter.questions(),
             QStringList{QStringLiteral(
                 "Rows 2 to 2 follow an empty row and will not be saved. Save anyway?")});
    QCOMPARE(window->result(), int(QDialog::Accepted));
    const ModbusAccessLoad saved = load_modbus_access(path(), ModbusMaster::Rtu);
    QVERIFY(!saved.error);
    QCOMPARE(saved.rows.read.size(), std::size_t(0));
    QCOMPARE(saved.rows.write.size(), std::size_t(1));
    QCOMPARE(saved.rows.write[0].npoint, std::string("123"));
  }

  void tcp_check_names_the_read_row() {
    make(ModbusMaster::Tcp);
    window->show();
    put(ModbusList::Read, 1, request(ModbusMaster::Tcp, ModbusList::Read, 1));
    ModbusRequest bad = request(ModbusMaster::Tcp, ModbusList::Read, 2);
    // The empty octet makes the address invalid. The check switches from the write tab to read row
    // 2.
    bad.ip_address = "192.168..1";
    put(ModbusList::Read, 2, bad);
    tab(ModbusList::Write);
    click(window->Btn_OK);
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral("Error row 2!! [Modbus Read] Slave IP Address must be a "
                                        "valid TCP IP Address (Ex. 192.168.1.125)")});
    QCOMPARE(window->PageControl1->currentIndex(), 0);
    QCOMPARE(grid(ModbusList::Read)->current_row(), 2);
  }

  void cancel_writes_nothing() {
    make(ModbusMaster::Tcp);
    window->show();
    put(ModbusList::Read, 1, request(ModbusMaster::Tcp, ModbusList::Read, 1));
    // Cancel rejects the dialog and writes no file.
    click(window->Btn_Cancel);
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QVERIFY(!std::filesystem::exists(path()));
  }

  void round_trip_is_byte_identical_to_the_writer_data() {
    QTest::addColumn<ModbusMaster>("master");
    QTest::newRow("rtu") << ModbusMaster::Rtu;
    QTest::newRow("tcp") << ModbusMaster::Tcp;
  }
  void round_trip_is_byte_identical_to_the_writer() {
    QFETCH(ModbusMaster, master);
    make(master);
    const ProductType type = env->ctx.product_type;
    ModbusAccess doc;
    for (int n = 1; n <= 30; ++n)
      doc.read.push_back(request(master, ModbusList::Read, n));
    for (int n = 1; n <= 12; ++n)
      doc.write.push_back(request(master, ModbusList::Write, n));
    doc.read[2].enable = "N";
    // A disabled row keeps its NPoint as written, even though it is not a number.
    doc.read[2].npoint = "not a number";  // disabled: kept as it is
    // The mnemonic keeps its leading and trailing blanks and the XML special characters.
    doc.write[4].mnemonic = " spaced <&> \"q\" ";
    doc.write[5].type = "Coil Status";
    doc.write[5].npoint = "16";
    // Written by hand with optional attributes left out: the window adds their defaults.
    std::string text = modbus_access_xml(doc, type);
    const std::string swap = " Swap=\"N\"";
    // Each search starts from the beginning again, and the loop removes every Swap="N" until none
    // is left.
    for (std::size_t at = text.find(swap); at != std::string::npos; at = text.find(swap)) {
      text.erase(at, swap.size());
    }
    QVERIFY(!write_file_atomic(path(), text));

    window->show();
    QVERIFY(env->prompter.errors().isEmpty());
    click(window->Btn_OK);
    QVERIFY2(env->prompter.errors().isEmpty(), qPrintable(env->prompter.errors().join('\n')));
    QCOMPARE(window->result(), int(QDialog::Accepted));
    // After OK, the window must write exactly the writer's output for the full document, Swap
    // defaults included.
    QCOMPARE(read_text(path()), modbus_access_xml(doc, type));
  }
};

QTEST_MAIN(ModbusAccessWindowTest)
#include "modbus_access_window_test.moc"
