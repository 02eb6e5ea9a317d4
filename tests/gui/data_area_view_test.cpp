// The Data Area view in the KNX Access and Modbus master windows: it follows the grid, a click
// selects a row, Assign positions packs and stops, OK asks about overlaps, and the CSV buttons.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>
#include <filesystem>
#include <memory>

#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/util/atomic_write.h"
#include "gui/knx_access_window.h"
#include "gui/modbus_tcp_master_set_access_window.h"
#include "gui/support/grid_fakes.h"
#include "gui/support/screenshots.h"
#include "gui/widgets/access_grid.h"
#include "gui/widgets/data_area_view.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::GridContext;

namespace {

// Builds KNX row n with source 1.1.n, destination 1/2/n, mnemonic "object n" and fixed values for
// every other field. A test then states only the place it cares about: Position in bytes, Bit Mode
// ("No" for whole bytes, otherwise the first bit) and Length. Extended defaults to "N"; the
// full-area test passes "Y" with its 255- and 164-byte lengths.
knx::ObjectRow object(int n, const std::string& position, const std::string& bit_mode,
                      const std::string& length, const std::string& extended = "N") {
  knx::ObjectRow o;
  o.source_address = "1.1." + std::to_string(n);
  o.destination_address = "1/2/" + std::to_string(n);
  o.apci = "Write";
  o.priority = "Low";
  o.format = "None";
  o.extended = extended;
  o.retest = o.on_command = o.on_change = o.on_timer = "N";
  o.position = position;
  o.bit_mode = bit_mode;
  o.length = length;
  o.timeout = "0";
  o.mnemonic = "object " + std::to_string(n);
  return o;
}

}  // namespace

class DataAreaViewTest : public QObject {
  Q_OBJECT

 private:
  // Recreated by init for every test. The window is constructed from env->ctx, so cleanup resets
  // the window before env.
  std::unique_ptr<GridContext> env;
  std::unique_ptr<TFKNXAccess> window;

  // The KNX window's grid and its Data Area view, which every test here drives and inspects.
  AccessGrid* grid() const { return window->ACG_KNX_in_Write; }
  DataAreaView* view() const { return window->DataArea_View; }
  // Writes columns 1 to kColumnCount − 1 of the grid row from o.cell and leaves column 0 alone. It
  // then calls table_changed, after which the tests expect the view's ranges to include the row.
  void put(int row, const knx::ObjectRow& o) {
    for (int c = 1; c < knx::kColumnCount; ++c)
      grid()->table().set_cell(row, c, o.cell(c));
    grid()->grid_model()->table_changed();
  }
  std::string cell(int row, int column) const { return grid()->table().cell(row, column); }
  // The rows the view draws, in its order.
  std::vector<int> drawn_rows() const {
    // Collects the row of each range in the order ranges() returns them, so a row drawn twice
    // would appear twice.
    std::vector<int> rows;
    for (const DataAreaView::Range& r : view()->ranges())
      rows.push_back(r.row);
    return rows;
  }
  // Points into ranges() at the first range of that grid row, or is nullptr when the row is not
  // drawn.
  const DataAreaView::Range* drawn(int row) const {
    for (const DataAreaView::Range& r : view()->ranges()) {
      if (r.row == row) return &r;
    }
    return nullptr;
  }
  // On failure QVERIFY returns only from this void helper, not from the calling test.
  void show() {
    window->show();
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
  }

 private slots:
  // A fresh context and window per test, so grid contents, undo history and prompter answers never
  // carry over.
  void init() {
    env = std::make_unique<GridContext>(4);
    window = std::make_unique<TFKNXAccess>(env->ctx);
  }
  void cleanup() {
    window.reset();
    env.reset();
  }

