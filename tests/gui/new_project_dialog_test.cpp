// The Create New Configuration window: the refusals with their texts, the folder and bin it
// creates, and Enter in the name field acting as OK.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "gui/main_window.h"
#include "gui/new_project_dialog.h"
#include "gui/support/fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::paths_under;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

class NewProjectDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void refusals_data() {
    // Texts 30, 31 and 32 are compared by their exact English wording.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    const QString text30 = QStringLiteral("Error! Name project is not valid");
    const QString text31 =
        QStringLiteral("Error! Name project is not valid because directory already exists");
    const QString text32 = QStringLiteral("Error! Name Project is not valid");
    QTest::newRow("empty name, text 32") << "" << text32;
    QTest::newRow("existing name, text 31") << "Plant A" << text31;
    // A name differing from an existing folder only in case counts as existing.
    QTest::newRow("name differing only in case, text 31") << "plant a" << text31;
    QTest::newRow("name climbing out of PROJECTS, text 30") << "../x" << text30;
    // "a/b" is refused as invalid by text 30, even though folder "a" exists.
    QTest::newRow("name with a separator, text 30") << "a/b" << text30;
    QTest::newRow("dot, text 30") << "." << text30;
    QTest::newRow("dot dot, text 30") << ".." << text30;
  }

  void refusals() {
    QFETCH(QString, name);
    QFETCH(QString, message);
    TestShell shell;
    // Prepares an existing "Plant A" with its bin folder, and a folder "a".
    fs::create_directories(shell.projects() / "Plant A" / "bin");
    fs::create_directories(shell.projects() / "a");
    shell.start();
    TFNew_Project* dialog = shell.windows->FNew_Project;
    dialog->show();
    // A snapshot of every path under the program folder, so the test can show that a refusal
    // creates nothing.
    const auto before = paths_under(shell.program());

    QTest::keyClicks(dialog->E_New_Proj, name);
    QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);

    QCOMPARE(shell.prompter.errors(), QStringList{message});
    QVERIFY(dialog->isVisible());
    QVERIFY(!shell.ctx.has_configuration());
    QCOMPARE(shell.ctx.settings.Conf_Name, std::string());
    // After a refusal the dialog stays open with no configuration, and nothing on disk has
    // changed.
    QVERIFY(paths_under(shell.program()) == before);
  }

  // OK creates the folder with bin and makes it the active configuration: Conf_Name, Conf_Folder
  // and the ParGen.xml path all point inside it.
  void createsTheFolderWithBinAndMakesItActive() {
    TestShell shell;
    shell.start();
    TFNew_Project* dialog = shell.windows->FNew_Project;
    dialog->show();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Create New Configuration"));
    QCOMPARE(dialog->L_SW_Code->text(), QStringLiteral("CFG-K04"));
    QCOMPARE(dialog->size(), QSize(331, 162));

    QTest::keyClicks(dialog->E_New_Proj, QStringLiteral("Plant A"));
    QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);

    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(fs::is_directory(shell.projects() / "Plant A" / "bin"));
    QCOMPARE(shell.ctx.settings.Conf_Name, std::string("Plant A"));
    QCOMPARE(shell.ctx.Conf_Folder, shell.projects() / "Plant A");
    QCOMPARE(shell.ctx.files.par_gen, shell.projects() / "Plant A" / "ParGen.xml");
  }

  // The name is not trimmed, so the leading and trailing blanks become part of the folder name.
  void nameIsTakenAsTypedWithItsBlanks() {
    TestShell shell;
    shell.start();
    TFNew_Project* dialog = shell.windows->FNew_Project;
    dialog->show();
    QTest::keyClicks(dialog->E_New_Proj, QStringLiteral(" Plant B "));
    QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    QVERIFY(fs::is_directory(shell.projects() / " Plant B "));
    QCOMPARE(shell.ctx.settings.Conf_Name, std::string(" Plant B "));
  }

  void enterInTheNameFieldActsAsOkOnce() {
    TestShell shell;
    shell.start();
    TFNew_Project* dialog = shell.windows->FNew_Project;
    dialog->show();
    QTest::keyClicks(dialog->E_New_Proj, QStringLiteral("Plant A"));
    // Return in the name field closes the dialog as accepted, with no error box.
    QTest::keyClick(dialog->E_New_Proj, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(fs::is_directory(shell.projects() / "Plant A"));
    // A second run of OK would have answered "directory already exists".
    QCOMPARE(shell.prompter.errors(), QStringList());
  }

  void showingEmptiesTheFieldAndCancelChangesNothing() {
    TestShell shell;
    shell.start();
    TFNew_Project* dialog = shell.windows->FNew_Project;
    // The callback runs when the main window's New button shows the dialog. It types "Draft" and
    // then cancels.
    test::when_shown(dialog, [dialog] {
      QTest::keyClicks(dialog->E_New_Proj, QStringLiteral("Draft"));
      QTest::mouseClick(dialog->Btn_Cancel, Qt::LeftButton);
    });
    QTest::mouseClick(shell.main().Btn_New, Qt::LeftButton);
    // Cancel creates no folder and opens no configuration.
    QVERIFY(!fs::exists(shell.projects() / "Draft"));
    QVERIFY(!shell.ctx.has_configuration());
    QCOMPARE(shell.main().L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));

    dialog->show();
    // Showing again empties the field. Focus is either in the field or nowhere, for example when
    // no window is active.
    QCOMPARE(dialog->E_New_Proj->text(), QString());
    QVERIFY(dialog->E_New_Proj->hasFocus() || !QApplication::focusWidget());
  }
};

QTEST_MAIN(NewProjectDialogTest)
#include "new_project_dialog_test.moc"
