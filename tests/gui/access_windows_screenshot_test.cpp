// Pictures of the three table windows with a few rows filled, in English and in Italiano, written
// to the folder named by ORVENDAL_SCREENSHOT_DIR for a person to look at.
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "gui/knx_access_window.h"
#include "gui/modbus_tcp_master_set_access_window.h"
#include "gui/set_access_window.h"
#include "gui/support/grid_fakes.h"
#include "gui/support/screenshots.h"
#include "gui/widgets/access_grid.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::GridContext;
using orv::gui::test::save_screenshot;

namespace {

// The test screen is small: the picture shows the window at the width it takes on a desktop.
void widen(QWidget* window, int client_width, const std::vector<const AccessGrid*>& grids) {
  // The result is the larger of the requested width and each grid's needed width plus 20. For
  // example, a request of 1205 with a grid needing 1300 gives 1320. The height stays as it is.
  int needed = client_width;
  for (const AccessGrid* g : grids)
    needed = std::max(needed, g->needed_width() + 20);
  window->resize(needed, window->height());
}

// cells[0] goes into column 1 and every later cell one column further, so column 0 of the row is
// never written here.
void set_row(AccessGrid* grid, int row, const std::vector<std::string>& cells) {
  for (std::size_t c = 0; c < cells.size(); ++c) {
    grid->table().set_cell(row, static_cast<int>(c) + 1, cells[c]);
  }
}

// Four rows are set with different values in nearly every column, so one picture shows the range
// of contents the KNX grid can hold.
void fill_knx(TFKNXAccess& w) {
  AccessGrid* g = w.ACG_KNX_in_Write;
  set_row(g, 1,
          {"Y", "1.1.1", "1/1/1", "Write", "Low", "None", "", "N", "N", "N", "Y", "N", "0", "0",
           "No", "2", "0", "Room temperature"});
  set_row(g, 2,
          {"Y", "1.1.2", "1/1/2", "Read", "Normal", "Float16 to Float32", "0.1", "N", "Y", "Y", "N",
           "Y", "5000", "2", "No", "4", "1000", "Setpoint"});
  set_row(g, 3,
          {"N", "1.1.3", "2/0/15", "Write", "Urgent", "Swap16", "", "Y", "N", "N", "Y", "N", "0",
           "6", "3", "1", "0", "Alarm bit"});
  set_row(g, 4,
          {"Y", "15.15.255", "31/7/255", "512", "System", "Int to Float", "", "N", "N", "N", "Y",
           "N", "0", "7", "No", "14", "100000000", "Long object"});
  // The cells were written straight into the table. CompileRowNumber and then one table_changed
  // call follow, after all four rows, before the picture is taken.
  w.CompileRowNumber();
  g->grid_model()->table_changed();
  // A current cell, row 2 column 3, is set so the picture also shows a selected cell.
  g->set_current_cell(2, 3);
}

}  // namespace

class AccessWindowsScreenshotTest : public QObject {
  Q_OBJECT

 private slots:
  void knx_access_english_and_italiano() {
    // The window is built twice, once per language. Each pass has its own GridContext, so texts
    // loaded for Italiano cannot reach the English picture.
    for (const bool italiano : {false, true}) {
      GridContext env(4);
      if (italiano) {
        const std::filesystem::path lng =
            std::filesystem::path(ORVENDAL_SOURCE_DIR) / "resources/LANGUAGE/Italiano.lng";
        // QSKIP ends the whole slot. When the language file is absent, the English picture from
        // the first pass is already saved and only the Italiano one is missing.
        if (!std::filesystem::exists(lng)) QSKIP("Italiano.lng is not shipped yet");
        QVERIFY(env.ctx.texts.Read_Language_File(lng));
      }
      TFKNXAccess w(env.ctx);
      w.show();
      widen(&w, 1205, {w.ACG_KNX_in_Write});
      fill_knx(w);
      // The wait lasts until the window is on screen, so the grab shows painted content rather
      // than an empty frame.
      QVERIFY(QTest::qWaitForWindowExposed(&w));
      save_screenshot(&w, italiano ? QStringLiteral("knx_access_italiano")
                                   : QStringLiteral("knx_access_english"));
    }
  }

