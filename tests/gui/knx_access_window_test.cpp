// The KNX Access window through its public face: loading at every showing, the row commands,
// the renumbering of column 0, the data check on OK and the document it writes.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QItemSelection>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "core/dpt/dpt.h"
#include "core/ets/knx_import.h"
#include "core/knx/knx_access.h"
#include "core/util/atomic_write.h"
#include "gui/knx_access_window.h"
#include "gui/support/grid_fakes.h"
#include "gui/widgets/access_grid.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::GridContext;

namespace {

// Reads the whole file in binary mode so that CR LF pairs and every byte survive; the tests
// compare files byte for byte.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A valid enabled object; `n` varies the addresses and the position.
knx::ObjectRow object(int n) {
  // Example: object(3) gives source "1.1.3", destination "1/2/3", position "3" and mnemonic
  // "object 3". Taking n modulo 1400 keeps the position below the 1439-entry Position list for any
  // n.
  knx::ObjectRow o;
  o.enable = "Y";
  o.source_address = "1.1." + std::to_string(n);
  o.destination_address = "1/2/" + std::to_string(n);
  o.apci = "Write";
  o.priority = "Low";
  o.format = "None";
  o.multiplication_factor = "";
  o.extended = "N";
  o.retest = "N";
  o.on_command = "N";
  o.on_change = "Y";
  o.on_timer = "N";
  o.poll_time = "0";
  o.position = std::to_string(n % 1400);
  o.bit_mode = "No";
  o.length = "1";
  o.timeout = "0";
  o.mnemonic = "object " + std::to_string(n);
  return o;
}

// Unlike object(), the destination here is "1/1/n" and the mnemonic is "m" plus n. The Datapoint
// test relies on those 1/1/ addresses. `extra` is placed inside the tag, just before "/>".
std::string object_xml(int n, const std::string& extra = "") {
  return "<row Enable=\"Y\" Source_Address=\"1.1." + std::to_string(n) +
         "\" Destination_Address=\"1/1/" + std::to_string(n) +
         "\" APCI=\"Write\" Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" "
         "Extended=\"N\" ReTest=\"N\" On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" "
         "Poll_Time=\"0\" Position=\"" +
         std::to_string(n % 1400) + "\" Bit_Mode=\"No\" Length=\"1\" TimeOut=\"0\" Mnemonic=\"m" +
         std::to_string(n) + "\"" + extra + "/>";
}

// Wraps rows in the document root, with an empty KNX_in_Read placed before the KNX_in_Write list
// that the window edits.
std::string document(const std::string& rows) {
  return "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" + rows + "</KNX_in_Write></BACnet_to_KNX>";
}

}  // namespace

class KnxAccessWindowTest : public QObject {
  Q_OBJECT

 private:
  // The window holds a reference to env->ctx, so cleanup destroys the window before the context.
  std::unique_ptr<GridContext> env;
  std::unique_ptr<TFKNXAccess> window;

  AccessGrid* grid() const { return window->ACG_KNX_in_Write; }
  // Rows are 1-based and column 0 is the row-number column; the data columns run from 1 to
  // kColumnCount - 1.
  std::string cell(int row, int column) const { return grid()->table().cell(row, column); }
  void set_cell(int row, int column, const std::string& text) {
    grid()->table().set_cell(row, column, text);
  }
  void write_document(const std::string& text) {
    // write_file_atomic reports success with a false value.
    QVERIFY(!write_file_atomic(env->ctx.files.knx_access, text));
  }
  // Shows the window anew (the loading runs) and forgets the boxes of earlier steps.
  void show_window() {
    // Hiding first makes the show a real new showing, so the window loads its document again.
    window->hide();
    window->show();
  }
  void fill_rows(int count) {
    // Only the data columns are written; column 0 keeps whatever numbering it had.
    for (int r = 1; r <= count; ++r) {
      const knx::ObjectRow o = object(r);
      for (int c = 1; c < knx::kColumnCount; ++c)
        set_cell(r, c, o.cell(c));
    }
    // set_cell writes straight into the table, so the model is told once, after the whole batch,
    // that the table changed.
    grid()->grid_model()->table_changed();
  }
  void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // The data cells of object(n) as a spreadsheet line; check boxes as `yes` / `no`.
  static QString object_line(int n, const char* yes = "Y", const char* no = "N") {
    const knx::ObjectRow o = object(n);
    QStringList cells;
    for (int c = 1; c < knx::kColumnCount; ++c) {
      const std::string& t = o.cell(c);
      const bool check = knx::kColumnKinds[static_cast<std::size_t>(c)] == knx::CellKind::CheckBox;
      cells << (check ? QString::fromLatin1(t == "Y" ? yes : no) : QString::fromStdString(t));
    }
    return cells.join('\t');
  }
  void paste() { QTest::keyClick(grid(), Qt::Key_V, Qt::ControlModifier); }
  // The window must be active for key shortcuts and focus to reach the grid; tests using the
  // clipboard or typing call this first.
  void activate() {
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
  }
  // Types `keys` into the current cell, `pause` ms between keys, and commits with Enter.
  void type_cell(int row, int column, const QString& keys, int pause = 0) {
    grid()->set_current_cell(row, column);
    grid()->setFocus();
    for (QChar ch : keys) {
      QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
      if (pause > 0) QTest::qWait(pause);
    }
    // Return is sent only if the editor is still open. QTRY_VERIFY then waits for the commit to
    // finish.
    if (grid()->editing()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!grid()->editing());
  }
  QPoint cell_center(int row, int column) const {
    // The model's rows are 0-based, so table row n is model row n - 1.
    return grid()->visualRect(grid()->model()->index(row - 1, column)).center();
  }

 private slots:
  void init() {
    // Every test starts from a new context and window. Tests that loop over cases call init() and
    // cleanup() themselves for each case.
    env = std::make_unique<GridContext>(4);
    window = std::make_unique<TFKNXAccess>(env->ctx);
  }
  void cleanup() {
    window.reset();
    env.reset();
  }