  void the_view_follows_every_edit() {
    show();
    // Even before any row is put, the area has its full size of 1439 bytes.
    QCOMPARE(view()->area_bytes(), 1439);
    QVERIFY(view()->ranges().empty());
    put(1, object(1, "4", "No", "2"));
    QCOMPARE(drawn_rows(), std::vector<int>{1});
    // Position 4 with Length 2 gives bits 4 × 8 = 32 through 32 + 2 × 8 − 1 = 47.
    QCOMPARE(drawn(1)->bits, (area::BitRange{32, 47}));

    // A typed Position moves the range at once; an overlap is hatched.
    put(2, object(2, "10", "No", "1"));
    grid()->set_current_cell(2, knx::ColPosition);
    // The Position is edited through the model as a typed cell would be, not through put, so the
    // change is also an undo step.
    grid()->grid_model()->edit_cell(2, knx::ColPosition, QStringLiteral("5"));
    // Position 5 with Length 1 is bits 40–47, which lie inside row 1's 32–47, so exactly that
    // shared stretch is hatched.
    QCOMPARE(drawn(2)->bits, (area::BitRange{40, 47}));
    QCOMPARE(view()->hatched(), (std::vector<area::BitRange>{{40, 47}}));

    // Undo, a disabled row and a deleted row all show.
    grid()->grid_model()->undo_stack()->undo();
    // Undo restores Position 10, bits 80–87, which is clear of row 1, so nothing is hatched.
    QCOMPARE(drawn(2)->bits, (area::BitRange{80, 87}));
    QVERIFY(view()->hatched().empty());
    // Disabling row 1 removes it from the drawing while row 2 stays.
    grid()->grid_model()->toggle(1, knx::ColEnable);
    QCOMPARE(drawn_rows(), std::vector<int>{2});
    grid()->set_current_cell(1, 1);
    // The prompter answers yes to the delete confirmation. After row 1 is deleted, the former row
    // 2 is drawn as row 1.
    env->prompter.answer(true);
    window->Btn_DelRowClick();
    QCOMPARE(drawn_rows(), std::vector<int>{1});
  }

  void hovering_names_the_row_and_clicking_selects_it() {
    show();
    put(1, object(1, "0", "No", "1"));
    put(2, object(2, "1", "3", "2"));
    // Row 2 at Position 1 with Bit Mode 3 and Length 2 covers bits 3–4 of byte 1, which are
    // absolute bits 11–12. Bit 12 is inside it, while bit 14 (byte 1, bit 6) belongs to no row.
    const QString tip = view()->tooltip_at(view()->point_of_bit(8 + 4));
    QCOMPARE(tip, QStringLiteral("KNX row 2\nMnemonic: object 2\nAddresses: 1.1.2 \u2192 1/2/2\n"
                                 "Place: byte 1, bits 3\u20134"));
    QCOMPARE(view()->tooltip_at(view()->point_of_bit(8 + 6)),
             QStringLiteral("Free: byte 1, bit 6"));

    // Clicking bit 11 selects grid row 2. The selection model counts one lower, so it reports
    // model row 1 as selected.
    QTest::mouseClick(view(), Qt::LeftButton, {}, view()->point_of_bit(8 + 3));
    QCOMPARE(selected_grid_rows(grid()), std::vector<int>{2});
    QVERIFY(grid()->selectionModel()->isRowSelected(1, QModelIndex()));
    // The selected row is outlined; selecting in the grid outlines there too.
    QCOMPARE(view()->selected_rows(), std::vector<int>{2});
    grid()->select_row(1);
    QCOMPARE(view()->selected_rows(), std::vector<int>{1});
    // A click on free space selects nothing new.
    QTest::mouseClick(view(), Qt::LeftButton, {}, view()->point_of_bit(100));
    QCOMPARE(view()->selected_rows(), std::vector<int>{1});
  }