  // The check's list under the grid, a disabled row greyed with "off" in its number cell.
  void knx_access_with_the_check_list() {
    GridContext env(4);
    TFKNXAccess w(env.ctx);
    w.show();
    widen(&w, 1205, {w.ACG_KNX_in_Write});
    // The window keeps its widened width but gets a height of 560, which leaves room below the
    // grid for the check's list.
    w.resize(w.width(), 560);
    fill_knx(w);
    AccessGrid* g = w.ACG_KNX_in_Write;
    g->table().set_cell(2, 16, "40");     // Length beyond 14
    g->table().set_cell(4, 3, "32/0/1");  // no group address
    g->grid_model()->table_changed();
    // The check's handler is called directly as a method. Its list must then be visible, with the
    // two faults set above.
    w.Btn_CheckClick();
    QVERIFY(w.LB_Errors->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    save_screenshot(&w, QStringLiteral("knx_access_check_list"));
  }

  void modbus_rtu_master() {
    // Product type 1 opens the RTU master window, whose read and write grids are on the two pages
    // of PageControl1.
    GridContext env(1);
    TFSetAccess w(env.ctx);
    w.show();
    widen(&w, 1151, {w.ACG_Modbus_Read, w.ACG_Modbus_Write});
    set_row(
        w.ACG_Modbus_Read, 1,
        {"Y", "1", "Holding Register", "100", "10", "1000", "3", "0", "0", "N", "N", "Meter 1"});
    set_row(w.ACG_Modbus_Read, 2,
            {"Y", "2", "Coil Status", "0", "16", "500", "3", "20", "3", "N", "N", "Relays"});
    set_row(w.ACG_Modbus_Read, 3,
            {"N", "17", "Input Register", "3000", "2", "2000", "0", "22", "0", "Y", "Y", "Spare"});
    set_row(w.ACG_Modbus_Write, 1,
            {"Y", "1", "Holding Register", "200", "2", "N", "0", "Y", "N", "3", "100", "0", "N",
             "N", "Setpoint"});
    set_row(w.ACG_Modbus_Write, 2,
            {"Y", "4", "Coil Status", "10", "8", "Y", "1000", "N", "Y", "3", "104", "2", "N", "N",
             "Outputs"});
    // Both grids are told of their edits before the first picture, since the write page is grabbed
    // later without another refresh.
    w.ACG_Modbus_Read->grid_model()->table_changed();
    w.ACG_Modbus_Write->grid_model()->table_changed();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    save_screenshot(&w, QStringLiteral("modbus_rtu_read_english"));
    // Index 1 of PageControl1 shows the write grid, so the second picture, taken in the same
    // window, shows the write page.
    w.PageControl1->setCurrentIndex(1);
    save_screenshot(&w, QStringLiteral("modbus_rtu_write_english"));
  }

  void modbus_tcp_master() {
    // Product type 3 opens the TCP master window; its rows start with an address and a port before
    // the station number.
    GridContext env(3);
    TFModbus_TCP_Master_Set_Access w(env.ctx);
    w.show();
    widen(&w, 1100, {w.ACG_Modbus_Read, w.ACG_Modbus_Write});
    set_row(w.ACG_Modbus_Read, 1,
            {"Y", "192.168.1.125", "502", "1", "Holding Register", "100", "10", "1000", "3", "0",
             "0", "N", "Energy meter"});
    set_row(w.ACG_Modbus_Read, 2,
            {"Y", "192.168.1.126", "502", "247", "Input Status", "0", "2000", "100", "3", "20", "7",
             "N", "Digital inputs"});
    set_row(w.ACG_Modbus_Write, 1,
            {"Y", "192.168.1.125", "502", "1", "Holding Register", "300", "2", "Y", "0", "Y", "N",
             "3", "400", "0", "N", "Setpoint"});
    w.ACG_Modbus_Read->grid_model()->table_changed();
    w.ACG_Modbus_Write->grid_model()->table_changed();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    save_screenshot(&w, QStringLiteral("modbus_tcp_read_english"));
    w.PageControl1->setCurrentIndex(1);
    save_screenshot(&w, QStringLiteral("modbus_tcp_write_english"));
  }
};

QTEST_MAIN(AccessWindowsScreenshotTest)
#include "access_windows_screenshot_test.moc"
