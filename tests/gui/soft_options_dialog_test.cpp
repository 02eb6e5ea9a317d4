// The Software Options window: language pages and flags, the language switch across the
// windows, OK and Cancel, the internet options and the brand build.
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "core/settings/settings.h"
#include "gui/main_window.h"
#include "gui/new_project_dialog.h"
#include "gui/open_conf_dialog.h"
#include "gui/soft_options_dialog.h"
#include "gui/support/fakes.h"
#include "gui/widgets/clickable_label.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

void write_flag(const fs::path& path, const QColor& colour) {
  QImage image(32, 24, QImage::Format_RGB32);
  image.fill(colour);
  QVERIFY(image.save(QString::fromStdString(path.string()), "BMP"));
}

// A small language translating the captions the tests look at.
const char* const kTestish =
    "; a remark line\r\n"
    "STR1 = Passo Uno\r\n"
    "STR15 = Nuova Configurazione\r\n"
    "STR25 = Crea Configurazione\r\n"
    "STR33 = Apri Configurazione\r\n"
    "STR38 = Opzioni\r\n"
    "STR42 = Lingua Selezionata :\r\n";

QColor centre_colour(const QLabel* picture) {
  const QPixmap pixmap = picture->pixmap();
  return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

}  // namespace

class SoftOptionsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void sevenLanguagesMakeTwoPages() {
    TestShell shell;
    for (const char* name : {"Alfa", "Bravo", "charlie", "Delta", "Echo", "Foxtrot", "Golf"}) {
      shell.write(fs::path("LANGUAGE") / (std::string(name) + ".lng"), "STR0 = x\n");
    }
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();

    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 1 / 2"));
    QVERIFY(options->Btn_Prev->isHidden());
    QVERIFY(!options->Btn_Next->isHidden());
    const QStringList first = {"Alfa", "Bravo", "charlie", "Delta", "Echo", "Foxtrot"};
    for (int k = 0; k < 6; ++k) {
      QVERIFY(!options->L_L[k]->isHidden());
      QCOMPARE(options->L_L[k]->text(), first[k]);
    }
    QCOMPARE(options->L_Sel_Lang->text(), QStringLiteral("Selected Language : English"));

    QTest::mouseClick(options->Btn_Next, Qt::LeftButton);
    QCOMPARE(options->Show_Page, 2);
    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 2 / 2"));
    QVERIFY(!options->Btn_Prev->isHidden());
    QVERIFY(options->Btn_Next->isHidden());
    QCOMPARE(options->L_L[0]->text(), QStringLiteral("Golf"));
    for (int k = 1; k < 6; ++k)
      QVERIFY(options->L_L[k]->isHidden());