  void assign_positions_packs_three_bits_into_one_byte() {
    show();
    // Row 1 holds all of byte 0, and rows 2–4 are one-bit objects that all sit on bit 0 of the
    // same byte. Together they give three warnings.
    put(1, object(1, "0", "No", "1"));
    for (int r = 2; r <= 4; ++r)
      put(r, object(r, "0", "0", "1"));
    QCOMPARE(window->data_area().warning_count(), std::size_t(3));
    grid()->select_row(2);
    // Model rows run one lower than grid rows, so model rows 2–3 over columns 0–18 add grid rows 3
    // and 4 to the selected grid row 2.
    grid()->selectionModel()->select(
        QItemSelection(grid()->model()->index(2, 0), grid()->model()->index(3, 18)),
        QItemSelectionModel::Select);
    // Kept so the assignment can be checked as exactly one undo step.
    const int steps = grid()->grid_model()->undo_stack()->count();
    window->Btn_AssignPositionsClick();
    QVERIFY2(env->prompter.errors().isEmpty(), qPrintable(env->prompter.errors().join('\n')));
    // The three bits are packed into the first byte after row 1's byte 0: Position 1 with Bit Mode
    // 0, 1 and 2. Row 1 is not selected and keeps Position 0.
    for (int r = 2; r <= 4; ++r) {
      QCOMPARE(cell(r, knx::ColPosition), std::string("1"));
      QCOMPARE(cell(r, knx::ColBitMode), std::to_string(r - 2));
    }
    QCOMPARE(cell(1, knx::ColPosition), std::string("0"));
    QCOMPARE(window->data_area().warning_count(), std::size_t(0));
    // One step to undo, from the context menu too.
    QCOMPARE(grid()->grid_model()->undo_stack()->count(), steps + 1);
    // After the undo, row 3 is back at Position 0. The context menu action, found by its object
    // name, then runs the assignment again on the selection still in place, which puts row 4 back
    // at bit 2.
    grid()->grid_model()->undo_stack()->undo();
    QCOMPARE(cell(3, knx::ColPosition), std::string("0"));
    QAction* assign = grid()->findChild<QAction*>(QStringLiteral("assign_positions"));
    QVERIFY(assign);
    QCOMPARE(assign->text(), QStringLiteral("Assign positions"));
    assign->trigger();
    QCOMPARE(cell(4, knx::ColBitMode), std::string("2"));
  }

