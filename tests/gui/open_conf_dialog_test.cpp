// The Open Configuration window: what it lists, in which order, what it preselects, and what
// the main window makes of OK and Cancel.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "gui/main_window.h"
#include "gui/open_conf_dialog.h"
#include "gui/support/fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

// Collects the rows' texts top to bottom, so a QCOMPARE against a QStringList checks both which
// entries are listed and their order.
QStringList items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i)
    out << list->item(i)->text();
  return out;
}

// Opens the window from the main window and answers it with `button`.
void open_and_press(TestShell& shell, QPushButton* (*button)(TFOpenConf*)) {
  // Each call reads the window from the shell, so the same dialog object is answered again on
  // every showing.
  TFOpenConf* dialog = shell.windows->FOpenConf;
  // The answer is registered before Btn_Open is clicked, because the outcome is checked as soon as
  // that click returns; the callback presses the chosen button once the window appears.
  test::when_shown(dialog, [dialog, button] { QTest::mouseClick(button(dialog), Qt::LeftButton); });
  QTest::mouseClick(shell.main().Btn_Open, Qt::LeftButton);
}

// ok and cancel are plain functions so that open_and_press can take either one as its
// function-pointer argument.
QPushButton* ok(TFOpenConf* d) {
  return d->Btn_OK;
}
QPushButton* cancel(TFOpenConf* d) {
  return d->Btn_Cancel;
}

}  // namespace

