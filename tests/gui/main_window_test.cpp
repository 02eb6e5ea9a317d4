// The main window through its public face: the start-up in an empty program folder, the layout
// of each product type, the steps' guard while no configuration is active, closing and saving.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/settings/settings.h"
#include "gui/knx_access_window.h"
#include "gui/main_window.h"
#include "gui/new_project_dialog.h"
#include "gui/soft_options_dialog.h"
#include "gui/support/fakes.h"
#include "gui/widgets/clickable_label.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

// Drives the main window of a fresh TestShell through clicks and reads the results back from
// labels, geometry, the update timer, the prompter's recorded errors and the settings file read
// with read_settings. Each test builds its own shell and calls start() before touching
// shell.main(); a shell can be started again to act as the next program start on the same folder.
// Opened swaps the step windows for recorders, so a click that gets past the "no configuration"
// guard leaves a name instead of opening a window. create_configuration answers the New Project
// dialog with a name, which is how a configuration becomes active.
class MainWindowTest : public QObject {
  Q_OBJECT

 private:
  // Records which step windows the main window opened.
  struct Opened {
    // Names in click order, so a test can compare the exact sequence of steps that got past the
    // guard.
    QStringList names;
    // Must run on the started main window before any step click; otherwise the real windows would
    // open.
    void plug(TFOrvendaleFirmWare& main) {
      main.set_step_window(main.Btn_Prm_Gen, [this] { names << "Set Communication"; });
      main.set_step_window(main.Btn_KNX_Access, [this] { names << "KNX Access"; });
      main.set_step_window(main.Btn_ModM_SetAccess, [this] { names << "Set Access"; });
      // Btn_CreateBin reaches its window through set_update_device rather than set_step_window, so
      // it records "Update Device".
      main.set_update_device([this] { names << "Update Device"; });
    }
  };