  void controls_carry_their_names_and_texts() {
    QCOMPARE(window->objectName(), QStringLiteral("FKNXAccess"));
    for (const char* name :
         {"P_Title", "L_SW_Code", "L_SW_Desc", "ACG_KNX_in_Write", "P_Button", "Btn_OK",
          "Btn_Cancel", "Btn_DelRow", "Btn_InsRow", "Btn_CopyRow", "Btn_PasteRow"}) {
      QVERIFY2(window->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    }
    QCOMPARE(window->windowTitle(), QStringLiteral("KNX Set Access"));
    QCOMPARE(window->L_SW_Code->text(), QStringLiteral("CFG-K04"));
    QCOMPARE(window->Btn_CopyRow->text(), QStringLiteral("Copy Row"));
    // The table always has 1024 rows, whatever the document holds.
    QCOMPARE(grid()->model()->rowCount(), 1024);
    // The document's columns and the Datapoint column after them.
    QCOMPARE(grid()->model()->columnCount(), 20);
    QCOMPARE(grid()->model()->headerData(7, Qt::Horizontal).toString(),
             QStringLiteral("Mul. Factor"));
    QCOMPARE(grid()->model()->headerData(10, Qt::Horizontal).toString(), QStringLiteral("OnCMD"));
  }

  void set_lang_takes_every_text_from_the_table() {
    // The texts are keyed by number. Set_Lang must take the title, the button and the column
    // header from these entries.
    env->ctx.texts.set(168, "Accesso KNX");
    env->ctx.texts.set(878, "Incolla");
    env->ctx.texts.set(206, "Nome");
    window->Set_Lang();
    QCOMPARE(window->windowTitle(), QStringLiteral("Accesso KNX"));
    QCOMPARE(window->Btn_PasteRow->text(), QStringLiteral("Incolla"));
    QCOMPARE(grid()->model()->headerData(18, Qt::Horizontal).toString(), QStringLiteral("Nome"));
  }

  void showing_without_a_document_resets_every_row() {
    // Leftovers written into the table before the first showing must be wiped by the loading.
    set_cell(3, knx::ColSourceAddress, "left over");
    set_cell(3, knx::ColEnable, "N");
    window->show();
    QCOMPARE(cell(3, knx::ColSourceAddress), std::string());
    // An unused row shows Enable as "Y".
    QCOMPARE(cell(3, knx::ColEnable), std::string("Y"));
    // With every row enabled, column 0 numbers all 1024 rows.
    QCOMPARE(cell(1024, 0), std::string("1024"));
    QVERIFY(env->prompter.errors().isEmpty());
    // A Max_Num_Byte of 1439 makes the Position list run from 0 to 1438, which is 1439 entries.
    QCOMPARE(window->Max_Num_Byte, 1439);
    const QStringList positions = grid()->grid_model()->choices(knx::ColPosition)->stringList();
    QCOMPARE(positions.size(), 1439);
    QCOMPARE(positions.first(), QStringLiteral("0"));
    QCOMPARE(positions.last(), QStringLiteral("1438"));
  }

  void loading_fills_defaults_and_shows_normal_for_unknown_priorities() {
    // The first row leaves out Enable, Priority, Format, MultiplicationFactor, On_Command,
    // On_Timer and TimeOut, so the loading has to fill in their defaults.
    write_document(
        document("<row Source_Address=\"1.1.1\" Destination_Address=\"1/1/1\" APCI=\"Read\" "
                 "Extended=\"N\" ReTest=\"N\" On_Change=\"Y\" Poll_Time=\"\" Position=\"0\" "
                 "Bit_Mode=\"No\" Length=\"1\" Mnemonic=\"\"/>" +
                 object_xml(2, "") + object_xml(3, "")));
    // Row 2 and 3 carry priorities the window does not know as written.
    std::string text = read_text(env->ctx.files.knx_access);
    // The first row has no Priority attribute, so the first match is row 2. Fourteen is the length
    // of Priority="Low", the text being replaced.
    const auto p2 = text.find("Priority=\"Low\"");
    text.replace(p2, 14, "Priority=\"normal\"");
    // After row 2 was rewritten, the next match is row 3.
    const auto p3 = text.find("Priority=\"Low\"");
    text.replace(p3, 14, "Priority=\"High\"");
    write_document(text);

    window->show();
    QVERIFY(env->prompter.errors().isEmpty());
    QCOMPARE(cell(1, knx::ColEnable), std::string("Y"));
    // A missing priority is shown as "Normal", and so are the unknown "normal" and "High" in rows
    // 2 and 3.
    QCOMPARE(cell(1, knx::ColPriority), std::string("Normal"));
    QCOMPARE(cell(1, knx::ColFormat), std::string("None"));
    QCOMPARE(cell(1, knx::ColMultiplicationFactor), std::string());
    QCOMPARE(cell(1, knx::ColOnCommand), std::string("N"));
    QCOMPARE(cell(1, knx::ColOnTimer), std::string("N"));
    QCOMPARE(cell(1, knx::ColTimeOut), std::string("0"));
    QCOMPARE(cell(2, knx::ColPriority), std::string("Normal"));
    QCOMPARE(cell(3, knx::ColPriority), std::string("Normal"));
    QCOMPARE(cell(3, 0), std::string("3"));
    // The loaded "normal" now passes the check.
    QVERIFY(window->Controllo_dati());
  }

  void loading_stops_at_a_bad_object_and_keeps_the_rows_before_it() {
    std::string bad = object_xml(3);
    // Removes object 3's Source_Address attribute, so the loading stops at that row.
    bad.erase(bad.find("Source_Address=\"1.1.3\" "), 24);
    write_document(document(object_xml(1) + object_xml(2) + bad + object_xml(4)));
    window->show();
    // One error box naming the missing attribute. The rows before the bad object stay loaded; the
    // bad row and every row after it stay empty.
    QCOMPARE(env->prompter.errors().size(), 1);
    QVERIFY(env->prompter.errors().first().contains(QStringLiteral("Source_Address")));
    QCOMPARE(cell(1, knx::ColSourceAddress), std::string("1.1.1"));
    QCOMPARE(cell(2, knx::ColSourceAddress), std::string("1.1.2"));
    QCOMPARE(cell(3, knx::ColSourceAddress), std::string());
    QCOMPARE(cell(4, knx::ColSourceAddress), std::string());
  }

  void an_unreadable_document_shows_an_error_and_an_empty_table() {
    // A document that is not well-formed; no row is loaded.
    write_document("<BACnet_to_KNX><KNX_in_Write>");
    window->show();
    QCOMPARE(env->prompter.errors().size(), 1);
    QCOMPARE(cell(1, knx::ColSourceAddress), std::string());
    // The window reads its document as it is being shown; the box comes once it is on the screen.
    QCOMPARE(env->prompter.boxes.front().parent, static_cast<QWidget*>(window.get()));
    QVERIFY(env->prompter.boxes.front().parent_on_screen);
  }

  void more_than_1024_objects_load_the_first_and_say_how_many_were_dropped() {
    std::string rows;
    // 1030 objects against 1024 rows: 1030 - 1024 = 6 are reported as not loaded. Row 1024 holds
    // object 1024.
    for (int n = 1; n <= 1030; ++n)
      rows += object_xml(n);
    write_document(document(rows));
    window->show();
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral("KNX in Write: 6 objects were not loaded (the table holds "
                                        "at most 1024); saving drops them.")});
    QVERIFY(env->prompter.boxes.front().parent_on_screen);
    QCOMPARE(cell(1024, knx::ColSourceAddress), std::string("1.1.1024"));
    QCOMPARE(cell(1024, 0), std::string("1024"));