// Each slot builds its own TestShell and folders, so no project folder or setting carries over
// from one test to the next.
class OpenConfDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void listsFoldersOnlySortedWithoutRegardToCase() {
    TestShell shell;
    // The expected list below leaves out ".hidden" and the file notes.txt, so only the three plain
    // folders may appear.
    for (const char* name : {"beta", "Alpha", "gamma", ".hidden"}) {
      fs::create_directories(shell.projects() / name);
    }
    shell.write("PROJECTS/notes.txt", "a stray file");
    shell.start();
    TFOpenConf* dialog = shell.windows->FOpenConf;
    dialog->show();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Open Configuration"));
    // The window shows the same code caption as the main program's other windows use for this
    // step.
    QCOMPARE(dialog->L_SW_Code->text(), QStringLiteral("CFG-K04"));
    QCOMPARE(items(dialog->ListBox1), (QStringList{"Alpha", "beta", "gamma"}));
    // Nothing active: the first entry is preselected.
    QCOMPARE(dialog->ListBox1->currentRow(), 0);
    // Name_Conf follows the preselected row, so OK without a click would take "Alpha".
    QCOMPARE(dialog->Name_Conf, QStringLiteral("Alpha"));
  }

  void caseDifferentActiveNameIsPreselectedAndOkTakesTheListedCase() {
    TestShell shell;
    fs::create_directories(shell.projects() / "Alpha");
    fs::create_directories(shell.projects() / "DEMO");
    shell.start();
    shell.main().show();
    // Only "DEMO" exists on disk; the active name is set in lower case after start() to test a
    // match that ignores case.
    shell.ctx.settings.Conf_Name = "demo";
    shell.ctx.Conf_Folder = shell.projects() / "demo";

    TFOpenConf* dialog = shell.windows->FOpenConf;
    test::when_shown(dialog, [dialog] {
      QCOMPARE(dialog->ListBox1->currentItem()->text(), QStringLiteral("DEMO"));
      QCOMPARE(dialog->Name_Conf, QStringLiteral("DEMO"));
      QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(shell.main().Btn_Open, Qt::LeftButton);

    // After OK the name, the folder and the ParGen.xml path all take the case of the listed
    // folder, not the case of the old setting.
    QCOMPARE(shell.ctx.settings.Conf_Name, std::string("DEMO"));
    QCOMPARE(shell.ctx.Conf_Folder, shell.projects() / "DEMO");
    QCOMPARE(shell.ctx.files.par_gen, shell.projects() / "DEMO" / "ParGen.xml");
    QCOMPARE(shell.main().L_Name_Conf->text(),
             QStringLiteral("Opened Configuration of the Converter : "));
    QCOMPARE(shell.main().L_Name_Conf_L2->text(), QStringLiteral("DEMO"));
  }

  void clickingAnEntryChoosesIt() {
    TestShell shell;
    fs::create_directories(shell.projects() / "Alpha");
    fs::create_directories(shell.projects() / "Beta");
    shell.start();
    shell.main().show();
    TFOpenConf* dialog = shell.windows->FOpenConf;
    test::when_shown(dialog, [dialog] {
      // Row 1 is "Beta" because the rows are sorted, with "Alpha" first.
      QListWidgetItem* beta = dialog->ListBox1->item(1);
      // The click goes to the viewport at the centre of the item's rectangle, as a user's click
      // would, rather than setting the current row directly.
      QTest::mouseClick(dialog->ListBox1->viewport(), Qt::LeftButton, {},
                        dialog->ListBox1->visualItemRect(beta).center());
      QCOMPARE(dialog->Name_Conf, QStringLiteral("Beta"));
      QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(shell.main().Btn_Open, Qt::LeftButton);
    QCOMPARE(shell.ctx.settings.Conf_Name, std::string("Beta"));
  }

  void cancelChangesNothing() {
    TestShell shell;
    fs::create_directories(shell.projects() / "Alpha");
    shell.start();
    shell.main().show();
    open_and_press(shell, cancel);
    // Cancel leaves the context as it was: no configuration active and an empty name.
    QVERIFY(!shell.ctx.has_configuration());
    QCOMPARE(shell.ctx.settings.Conf_Name, std::string());
  }

  void emptyListKeepsTheNameOfAnEarlierShowing() {
    TestShell shell;
    fs::create_directories(shell.projects() / "Alpha");
    shell.start();
    shell.main().show();
    open_and_press(shell, ok);
    QCOMPARE(shell.ctx.settings.Conf_Name, std::string("Alpha"));

    // With its only folder removed, the next showing lists nothing; OK then keeps the name chosen
    // at the earlier showing.
    fs::remove_all(shell.projects() / "Alpha");
    open_and_press(shell, ok);
    QCOMPARE(shell.windows->FOpenConf->ListBox1->count(), 0);
    QCOMPARE(shell.ctx.settings.Conf_Name, std::string("Alpha"));
  }

  void emptyListWithNoEarlierNameLeavesNoConfigurationActive() {
    TestShell shell;
    shell.start();
    shell.main().show();
    // No folders at all and no earlier name: OK leaves nothing active and the main window keeps
    // its "none opened" captions.
    open_and_press(shell, ok);
    QVERIFY(!shell.ctx.has_configuration());
    QCOMPARE(shell.main().L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    QCOMPARE(shell.main().L_Name_Conf_L2->text(),
             QStringLiteral("Use Step1 to open or create new configuration"));
  }

  void listGrowsWithTheWindow() {
    TestShell shell;
    shell.start();
    TFOpenConf* dialog = shell.windows->FOpenConf;
    dialog->show();
    // Worked numbers: the window grows from 377x351 to 500x450, that is by 123 and 99, and the
    // list must grow by exactly as much.
    QCOMPARE(dialog->size(), QSize(377, 351));
    const QSize list = dialog->ListBox1->size();
    dialog->resize(500, 450);
    QTRY_COMPARE(dialog->ListBox1->size(), list + QSize(123, 99));
    // The right edge of Cancel, mapped into window coordinates, stays 12 pixels from the window's
    // right edge after the resize.
    QCOMPARE(dialog->Btn_Cancel->mapTo(dialog, QPoint(dialog->Btn_Cancel->width(), 0)).x(),
             dialog->width() - 12);
  }
};

QTEST_MAIN(OpenConfDialogTest)
#include "open_conf_dialog_test.moc"
