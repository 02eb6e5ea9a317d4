// Enter in the dialogs: it acts on the dialog's default button (OK where there is one) unless the
// focus is on another button, which Enter then presses; the grids keep Enter for their own moves.
// In Open Configuration a double click on an entry opens it.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "core/knx/knx_access.h"
#include "gui/about_dialog.h"
#include "gui/boot_tcp_window.h"
#include "gui/knx_access_window.h"
#include "gui/new_project_dialog.h"
#include "gui/open_conf_dialog.h"
#include "gui/par_gen_window.h"
#include "gui/soft_options_dialog.h"
#include "gui/widgets/access_grid.h"
#include "support/fakes.h"
#include "support/grid_fakes.h"
#include "support/update_fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

// Shows `dialog` (not modally) and makes it the active window.
bool open(QDialog* dialog) {
  dialog->show();
  if (!QTest::qWaitForWindowExposed(dialog)) return false;
  dialog->activateWindow();
  return QTest::qWaitForWindowActive(dialog);
}

// Presses Enter on the widget that has the focus in `dialog`.
void press_enter(QDialog* dialog) {
  QWidget* focused = dialog->focusWidget();
  QTest::keyClick(focused != nullptr ? focused : dialog, Qt::Key_Return);
}

// A shell with the configuration "Plant" active.
struct Shell {
  Shell() {
    fs::create_directories(shell.projects() / "Plant" / "bin");
    fs::create_directories(shell.projects() / "Second");
    shell.start();
    shell.ctx.settings.Conf_Name = "Plant";
    shell.ctx.Conf_Folder = shell.projects() / "Plant";
    shell.main().Set_Files();
  }
  TestShell shell;
};

}  // namespace

class EnterKeyTest : public QObject {
  Q_OBJECT

 private slots:
  // The dialogs whose Enter is their OK: Enter in the window closes it with the OK result.
  void enterIsOk_data() {
    QTest::addColumn<QString>("dialog");
    for (const char* name : {"FAbout", "FSoftOptions", "FOpenConf", "FParGen"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }

  void enterIsOk() {
    QFETCH(QString, dialog);
    Shell s;
    const WindowSet& w = *s.shell.windows;
    QDialog* const dialogs[] = {w.FAbout, w.FSoftOptions, w.FOpenConf, w.FParGen};
    QDialog* target = nullptr;
    for (QDialog* d : dialogs) {
      if (d->objectName() == dialog) target = d;
    }
    QVERIFY(target != nullptr);
    QVERIFY(open(target));
    press_enter(target);
    QVERIFY(!target->isVisible());
    QCOMPARE(target->result(), int(QDialog::Accepted));
    QVERIFY(s.shell.prompter.boxes.empty());
    if (target == w.FParGen) QVERIFY(fs::exists(s.shell.ctx.files.par_gen));
  }

  // A button that has the focus takes Enter: Enter on Cancel cancels.
  void enterOnAFocusedButtonPressesIt() {
    Shell s;
    TFParGen* window = s.shell.windows->FParGen;
    QVERIFY(open(window));
    window->Btn_Cancel->setFocus();
    QTest::keyClick(window->Btn_Cancel, Qt::Key_Return);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Rejected));
    QVERIFY(!fs::exists(s.shell.ctx.files.par_gen));
  }

  // Enter in the name creates the configuration once (the field and the default button do not
  // both run OK).
  void enterInNewConfigurationCreatesOnce() {
    Shell s;
    TFNew_Project* dialog = s.shell.windows->FNew_Project;
    QVERIFY(open(dialog));
    QTest::keyClicks(dialog->E_New_Proj, QStringLiteral("Plant C"));
    QTest::keyClick(dialog->E_New_Proj, Qt::Key_Enter);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(fs::is_directory(s.shell.projects() / "Plant C"));
    QVERIFY(s.shell.prompter.errors().isEmpty());
  }

  // Enter on an entry of the list, or a double click on it, opens that entry.
  void openConfigurationOpensTheEntry_data() {
    QTest::addColumn<bool>("doubleClick");
    QTest::newRow("Enter") << false;
    QTest::newRow("double click") << true;
  }

  void openConfigurationOpensTheEntry() {
    QFETCH(bool, doubleClick);
    Shell s;
    TFOpenConf* dialog = s.shell.windows->FOpenConf;
    QVERIFY(open(dialog));
    QCOMPARE(dialog->ListBox1->count(), 2);
    const int second = dialog->ListBox1->currentRow() == 0 ? 1 : 0;
    QListWidgetItem* item = dialog->ListBox1->item(second);
    if (doubleClick) {
      const QPoint at = dialog->ListBox1->visualItemRect(item).center();
      // A double click reaches the list as a click followed by the double click.
      QTest::mouseClick(dialog->ListBox1->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(dialog->ListBox1->viewport(), Qt::LeftButton, {}, at);
    } else {
      dialog->ListBox1->setFocus();
      dialog->ListBox1->setCurrentRow(second);
      QTest::keyClick(dialog->ListBox1, Qt::Key_Return);
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->Name_Conf, item->text());
  }

  // The grid keeps Enter: it ends the cell's editing and moves down; the window stays.
  void gridWindowsKeepEnterInTheGrid() {
    test::GridContext env(4);
    TFKNXAccess window(env.ctx);
    QVERIFY(open(&window));
    AccessGrid* grid = window.ACG_KNX_in_Write;
    grid->setFocus();
    grid->set_current_cell(1, knx::ColSourceAddress);
    for (const QChar c : QStringLiteral("1.1.1"))
      QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QVERIFY(grid->editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(!grid->editing());
    QCOMPARE(grid->table().cell(1, knx::ColSourceAddress), std::string("1.1.1"));
    QTest::keyClick(grid, Qt::Key_Return);
    QCOMPARE(grid->current_row(), 3);
    QVERIFY(window.isVisible());
    QVERIFY(window.Btn_OK->isDefault());
    QVERIFY(env.prompter.boxes.empty());
  }

  // Update Device: Enter pings until the device is found, then goes on with "Next"; on the
  // options page it is "Execute update firmware".
  void updateDeviceEnterFollowsTheSteps() {
    test::UpdateRig rig;
    rig.show();
    rig.type_address("127", "0", "0", "1");
    rig.echo.script = test::ScriptedEchoClient::script_of("RR");
    rig.window->E_IP4->setFocus();
    QTest::keyClick(rig.window->E_IP4, Qt::Key_Return);
    QTRY_VERIFY(!rig.window->ping_running());
    QCOMPARE(rig.echo.hosts.size(), 2);
    QCOMPARE(rig.window->LPing->text(), QStringLiteral("Device Found!"));
    QVERIFY(rig.window->P_Address->isVisible());

    QTest::keyClick(rig.window->E_IP4, Qt::Key_Return);
    QVERIFY(rig.window->P_Options->isVisible());
    QVERIFY(rig.starter.starts.empty());

    press_enter(rig.window);
    QCOMPARE(rig.starter.starts.size(), std::size_t(1));
    QVERIFY(rig.shell.prompter.errors().isEmpty());
  }
};

QTEST_MAIN(EnterKeyTest)
#include "enter_key_test.moc"
