// "Compare with device…", "Report…" and the Update Device window's "Show differences": the tree of
// differences grouped by window, its filter and "Copy as text", the comparison with a gateway read
// on a worker thread (a reader of the test's own: no packet leaves the process), the report
// written from the main window.
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>

#include "core/compare/compare.h"
#include "core/image/image_compiler.h"
#include "core/projects/projects.h"
#include "core/settings/settings.h"
#include "gui/boot_tcp_window.h"
#include "gui/compare_device_dialog.h"
#include "gui/compare_dialog.h"
#include "gui/main_window.h"
#include "gui/support/fakes.h"
#include "gui/support/screenshots.h"
#include "gui/window_set.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

// Two write rows that differ only in destination address, Position and mnemonic, so a single edit
// to either row shows up as one difference under that row's destination address.
const char* kObjects =
    "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
    "<row Enable='Y' Source_Address='1.1.1' Destination_Address='1/2/3' APCI='Write' "
    "Priority='Low' Format='None' MultiplicationFactor='' Extended='N' ReTest='N' On_Command='N' "
    "On_Change='Y' On_Timer='N' Poll_Time='' Position='12' Bit_Mode='No' Length='2' TimeOut='0' "
    "Mnemonic='Hall'/>"
    "<row Enable='Y' Source_Address='1.1.1' Destination_Address='1/2/4' APCI='Write' "
    "Priority='Low' Format='None' MultiplicationFactor='' Extended='N' ReTest='N' On_Command='N' "
    "On_Change='Y' On_Timer='N' Poll_Time='' Position='14' Bit_Mode='No' Length='2' TimeOut='0' "
    "Mnemonic='Stairs'/>"
    "</KNX_in_Write></BACnet_to_KNX>";

// Replaces only the first occurrence of `from`, so `from` must occur in `text`: if find returns
// npos, std::string::replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// A shell with the configuration "Plant A" open.
void open_plant(TestShell& shell) {
  // The project files and the settings naming "Plant A" are all written before start(), so the
  // shell opens with that configuration already loaded.
  shell.write("PROJECTS/Plant A/KNX_SetAccess.xml", kObjects);
  shell.write("PROJECTS/Plant A/ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.1.9</KNX_ID_DEV></Par_Gen>");
  fs::create_directories(shell.projects() / "Plant A" / "bin");
  Settings s;
  s.Conf_Name = "Plant A";
  write_settings(shell.settings_file(), s);
  shell.start();
}

// A gateway that holds `objects` (compiled in a folder of the shell's own).
GatewayReader holding(TestShell& shell, const std::string& objects) {
  // The gateway's files go in a folder apart from PROJECTS and use the same ParGen, so a
  // comparison can differ only in the object rows passed here.
  shell.write("gateway/KNX_SetAccess.xml", objects);
  shell.write("gateway/ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.1.9</KNX_ID_DEV></Par_Gen>");
  auto image = compile_image(shell.program() / "gateway", 4, '.');
  // A failed compile gives an empty image rather than stopping the test, so the failure shows up
  // later in the comparison.
  std::vector<uint8_t> bytes = image ? image->bytes : std::vector<uint8_t>{};
  // The reader ignores the address it is given and returns the compiled bytes, which the lambda
  // captures by value so they outlive this function.
  return [bytes](const std::array<uint8_t, 4>&, ProductType type) {
    return compare::image_side(bytes, "gateway", compare::SideKind::Gateway, type);
  };
}

}  // namespace

class CompareWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  void treeGroupedByWindowWithFilterAndCopy() {
    TestShell shell;
    open_plant(shell);
    const std::string changed =
        replaced(replaced(kObjects, "Priority='Low'", "Priority='Urgent'"), "'14'", "'16'");
    auto comparison = compare_with_gateway(shell.ctx, {127, 0, 0, 1}, holding(shell, changed));
    QVERIFY2(comparison.ok(), comparison.ok() ? "" : comparison.error().message.c_str());
    QCOMPARE(comparison->differences.size(), std::size_t{2});

    CompareDialog d(shell.ctx);
    d.show_comparison(*comparison, "Plant A", "127.0.0.1");
    d.show();
    // Both differences come from the same window, so the tree has a single group holding both
    // rows.
    QCOMPARE(d.TV_Differences->topLevelItemCount(), 1);
    QTreeWidgetItem* knx = d.TV_Differences->topLevelItem(0);
    QCOMPARE(knx->text(0), QStringLiteral("KNX Set Access"));
    QCOMPARE(knx->childCount(), 2);
    // Each child is labelled with its destination address and a row number counted from 1.
    QCOMPARE(knx->child(0)->text(0), QStringLiteral("1/2/3 (row 1)"));
    QCOMPARE(knx->child(0)->text(1), QStringLiteral("Priority"));
    QCOMPARE(knx->child(0)->text(2), QStringLiteral("Low"));
    QCOMPARE(knx->child(0)->text(3), QStringLiteral("Urgent"));
    test::save_screenshot(&d, "compare_dialog");