  // The answer is registered before the click that opens the dialog, so it is in place when the
  // dialog shows; it types the name and presses OK.
  static void create_configuration(TestShell& shell, const QString& name) {
    TFNew_Project* dialog = shell.windows->FNew_Project;
    test::when_shown(dialog, [dialog, name] {
      QTest::keyClicks(dialog->E_New_Proj, name);
      QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(shell.main().Btn_New, Qt::LeftButton);
  }

 private slots:
  void firstStartInAnEmptyProgramFolder() {
    TestShell shell;
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    main.show();
    Opened opened;
    opened.plug(main);

    // Starting in an empty program folder creates these three folders.
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"}) {
      QVERIFY2(fs::is_directory(shell.program() / folder), folder);
    }
    QCOMPARE(main.L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    QCOMPARE(main.L_Name_Conf_L2->text(),
             QStringLiteral("Use Step1 to open or create new configuration"));
    QVERIFY(!shell.ctx.has_configuration());
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("English"));
    QVERIFY(!main.Timer_Update->isActive());

    // The prompter is cleared before each click, so each step must give exactly one "Project not
    // Valid" error while no configuration is active.
    for (QPushButton* step : {main.Btn_Prm_Gen, main.Btn_KNX_Access, main.Btn_CreateBin}) {
      shell.prompter.clear();
      QTest::mouseClick(step, Qt::LeftButton);
      QCOMPARE(shell.prompter.errors(), QStringList{QStringLiteral("Error! Project not Valid")});
    }
    // Nothing was recorded, so the guard stops each step before its window would open.
    QVERIFY(opened.names.isEmpty());

    QVERIFY(!fs::exists(shell.settings_file()));
    QVERIFY(main.close());
    QVERIFY(fs::exists(shell.settings_file()));
    const Settings saved = read_settings(shell.settings_file());
    QCOMPARE(saved.Conf_Name, std::string());
    QCOMPARE(saved.Current_Language, std::string("English"));
    QCOMPARE(saved.Last_IP_Address, std::string("192.168.2.205"));
  }

  void newConfigurationThenTheStepsOpenTheirWindows() {
    TestShell shell;
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    main.show();
    Opened opened;
    opened.plug(main);

    // Creating "Plant A" makes its folder with a bin subfolder and points ctx.files at the XML
    // files inside it.
    create_configuration(shell, QStringLiteral("Plant A"));

    QVERIFY(fs::is_directory(shell.projects() / "Plant A" / "bin"));
    QCOMPARE(main.L_Name_Conf->text(), QStringLiteral("Opened Configuration of the Converter : "));
    QCOMPARE(main.L_Name_Conf_L2->text(), QStringLiteral("Plant A"));
    // The titles name the configuration: the main window's and each window's it opens.
    QCOMPARE(
        main.windowTitle(),
        QStringLiteral("Arvelon - Configurator CFG-K04 - Modbus TCP Slave / KNX \u2014 Plant A"));
    // The window is shown only long enough to read its title, which is compared with the
    // configuration name added after an em dash.
    shell.windows->FKNXAccess->show();
    QCOMPARE(shell.windows->FKNXAccess->windowTitle(),
             QStringLiteral("KNX Set Access \u2014 Plant A"));
    shell.windows->FKNXAccess->hide();
    QCOMPARE(shell.ctx.files.par_gen, shell.projects() / "Plant A" / "ParGen.xml");
    QCOMPARE(shell.ctx.files.knx_access, shell.projects() / "Plant A" / "KNX_SetAccess.xml");

    // With a configuration active, no click gives an error and each step records its name in
    // order.
    for (QPushButton* step : {main.Btn_Prm_Gen, main.Btn_KNX_Access, main.Btn_CreateBin}) {
      QTest::mouseClick(step, Qt::LeftButton);
    }
    QCOMPARE(shell.prompter.errors(), QStringList());
    QCOMPARE(opened.names, (QStringList{"Set Communication", "KNX Access", "Update Device"}));
  }

  void closeButtonSavesAndTheNextStartReopensTheConfiguration() {
    TestShell shell;
    shell.start();
    shell.main().show();
    create_configuration(shell, QStringLiteral("Plant A"));
    // Btn_Close hides the window and saves the open configuration's name; the second start() then
    // reopens it, so Conf_Folder points at projects()/Plant A.
    QTest::mouseClick(shell.main().Btn_Close, Qt::LeftButton);
    QVERIFY(!shell.main().isVisible());
    QCOMPARE(read_settings(shell.settings_file()).Conf_Name, std::string("Plant A"));

    shell.start();
    QCOMPARE(shell.main().L_Name_Conf_L2->text(), QStringLiteral("Plant A"));
    QCOMPARE(shell.ctx.Conf_Folder, shell.projects() / "Plant A");
  }

  void rememberedConfigurationWhoseFolderIsGoneIsKeptInTheSettings() {
    TestShell shell;
    // The remembered configuration "Gone" has no folder: start opens nothing, yet close writes
    // "Gone" back rather than clearing it.
    shell.write("Orvendal.xml",
                "<Conf_Settings><lastproj><projectname>Gone</projectname></lastproj>"
                "</Conf_Settings>");
    shell.start();
    QVERIFY(!shell.ctx.has_configuration());
    QCOMPARE(shell.main().L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
    shell.main().close();
    QCOMPARE(read_settings(shell.settings_file()).Conf_Name, std::string("Gone"));
  }

  void failedSaveShowsAnErrorAndTheProgramStillCloses() {
    TestShell shell;
    shell.start();
    shell.main().show();
    // A folder where the settings file belongs: the file cannot be written.
    fs::create_directory(shell.settings_file());
    QVERIFY(shell.main().close());
    QVERIFY(!shell.main().isVisible());
    QCOMPARE(shell.prompter.errors().size(), 1);
    QVERIFY(
        shell.prompter.errors().first().startsWith(QStringLiteral("Error! Settings not saved")));
  }

  // A write-protected settings file stays as it is; the box gives the system's reason, in the
  // loaded language.
  void writeProtectedSettingsFileIsKept() {
    TestShell shell;
    // The test skips when the Italian language file is not shipped, because the expected message
    // is the Italian text.
    if (!shell.copy_shipped_language("Italiano.lng")) QSKIP("Italiano.lng is not shipped");
    const std::string before =
        "<Conf_Settings><lastlang><language>Italiano</language></lastlang></Conf_Settings>";
    shell.write("Orvendal.xml", before);
    // Read-only for owner and group, so the save fails with the system's reason, which the
    // expected message quotes after the file's path.
    fs::permissions(shell.settings_file(), fs::perms::owner_read | fs::perms::group_read,
                    fs::perm_options::replace);
    shell.start();
    shell.main().show();
    QVERIFY(shell.main().close());
    const QString path = QString::fromStdString(shell.settings_file().string());
    QCOMPARE(
        shell.prompter.errors(),
        QStringList{QStringLiteral("Errore! Impostazioni non salvate: Impossibile scrivere \"") +
                    path + QStringLiteral("\": Permission denied")});
    // The whole file is read back and must match the written text byte for byte: a failed save
    // leaves the old file untouched.
    std::ifstream in(shell.settings_file());
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QCOMPARE(kept, before);
  }

  void optionsOkSavesTheSettingsAndSwitchesTheUpdateTimer() {
    TestShell shell;
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    main.show();
    TFSoftOptions* options = shell.windows->FSoftOptions;

    // Opens the connection tab, ticks Internet and Update, then OK; the timer then runs every
    // 60000 ms and both flags are saved.
    test::when_shown(options, [options] {
      options->PC_Options->setCurrentWidget(options->TS_Con_Options);
      test::click_check_box(options->CB_En_Con);
      test::click_check_box(options->CB_Update);
      QTest::mouseClick(options->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(main.Btn_Opz, Qt::LeftButton);
    QVERIFY(main.Timer_Update->isActive());
    QCOMPARE(main.Timer_Update->interval(), 60000);
    const Settings saved = read_settings(shell.settings_file());
    QVERIFY(saved.Enable_Internet);
    QVERIFY(saved.Enable_Update);

    // Internet off: the update box keeps its tick but the timer stops at once.
    test::when_shown(options, [options] {
      options->PC_Options->setCurrentWidget(options->TS_Con_Options);
      test::click_check_box(options->CB_En_Con);
      QVERIFY(!options->CB_Update->isEnabled());
      QTest::mouseClick(options->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(main.Btn_Opz, Qt::LeftButton);
    QVERIFY(!main.Timer_Update->isActive());
    QVERIFY(!shell.ctx.settings.Enable_Internet);
    QVERIFY(shell.ctx.settings.Enable_Update);
  }

  void settingsWithBothInternetOptionsStartTheTimer() {
    TestShell shell;
    // Both flags already set in the settings file are enough to start the timer at start-up, with
    // no visit to the options.
    shell.write("Orvendal.xml",
                "<Conf_Settings><lastinternet><enable_internet>1</enable_internet>"
                "<enable_update>1</enable_update></lastinternet></Conf_Settings>");
    shell.start();
    QVERIFY(shell.main().Timer_Update->isActive());
    QCOMPARE(shell.main().Timer_Update->interval(), 60000);
  }

  void layoutOfTypeFour() {
    TestShell shell;
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    QCOMPARE(main.windowTitle(),
             QStringLiteral("Arvelon - Configurator CFG-K04 - Modbus TCP Slave / KNX"));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(main.size(), QSize(694, 396));
    QCOMPARE(main.minimumSize(), main.maximumSize());
    QCOMPARE(main.L_SW_Code->text(), QStringLiteral("CFG-K04"));
    QCOMPARE(main.L_SW_Desc->text(), QStringLiteral("Modbus TCP Slave / KNX - Converter"));
    QCOMPARE(main.L_SW_Code->pos(), QPoint(16, 8));
    QCOMPARE(main.L_SW_Desc->pos(), QPoint(16, 42));
    QCOMPARE(main.Btn_Info->geometry(), QRect(516, 8, 50, 50));
    QCOMPARE(main.Btn_Opz->geometry(), QRect(574, 8, 50, 50));
    QCOMPARE(main.Btn_Close->geometry(), QRect(632, 8, 50, 50));
    QCOMPARE(main.Btn_Info->toolTip(), QStringLiteral("Information"));
    QCOMPARE(main.Btn_Opz->toolTip(), QStringLiteral("Options"));
    QCOMPARE(main.Btn_Close->toolTip(), QStringLiteral("Close Configurator"));
    QCOMPARE(main.L_Begin->text(), QStringLiteral("Begin"));
    QCOMPARE(main.L_Begin->y(), 84);
    QCOMPARE(main.Shape2->geometry(), QRect(80, 70, 348, 36));

    // Type four shows four of the eight step labels, 44 pixels apart from y 128; for example, step
    // 4 sits at 128 + 44 * 3 = 260.
    for (int k = 1; k <= 8; ++k) {
      QCOMPARE(main.step_label(k)->isHidden(), k > 4);
      if (k <= 4) QCOMPARE(main.step_label(k)->pos(), QPoint(16, 128 + 44 * (k - 1)));
    }
    QCOMPARE(main.L_Step_1->text(), QStringLiteral("Step 1"));
    QCOMPARE(main.Btn_New->geometry(), QRect(80, 112, 170, 36));
    QCOMPARE(main.Btn_Open->geometry(), QRect(258, 112, 170, 36));
    QCOMPARE(main.Btn_Prm_Gen->geometry(), QRect(80, 156, 170, 36));
    QCOMPARE(main.Btn_KNX_Access->geometry(), QRect(80, 200, 170, 36));
    QCOMPARE(main.Btn_CreateBin->geometry(), QRect(80, 244, 170, 36));
    QCOMPARE(main.Btn_New->text(), QStringLiteral("New Configuration"));
    QCOMPARE(main.Btn_Open->text(), QStringLiteral("Open Configuration"));
    QCOMPARE(main.Btn_Prm_Gen->text(), QStringLiteral("Set Communication"));
    QCOMPARE(main.Btn_KNX_Access->text(), QStringLiteral("KNX Access"));
    QCOMPARE(main.Btn_CreateBin->text(), QStringLiteral("Update Device"));
    QCOMPARE(main.L_Arvelon->x(), 565);
    QVERIFY(!main.L_Arvelon->isHidden());
    QVERIFY(main.I_Quorvan->isHidden());
    QVERIFY(main.LL_Update->isHidden());
    QCOMPARE(main.Shape1->geometry(), QRect(10, 295, 674, 1));

    // Compare with device and Report beside the last two steps, Live after Compare.
    QCOMPARE(main.Btn_Compare->geometry(), QRect(258, 244, 170, 36));
    QCOMPARE(main.Btn_Report->geometry(), QRect(258, 200, 170, 36));
    QCOMPARE(main.Btn_Live->geometry(), QRect(436, 244, 170, 36));
    // Every direct-child push button is checked: those in the list must be visible and all others
    // hidden, Btn_ModM_SetAccess and Btn_ScanDecode among them.
    const QStringList shown = {"Btn_Info",    "Btn_Opz",     "Btn_Close",      "Btn_New",
                               "Btn_Open",    "Btn_Prm_Gen", "Btn_KNX_Access", "Btn_CreateBin",
                               "Btn_Compare", "Btn_Report",  "Btn_Live"};
    for (QPushButton* button : main.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
      QCOMPARE(!button->isHidden(), shown.contains(button->objectName()));
    }
  }

  void layoutOfTheOtherTypes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("set_access");
    QTest::addColumn<QString>("title");
    // Each row gives the type, how many steps it shows, whether Set Access is visible and the
    // expected window title; types above 1000 carry the brand name.
    QTest::newRow("type 1 Modbus RTU master")
        << 1 << 5 << true << "Arvelon - Configurator CFG-K01 - Modbus Master / KNX";
    QTest::newRow("type 2 Modbus RTU slave")
        << 2 << 4 << false << "Arvelon - Configurator CFG-K02 - Modbus Slave / KNX";
    QTest::newRow("type 3 Modbus TCP master")
        << 3 << 5 << true << "Arvelon - Configurator CFG-K03 - Modbus TCP Master / KNX";
    QTest::newRow("type 1001 brand twin of 1")
        << 1001 << 5 << true << "Quorvan - Configurator TS-GW-01 - Modbus Master / KNX";
    QTest::newRow("type 1003 brand twin of 3")
        << 1003 << 5 << true << "Quorvan - Configurator TS-GW-03 - Modbus Master / KNX";
  }

  void layoutOfTheOtherTypes() {
    QFETCH(int, type);
    QFETCH(int, steps);
    QFETCH(bool, set_access);
    QFETCH(QString, title);
    TestShell shell(type);
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    QCOMPARE(main.windowTitle(), title);
    // The last step button sits 16 pixels above its label's y; for 5 steps that is 128 + 176 - 16
    // = 288, giving a height of 440 and Shape1 at 339. With 4 steps it gives 244, 396 and 295, as
    // type four checks above.
    const int last_button_y = 128 + 44 * (steps - 1) - 16;
    QCOMPARE(main.size(), QSize(694, last_button_y + 152));
    QCOMPARE(main.Btn_CreateBin->pos(), QPoint(80, last_button_y));
    QCOMPARE(main.Shape1->y(), last_button_y + 51);
    for (int k = 1; k <= 8; ++k)
      QCOMPARE(main.step_label(k)->isHidden(), k > steps);
    QCOMPARE(!main.Btn_ModM_SetAccess->isHidden(), set_access);
    if (set_access) {
      QCOMPARE(main.Btn_ModM_SetAccess->pos(), QPoint(80, 244));
      QCOMPARE(main.Btn_ModM_SetAccess->text(), QStringLiteral("Set Access"));
    }
    QVERIFY(main.Btn_ScanDecode->isHidden());
    // Brand types hide the maker link and show the brand logo at x 444, 38 pixels above the last
    // step label's y; for 5 steps that is 300 - 38 = 262.
    const bool brand = type > 1000;
    QCOMPARE(main.L_Arvelon->isHidden(), brand);
    QCOMPARE(main.I_Quorvan->isHidden(), !brand);
    if (brand) {
      QCOMPARE(main.I_Quorvan->pos(), QPoint(565 - 121, 128 + 44 * (steps - 1) - 38));
    }
  }

  void makerLinkOpensTheProductPageAndTheBrandLogoDoesNothing() {
    // The opener records URLs instead of opening them; the maker link's URL carries the product
    // code CFG-K04, while clicking the brand logo records nothing.
    TestShell maker;
    maker.start();
    maker.main().show();
    QTest::mouseClick(maker.main().L_Arvelon, Qt::LeftButton);
    QCOMPARE(maker.opener.urls,
             QStringList{QStringLiteral("http://127.0.0.1:9/HOME/default.asp?frompg=CFG-K04")});

    TestShell brand(1001);
    brand.start();
    brand.main().show();
    QTest::mouseClick(brand.main().I_Quorvan, Qt::LeftButton);
    QVERIFY(brand.opener.urls.isEmpty());
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
