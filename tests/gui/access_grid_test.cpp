// The access grid as a user meets it: typing, Enter and Tab, pick lists, check boxes, the row
// numbers, and blocks of cells through the system clipboard.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "gui/look.h"
#include "gui/widgets/access_grid.h"

using namespace orv;
using namespace orv::gui;

namespace {

// Column 1 check box, 2 text, 3 list with free typing, 4 pick list, 5 text.
constexpr int kCheck = 1;
// Model rows count from 0, while the grid's own row numbers, used by cell(), set_current_cell and
// select_row, count from 1; center() converts with row - 1.
constexpr int kText = 2;
constexpr int kFree = 3;
constexpr int kPick = 4;
constexpr int kLast = 5;

}  // namespace

// init() gives each slot a fresh grid of 20 rows, shown, active and focused, with every check box
// set to Y and all other data cells empty; cleanup() destroys it.
class AccessGridTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<AccessGrid> grid;

  std::string cell(int row, int column) const { return grid->table().cell(row, column); }
  // Keys go to whichever widget has focus, so text typed once editing has started reaches the open
  // editor rather than the grid.
  QWidget* focus() const { return QApplication::focusWidget(); }
  // One key is sent per character through toLatin1, so only Latin-1 text can be typed this way.
  void type(const QString& text) {
    for (QChar ch : text)
      QTest::keyClick(focus(), ch.toLatin1());
  }
  QPoint center(int row, int column) const {
    return grid->visualRect(grid->model()->index(row - 1, column)).center();
  }

 private slots:
  void init() {
    grid = std::make_unique<AccessGrid>(
        20, std::vector<ColumnKind>{ColumnKind::RowNumber, ColumnKind::CheckBox, ColumnKind::Text,
                                    ColumnKind::ListFree, ColumnKind::List, ColumnKind::Text});
    grid->grid_model()->set_choices(kFree, {"Read", "Write"});
    grid->grid_model()->set_choices(kPick, {"System", "Urgent", "Normal", "Low"});
    grid->set_headers({"N", "Enable", "Source", "APCI", "Priority", "Mnemonic"});
    grid->table().reset({{kCheck, "Y"}});
    grid->resize(700, 400);
    grid->show();
    QApplication::setActiveWindow(grid.get());
    // The grid must be the active window for focus and key events to arrive; the slot stops if it
    // does not become active in time.
    QVERIFY(QTest::qWaitForWindowActive(grid.get()));
    grid->setFocus();
  }
  void cleanup() { grid.reset(); }

  // The grid has 20 rows of one fixed height, and column 0 numbers them from 1, so the last row
  // reads "20".
  void rows_have_one_fixed_height() {
    QCOMPARE(grid->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    QCOMPARE(grid->model()->rowCount(), 20);
    QCOMPARE(cell(20, 0), std::string("20"));
  }

  // Typing on a text cell opens an editor that starts from the typed text, not from "old". Enter
  // then commits and moves down one row: from grid row 2 to model row 2, which is grid row 3.
  void typing_starts_editing_and_enter_moves_down() {
    grid->set_current_cell(2, kText);
    grid->table().set_cell(2, kText, "old");
    type("1.1.5");
    QVERIFY(grid->editing());
    QTest::keyClick(focus(), Qt::Key_Return);
    QTRY_VERIFY(!grid->editing());
    QCOMPARE(cell(2, kText), std::string("1.1.5"));  // the typed text replaced the old one
    QCOMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(grid->currentIndex().column(), kText);
  }

  // Tab commits and moves one column right in the same row: from kText to kFree on model row 0.
  void tab_commits_and_moves_right() {
    grid->set_current_cell(1, kText);
    type("abc");
    QTest::keyClick(focus(), Qt::Key_Tab);
    QTRY_COMPARE(cell(1, kText), std::string("abc"));
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->currentIndex().column(), kFree);
  }

  // Leaving a list cell with Tab commits it once, without the view's complaint about an editor
  // that is no longer its own.
  void tab_out_of_list_cells_commits_once_without_warnings() {
    // failOnWarning turns the Qt warning that matches this pattern into a failure of the slot.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to this view")));
    grid->set_current_cell(1, kFree);
    type("12");
    QTest::keyClick(focus(), Qt::Key_Tab);
    QTRY_COMPARE(cell(1, kFree), std::string("12"));
    // Escape ends any editing that Tab left open in the next cell before the next step starts.
    QTest::keyClick(focus(), Qt::Key_Escape);
    QTRY_VERIFY(!grid->editing());
    grid->set_current_cell(1, kPick);
    // A letter on a pick list opens its editor on the first entry that matches: "L" gives "Low".
    QTest::keyClick(grid.get(), Qt::Key_L);
    QVERIFY(grid->editing());
    QTest::keyClick(focus(), Qt::Key_Tab);
    QTRY_COMPARE(cell(1, kPick), std::string("Low"));
    QTest::keyClick(focus(), Qt::Key_Escape);
    QTRY_VERIFY(!grid->editing());
  }

  // Escape drops the typed "zz" and leaves "keep" in the cell.
  void escape_keeps_the_old_text() {
    grid->set_current_cell(1, kLast);
    grid->table().set_cell(1, kLast, "keep");
    type("zz");
    QTest::keyClick(focus(), Qt::Key_Escape);
    QTRY_VERIFY(!grid->editing());
    QCOMPARE(cell(1, kLast), std::string("keep"));
  }

  // With no editor open, Enter moves down and Shift+Enter moves up: from row 3 to 4 and back.
  void enter_without_editing_moves_down() {
    grid->set_current_cell(3, kText);
    QTest::keyClick(grid.get(), Qt::Key_Return);
    QCOMPARE(grid->current_row(), 4);
    QTest::keyClick(grid.get(), Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(grid->current_row(), 3);
  }

  // Space toggles a check box, while N and Y set it; each key gives one cells_edited signal, four
  // in all. A click on grid row 4 then unchecks its Y.
  void space_y_n_and_a_click_set_check_boxes() {
    QSignalSpy edited(grid->grid_model(), &AccessGridModel::cells_edited);
    grid->set_current_cell(1, kCheck);
    QTest::keyClick(grid.get(), Qt::Key_Space);
    QCOMPARE(cell(1, kCheck), std::string("N"));
    QTest::keyClick(grid.get(), Qt::Key_Space);
    QCOMPARE(cell(1, kCheck), std::string("Y"));
    QTest::keyClick(grid.get(), Qt::Key_N);
    QCOMPARE(cell(1, kCheck), std::string("N"));
    QTest::keyClick(grid.get(), Qt::Key_Y);
    QCOMPARE(cell(1, kCheck), std::string("Y"));
    QCOMPARE(edited.count(), 4);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, center(4, kCheck));
    QCOMPARE(cell(4, kCheck), std::string("N"));
    // An emptied check box (after Insert Row) is shown unchecked and a click checks it.
    grid->table().set_cell(5, kCheck, "");
    QCOMPARE(grid->model()->data(grid->model()->index(4, kCheck), Qt::CheckStateRole).toInt(),
             int(Qt::Unchecked));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, center(5, kCheck));
    QCOMPARE(cell(5, kCheck), std::string("Y"));
    // Check boxes are never opened as text editors.
    grid->set_current_cell(6, kCheck);
    QTest::keyClick(grid.get(), Qt::Key_A);
    QVERIFY(!grid->editing());
    QCOMPARE(cell(6, kCheck), std::string("Y"));
  }

  void typing_on_a_pick_list_picks_the_matching_entry() {
    grid->set_current_cell(2, kPick);
    QTest::keyClick(grid.get(), Qt::Key_L, Qt::NoModifier);
    QVERIFY(grid->editing());
    QTest::keyClick(focus(), Qt::Key_Return);
    QTRY_COMPARE(cell(2, kPick), std::string("Low"));
  }

  // Entries with blanks are found by typing them, blank included, at any speed.
  void typing_a_pick_list_entry_with_blanks() {
    // "swap a" must still find "Swap All" despite its letter case and blank. Row 2 pauses 700 ms
    // between keys, and the earlier keys must still count.
    grid->grid_model()->set_choices(
        kPick, {"Swap16", "Swap32", "Swap All", "Float16 to Float32", "Float16 to Int"});
    struct Case {
      const char* keys;
      const char* expected;
    };
    const Case cases[] = {{"swap a", "Swap All"},
                          {"Float16 to I", "Float16 to Int"},
                          {"float16 to f", "Float16 to Float32"}};
    int row = 1;
    for (const Case& c : cases) {
      grid->set_current_cell(row, kPick);
      grid->setFocus();
      const QString keys = QString::fromLatin1(c.keys);
      // The first key goes to the grid to open the editor; the keys after it go to the editor,
      // which then has focus.
      QTest::keyClick(grid.get(), keys.at(0).toLatin1());
      QVERIFY(grid->editing());
      for (qsizetype i = 1; i < keys.size(); ++i) {
        QTest::keyClick(focus(), keys.at(i).toLatin1());
        if (row == 2) QTest::qWait(700);  // slowly
      }
      QTest::keyClick(focus(), Qt::Key_Return);
      QTRY_VERIFY(!grid->editing());
      QCOMPARE(cell(row, kPick), std::string(c.expected));
      ++row;
    }
  }

  // F4 opens the editor with its list shown. Choosing index 1 and closing the popup commits
  // "Urgent" and ends editing without Enter.
  void f4_opens_the_pick_list_and_a_choice_ends_the_editing() {
    grid->set_current_cell(3, kPick);
    QTest::keyClick(grid.get(), Qt::Key_F4);
    QVERIFY(grid->editing());
    auto* combo = grid->findChild<QComboBox*>();
    QVERIFY(combo != nullptr);
    QTRY_VERIFY(combo->view()->isVisible());
    combo->setCurrentIndex(1);
    combo->hidePopup();
    QTRY_VERIFY(!grid->editing());
    QCOMPARE(cell(3, kPick), std::string("Urgent"));
  }

  // Alt+Down opens the list, the arrows move in it, Enter stores the choice: the keyboard alone
  // chooses, in a pick list and in a list with free typing.
  void the_keyboard_chooses_in_an_open_list_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pick list") << kPick << 1 << "Urgent";  // the list opens on its first item
    QTest::newRow("list with free typing") << kFree << 2 << "Write";
  }

  // On the pick list one Down reaches "Urgent", as the data comment notes; the list with free
  // typing needs two to reach "Write".
  void the_keyboard_chooses_in_an_open_list() {
    QFETCH(int, column);
    QFETCH(int, downs);
    QFETCH(QString, expected);
    grid->set_current_cell(2, column);
    QTest::keyClick(grid.get(), Qt::Key_Down, Qt::AltModifier);
    QVERIFY(grid->editing());
    auto* combo = grid->findChild<QComboBox*>();
    QVERIFY(combo != nullptr);
    QTRY_VERIFY(combo->view()->isVisible());
    for (int i = 0; i < downs; ++i)
      QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!grid->editing());
    QCOMPARE(QString::fromStdString(cell(2, column)), expected);
  }

  // Find asks in a dialog that carries the program's own picture, as its buttons and message
  // boxes do.
  void find_asks_with_the_programs_own_picture() {
    // A timer checks every 10 ms for the modal input dialog that find() opens. It records the
    // dialog's icon and rejects it, so find() returns false.
    QImage seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      poll.stop();
      seen = dialog->windowIcon().pixmap(16, 16).toImage();
      dialog->reject();
    });
    poll.start();
    QVERIFY(!grid->find());
    QVERIFY(!seen.isNull());
    // Both icons are compared as 16 by 16 images; the expected one is made by picture_icon from
    // kFindPicture.
    QCOMPARE(
        seen,
        picture_icon(QString::fromLatin1(AccessGrid::kFindPicture), 16).pixmap(16, 16).toImage());
  }

  // "normal" is not among the choices, which spell it "Normal"; opening the editor with F2 and
  // leaving with Escape keeps the text as it was.
  void a_pick_list_keeps_a_text_it_does_not_offer() {
    grid->table().set_cell(1, kPick, "normal");
    grid->set_current_cell(1, kPick);
    QTest::keyClick(grid.get(), Qt::Key_F2);
    QVERIFY(grid->editing());
    QTest::keyClick(focus(), Qt::Key_Escape);
    QTRY_VERIFY(!grid->editing());
    QCOMPARE(cell(1, kPick), std::string("normal"));
  }

  // A list with free typing stores "512" even though it offers only Read and Write.
  void a_list_with_free_typing_takes_any_text() {
    grid->set_current_cell(1, kFree);
    type("512");
    QTest::keyClick(focus(), Qt::Key_Return);
    QTRY_COMPARE(cell(1, kFree), std::string("512"));
  }

  // A click in the row-number column selects the whole row, 6 cells; Shift+click on row 5 extends
  // the selection to rows 3 to 5, 18 cells.
  void a_click_on_a_row_number_selects_the_row_and_shift_extends() {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, center(3, 0));
    QCOMPARE(grid->current_row(), 3);
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 6);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, center(5, 0));
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 18);
    QCOMPARE(grid->current_row(), 5);
  }

  // The selection covers model rows 0 and 1 and columns kCheck to kText. Cells are joined by tabs
  // and rows by a line feed, with no line end after the last row.
  void ctrl_c_puts_the_block_on_the_clipboard_as_tab_separated_text() {
    grid->table().set_cell(1, kText, "1.1.1");
    grid->table().set_cell(2, kText, "1.1.2");
    grid->table().set_cell(2, kCheck, "N");
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(0, kCheck), grid->model()->index(1, kText)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Y\t1.1.1\nN\t1.1.2"));
  }

  // TRUE and false become Y and N, a quoted cell keeps its tab, and CR LF ends each row. The block
  // starts at kCheck on grid row 2, and the row number is not touched. All changes arrive as one
  // cells_edited signal whose third argument is the first column pasted.
  void ctrl_v_pastes_a_spreadsheet_block() {
    QApplication::clipboard()->setText(
        QStringLiteral("TRUE\t1.1.7\tWrite\tLow\r\nfalse\t\"with\ttab\"\tRead\tSystem\r\n"));
    grid->set_current_cell(2, kCheck);
    QSignalSpy edited(grid->grid_model(), &AccessGridModel::cells_edited);
    QTest::keyClick(grid.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(cell(2, kCheck), std::string("Y"));
    QCOMPARE(cell(2, kText), std::string("1.1.7"));
    QCOMPARE(cell(2, kPick), std::string("Low"));
    QCOMPARE(cell(3, kCheck), std::string("N"));
    QCOMPARE(cell(3, kText), std::string("with\ttab"));
    QCOMPARE(cell(3, 0), std::string("3"));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(edited.first().at(2).toInt(), kCheck);
  }

  // A row copied by its number includes column 0. Pasted on row 19, selected by its number, each
  // cell lands in its own column and the number stays "19".
  void pasted_rows_with_their_numbers_land_on_the_same_columns() {
    grid->table().set_cell(1, kText, "a");
    grid->table().set_cell(1, kLast, "z");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, center(1, 0));
    QTest::keyClick(grid.get(), Qt::Key_C, Qt::ControlModifier);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, center(19, 0));
    QTest::keyClick(grid.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(cell(19, 0), std::string("19"));
    QCOMPARE(cell(19, kText), std::string("a"));
    QCOMPARE(cell(19, kLast), std::string("z"));
  }

  // Nothing of a block is dropped silently: one that reaches past the last row or the last
  // column, or does not line up with a row selected by its number, is refused whole.
  void a_block_that_does_not_fit_is_refused_whole() {
    std::vector<int> refused;
    // The text field of the PasteRefusal holds the reason code, which is collected here.
    grid->on_paste_refused = [&refused](const PasteRefusal& r, const QString&) {
      refused.push_back(r.text);
    };
    struct Case {
      const char* name;
      const char* text;
      int row;
      int column;
      bool whole_row;
      int why;
    };
    // "a\nb\nc" at row 19 would need rows 19 to 21 of 20, and "a\tb" at kLast would need a sixth
    // data column. "High" is not a Priority choice. Every case must give exactly one refusal, and
    // every row must keep its initial Y and empty cells.
    const Case cases[] = {
        {"past the last row", "a\nb\nc", 19, kText, false, kPasteBeyondTable},
        {"past the last column", "a\tb", 1, kLast, false, kPasteMisaligned},
        {"three cells on a whole row", "Y\ta\tRead", 5, 0, true, kPasteMisaligned},
        {"a word for a check box", "perhaps\ta", 5, kCheck, false, kPasteNotCheckWord},
        {"outside a pick list", "a\tRead\tHigh", 5, kText, false, kPasteNotInList},
    };
    for (const Case& c : cases) {
      refused.clear();
      QApplication::clipboard()->setText(QString::fromLatin1(c.text));
      if (c.whole_row) {
        grid->select_row(c.row);
      } else {
        grid->set_current_cell(c.row, c.column);
      }
      QTest::keyClick(grid.get(), Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(refused, std::vector<int>{c.why});
      for (int r = 1; r <= 20; ++r) {
        for (int col = kText; col <= kLast; ++col)
          QVERIFY2(cell(r, col).empty(), c.name);
        QVERIFY2(cell(r, kCheck) == "Y", c.name);
      }
    }
  }

  // A pasted word that matches a choice regardless of case takes the list's spelling: "write"
  // becomes "Write" and "LOW" becomes "Low". A list with free typing keeps a text that matches
  // nothing, such as "12", as pasted.
  void a_free_list_takes_its_spelling_or_the_text_as_pasted() {
    QApplication::clipboard()->setText(QStringLiteral("write\tnormal\n12\tLOW"));
    grid->set_current_cell(1, kFree);
    QTest::keyClick(grid.get(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(cell(1, kFree), std::string("Write"));
    QCOMPARE(cell(1, kPick), std::string("Normal"));
    QCOMPARE(cell(2, kFree), std::string("12"));
    QCOMPARE(cell(2, kPick), std::string("Low"));
  }

  // A single copied cell is repeated into every selected cell: model rows 0 to 2, grid rows 1 to
  // 3. Grid row 4 stays empty.
  void one_copied_cell_fills_the_selection() {
    QApplication::clipboard()->setText(QStringLiteral("x"));
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(0, kText), grid->model()->index(2, kText)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid.get(), Qt::Key_V, Qt::ControlModifier);
    for (int r = 1; r <= 3; ++r)
      QCOMPARE(cell(r, kText), std::string("x"));
    QCOMPARE(cell(4, kText), std::string());
  }

  // Each selected cell takes the copied cell as its column stores it; one that cannot take it
  // refuses the whole fill with its own reason.
  void one_copied_cell_fills_each_column_in_its_form_or_nothing() {
    std::vector<PasteRefusal> refused;
    grid->on_paste_refused = [&refused](const PasteRefusal& r, const QString&) {
      refused.push_back(r);
    };
    // fill selects model rows 1 and 2, grid rows 2 and 3, across the given columns and then
    // pastes.
    auto fill = [this](const char* text, int first_column, int last_column) {
      QApplication::clipboard()->setText(QString::fromLatin1(text));
      grid->selectionModel()->select(QItemSelection(grid->model()->index(1, first_column),
                                                    grid->model()->index(2, last_column)),
                                     QItemSelectionModel::ClearAndSelect);
      QTest::keyClick(grid.get(), Qt::Key_V, Qt::ControlModifier);
    };
    fill("low", kPick, kPick);
    QVERIFY(refused.empty());
    QCOMPARE(cell(2, kPick), std::string("Low"));
    QCOMPARE(cell(3, kPick), std::string("Low"));

    // "perhaps" would fit the text column but not a check box. The one refusal names grid row 2,
    // column kCheck and the value, and neither column changes.
    fill("perhaps", kCheck, kText);
    QCOMPARE(refused.size(), std::size_t{1});
    QCOMPARE(refused[0].text, kPasteNotCheckWord);
    QCOMPARE(refused[0].row, 2);
    QCOMPARE(refused[0].column, kCheck);
    QCOMPARE(refused[0].value, std::string("perhaps"));
    for (int r = 2; r <= 3; ++r) {
      QCOMPARE(cell(r, kCheck), std::string("Y"));
      QCOMPARE(cell(r, kText), std::string());
    }
  }

  // Delete on a whole-row selection empties the text and list cells but leaves the check box and
  // the row number.
  void delete_empties_text_cells_and_leaves_check_boxes() {
    grid->table().set_cell(1, kText, "a");
    grid->table().set_cell(1, kPick, "Low");
    grid->selectionModel()->select(
        QItemSelection(grid->model()->index(0, 0), grid->model()->index(0, kLast)),
        QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(grid.get(), Qt::Key_Delete);
    QCOMPARE(cell(1, kText), std::string());
    QCOMPARE(cell(1, kPick), std::string());
    QCOMPARE(cell(1, kCheck), std::string("Y"));
    QCOMPARE(cell(1, 0), std::string("1"));
  }

  // Ctrl+X puts the current cell on the clipboard and then empties it.
  void ctrl_x_cuts() {
    grid->table().set_cell(4, kLast, "cut me");
    grid->set_current_cell(4, kLast);
    QTest::keyClick(grid.get(), Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("cut me"));
    QCOMPARE(cell(4, kLast), std::string());
  }

  // A row number refuses both a typed key and a direct setData on the model.
  void row_numbers_cannot_be_edited() {
    grid->set_current_cell(2, 0);
    QTest::keyClick(grid.get(), Qt::Key_7);
    QVERIFY(!grid->editing());
    QCOMPARE(cell(2, 0), std::string("2"));
    QVERIFY(!grid->model()->setData(grid->model()->index(1, 0), "9", Qt::EditRole));
  }
};

QTEST_MAIN(AccessGridTest)
#include "access_grid_test.moc"