    // The filter is typed in lower case yet matches the field "Position", and it hides row 1,
    // whose Priority line does not match.
    QTest::keyClicks(d.E_Filter, "position");
    QCOMPARE(d.shown_lines(),
             QStringList{QStringLiteral("KNX Set Access 1/2/4 (row 2): Position: 14 \u2192 16")});
    QTest::mouseClick(d.Btn_Copy, Qt::LeftButton);
    // Copy puts only the lines the filter shows on the clipboard, each one ending in a newline.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("KNX Set Access 1/2/4 (row 2): Position: 14 \u2192 16\n"));
    d.E_Filter->clear();
    // Clearing the filter brings both lines back.
    QCOMPARE(d.shown_lines().size(), 2);
  }

  void sameConfigurationSaysSo() {
    TestShell shell;
    open_plant(shell);
    // The gateway is compiled from exactly the project's objects, so no row differs.
    auto comparison = compare_with_gateway(shell.ctx, {127, 0, 0, 1}, holding(shell, kObjects));
    QVERIFY(comparison.ok());
    QVERIFY(comparison->differences.empty());
    CompareDialog d(shell.ctx);
    d.show_comparison(*comparison, "Plant A", "127.0.0.1");
    QCOMPARE(d.L_Summary->text(),
             QStringLiteral("No differences: the gateway holds this configuration."));
  }

  void aGatewayThatCannotBeReadIsAnError() {
    TestShell shell;
    open_plant(shell);
    // A reader that always fails, standing in for a device that gives no answer.
    GatewayReader silent = [](const std::array<uint8_t, 4>&, ProductType) -> Result<compare::Side> {
      return make_error("127.0.0.1: no device answers");
    };
    show_differences_with_gateway(shell.ctx, &shell.main(), {127, 0, 0, 1}, silent);
    // The reader's message reaches the prompter after a fixed prefix, and no comparison window is
    // opened.
    QCOMPARE(shell.prompter.errors(),
             QStringList{
                 QStringLiteral("The gateway cannot be compared: 127.0.0.1: no device answers")});
  }

  void mainWindowButtonsAndTheReport() {
    TestShell shell;
    open_plant(shell);
    shell.main().show();
    QVERIFY(shell.main().Btn_Compare->isVisible());
    QVERIFY(shell.main().Btn_Report->isVisible());
    QCOMPARE(shell.main().Btn_Compare->text(), QStringLiteral("Compare with device\u2026"));
    QCOMPARE(shell.main().Btn_Report->text(), QStringLiteral("Report\u2026"));
    const QString file = QString::fromStdString((shell.program() / "plant.pdf").string());
    // An empty Status means success, and when it is set its message becomes the failure text.
    const Status st = shell.main().write_report(file);
    QVERIFY2(!st, st ? st->message.c_str() : "");
    std::ifstream in(file.toStdString(), std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    // Reading the first five bytes of the file is enough to show it is a PDF.
    QCOMPARE(QString::fromStdString(head), QStringLiteral("%PDF-"));

    // "Compare with device…" opens the address dialog with the last address used.
    shell.ctx.settings.Last_IP_Address = "127.0.0.9";
    bool seen = false;
    test::when_shown(&shell.main(), [&] {});
    // The address dialog is modal, so the mouse click below does not return until the dialog
    // closes. This timer runs inside that loop, checks the dialog and rejects it so that the click
    // can return.
    QTimer::singleShot(50, [&] {
      auto* d = shell.main().findChild<TFCompareDevice*>();
      // If the dialog is not found, seen stays false and the check after the click fails.
      if (d == nullptr) return;
      seen = d->E_IP4->text() == "9" &&
             d->windowTitle() == QStringLiteral("Compare with device\u2026");
      d->reject();
    });
    QTest::mouseClick(shell.main().Btn_Compare, Qt::LeftButton);
    QVERIFY(seen);
  }

  void updateDeviceShowsDifferencesBeforeExecute() {
    TestShell shell;
    open_plant(shell);
    TFBootTCP* boot = shell.windows->FBootTCP;
    boot->show();
    // The button exists and has its label, but it stays hidden when the window is shown with the
    // plant open.
    QVERIFY(!boot->Btn_Differences->isVisible());
    QCOMPARE(boot->Btn_Differences->text(), QStringLiteral("Show differences"));
  }
};

QTEST_MAIN(CompareWindowsTest)
#include "compare_windows_test.moc"