    QTest::mouseClick(options->Btn_Prev, Qt::LeftButton);
    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 1 / 2"));
    QVERIFY(options->Btn_Prev->isHidden());
  }

  void noLanguageFilesShowPageOneOfZero() {
    TestShell shell;
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 1 / 0"));
    QVERIFY(!options->Btn_Next->isHidden());
    for (int k = 0; k < 6; ++k)
      QVERIFY(options->L_L[k]->isHidden());
    QTest::mouseClick(options->Btn_Next, Qt::LeftButton);
    QCOMPARE(options->Show_Page, 1);
  }

  void flagsComeFromTheLanguageThenDefaultFlagElseNone() {
    TestShell shell;
    shell.write("LANGUAGE/Alfa.lng", "STR0 = x\n");
    shell.write("LANGUAGE/Bravo.lng", "STR0 = x\n");
    fs::create_directories(shell.language());
    write_flag(shell.language() / "Alfa.bmp", Qt::red);
    write_flag(shell.language() / "DefaultFlag.bmp", Qt::blue);
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    QVERIFY(!options->I_L[0]->isHidden());
    QCOMPARE(centre_colour(options->I_L[0]), QColor(Qt::red));
    QVERIFY(!options->I_L[1]->isHidden());
    QCOMPARE(centre_colour(options->I_L[1]), QColor(Qt::blue));

    options->hide();
    fs::remove(shell.language() / "DefaultFlag.bmp");
    options->show();
    QVERIFY(!options->I_L[0]->isHidden());
    QVERIFY(options->I_L[1]->isHidden());
    QVERIFY(!options->L_L[1]->isHidden());
  }

  void readOnlyLanguageFileIsNotOffered() {
    TestShell shell;
    shell.write("LANGUAGE/Alfa.lng", "STR0 = x\n");
    shell.write("LANGUAGE/Locked.lng", "STR0 = x\n");
    fs::permissions(shell.language() / "Locked.lng",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    QCOMPARE(options->SL_Languages, std::vector<std::string>{"Alfa.lng"});
    QCOMPARE(options->L_L[0]->text(), QStringLiteral("Alfa"));
    QVERIFY(options->L_L[1]->isHidden());
  }

  void switchingTheLanguageChangesEveryWindowAtOnce() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.lng", kTestish);
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();

    shell.prompter.answer(true);
    QTest::mouseClick(options->L_L[0], Qt::LeftButton);

    QCOMPARE(shell.prompter.questions(),
             QStringList{QStringLiteral("Do you want to change the Language from English to "
                                        "Testish?")});
    QCOMPARE(main.Btn_New->text(), QStringLiteral("Nuova Configurazione"));
    QCOMPARE(main.L_Step_1->text(), QStringLiteral("Passo Uno"));
    QCOMPARE(main.Btn_Open->text(), QStringLiteral("Open Configuration"));
    QCOMPARE(shell.windows->FNew_Project->windowTitle(), QStringLiteral("Crea Configurazione"));
    QCOMPARE(shell.windows->FOpenConf->windowTitle(), QStringLiteral("Apri Configurazione"));
    QCOMPARE(options->windowTitle(), QStringLiteral("Opzioni"));
    QCOMPARE(options->L_Sel_Lang->text(), QStringLiteral("Lingua Selezionata :Testish"));
    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 1 / 1"));
    QCOMPARE(options->Language_In_Use, QStringLiteral("Testish"));
    // The setting changes only on OK.
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("English"));
    // The box of the active configuration keeps the texts it was given.
    QCOMPARE(main.L_Name_Conf->text(), QStringLiteral("None Configuration Opened "));
  }

  void answeringNoChangesNothing() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.lng", kTestish);
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    shell.prompter.answer(false);
    QTest::mouseClick(options->I_L[0]->isHidden() ? options->L_L[0] : options->I_L[0],
                      Qt::LeftButton);
    QCOMPARE(shell.prompter.questions().size(), 1);
    QCOMPARE(shell.main().Btn_New->text(), QStringLiteral("New Configuration"));
    QCOMPARE(options->Language_In_Use, QStringLiteral("English"));
  }

  void cancelAfterASwitchKeepsTheTextsButNotTheSetting() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.lng", kTestish);
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    main.show();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    shell.prompter.answer(true);
    test::when_shown(options, [options] {
      QTest::mouseClick(options->L_L[0], Qt::LeftButton);
      QTest::mouseClick(options->Btn_Cancel, Qt::LeftButton);
    });
    QTest::mouseClick(main.Btn_Opz, Qt::LeftButton);

    QCOMPARE(main.Btn_New->text(), QStringLiteral("Nuova Configurazione"));
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("English"));
    QVERIFY(!fs::exists(shell.settings_file()));
    main.close();
    QCOMPARE(read_settings(shell.settings_file()).Current_Language, std::string("English"));

    shell.start();
    QCOMPARE(shell.main().Btn_New->text(), QStringLiteral("New Configuration"));
  }

  void okAfterASwitchStoresTheLanguageForTheNextStart() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.lng", kTestish);
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    main.show();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    shell.prompter.answer(true);
    test::when_shown(options, [options] {
      QTest::mouseClick(options->L_L[0], Qt::LeftButton);
      QTest::mouseClick(options->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(main.Btn_Opz, Qt::LeftButton);
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("Testish"));
    QCOMPARE(read_settings(shell.settings_file()).Current_Language, std::string("Testish"));

    shell.start();
    QCOMPARE(shell.main().Btn_New->text(), QStringLiteral("Nuova Configurazione"));
  }

  void shippedItalianoTranslatesTheMainWindow() {
    TestShell shell;
    if (!shell.copy_shipped_language("Italiano.lng")) QSKIP("Italiano.lng is not shipped");
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    shell.prompter.answer(true);
    QTest::mouseClick(options->L_L[0], Qt::LeftButton);
    QVERIFY(shell.main().Btn_New->text() != QStringLiteral("New Configuration"));
    QVERIFY(!shell.main().Btn_New->text().trimmed().isEmpty());
  }

  void internetBoxesEnableEachOther() {
    TestShell shell;
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    QCOMPARE(options->PC_Options->currentWidget(), options->TS_Language);
    QVERIFY(options->LL_Check_Update->isHidden());
    options->PC_Options->setCurrentWidget(options->TS_Con_Options);

    QVERIFY(!options->CB_En_Con->isChecked());
    QVERIFY(!options->CB_Update->isEnabled());
    QVERIFY(!options->Btn_Check_Update->isEnabled());

    test::click_check_box(options->CB_En_Con);
    QVERIFY(options->CB_Update->isEnabled());
    QVERIFY(!options->Btn_Check_Update->isEnabled());
    test::click_check_box(options->CB_Update);
    QVERIFY(options->Btn_Check_Update->isEnabled());
    test::click_check_box(options->CB_En_Con);
    QVERIFY(!options->CB_Update->isEnabled());
    QVERIFY(options->CB_Update->isChecked());
    QVERIFY(!options->Btn_Check_Update->isEnabled());
  }

  void captionsOfTheWindow() {
    TestShell shell;
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    QCOMPARE(options->windowTitle(), QStringLiteral("Software Options"));
    QCOMPARE(options->L_SW_Code->text(), QStringLiteral("CFG-K04"));
    QCOMPARE(options->PC_Options->tabText(0), QStringLiteral("Language"));
    QCOMPARE(options->PC_Options->tabText(1), QStringLiteral("Connection Options"));
    QCOMPARE(options->CB_En_Con->text(), QStringLiteral("Enable Internet Connection"));
    QCOMPARE(options->CB_Update->text(),
             QStringLiteral("Check Software Update at Start of Program"));
    QCOMPARE(options->Btn_Check_Update->text(), QStringLiteral("Check Available Update"));
    QVERIFY(options->PC_Options->isTabVisible(1));
  }

  void brandBuildShowsOnlyTheLanguageTab() {
    TestShell shell(1001);
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    QVERIFY(options->PC_Options->isTabVisible(0));
    QVERIFY(!options->PC_Options->isTabVisible(1));
    QCOMPARE(options->L_SW_Code->text(), QStringLiteral("TS-GW-01"));
  }
};

QTEST_MAIN(SoftOptionsDialogTest)
#include "soft_options_dialog_test.moc"