  void assign_positions_stops_with_a_message_when_the_area_is_full() {
    show();
    // Five objects of 255 bytes and one of 164 fill the 1439 bytes.
    for (int r = 1; r <= 5; ++r)
      put(r, object(r, std::to_string((r - 1) * 255), "No", "255", "Y"));
    // Five rows of 255 bytes end at byte 1274, so row 6 at 1275 with 164 bytes ends at byte 1438,
    // the last of 1439.
    put(6, object(6, "1275", "No", "164", "Y"));
    put(7, object(7, "3", "5", "1"));
    put(8, object(8, "9", "No", "2"));
    // Grid row 7 is selected, and model row 7 (grid row 8) is added. Neither finds a free place,
    // so both are named and keep their Position and Bit Mode.
    grid()->select_row(7);
    grid()->selectionModel()->select(
        QItemSelection(grid()->model()->index(7, 0), grid()->model()->index(7, 18)),
        QItemSelectionModel::Select);
    window->Btn_AssignPositionsClick();
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral(
                 "No free place was left for these rows; they keep their Position: 7, 8")});
    QCOMPARE(cell(7, knx::ColPosition), std::string("3"));
    QCOMPARE(cell(7, knx::ColBitMode), std::string("5"));
    QCOMPARE(cell(8, knx::ColPosition), std::string("9"));
  }

  void ok_asks_about_overlaps_and_no_returns_to_the_first_row_named() {
    show();
    // Row 1 covers bytes 0–3, row 2 byte 20 and row 3 bytes 2–5. Rows 1 and 3 share bytes 2–3, as
    // do rows 3 and 4.
    put(1, object(1, "0", "No", "4"));
    put(2, object(2, "20", "No", "1"));
    put(3, object(3, "2", "No", "4"));
    put(4, object(4, "0", "No", "4"));  // shares row 1's range: no warning
    window->Btn_OKClick();
    QCOMPARE(env->prompter.questions(),
             QStringList{QStringLiteral("The data area has warnings:\n"
                                        "Partial overlap: KNX row 1 and KNX row 3, bytes 2\u20133\n"
                                        "Partial overlap: KNX row 3 and KNX row 4, bytes 2\u20133\n"
                                        "\nSave anyway?")});
    // Before answer(true) the prompter's answer to the question is no. The window stays open, no
    // file is written, and the current cell moves to the Position of row 1, the first row named.
    QVERIFY(window->isVisible());
    QVERIFY(!std::filesystem::exists(env->ctx.files.knx_access));
    QCOMPARE(grid()->current_row(), 1);
    QCOMPARE(grid()->currentIndex().column(), int(knx::ColPosition));

    // With yes, all four rows are saved despite the warnings and the window closes.
    env->prompter.answer(true);
    window->Btn_OKClick();
    QVERIFY(!window->isVisible());
    QCOMPARE(knx::load_document(env->ctx.files.knx_access).rows.size(), std::size_t(4));
  }

  void the_question_lists_ten_warnings_and_counts_the_rest() {
    show();
    for (int r = 1; r <= 13; ++r)
      put(r, object(r, std::to_string(r - 1), "No", "2"));
    window->Btn_OKClick();
    const QStringList lines = env->prompter.questions().value(0).split('\n');
    // The lines are the heading, ten warnings, the "… and 2 more." line, then the empty line and
    // "Save anyway?".
    QCOMPARE(lines.size(), 1 + 10 + 1 + 2);
    QCOMPARE(lines.at(11), QStringLiteral("\u2026 and 2 more."));
  }

  void export_and_import_through_the_buttons() {
    show();
    put(1, object(1, "0", "No", "1"));
    put(2, object(2, "1", "No", "1"));
    const QString file = QString::fromStdString(
        (std::filesystem::path(env->dir.path().toStdString()) / "knx.csv").string());
    QString asked;
    // Stands in for the file dialog: it records the caption asked with and gives both export and
    // import the same file.
    window->choose_file = [&](QWidget*, const QString& caption, bool) {
      asked = caption;
      return file;
    };
    QTest::mouseClick(window->Btn_ExportCsv, Qt::LeftButton);
    QCOMPARE(asked, QStringLiteral("Export CSV"));
    // Where it wrote is said.
    QCOMPARE(env->prompter.informations().value(0),
             QStringLiteral("The table was written to ") + QDir::toNativeSeparators(file));
    const auto bytes = read_file(file.toStdString());
    QVERIFY(bytes.ok());
    // The export starts with the UTF-8 byte order mark and a comma-separated header.
    QVERIFY(
        bytes->starts_with("\xEF\xBB\xBF"
                           "Enable,Source_Address,"));
    // Where "," is the decimal separator, ";" separates the fields.
    env->ctx.decimal_separator = ',';
    // The same export again, now with ";" between fields.
    QTest::mouseClick(window->Btn_ExportCsv, Qt::LeftButton);
    QVERIFY(read_file(file.toStdString())
                ->starts_with("\xEF\xBB\xBF"
                              "Enable;Source_Address;"));

    // The file's rows replace the table in one step; the view follows.
    QVERIFY(!write_file_atomic(file.toStdString(),
                               "Source_Address;Position;Bit_Mode;Length;Mnemonic\n"
                               "2.2.2;7;No;1;imported\n"));
    QTest::mouseClick(window->Btn_ImportCsv, Qt::LeftButton);
    // One row is imported, and its missing columns take defaults such as Priority "Normal". The
    // old row 2 is empty because the file replaces the whole table.
    QCOMPARE(env->prompter.informations().last(), QStringLiteral("Rows imported: 1"));
    QCOMPARE(cell(1, knx::ColSourceAddress), std::string("2.2.2"));
    QCOMPARE(cell(1, knx::ColPriority), std::string("Normal"));
    QCOMPARE(cell(2, knx::ColSourceAddress), std::string());
    QCOMPARE(drawn_rows(), std::vector<int>{1});
    // A single undo brings back the whole previous table.
    grid()->grid_model()->undo_stack()->undo();
    QCOMPARE(cell(2, knx::ColSourceAddress), std::string("1.1.2"));

    // A refused file changes nothing and says why.
    QVERIFY(!write_file_atomic(file.toStdString(), "Source_Address,Priority\n3.3.3,High\n"));
    QTest::mouseClick(window->Btn_ImportCsv, Qt::LeftButton);
    QCOMPARE(env->prompter.errors(),
             QStringList{QStringLiteral("Nothing was imported. Row 1, column Priority: \"High\" "
                                        "is not one of the values of the list.")});
    QCOMPARE(cell(1, knx::ColSourceAddress), std::string("1.1.1"));
  }

  void modbus_window_shows_the_area_of_its_tab_and_hatches_double_fills() {
    // The KNX window is destroyed before env is replaced, because it was built from the old
    // context.
    window.reset();
    env = std::make_unique<GridContext>(3);
    TFModbus_TCP_Master_Set_Access w(env->ctx);
    // Each attribute is matched by name against the layout, and layout column c is written to grid
    // column c + 1. The model is then told the table changed.
    auto put_request = [&](AccessGrid* g, const ModbusTableLayout& layout, int row,
                           std::initializer_list<std::pair<std::string_view, std::string>> cells) {
      for (const auto& [attribute, text] : cells) {
        for (std::size_t c = 0; c < layout.columns.size(); ++c) {
          if (layout.columns[c].attribute == attribute)
            g->table().set_cell(row, static_cast<int>(c) + 1, text);
        }
      }
      g->grid_model()->table_changed();
    };
    const ModbusTableLayout& read = modbus_layout(ModbusMaster::Tcp, ModbusList::Read);
    const ModbusTableLayout& write = modbus_layout(ModbusMaster::Tcp, ModbusList::Write);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Read row 1 is two holding registers at Position 0, so 2 × 16 bits: bits 0–31.
    put_request(w.ACG_Modbus_Read, read, 1,
                {{"IP_Address", "127.0.0.1"},
                 {"Type", "Holding Register"},
                 {"NPoint", "2"},
                 {"Position", "0"},
                 {"Slave_ID", "1"}});
    // Read row 2 is four coils from byte 3, bit 6, so bits 24 + 6 = 30 through 33. Bits 30–31 are
    // also row 1's, and only they are hatched.
    put_request(w.ACG_Modbus_Read, read, 2,
                {{"IP_Address", "127.0.0.2"},
                 {"Type", "Coil Status"},
                 {"NPoint", "4"},
                 {"Position", "3"},
                 {"Bit", "6"},
                 {"Slave_ID", "1"}});
    // This Write-tab register at Position 100 is not drawn while the Read tab is shown, which
    // draws two ranges.
    put_request(w.ACG_Modbus_Write, write, 1,
                {{"IP_Address", "127.0.0.1"},
                 {"Type", "Holding Register"},
                 {"NPoint", "1"},
                 {"Position", "100"},
                 {"Slave_ID", "1"}});
    QCOMPARE(w.DataArea_View->ranges().size(), std::size_t(2));
    QCOMPARE(w.DataArea_View->hatched(), (std::vector<area::BitRange>{{30, 31}}));
    QVERIFY(w.DataArea_View->ranges().at(1).tooltip.contains(
        QStringLiteral("127.0.0.2:, Slave ID 1, Address ")));
    // On the Write tab the view shows only that tab's range, bits 100 × 8 = 800 through 815, with
    // nothing hatched.
    w.PageControl1->setCurrentIndex(1);
    QCOMPARE(w.DataArea_View->ranges().size(), std::size_t(1));
    QCOMPARE(w.DataArea_View->ranges().at(0).bits, (area::BitRange{800, 815}));
    QVERIFY(w.DataArea_View->hatched().empty());
    w.close();
  }

  // The name Export CSV proposes: "<configuration>-<table>.csv".
  void export_proposes_the_configuration_and_the_table() {
    // With no configuration name, the proposal is the table name alone; a name is joined with "-".
    QCOMPARE(QFileInfo(export_file_name(env->ctx, area::Table::Knx)).fileName(),
             QStringLiteral("knx.csv"));
    env->ctx.settings.Conf_Name = "Plant A";
    QCOMPARE(QFileInfo(export_file_name(env->ctx, area::Table::Knx)).fileName(),
             QStringLiteral("Plant A-knx.csv"));
    QCOMPARE(QFileInfo(export_file_name(env->ctx, area::Table::Write)).fileName(),
             QStringLiteral("Plant A-write.csv"));
    QVERIFY(QFileInfo(export_file_name(env->ctx, area::Table::Knx)).isAbsolute());
  }

  // Places in words, never "1.0 to 1.7".
  void places_are_named_in_words_data() {
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<QString>("words");
    // 96–103 is all of byte 12, and 32–47 is bytes 4 and 5. 96–99 is only bits 0–3 of byte 12, and
    // 14 is byte 1, bit 6. 35–42 starts inside byte 4 and ends inside byte 5.
    QTest::newRow("one byte") << qint64(96) << qint64(103) << "byte 12";
    QTest::newRow("bytes") << qint64(32) << qint64(47) << "bytes 4\u20135";
    QTest::newRow("bits of a byte") << qint64(96) << qint64(99) << "byte 12, bits 0\u20133";
    QTest::newRow("one bit") << qint64(14) << qint64(14) << "byte 1, bit 6";
    QTest::newRow("bits over two bytes")
        << qint64(35) << qint64(42) << "byte 4, bit 3 to byte 5, bit 2";
  }

  void places_are_named_in_words() {
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(QString, words);
    QCOMPARE(range_words(env->ctx, area::BitRange{first, last}), words);
  }

  // A bit is a few pixels wide at every size, every byte framed over the fills, the labels in the
  // window's font; Ctrl+wheel zooms and Fit fills the pane; neighbours differ in colour.
  void the_view_is_readable_at_every_size() {
    show();
    // Row 1 covers bytes 0–3, and rows 2 and 3 take bits 0 and 1 of byte 4. That gives three
    // neighbouring ranges whose colours are compared.
    put(1, object(1, "0", "No", "4"));
    put(2, object(2, "4", "0", "1"));
    put(3, object(3, "4", "1", "1"));
    DataAreaView* v = view();
    // At the starting zoom each bit is at least three pixels wide.
    QVERIFY(v->byte_width() / 8 >= 3);
    QCOMPARE(v->label_font().pointSizeF(), window->font().pointSizeF());
    // The byte boundary inside row 1's four bytes is drawn over its fill.
    const QImage picture = v->grab().toImage();
    // Bits 4 and 12 are the middles of bytes 0 and 1, both inside row 1's fill. A pixel of another
    // colour between them can only be the byte frame drawn over the fill.
    const QPoint inside = v->point_of_bit(12);
    const QColor fill = picture.pixelColor(inside);
    int other = 0;  // pixels of another colour between the middles of bytes 0 and 1
    for (int x = v->point_of_bit(4).x(); x <= inside.x(); ++x)
      other += picture.pixelColor(x, inside.y()) != fill ? 1 : 0;
    QVERIFY(other >= 1);
    // Neighbouring ranges take different colours of the palette.
    QVERIFY(v->colour_of(0) != v->colour_of(1));
    QVERIFY(v->colour_of(1) != v->colour_of(2));
    // Ranks 0–6 are checked in pairs, so no two consecutive palette colours are equal.
    for (int rank = 0; rank < 6; ++rank)
      QVERIFY(DataAreaView::range_colour(rank) != DataAreaView::range_colour(rank + 1));

    const int before = v->byte_width();
    // One notch of 120 upward with Ctrl held zooms in, and afterwards the view's width equals its
    // size hint.
    QWheelEvent wheel(QPointF(10, 10), v->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &wheel);
    QVERIFY(v->byte_width() > before);
    QCOMPARE(v->width(), v->sizeHint().width());
    // set_zoom clamps its argument: 100 gives kByteWidth × kMaxZoom, and 0.1 gives kByteWidth.
    v->set_zoom(100);
    QCOMPARE(v->byte_width(), DataAreaView::kByteWidth * DataAreaView::kMaxZoom);
    v->set_zoom(0.1);
    QCOMPARE(v->byte_width(), DataAreaView::kByteWidth);
    window->resize(1800, 560);
    // The user widens the pane, then fits the view to it.
    window->findChild<QSplitter*>(QStringLiteral("SP_Data_Area"))->setSizes({400, 1300});
    QTest::mouseClick(window->Btn_Fit_Area, Qt::LeftButton);
    QVERIFY(v->byte_width() > DataAreaView::kByteWidth);
    QVERIFY(v->width() <= v->parentWidget()->width() + 1);
  }

  void screenshot_of_an_overlap() {
    show();
    // Rows 1–2 overlap partly and rows 5–6 share bytes 12–25 exactly. Rows 3–4 pack bits into byte
    // 8, and rows 7–8 overlap in byte 41.
    put(1, object(1, "0", "No", "4"));
    put(2, object(2, "2", "No", "4"));
    put(3, object(3, "8", "3", "1"));
    put(4, object(4, "8", "4", "3"));
    put(5, object(5, "12", "No", "14"));
    put(6, object(6, "12", "No", "14"));
    put(7, object(7, "40", "No", "2"));
    put(8, object(8, "41", "0", "4"));
    // Rows 9–30 start at byte 87 and follow every third byte. Odd rows are two whole bytes, even
    // rows two bits from bit 1.
    for (int r = 9; r <= 30; ++r)
      put(r, object(r, std::to_string(60 + r * 3), r % 2 ? "No" : "1", "2"));
    window->resize(1500, 560);
    // Row 5 is selected so its outline appears in the picture.
    grid()->select_row(5);
    orv::gui::test::save_screenshot(window.get(), QStringLiteral("knx_access_data_area"));
  }
};

QTEST_MAIN(DataAreaViewTest)
#include "data_area_view_test.moc"