    // In the language loaded.
    env->prompter.clear();
    // The message is put together from texts 1854 and 1858 around the two counts. With these
    // entries the tail about saving comes from text 1858.
    env->ctx.texts.set(1854, " oggetti non sono stati caricati (al massimo ");
    env->ctx.texts.set(1858, ").");
    // A new showing loads again, which gives the message again in the loaded language.
    show_window();
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral(
                 "KNX in Write: 6 oggetti non sono stati caricati (al massimo 1024).")});
  }

  void every_showing_reloads_and_clears_the_copy_mark() {
    write_document(document(object_xml(1)));
    window->show();
    // The edit and the copy mark must both be gone after the window is closed and shown again.
    set_cell(1, knx::ColMnemonic, "edited");
    click(window->Btn_CopyRow);
    QVERIFY(window->Do_Copy_In_Write);
    click(window->Btn_Cancel);
    QVERIFY(!window->isVisible());
    window->show();
    // The row shows the document's "m1" again, not the edit.
    QCOMPARE(cell(1, knx::ColMnemonic), std::string("m1"));
    QVERIFY(!window->Do_Copy_In_Write);
  }

  // Paste Row with nothing copied gives error text 348 and no question.
  void paste_without_copy_gives_348() {
    window->show();
    grid()->set_current_cell(2, 2);
    click(window->Btn_PasteRow);
    QCOMPARE(env->prompter.errors(), QStringList{env->ctx.text(348)});
  }

  void paste_after_a_copy_of_another_shape_gives_347() {
    window->show();
    fill_rows(1);
    click(window->Btn_CopyRow);
    // Row_Clipboard is kept in the context that all windows share. Replacing it after the copy
    // leaves a two-cell row whose shape does not match this table.
    env->ctx.Row_Clipboard = {"Y", "1"};  // another window copied a row of its own table
    grid()->set_current_cell(4, 2);
    click(window->Btn_PasteRow);
    QCOMPARE(env->prompter.errors(), QStringList{env->ctx.text(347)});
    // The refused paste leaves row 4 empty.
    QCOMPARE(cell(4, knx::ColSourceAddress), std::string());
  }

  void paste_into_used_row_asks_346_and_no_keeps_it() {
    window->show();
    fill_rows(3);
    grid()->set_current_cell(1, 3);
    click(window->Btn_CopyRow);
    grid()->set_current_cell(3, 3);
    // The fake prompter answers questions in the order of this list.
    env->prompter.answers = {false};
    click(window->Btn_PasteRow);
    QCOMPARE(env->prompter.questions(), QStringList{env->ctx.text(346)});
    QCOMPARE(cell(3, knx::ColSourceAddress), std::string("1.1.3"));
    env->prompter.answers = {true};
    click(window->Btn_PasteRow);
    QCOMPARE(cell(3, knx::ColSourceAddress), std::string("1.1.1"));
    // An accepted paste replaces the data cells, but column 0 keeps the row's own number.
    QCOMPARE(cell(3, 0), std::string("3"));
  }

  void paste_into_a_row_of_check_boxes_only_does_not_ask() {
    window->show();
    fill_rows(1);
    click(window->Btn_CopyRow);
    // Row 6 holds nothing but check-box values. Such a row counts as unused, so the paste goes
    // ahead without a question and overwrites the boxes too.
    set_cell(6, knx::ColEnable, "N");
    set_cell(6, knx::ColExtended, "Y");
    set_cell(6, knx::ColOnTimer, "N");
    grid()->set_current_cell(6, 5);
    click(window->Btn_PasteRow);
    QVERIFY(env->prompter.questions().isEmpty());
    QVERIFY(env->prompter.errors().isEmpty());
    QCOMPARE(cell(6, knx::ColSourceAddress), std::string("1.1.1"));
    QCOMPARE(cell(6, knx::ColExtended), std::string("N"));
  }

  void insert_on_row_5_of_a_full_table_loses_the_last_entry() {
    window->show();
    fill_rows(1024);
    // Numbers column 0 first, so that the numbering after the insert can be checked.
    window->CompileRowNumber();
    grid()->set_current_cell(5, 2);
    // With all 1024 rows full, the insert moves rows 5 to 1023 down by one. Object 1024 falls off
    // the end and no question is asked.
    click(window->Btn_InsRow);
    QVERIFY(env->prompter.questions().isEmpty());
    for (int c = 1; c < knx::kColumnCount; ++c)
      QCOMPARE(cell(5, c), std::string());
    QCOMPARE(cell(4, knx::ColSourceAddress), std::string("1.1.4"));
    QCOMPARE(cell(6, knx::ColSourceAddress), std::string("1.1.5"));
    QCOMPARE(cell(1024, knx::ColSourceAddress), std::string("1.1.1023"));
    // Column 0 is left as it was until the next Enable change.
    QCOMPARE(cell(5, 0), std::string("5"));
    QCOMPARE(cell(1024, 0), std::string("1024"));
  }

  void delete_asks_227_with_the_row_number() {
    window->show();
    fill_rows(1024);
    grid()->set_current_cell(1024, 2);
    env->prompter.answers = {true};
    click(window->Btn_DelRow);
    // The question is text 227 with the row number appended.
    QCOMPARE(env->prompter.questions(),
             QStringList{QStringLiteral("Are you sure to delete the Row number 1024")});
    for (int c = 1; c < knx::kColumnCount; ++c)
      QCOMPARE(cell(1024, c), std::string());
    QCOMPARE(cell(1023, knx::ColSourceAddress), std::string("1.1.1023"));
    // The emptied last row keeps its number in column 0.
    QCOMPARE(cell(1024, 0), std::string("1024"));
  }

  void delete_answered_no_changes_nothing() {
    window->show();
    fill_rows(4);
    grid()->set_current_cell(2, 2);
    // Shows that the question is built from text 227 followed by the number.
    env->ctx.texts.set(227, "Delete row ");
    env->prompter.answers = {false};
    click(window->Btn_DelRow);
    QCOMPARE(env->prompter.questions(), QStringList{QStringLiteral("Delete row 2")});
    QCOMPARE(cell(2, knx::ColSourceAddress), std::string("1.1.2"));
    QCOMPARE(cell(4, knx::ColSourceAddress), std::string("1.1.4"));
  }

  void delete_then_enable_change_renumbers() {
    window->show();
    fill_rows(4);
    grid()->set_current_cell(1, 2);
    env->prompter.answers = {true};
    click(window->Btn_DelRow);
    // After the delete, objects 2 to 4 sit in rows 1 to 3, but column 0 still shows the old
    // numbers.
    QCOMPARE(cell(1, 0), std::string("1"));  // not renumbered by the delete
    QCOMPARE(cell(4, 0), std::string("4"));
    // A click on the Enable box of row 2 renumbers at once.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell_center(2, knx::ColEnable));
    QCOMPARE(cell(2, knx::ColEnable), std::string("N"));
    QCOMPARE(cell(1, 0), std::string("1"));
    QCOMPARE(cell(2, 0), std::string());
    QCOMPARE(cell(3, 0), std::string("2"));
    QCOMPARE(cell(4, 0), std::string("3"));
    // The model index is 0-based, so index(2, 0) is table row 3, and the model shows it as "2".
    QCOMPARE(grid()->model()->data(grid()->model()->index(2, 0)).toString(), QStringLiteral("2"));
  }

  void space_on_enable_renumbers_too() {
    window->show();
    grid()->set_current_cell(1, knx::ColEnable);
    grid()->setFocus();
    // Space on the Enable cell toggles the box and renumbers the rows, just like a click.
    QTest::keyClick(grid(), Qt::Key_Space);
    QCOMPARE(cell(1, knx::ColEnable), std::string("N"));
    QCOMPARE(cell(1, 0), std::string());
    QCOMPARE(cell(2, 0), std::string("1"));
  }

  void a_click_on_the_row_number_selects_the_row() {
    window->show();
    // A click on the number cell selects the whole row. current_row is 1-based, while the selected
    // indexes carry model row 6.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell_center(7, 0));
    QCOMPARE(grid()->current_row(), 7);
    const QModelIndexList selected = grid()->selectionModel()->selectedIndexes();
    // The selection covers every column, from 0 to ColDatapoint.
    QCOMPARE(selected.size(), TFKNXAccess::ColDatapoint + 1);
    for (const QModelIndex& i : selected)
      QCOMPARE(i.row(), 6);
  }

  void ok_shows_the_first_failure_and_writes_nothing() {
    write_document(document(object_xml(1)));
    const std::string before = read_text(env->ctx.files.knx_access);
    window->show();
    fill_rows(3);
    // Row 3 breaks the Length range (1 to 14) and row 4 has a bad address. Only the first failure
    // is reported.
    set_cell(3, knx::ColLength, "15");
    set_cell(4, knx::ColSourceAddress, "bad");
    click(window->Btn_OK);
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral("Error row 3!! [KNX in Write] Length must be between 1 "
                                        "and 14")});
    QVERIFY(window->isVisible());
    // The cursor moves to the failing row, the window stays open, and the file keeps its earlier
    // bytes.
    QCOMPARE(grid()->current_row(), 3);
    QCOMPARE(read_text(env->ctx.files.knx_access), before);
  }

  void ok_saves_up_to_the_first_empty_source_address() {
    window->show();
    fill_rows(4);
    // A Source Address of blanks only counts as empty.
    set_cell(2, knx::ColSourceAddress, "  ");
    // Rows after the empty one are not checked, so the bad address in row 3 raises no error.
    set_cell(3, knx::ColSourceAddress, "not an address");
    set_cell(4, knx::ColEnable, "N");
    env->prompter.answer(true);
    click(window->Btn_OK);
    QVERIFY(env->prompter.errors().isEmpty());
    // Row 4 is disabled, so the question names it by the row number before it: "the disabled row
    // after 3".
    QCOMPARE(
        env->prompter.questions(),
        QStringList{QStringLiteral("Rows 3 to (the disabled row after 3) follow an empty row and "
                                   "will not be saved. Save anyway?")});
    QCOMPARE(window->result(), int(QDialog::Accepted));
    QVERIFY(!window->isVisible());
    const knx::LoadResult saved = knx::load_document(env->ctx.files.knx_access);
    // Only the row before the empty Source Address is saved.
    QCOMPARE(saved.rows.size(), std::size_t(1));
    QCOMPARE(saved.rows[0].source_address, std::string("1.1.1"));
  }

  // A cell still being typed into when OK is clicked is part of what is checked and saved.
  void ok_takes_the_cell_being_edited() {
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    fill_rows(1);
    grid()->set_current_cell(1, knx::ColMnemonic);
    // H opens the editor with "h", and the following keys complete "hall light". OK is clicked
    // while the editor is still open.
    QTest::keyClick(grid(), Qt::Key_H);
    QVERIFY(grid()->editing());
    QTest::keyClicks(QApplication::focusWidget(), "all light");
    click(window->Btn_OK);
    QVERIFY2(env->prompter.errors().isEmpty(), qPrintable(env->prompter.errors().join('\n')));
    QCOMPARE(window->result(), int(QDialog::Accepted));
    const knx::LoadResult saved = knx::load_document(env->ctx.files.knx_access);
    QCOMPARE(saved.rows.at(0).mnemonic, std::string("hall light"));
  }

  // A whole row copied by its number, an 18-column spreadsheet block or a 19-column one with a
  // number in front, pasted on the number cell, on Enable or on a row selected by its number,
  // lands column for column: the saved document holds the object as it was.
  void paste_lands_column_for_column() {
    // Each case crosses three kinds of copied data with three kinds of paste target. The saved
    // document must hold object 1 in row 2.
    enum Source { CopiedRow, DataOnly, WithNumber };
    enum Target { NumberCell, EnableCell, WholeRow };
    struct Case {
      const char* name;
      Source source;
      Target target;
    };
    const Case cases[] = {
        {"copied row on the number", CopiedRow, NumberCell},
        {"copied row on Enable", CopiedRow, EnableCell},
        {"copied row on a whole row", CopiedRow, WholeRow},
        {"18 columns on the number", DataOnly, NumberCell},
        {"18 columns on Enable", DataOnly, EnableCell},
        {"18 columns on a whole row", DataOnly, WholeRow},
        {"19 columns on the number", WithNumber, NumberCell},
        {"19 columns on Enable", WithNumber, EnableCell},
        {"19 columns on a whole row", WithNumber, WholeRow},
    };
    for (const Case& c : cases) {
      // Test slots run init and cleanup only once per test, so each case builds its own window
      // here and tears it down at the end.
      init();
      activate();
      fill_rows(1);
      switch (c.source) {
        case CopiedRow:
          grid()->select_row(1);
          QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
          break;
        case DataOnly:
          // A block without the row number whose check boxes use another language's words.
          QApplication::clipboard()->setText(object_line(1, "WAHR", "FALSCH"));
          break;
        case WithNumber:
          // A block with the row number in front, whose boxes are marked "x" for checked and ""
          // for unchecked.
          QApplication::clipboard()->setText(QStringLiteral("1\t") + object_line(1, "x", ""));
          break;
      }
      switch (c.target) {
        case NumberCell:
          grid()->set_current_cell(2, 0);
          break;
        case EnableCell:
          grid()->set_current_cell(2, knx::ColEnable);
          break;
        case WholeRow:
          grid()->select_row(2);
          break;
      }
      paste();
      QVERIFY2(env->prompter.errors().isEmpty(), c.name);
      click(window->Btn_OK);
      QVERIFY2(env->prompter.errors().isEmpty(), qPrintable(env->prompter.errors().join('\n')));
      const knx::LoadResult saved = knx::load_document(env->ctx.files.knx_access);
      // Two rows are saved: the filled row 1 and the pasted row 2.
      QVERIFY2(saved.rows.size() == 2, c.name);
      knx::ObjectRow expected = object(1);
      if (c.source == WithNumber) {
        // "" in a check-box column of a spreadsheet is an unchecked box.
        for (int col = 1; col < knx::kColumnCount; ++col) {
          if (knx::kColumnKinds[static_cast<std::size_t>(col)] == knx::CellKind::CheckBox &&
              expected.cell(col) == "N") {
            expected.cell(col) = "";
          }
        }
      }
      // Compares every data column and names the column and its saved value on failure.
      for (int col = 1; col < knx::kColumnCount; ++col) {
        QVERIFY2(saved.rows[1].cell(col) == expected.cell(col),
                 qPrintable(QStringLiteral("%1: column %2 holds \"%3\"")
                                .arg(QString::fromLatin1(c.name))
                                .arg(col)
                                .arg(QString::fromStdString(saved.rows[1].cell(col)))));
      }
      cleanup();
    }
  }

  void a_misaligned_paste_is_refused_and_changes_nothing() {
    activate();
    fill_rows(1);
    grid()->select_row(1);
    QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
    // A whole copied row, number included, pasted starting at Source Address would shift every
    // column, so the paste is refused.
    grid()->set_current_cell(2, knx::ColSourceAddress);
    paste();
    QCOMPARE(env->prompter.errors().size(), 1);
    QVERIFY(env->prompter.errors().first().startsWith(QStringLiteral("Nothing was pasted")));
    for (int c = 1; c < knx::kColumnCount; ++c)
      QCOMPARE(cell(2, c), c == knx::ColEnable ? std::string("Y") : std::string());
  }

  void pasted_list_values_take_the_list_spelling_or_are_refused() {
    activate();
    fill_rows(2);
    // "swap 16" takes the list's spelling "Swap16". The next cell, Multiplication Factor, takes
    // "2,5" as it stands.
    QApplication::clipboard()->setText(QStringLiteral("swap 16\t2,5"));
    grid()->set_current_cell(1, knx::ColFormat);
    paste();
    QVERIFY(env->prompter.errors().isEmpty());
    QCOMPARE(cell(1, knx::ColFormat), std::string("Swap16"));
    QCOMPARE(cell(1, knx::ColMultiplicationFactor), std::string("2,5"));

    // A two-line block: the second line's Format "Swap 64" matches no list value.
    QApplication::clipboard()->setText(QStringLiteral("Low\tNone\nnormal\tSwap 64"));
    grid()->set_current_cell(1, knx::ColPriority);
    paste();
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral("Nothing was pasted. Row 2, column Format: \"Swap 64\" is "
                                        "not one of the values of the list.")});
    // The whole block is refused, so row 1 also keeps Swap16 and Low, not the block's first line.
    QCOMPARE(cell(1, knx::ColFormat), std::string("Swap16"));
    QCOMPARE(cell(1, knx::ColPriority), std::string("Low"));
  }

  void pasted_check_boxes_take_the_words_of_the_shipped_languages() {
    activate();
    fill_rows(1);
    struct Case {
      const char* text;
      const char* expected;
    };
    // Every word is matched without regard to case, the UTF-8 encoded word included. An empty cell
    // stays empty rather than becoming N.
    const Case cases[] = {{"WAHR", "Y"}, {"falsch", "N"}, {"VERO", "Y"},      {"Falso", "N"},
                          {"Ja", "Y"},   {"Nein", "N"},   {"S\xC3\xAC", "Y"}, {"No", "N"},
                          {"1", "Y"},    {"0", "N"},      {"x", "Y"},         {"", ""}};
    for (const Case& c : cases) {
      // Every paste also writes its second cell into Source Address.
      QApplication::clipboard()->setText(QString::fromUtf8(c.text) + QStringLiteral("\t1.1.9"));
      grid()->set_current_cell(1, knx::ColEnable);
      paste();
      QCOMPARE(cell(1, knx::ColEnable), std::string(c.expected));
    }
    QVERIFY(env->prompter.errors().isEmpty());
    // An unknown word refuses the whole paste, so Source Address keeps "1.1.9" from the last
    // accepted paste.
    QApplication::clipboard()->setText(QStringLiteral("vielleicht\t1.1.8"));
    grid()->set_current_cell(1, knx::ColEnable);
    paste();
    QCOMPARE(env->prompter.errors().size(), 1);
    QVERIFY(env->prompter.errors().first().contains(QStringLiteral("\"vielleicht\" is not a")));
    QCOMPARE(cell(1, knx::ColSourceAddress), std::string("1.1.9"));
  }

  void typed_positions_are_stored_as_typed() {
    activate();
    fill_rows(1);
    // Typed positions are stored as typed, even outside the list. 1439 is one past the last entry,
    // 1438.
    type_cell(1, knx::ColPosition, QStringLiteral("1439"));
    QCOMPARE(cell(1, knx::ColPosition), std::string("1439"));
    type_cell(1, knx::ColPosition, QStringLiteral("99999"));
    QCOMPARE(cell(1, knx::ColPosition), std::string("99999"));
    // Slowly, as a user hunting the keys: a list's keyboard search would start again.
    type_cell(1, knx::ColPosition, QStringLiteral("1438"), 1200);
    QCOMPARE(cell(1, knx::ColPosition), std::string("1438"));
    type_cell(1, knx::ColPosition, QStringLiteral("99999"));
    // The range is only checked on OK: 0 to 1438, from Max_Num_Byte 1439 minus one.
    click(window->Btn_OK);
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral("Error row 1!! [KNX in Write] Position must be between 0 "
                                        "and 1438")});
  }

  void number_cells_refuse_letters_with_a_hint() {
    activate();
    fill_rows(1);
    grid()->set_current_cell(1, knx::ColLength);
    QTest::keyClick(grid(), Qt::Key_1);
    QVERIFY(grid()->editing());
    // A letter is refused and leaves a hint, and typing goes on; the cell ends up as "12".
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    QCOMPARE(grid()->last_hint(), QStringLiteral("Only whole numbers can be typed here."));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!grid()->editing());
    QCOMPARE(cell(1, knx::ColLength), std::string("12"));
  }

  void ok_refuses_a_format_outside_its_list() {
    window->show();
    fill_rows(1);
    // Written straight into the table, so the list spelling is not applied. OK refuses it, and no
    // file is created.
    set_cell(1, knx::ColFormat, "Swap 16");
    click(window->Btn_OK);
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral("Error row 1!! [KNX in Write] Format is not correct")});
    QVERIFY(!std::filesystem::exists(env->ctx.files.knx_access));
  }

  void an_inserted_row_shows_that_it_is_off() {
    window->show();
    fill_rows(3);
    grid()->set_current_cell(2, knx::ColSourceAddress);
    // The row inserted at row 2 has an empty Enable cell.
    click(window->Btn_InsRow);
    QCOMPARE(cell(2, knx::ColEnable), std::string());
    const QModelIndex number = grid()->model()->index(1, 0);
    // Its number cell shows that it is off, and its cells get a foreground colour; row 1 does not
    // get one.
    QVERIFY(number.data(Qt::DisplayRole).toString().endsWith(QStringLiteral("off")));
    QVERIFY(grid()->model()->index(1, knx::ColMnemonic).data(Qt::ForegroundRole).isValid());
    QVERIFY(!grid()->model()->index(0, knx::ColMnemonic).data(Qt::ForegroundRole).isValid());
  }

  // Rows after an empty Source Add are not saved; OK says so first. Yes saves the rows before
  // the empty one, No saves nothing and shows the empty row.
  void ok_asks_before_leaving_out_rows_after_an_empty_source_address() {
    // Run once answering Yes and once answering No, each on a new window.
    for (bool yes : {true, false}) {
      init();
      window->show();
      fill_rows(300);
      // Row 120 is emptied, so rows 121 to 300 would be dropped. Yes saves 120 - 1 = 119 rows.
      set_cell(120, knx::ColSourceAddress, "");
      env->prompter.answer(yes);
      click(window->Btn_OK);
      QCOMPARE(env->prompter.questions(),
               QStringList{QStringLiteral(
                   "Rows 121 to 300 follow an empty row and will not be saved. Save anyway?")});
      if (yes) {
        QVERIFY(!window->isVisible());
        QCOMPARE(knx::load_document(env->ctx.files.knx_access).rows.size(), std::size_t(119));
      } else {
        QVERIFY(window->isVisible());
        QVERIFY(!std::filesystem::exists(env->ctx.files.knx_access));
        // No keeps the window open, writes no file and puts the cursor on the empty Source
        // Address.
        QCOMPARE(grid()->current_row(), 120);
        QCOMPARE(grid()->currentIndex().column(), int(knx::ColSourceAddress));
      }
      cleanup();
    }
  }

  // Every change is undone by Ctrl+Z and made again by Ctrl+Y or Ctrl+Shift+Z: typing, a paste,
  // Delete on cells, Insert Row, Delete Row, Paste Row, Ctrl+D and a paste of 300 rows.
  void undo_and_redo_every_command() {
    struct Case {
      const char* name;
      std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"typing", [this] { type_cell(2, knx::ColMnemonic, QStringLiteral("typed")); }},
        {"paste",
         [this] {
           QApplication::clipboard()->setText(QStringLiteral("1.1.77\t2/2/2"));
           grid()->set_current_cell(3, knx::ColSourceAddress);
           paste();
         }},
        {"clear",
         [this] {
           grid()->set_current_cell(4, knx::ColMnemonic);
           QTest::keyClick(grid(), Qt::Key_Delete);
         }},
        {"insert row",
         [this] {
           grid()->set_current_cell(2, knx::ColSourceAddress);
           click(window->Btn_InsRow);
         }},
        {"delete row",
         [this] {
           env->prompter.answer(true);
           grid()->set_current_cell(2, knx::ColSourceAddress);
           click(window->Btn_DelRow);
         }},
        {"paste row",
         [this] {
           grid()->set_current_cell(1, knx::ColSourceAddress);
           click(window->Btn_CopyRow);
           grid()->set_current_cell(7, knx::ColSourceAddress);
           click(window->Btn_PasteRow);
         }},
        {"fill down",
         [this] {
           // Ctrl+D fills model rows 0 to 4 of Priority from the top cell. Row 3 was set to System
           // before, so the fill is sure to change something.
           grid()->selectionModel()->select(
               QItemSelection(grid()->model()->index(0, knx::ColPriority),
                              grid()->model()->index(4, knx::ColPriority)),
               QItemSelectionModel::ClearAndSelect);
           QTest::keyClick(grid(), Qt::Key_D, Qt::ControlModifier);
         }},
        {"paste of 300 rows",
         [this] {
           QStringList lines;
           // Objects 101 to 400 pasted from row 1 replace every filled row and reach row 300.
           for (int n = 1; n <= 300; ++n)
             lines << object_line(n + 100);
           QApplication::clipboard()->setText(lines.join('\n'));
           grid()->select_row(1);
           paste();
         }},
    };
    for (const Case& c : cases) {
      init();
      activate();
      fill_rows(5);
      // Row 3 gets a priority unlike the other rows, so fill-down produces a change.
      set_cell(3, knx::ColPriority, "System");
      // Marks this state as the saved one, so that undo must bring back both the rows and the
      // unmodified flag.
      grid()->grid_model()->set_unmodified();
      const std::vector<knx::ObjectRow> before = window->object_rows();
      c.change();
      const std::vector<knx::ObjectRow> after = window->object_rows();
      QVERIFY2(after != before, c.name);
      QVERIFY2(grid()->grid_model()->modified(), c.name);
      QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
      QVERIFY2(window->object_rows() == before, c.name);
      QVERIFY2(!grid()->grid_model()->modified(), c.name);
      QTest::keyClick(grid(), Qt::Key_Y, Qt::ControlModifier);
      QVERIFY2(window->object_rows() == after, c.name);
      // Undo once more, then redo with Ctrl+Shift+Z, which must give the same rows as Ctrl+Y.
      QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
      QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
      QVERIFY2(window->object_rows() == after, c.name);
      cleanup();
    }
  }

  void check_lists_every_failing_row_and_a_click_selects_its_cell() {
    activate();
    fill_rows(6);
    set_cell(2, knx::ColLength, "15");
    set_cell(5, knx::ColDestinationAddress, "1/2/3/4");
    grid()->grid_model()->table_changed();
    click(window->Btn_Check);
    // Check lists every failing row, not only the first. Each entry begins with the column's name.
    QCOMPARE(window->LB_Errors->count(), 2);
    QCOMPARE(
        window->LB_Errors->item(0)->text(),
        QStringLiteral("Length: Error row 2!! [KNX in Write] Length must be between 1 and 14"));
    const QRect second = window->LB_Errors->visualItemRect(window->LB_Errors->item(1));
    // A click on the second entry moves the cursor to row 5's destination address, and no error
    // box appears.
    QTest::mouseClick(window->LB_Errors->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(grid()->current_row(), 5);
    QCOMPARE(grid()->currentIndex().column(), int(knx::ColDestinationAddress));
    QVERIFY(env->prompter.errors().isEmpty());
  }

  // Once a row is disabled, every message names a row by the number its N column shows: the error
  // box, the check list, a refused paste, the Delete Row question, the data area's warnings; a
  // disabled row is "the disabled row after N".
  void every_message_names_a_row_by_its_n_number() {
    activate();
    fill_rows(6);
    // Disabling row 2 shifts the N numbers: row 3 shows 2, row 4 shows 3, row 6 shows 5.
    set_cell(2, knx::ColEnable, "N");
    window->CompileRowNumber();
    set_cell(4, knx::ColLength, "15");
    // Object 3 sits at position 3 with length 1. Row 6, at position 3 with length 2, covers bytes
    // 3 and 4, so the two overlap.
    set_cell(6, knx::ColPosition, "3");  // row 6 (N 5) overlaps row 3 (N 2)
    set_cell(6, knx::ColLength, "2");
    grid()->grid_model()->table_changed();
    QCOMPARE(cell(4, 0), std::string("3"));

    click(window->Btn_OK);
    // Row 4's bad length is reported as row 3, its N number, while the cursor goes to table row 4.
    QCOMPARE(env->prompter.errors().value(0),
             QStringLiteral("Error row 3!! [KNX in Write] Length must be between 1 and 14"));
    QCOMPARE(grid()->current_row(), 4);

    click(window->Btn_Check);
    QVERIFY(window->LB_Errors->item(0)->text().contains(QStringLiteral("Error row 3!!")));

    // The paste refusal names the row of the N column.
    QApplication::clipboard()->setText(QStringLiteral("Low\tNone\nnormal\tSwap 64"));
    // The block's second line lands in table row 4, whose N number is 3.
    grid()->set_current_cell(3, knx::ColPriority);
    paste();
    QCOMPARE(env->prompter.errors().last(),
             QStringLiteral("Nothing was pasted. Row 3, column Format: \"Swap 64\" is not one of "
                            "the values of the list."));
    QApplication::clipboard()->setText(QStringLiteral("Swap 64"));
    // Row 2 is disabled, so it is named after the row numbered before it.
    grid()->set_current_cell(2, knx::ColFormat);
    paste();
    QCOMPARE(env->prompter.errors().last(),
             QStringLiteral("Nothing was pasted. Row (the disabled row after 1), column Format: "
                            "\"Swap 64\" is not one of the values of the list."));

    // The Delete Row question.
    env->prompter.answers = {false, false};
    grid()->set_current_cell(5, 2);
    click(window->Btn_DelRow);
    grid()->set_current_cell(2, 2);
    click(window->Btn_DelRow);
    QCOMPARE(env->prompter.questions(),
             QStringList({QStringLiteral("Are you sure to delete the Row number 4"),
                          QStringLiteral("Are you sure to delete the Row number (the disabled row "
                                         "after 1)")}));

    // The data area's warnings on OK.
    set_cell(4, knx::ColLength, "1");
    grid()->grid_model()->table_changed();
    window->refresh_data_area();
    QVERIFY(!window->data_area().findings.empty());
    // The overlap's two rows are given by their N numbers: table rows 3 and 6 show 2 and 5.
    QCOMPARE(window->data_area().findings.front().a.shown(), 2);
    QCOMPARE(window->data_area().findings.front().b->shown(), 5);
  }

  // A row typed by hand: its first value brings the import's defaults into its empty list, flag
  // and size cells (the last import's choices, when there was one); one step to undo.
  void a_typed_row_takes_the_import_defaults() {
    activate();
    // The first value typed into an empty row brings in the list, flag and size defaults. Source
    // Address is left empty.
    type_cell(1, knx::ColDestinationAddress, QStringLiteral("1/2/3"));
    QCOMPARE(cell(1, knx::ColApci), std::string("Write"));
    QCOMPARE(cell(1, knx::ColPriority), std::string("Low"));
    QCOMPARE(cell(1, knx::ColFormat), std::string("None"));
    QCOMPARE(cell(1, knx::ColBitMode), std::string("No"));
    QCOMPARE(cell(1, knx::ColLength), std::string("1"));
    QCOMPARE(cell(1, knx::ColOnChange), std::string("Y"));
    QCOMPARE(cell(1, knx::ColExtended), std::string("N"));
    QCOMPARE(cell(1, knx::ColSourceAddress), std::string());
    // A second value leaves the row as it is.
    set_cell(1, knx::ColBitMode, "");
    type_cell(1, knx::ColMnemonic, QStringLiteral("Hall"));
    QCOMPARE(cell(1, knx::ColBitMode), std::string());
    // The first value and its defaults are one step.
    grid()->undo();
    grid()->undo();
    QCOMPARE(cell(1, knx::ColApci), std::string());
    QCOMPARE(cell(1, knx::ColDestinationAddress), std::string());

    ets::ImportOptions chosen;
    chosen.apci = "Read";
    chosen.priority = "Urgent";
    // Remembered import choices replace the defaults for the next typed row. They are reset
    // afterwards because they are kept outside the window and would reach later tests.
    remembered_import_options() = chosen;
    type_cell(2, knx::ColSourceAddress, QStringLiteral("1.1.9"));
    QCOMPARE(cell(2, knx::ColApci), std::string("Read"));
    QCOMPARE(cell(2, knx::ColPriority), std::string("Urgent"));
    remembered_import_options().reset();
  }

  // The mnemonic stays in sight while the table is scrolled sideways: every cell of the row
  // names it in its tooltip; a long path is shortened in its middle.
  void the_mnemonic_names_the_row_in_every_cell() {
    window->show();
    fill_rows(2);
    const QAbstractItemModel* model = grid()->model();
    // Row 2's mnemonic appears in the tooltip of a data cell and of its number cell. The empty row
    // 4 has no tooltip.
    QCOMPARE(model->data(model->index(1, knx::ColPosition), Qt::ToolTipRole).toString(),
             QStringLiteral("Mnemonic: object 2"));
    QCOMPARE(model->data(model->index(1, 0), Qt::ToolTipRole).toString(),
             QStringLiteral("Mnemonic: object 2"));
    QVERIFY(!model->data(model->index(3, knx::ColPosition), Qt::ToolTipRole).isValid());
    QCOMPARE(grid()->textElideMode(), Qt::ElideMiddle);
  }

  // The check list follows the edits after a pause, lists what OK will ask about (overlaps, rows
  // after an empty Source Add), and the failing cells are marked in the grid with their message.
  void the_check_list_and_the_cell_marks_follow_the_edits() {
    activate();
    fill_rows(4);
    AccessGridModel* model = grid()->grid_model();
    // Both helpers take 1-based rows.
    const auto background = [&](int row, int column) {
      return model->data(model->index(row - 1, column), Qt::BackgroundRole);
    };
    const auto tooltip = [&](int row, int column) {
      return model->data(model->index(row - 1, column), Qt::ToolTipRole).toString();
    };
    click(window->Btn_Check);
    QCOMPARE(window->LB_Errors->count(), 1);
    // With four valid rows, the list holds a single entry, text 1885.
    QCOMPARE(window->LB_Errors->item(0)->text(), env->ctx.text(1885));

    // Typing a bad length: the list and the mark follow once the typing pauses.
    model->edit_cell(2, knx::ColLength, QStringLiteral("15"));
    // Right after the edit the list has not changed; it follows only after a pause, so the wait
    // below allows up to 2000 ms.
    QCOMPARE(window->LB_Errors->item(0)->text(), env->ctx.text(1885));  // not at each key
    QTRY_VERIFY_WITH_TIMEOUT(
        window->LB_Errors->item(0)->text().contains(QStringLiteral("Error row 2")), 2000);
    // The failing cell gets the mark colour and the error as its tooltip. Its neighbours in the
    // row and the column are not marked.
    QCOMPARE(background(2, knx::ColLength).value<QColor>(), AccessGridModel::kMarkColour);
    QCOMPARE(tooltip(2, knx::ColLength),
             QStringLiteral("Error row 2!! [KNX in Write] Length must be between 1 and 14"));
    QVERIFY(!background(2, knx::ColPosition).isValid());
    QVERIFY(!background(3, knx::ColLength).isValid());

    // An overlap and rows after an empty Source Add: the questions of OK, each selecting its row.
    model->edit_cell(2, knx::ColLength, QStringLiteral("2"));  // row 2 now covers bytes 2 and 3
    // Emptying row 4's Source Address while row 5 gets one leaves one row after an empty one:
    // "Rows 5 to 5".
    model->edit_cell(4, knx::ColSourceAddress, QString());
    model->edit_cell(5, knx::ColSourceAddress, QStringLiteral("1.1.5"));
    QTRY_COMPARE_WITH_TIMEOUT(window->LB_Errors->count(), 2, 2000);
    QVERIFY(!background(2, knx::ColLength).isValid());
    QVERIFY2(window->LB_Errors->item(0)->text().contains(QStringLiteral("row 2")),
             qPrintable(window->LB_Errors->item(0)->text()));
    QCOMPARE(window->LB_Errors->item(1)->text(),
             QStringLiteral("Rows 5 to 5 follow an empty row and will not be saved."));
    const QRect second = window->LB_Errors->visualItemRect(window->LB_Errors->item(1));
    // The entry for dropped rows selects the empty row itself, row 4 at Source Address; the
    // overlap entry selects row 2.
    QTest::mouseClick(window->LB_Errors->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(grid()->current_row(), 4);
    QCOMPARE(grid()->currentIndex().column(), int(knx::ColSourceAddress));
    const QRect first = window->LB_Errors->visualItemRect(window->LB_Errors->item(0));
    QTest::mouseClick(window->LB_Errors->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(grid()->current_row(), 2);
    QVERIFY(env->prompter.errors().isEmpty());
  }

  // Every command without the mouse: Ctrl+F finds text in any cell, F3 the next, Ctrl+G goes to
  // a row, Ctrl++ inserts a row, Ctrl+Enter is OK; the context menu lists them with their keys.
  void keyboard_commands() {
    activate();
    fill_rows(30);
    set_cell(12, knx::ColMnemonic, "Hall light");
    set_cell(25, knx::ColMnemonic, "Stair LIGHT");
    std::vector<QString> asked;
    QStringList answers{QStringLiteral("light"), QStringLiteral("20")};
    // Stands in for the input box; the answers go to Find and then to Go to row, in that order.
    grid()->ask_text = [&](const QString& title) -> std::optional<QString> {
      asked.push_back(title);
      return answers.takeFirst();
    };
    grid()->set_current_cell(1, knx::ColSourceAddress);
    // Find matches without regard to case, so "Stair LIGHT" in row 25 is found too.
    QTest::keyClick(grid(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(grid()->current_row(), 12);
    QCOMPARE(grid()->currentIndex().column(), int(knx::ColMnemonic));
    QTest::keyClick(grid(), Qt::Key_F3);
    QCOMPARE(grid()->current_row(), 25);
    // F3 from the last match starts again at the top.
    QTest::keyClick(grid(), Qt::Key_F3);  // round the table
    QCOMPARE(grid()->current_row(), 12);
    QTest::keyClick(grid(), Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(grid()->current_row(), 20);
    QCOMPARE(asked, (std::vector<QString>{QStringLiteral("Find"), QStringLiteral("Go to row")}));

    QStringList menu;
    for (QAction* a : grid()->actions())
      menu << a->text() + QLatin1Char('\t') + a->shortcut().toString();
    for (const char* entry :
         {"Copy\tCtrl+C", "Paste\tCtrl+V", "Undo\tCtrl+Z", "Redo\tCtrl+Y", "Find\tCtrl+F",
          "Go to row\tCtrl+G", "Insert Row\tCtrl++", "Delete Row\tCtrl+-"}) {
      QVERIFY2(menu.contains(QString::fromLatin1(entry)), entry);
    }
    QVERIFY(window->Btn_OK->toolTip().contains(QStringLiteral("Ctrl+Enter")));

    grid()->set_current_cell(3, knx::ColSourceAddress);
    // Ctrl++ inserts an empty row at the cursor and moves object 3 down to row 4. Ctrl+Z moves it
    // back.
    QTest::keyClick(grid(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(cell(3, knx::ColSourceAddress), std::string());
    QCOMPARE(cell(4, knx::ColSourceAddress), std::string("1.1.3"));
    QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(cell(3, knx::ColSourceAddress), std::string("1.1.3"));

    // Ctrl+Enter takes the cell being typed into and saves.
    grid()->set_current_cell(1, knx::ColMnemonic);
    // Q opens the editor with "q", replacing the mnemonic. Ctrl+Return inside the editor both
    // commits it and saves.
    QTest::keyClick(grid(), Qt::Key_Q);
    QVERIFY(grid()->editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY2(env->prompter.errors().isEmpty(), qPrintable(env->prompter.errors().join('\n')));
    QVERIFY(!window->isVisible());
    QCOMPARE(knx::load_document(env->ctx.files.knx_access).rows.at(0).mnemonic, std::string("q"));
  }

  // The window opens on at least 25 rows where the screen has room, and comes back at the size
  // and column widths it was left at (kept in the settings).
  void size_and_column_widths_are_remembered() {
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The number of visible rows is the viewport height divided by one row's height. A screen too
    // small for 25 rows is accepted when the window fills its height.
    const int rows = grid()->viewport()->height() / grid()->rowHeight(0);
    const int room = window->screen()->availableGeometry().height();
    QVERIFY2(
        rows >= 25 || window->height() >= room,
        qPrintable(
            QStringLiteral("%1 rows, window %2 of %3").arg(rows).arg(window->height()).arg(room)));
    window->resize(760, 420);
    grid()->setColumnWidth(knx::ColMnemonic, 333);
    // Hiding the window stores its size and column widths in the settings under the window's
    // object name.
    window->hide();
    QVERIFY(env->ctx.settings.window_sizes.count("FKNXAccess") == 1);
    // A new window on the same context must restore both.
    window = std::make_unique<TFKNXAccess>(env->ctx);
    window->show();
    QCOMPARE(window->size(), QSize(760, 420));
    QCOMPARE(grid()->columnWidth(knx::ColMnemonic), 333);
  }

  // Rows selected by their numbers are deleted together after one question naming them.
  void delete_several_rows_after_one_question() {
    window->show();
    fill_rows(10);
    // Rows 3 to 6 are selected: select_row(3), then model rows 3 to 5 added.
    grid()->select_row(3);
    grid()->selectionModel()->select(
        QItemSelection(grid()->model()->index(3, 0),
                       grid()->model()->index(5, TFKNXAccess::ColDatapoint)),
        QItemSelectionModel::Select);
    env->prompter.answer(true);
    click(window->Btn_DelRow);
    QCOMPARE(env->prompter.questions(),
             QStringList{QStringLiteral("Are you sure to delete the Row number 3 to 6")});
    QCOMPARE(cell(2, knx::ColSourceAddress), std::string("1.1.2"));
    // Objects 7 to 10 move up into rows 3 to 6, and row 7 is left empty.
    QCOMPARE(cell(3, knx::ColSourceAddress), std::string("1.1.7"));
    QCOMPARE(cell(6, knx::ColSourceAddress), std::string("1.1.10"));
    QCOMPARE(cell(7, knx::ColSourceAddress), std::string());
    // Insert Row on the same selection makes as many empty rows.
    grid()->select_row(2);
    grid()->selectionModel()->select(
        QItemSelection(grid()->model()->index(2, 0),
                       grid()->model()->index(2, TFKNXAccess::ColDatapoint)),
        QItemSelectionModel::Select);
    click(window->Btn_InsRow);
    QCOMPARE(cell(2, knx::ColSourceAddress), std::string());
    QCOMPARE(cell(3, knx::ColSourceAddress), std::string());
    QCOMPARE(cell(4, knx::ColSourceAddress), std::string("1.1.2"));
  }

  // One copied row pasted on several rows selected by their numbers fills each of them.
  void one_row_fills_every_selected_row() {
    activate();
    fill_rows(1);
    grid()->select_row(1);
    QTest::keyClick(grid(), Qt::Key_C, Qt::ControlModifier);
    // Rows 4 to 7 are selected: select_row(4), then model rows 4 to 6.
    grid()->select_row(4);
    grid()->selectionModel()->select(
        QItemSelection(grid()->model()->index(4, 0),
                       grid()->model()->index(6, TFKNXAccess::ColDatapoint)),
        QItemSelectionModel::Select);
    paste();
    QVERIFY(env->prompter.errors().isEmpty());
    const std::vector<knx::ObjectRow> rows = window->object_rows();
    // object_rows() is 0-based. Each of rows 4 to 7 must equal row 1, and row 8 must stay empty.
    for (int r = 4; r <= 7; ++r) {
      for (int c = 1; c < knx::kColumnCount; ++c)
        QCOMPARE(rows[static_cast<std::size_t>(r - 1)].cell(c), rows[0].cell(c));
    }
    QCOMPARE(cell(8, knx::ColSourceAddress), std::string());
  }

  // Escape, the close button and Cancel close at once without a change; after one they ask
  // (text 167), and No keeps the window and its rows.
  void leaving_after_a_change_asks_first() {
    enum Way { Escape, CloseButton, Cancel };
    // Every way of leaving is tried once unchanged and once after a typed change, each on a new
    // window.
    for (Way way : {Escape, CloseButton, Cancel}) {
      for (bool changed : {false, true}) {
        init();
        activate();
        // Only a typed change counts, because it goes through the grid's model.
        if (changed) type_cell(1, knx::ColMnemonic, QStringLiteral("x"));
        auto leave = [&] {
          switch (way) {
            case Escape:
              QTest::keyClick(grid(), Qt::Key_Escape);
              break;
            case CloseButton:
              window->close();
              break;
            case Cancel:
              click(window->Btn_Cancel);
              break;
          }
        };
        leave();
        if (!changed) {
          QVERIFY(env->prompter.questions().isEmpty());
          QVERIFY(!window->isVisible());
          cleanup();
          continue;
        }
        // No answer is queued for this question, and the window stays open with the typed cell
        // kept.
        QCOMPARE(env->prompter.questions(),
                 QStringList{QStringLiteral("Do you want to exit without saving changes?")});
        QVERIFY(window->isVisible());
        QCOMPARE(cell(1, knx::ColMnemonic), std::string("x"));
        env->prompter.answer(true);
        // After a Yes, the same way of leaving closes the window as Rejected, and no file is
        // written.
        leave();
        QVERIFY(!window->isVisible());
        QCOMPARE(window->result(), int(QDialog::Rejected));
        QVERIFY(!std::filesystem::exists(env->ctx.files.knx_access));
        cleanup();
      }
    }
  }

  // The Datapoint column: the type of each row's destination address, from Datapoints.csv beside
  // the documents; written with OK, sorted, the lines it could not read kept.
  void the_datapoint_column_shows_and_edits_the_types_of_the_addresses() {
    const std::filesystem::path types_file = env->ctx.Conf_Folder / "Datapoints.csv";
    // Written with CR LF line ends. The 1/1/x line has no valid address and must be kept as it is.
    const std::string types_text =
        "Group address,Datapoint type\r\n1/1/2,DPST-9-1\r\n1/1/x,9.001\r\n";
    // Objects 2, 3 and 2 give destinations 1/1/2, 1/1/3 and 1/1/2, so rows 1 and 3 share the type
    // from the file.
    write_document(document(object_xml(2) + object_xml(3) + object_xml(2)));
    QVERIFY(!write_file_atomic(types_file, types_text));
    activate();
    constexpr int kType = TFKNXAccess::ColDatapoint;
    const auto label = [](int main, int sub) { return dpt::type_label(dpt::Type{main, sub}); };
    QCOMPARE(cell(1, kType), label(9, 1));
    QCOMPARE(cell(3, kType), label(9, 1));
    QCOMPARE(cell(2, kType), std::string());
    QVERIFY(!grid()->grid_model()->choices(kType)->stringList().isEmpty());
    QVERIFY(grid()->grid_model()->choices(kType)->stringList().contains(
        QString::fromStdString(label(9, 1))));

    // Chosen from the list in row 1: row 3, of the same address, shows it too.
    QAbstractItemModel* model = grid()->model();
    model->setData(model->index(0, kType), QString::fromStdString(label(5, 1)), Qt::EditRole);
    QCOMPARE(cell(1, kType), label(5, 1));
    QCOMPARE(cell(3, kType), label(5, 1));
    // Typed, in each spelling.
    for (const char* typed : {"1.1", "DPST-1-1", "1.001"}) {
      // The cell is emptied first so that each spelling is a change from empty.
      model->setData(model->index(1, kType), QString(), Qt::EditRole);
      QCOMPARE(cell(2, kType), std::string());
      model->setData(model->index(1, kType), QString::fromLatin1(typed), Qt::EditRole);
      QCOMPARE(cell(2, kType), label(1, 1));
    }
    // A text that is no type is refused, the cell unchanged; so is a type for a row without an
    // address.
    model->setData(model->index(1, kType), QStringLiteral("9.x"), Qt::EditRole);
    QTRY_COMPARE(env->prompter.errors().size(), 1);
    QVERIFY(
        env->prompter.errors().front().startsWith(QStringLiteral("\"9.x\" is not a datapoint")));
    QCOMPARE(cell(2, kType), label(1, 1));
    // Row 6 is empty and has no destination address, so the type is refused.
    model->setData(model->index(5, kType), QStringLiteral("9.001"), Qt::EditRole);
    QTRY_COMPARE(env->prompter.errors().size(), 2);
    QCOMPARE(cell(6, kType), std::string());

    // A new destination shows that address's type; undo brings the old one back.
    model->setData(model->index(1, knx::ColDestinationAddress), QStringLiteral("1/1/2"),
                   Qt::EditRole);
    QCOMPARE(cell(2, kType), label(5, 1));
    grid()->undo();
    QCOMPARE(cell(2, knx::ColDestinationAddress), std::string("1/1/3"));
    QCOMPARE(cell(2, kType), label(1, 1));
    // Undo covers the column: row 1's choice undone for both rows of the address, then redone.
    grid()->undo();
    grid()->undo();
    grid()->undo();
    grid()->undo();
    grid()->undo();
    grid()->undo();
    grid()->undo();
    QCOMPARE(cell(1, kType), label(9, 1));
    QCOMPARE(cell(3, kType), label(9, 1));
    grid()->redo();
    QCOMPARE(cell(1, kType), label(5, 1));
    QCOMPARE(cell(3, kType), label(5, 1));
    // The five steps of row 2's types (the new destination is left undone).
    for (int i = 0; i < 5; ++i)
      grid()->redo();
    QCOMPARE(cell(2, kType), label(1, 1));

    // Nothing is written before OK; OK writes the types sorted and keeps the unread line, and the
    // document is what the writer makes of the rows (no trace of the types in it).
    QCOMPARE(read_text(types_file), types_text);
    // OK writes the file with its lines sorted and the unreadable 1/1/x line kept.
    click(window->Btn_OK);
    QCOMPARE(window->result(), int(QDialog::Accepted));
    QCOMPARE(read_text(types_file),
             std::string("Group address,Datapoint type\r\n1/1/2,5.001\r\n1/1/3,1.001\r\n"
                         "1/1/x,9.001\r\n"));
    const std::filesystem::path other = env->ctx.Conf_Folder / "other.xml";
    // The document is compared with the core writer's output for the same rows, which shows the
    // types are not written into it.
    QVERIFY(!knx::save_document(other, window->object_rows(), window->setup()));
    QCOMPARE(read_text(env->ctx.files.knx_access), read_text(other));
  }

  void cancel_loses_the_datapoint_types() {
    write_document(document(object_xml(2)));
    activate();
    grid()->model()->setData(grid()->model()->index(0, TFKNXAccess::ColDatapoint),
                             QStringLiteral("9.001"), Qt::EditRole);
    QCOMPARE(cell(1, TFKNXAccess::ColDatapoint), dpt::type_label(dpt::Type{9, 1}));
    // The type change is tracked, so Cancel asks first; Yes closes the window without writing
    // Datapoints.csv.
    env->prompter.answer(true);
    click(window->Btn_Cancel);
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QVERIFY(!std::filesystem::exists(env->ctx.Conf_Folder / "Datapoints.csv"));
  }

  // Export CSV carries the Datapoint column, Import CSV takes it back; a file without the column
  // leaves the types as they are, one with a bad type is refused.
  void export_and_import_csv_carry_the_datapoint_column() {
    write_document(document(object_xml(2) + object_xml(3)));
    QVERIFY(!write_file_atomic(env->ctx.Conf_Folder / "Datapoints.csv",
                               "Group address,Datapoint type\r\n1/1/2,9.001\r\n"));
    activate();
    constexpr int kType = TFKNXAccess::ColDatapoint;
    const std::filesystem::path csv = env->ctx.Conf_Folder / "knx.csv";
    // Stands in for the file dialog: both export and import use the same csv path.
    window->choose_file = [&](QWidget*, const QString&, bool) {
      return QString::fromStdString(csv.string());
    };
    window->Btn_ExportCsvClick();
    const std::string exported = read_text(csv);
    // The header ends with the Datapoint column, and row 1's type appears as 9.001.
    QVERIFY(exported.find(",Datapoint\r\n") != std::string::npos);
    QVERIFY(exported.find(",9.001\r\n") != std::string::npos);

    QAbstractItemModel* model = grid()->model();
    model->setData(model->index(0, kType), QString(), Qt::EditRole);
    QCOMPARE(cell(1, kType), std::string());
    window->Btn_ImportCsvClick();
    QCOMPARE(cell(1, kType), dpt::type_label(dpt::Type{9, 1}));
    QCOMPARE(cell(2, kType), std::string());
    // Only row 1's address has a type after the import.
    QCOMPARE(window->datapoints().types.size(), std::size_t(1));

    // Without the column: the types stay.
    std::string without = exported;
    // Removes ",Datapoint" (10 characters) from the header.
    for (std::size_t at; (at = without.find(",Datapoint")) != std::string::npos;)
      without.erase(at, 10);
    // Removes ",9.001" (6 characters) and keeps the line end.
    for (std::size_t at; (at = without.find(",9.001\r\n")) != std::string::npos;)
      without.erase(at, 6);
    // Removes the trailing comma of the rows whose type cell was empty.
    for (std::size_t at; (at = without.find(",\r\n")) != std::string::npos;)
      without.erase(at, 1);
    QVERIFY(!write_file_atomic(csv, without));
    window->Btn_ImportCsvClick();
    QCOMPARE(cell(1, kType), dpt::type_label(dpt::Type{9, 1}));

    // A bad type refuses the whole file.
    std::string bad = exported;
    // Replaces ",9.001" with ",9.x", keeping the line end.
    bad.replace(bad.find(",9.001\r\n"), 6, ",9.x");
    QVERIFY(!write_file_atomic(csv, bad));
    const auto errors = env->prompter.errors().size();
    model->setData(model->index(0, kType), QString(), Qt::EditRole);
    window->Btn_ImportCsvClick();
    // The bad type refuses the whole file, so the type cleared just before stays empty.
    QCOMPARE(env->prompter.errors().size(), errors + 1);
    QCOMPARE(cell(1, kType), std::string());
  }

  void cancel_writes_nothing() {
    window->show();
    // fill_rows writes the table directly, so Cancel asks nothing and writes no file.
    fill_rows(2);
    click(window->Btn_Cancel);
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QVERIFY(!std::filesystem::exists(env->ctx.files.knx_access));
  }

  void a_failed_save_keeps_the_window_open() {
    // The target's folder does not exist, so the save fails with one error and the window stays
    // open.
    env->ctx.files.knx_access = env->ctx.Conf_Folder / "missing-folder" / "KNX_SetAccess.xml";
    window->show();
    fill_rows(1);
    click(window->Btn_OK);
    QCOMPARE(env->prompter.errors().size(), 1);
    QVERIFY(window->isVisible());
  }

  // The grid holds less than the document (the loading stopped, or objects were left out): OK
  // asks before replacing it; Yes keeps the old file as KNX_SetAccess.xml.bak first, No writes
  // nothing and keeps the window open.
  void ok_after_a_partial_load_asks_and_keeps_a_backup_data() {
    // A QtTest slot named with a _data suffix supplies the rows for the slot of the same name:
    // three kinds of partial load, each answered No and Yes.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("yes");
    for (const char* kind : {"stopped at a bad object", "not well-formed", "over 1024 objects"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1, No").arg(QLatin1String(kind))))
          << QString::fromLatin1(kind) << false;
      QTest::newRow(qPrintable(QStringLiteral("%1, Yes").arg(QLatin1String(kind))))
          << QString::fromLatin1(kind) << true;
    }
  }

  void ok_after_a_partial_load_asks_and_keeps_a_backup() {
    QFETCH(QString, kind);
    QFETCH(bool, yes);
    std::string old;
    if (kind == QStringLiteral("stopped at a bad object")) {
      std::string bad = object_xml(2);
      bad.erase(bad.find("Source_Address=\"1.1.2\" "), 24);
      // Loading stops at object 2, so only row 1 is loaded.
      old = document(object_xml(1) + bad + object_xml(3));
    } else if (kind == QStringLiteral("not well-formed")) {
      // Not well-formed, so nothing is loaded.
      old = "<BACnet_to_KNX><KNX_in_Write>" + object_xml(1);
    } else {
      std::string rows;
      // 1025 objects: 1024 are loaded and one is dropped.
      for (int n = 1; n <= 1025; ++n)
        rows += object_xml(n);
      old = document(rows);
    }
    write_document(old);
    window->show();
    QCOMPARE(env->prompter.errors().size(), 1);
    fill_rows(1);
    // Only the over-1024 case still has loaded rows after the empty row 2 (rows 3 to 1024), and
    // that case gets a first question answered Yes.
    set_cell(2, knx::ColSourceAddress, "");  // the table ends after row 1
    // The loaded objects after the empty row are left out knowingly.
    const bool rows_after_end = kind == QStringLiteral("over 1024 objects");
    if (rows_after_end) env->prompter.answer(true);
    env->prompter.answer(yes);
    click(window->Btn_OK);
    QStringList questions;
    if (rows_after_end) {
      questions << QStringLiteral(
          "Rows 3 to 1024 follow an empty row and will not be saved. Save anyway?");
    }
    questions << QStringLiteral(
        "KNX_SetAccess.xml could not be read whole and will be replaced. The old file "
        "is kept as KNX_SetAccess.xml.bak. Continue?");
    QCOMPARE(env->prompter.questions(), questions);
    const std::filesystem::path backup = env->ctx.Conf_Folder / "KNX_SetAccess.xml.bak";
    // Yes closes the window and makes the backup; No keeps the window and makes none.
    QCOMPARE(window->isVisible(), !yes);
    QCOMPARE(std::filesystem::exists(backup), yes);
    const auto now = read_file(env->ctx.files.knx_access);
    QVERIFY(now.ok());
    if (!yes) {
      // No leaves the old document unchanged.
      QCOMPARE(*now, old);
      return;
    }
    const auto kept = read_file(backup);
    QVERIFY(kept.ok());
    // The backup holds the old bytes, and the new document holds the single row.
    QCOMPARE(*kept, old);
    QCOMPARE(knx::load_document(env->ctx.files.knx_access).rows.size(), std::size_t(1));
  }

  // A document read whole is replaced without a question.
  void ok_after_a_whole_load_asks_nothing() {
    write_document(document(object_xml(1)));
    window->show();
    click(window->Btn_OK);
    // A whole load means OK shows no box at all and makes no backup.
    QVERIFY(env->prompter.boxes.empty());
    QCOMPARE(window->result(), int(QDialog::Accepted));
    QVERIFY(!std::filesystem::exists(env->ctx.Conf_Folder / "KNX_SetAccess.xml.bak"));
  }

  // Characters XML 1.0 cannot carry do not enter a cell, neither through the cell's editor nor
  // through a pasted block.
  void control_characters_do_not_enter_the_cells() {
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    grid()->set_current_cell(1, knx::ColMnemonic);
    QTest::keyClick(grid(), Qt::Key_H);
    QVERIFY(grid()->editing());
    // The BEL and VT characters are pasted inside the open editor; they are dropped and the other
    // text stays.
    QGuiApplication::clipboard()->setText(QStringLiteral("all\x07 light\x0B"));
    QTest::keySequence(QApplication::focusWidget(), QKeySequence::Paste);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!grid()->editing());
    QCOMPARE(cell(1, knx::ColMnemonic), std::string("hall light"));

    QGuiApplication::clipboard()->setText(
        QStringLiteral("1\x01"
                       "5\tdesk\x1F"));
    grid()->set_current_cell(2, knx::ColTimeOut);
    QTest::keySequence(grid(), QKeySequence::Paste);
    // The control characters are removed and the pasted cells keep the rest: "15" in TimeOut and
    // "desk" in the next cell.
    QCOMPARE(cell(2, knx::ColTimeOut), std::string("15"));
    QCOMPARE(cell(2, knx::ColMnemonic), std::string("desk"));
  }

  // Load a document, OK, and the file is exactly what the core writer makes of the same rows.
  void round_trip_is_byte_identical_to_the_writer() {
    std::vector<knx::ObjectRow> rows;
    for (int n = 1; n <= 40; ++n)
      rows.push_back(object(n));
    // Row 4 is disabled and keeps its out-of-range length, since disabled rows are saved as they
    // are.
    rows[3].enable = "N";
    rows[3].length = "999";  // disabled rows keep their cells, valid or not
    // Blanks, markup characters, a quote and non-ASCII letters must pass through load and save
    // unchanged.
    rows[5].mnemonic = "  blanks kept  & <markup> \"quoted\" àè";
    rows[6].multiplication_factor = "0,5";
    rows[7].apci = "512";
    rows[8].priority = "Urgent";
    rows[9].bit_mode = "3";
    rows[9].length = "5";
    const knx::WindowSetup setup = knx::window_setup(4);
    // The document as another tool wrote it: attributes in another order and layout.
    std::string hand = "<BACnet_to_KNX>\n<KNX_in_Write>\n";
    for (const knx::ObjectRow& r : rows) {
      hand += "  <row";
      // Attributes are written in reverse column order to show that the attribute order in the
      // input does not matter.
      for (int c = knx::kColumnCount - 1; c >= 1; --c) {
        std::string v = r.cell(c);
        std::string escaped;
        for (char ch : v) {
          // Only &, < and " are escaped; XML allows > inside attribute values.
          if (ch == '&')
            escaped += "&amp;";
          else if (ch == '<')
            escaped += "&lt;";
          else if (ch == '"')
            escaped += "&quot;";
          else
            escaped += ch;
        }
        hand += " " + std::string(knx::kAttributeNames[static_cast<std::size_t>(c)]) + "=\"" +
                escaped + "\"";
      }
      hand += "/>\n";
    }
    // KNX_in_Read is placed after KNX_in_Write, opposite to document(), and the layout uses
    // newlines and indentation.
    hand += "</KNX_in_Write><KNX_in_Read/></BACnet_to_KNX>\n";
    write_document(hand);

    window->show();
    QVERIFY(env->prompter.errors().isEmpty());
    click(window->Btn_OK);
    QVERIFY2(env->prompter.errors().isEmpty(), qPrintable(env->prompter.errors().join('\n')));
    QCOMPARE(window->result(), int(QDialog::Accepted));
    // After load and OK, the file is byte for byte what the core writer makes of the same rows.
    QCOMPARE(read_text(env->ctx.files.knx_access), knx::document_text(rows, setup));
  }
};

QTEST_MAIN(KnxAccessWindowTest)
#include "knx_access_window_test.moc"
