// The Software Options window: language pages and flags, the language switch across the
// windows, OK and Cancel, the internet options and the brand build.
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "core/settings/settings.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/new_project_dialog.h"
#include "gui/open_conf_dialog.h"
#include "gui/soft_options_dialog.h"
#include "gui/support/fakes.h"
#include "gui/support/screenshots.h"
#include "gui/version_check.h"
#include "gui/widgets/clickable_label.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

// Writes a 32 by 24 BMP of one colour; the test tells flags apart later by their centre pixel.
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
    "STR42 = Lingua Selezionata :\r\n"
    "STR9 = \xC2\xB6"
    "Nessuna configurazione aperta \xC2\xB6\r\n"
    "STR10 = Usa il Passo 1\r\n"
    "STR11 = \xC2\xB6"
    "Configurazione aperta : \xC2\xB6\r\n"
    "STR19 = Nuova versione\r\n"
    "STR52 = Nuova versione disponibile\r\n";

// The middle pixel, for example (16, 12) in a 32 by 24 flag, still holds the fill colour even if
// the picture is scaled.
QColor centre_colour(const QLabel* picture) {
  const QPixmap pixmap = picture->pixmap();
  return pixmap.toImage().pixelColor(pixmap.width() / 2, pixmap.height() / 2);
}

// The label of the slot showing `language` on the page shown, or nullptr.
ClickableLabel* slot_of(const TFSoftOptions* options, const QString& language) {
  // Slots beyond the languages of the shown page are hidden, so only visible labels count; the
  // first visible match wins.
  for (ClickableLabel* label : options->L_L) {
    if (!label->isHidden() && label->text() == language) return label;
  }
  return nullptr;
}

// The names the page shown offers, slot by slot.
QStringList offered(const TFSoftOptions* options) {
  QStringList names;
  for (const ClickableLabel* label : options->L_L) {
    if (!label->isHidden()) names.append(label->text());
  }
  return names;
}

// Chooses `language` in the open options window, answering Yes.
void choose(TestShell& shell, TFSoftOptions* options, const QString& language) {
  ClickableLabel* slot = slot_of(options, language);
  // On failure the message lists what the page did offer.
  QVERIFY2(slot != nullptr, qPrintable(offered(options).join(", ")));
  // The Yes answer is queued before the click, because choosing a language asks a question through
  // the shell's prompter.
  shell.prompter.answer(true);
  QTest::mouseClick(slot, Qt::LeftButton);
}

// With Testish beside the program, opens Options from the shown main window, chooses Testish and
// leaves the window with `button` (OK or Cancel).
TFOrvendaleFirmWare& switch_to_testish(TestShell& shell, QPushButton* TFSoftOptions::*button) {
  // Written before start so that the language list includes Testish.
  shell.write("LANGUAGE/Testish.lng", kTestish);
  shell.start();
  TFOrvendaleFirmWare& main = shell.main();
  main.show();
  TFSoftOptions* options = shell.windows->FSoftOptions;
  // The actions are registered before the Btn_Opz click, so they run once that click shows the
  // options window.
  test::when_shown(options, [&] {
    choose(shell, options, QStringLiteral("Testish"));
    // The pointer to member picks OK or Cancel for the same steps.
    QTest::mouseClick(options->*button, Qt::LeftButton);
  });
  QTest::mouseClick(main.Btn_Opz, Qt::LeftButton);
  return main;
}

}  // namespace

class SoftOptionsDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // Six language files and the built-in English: seven languages.
  void sevenLanguagesMakeTwoPages() {
    TestShell shell;
    for (const char* name : {"Alfa", "Bravo", "charlie", "Delta", "Foxtrot", "Golf"}) {
      // Any one-line content makes a language file; only the name is listed.
      shell.write(fs::path("LANGUAGE") / (std::string(name) + ".lng"), "STR0 = x\n");
    }
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();

    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 1 / 2"));
    QVERIFY(options->Btn_Prev->isHidden());
    QVERIFY(!options->Btn_Next->isHidden());
    // Six slots make a page, and English, built in, is sorted among the files; charlie between
    // Bravo and Delta shows the order is not plain byte order, where lower case comes after every
    // capital.
    const QStringList first = {"Alfa", "Bravo", "charlie", "Delta", "English", "Foxtrot"};
    for (qsizetype k = 0; k < first.size(); ++k) {
      const ClickableLabel* name = options->L_L[static_cast<std::size_t>(k)];
      QVERIFY(!name->isHidden());
      QCOMPARE(name->text(), first[k]);
    }
    QCOMPARE(options->L_Sel_Lang->text(), QStringLiteral("Selected Language : English"));

    QTest::mouseClick(options->Btn_Next, Qt::LeftButton);
    // Pages count from 1: the seventh language, Golf, is alone on page 2.
    QCOMPARE(options->Show_Page, 2);
    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 2 / 2"));
    QVERIFY(!options->Btn_Prev->isHidden());
    QVERIFY(options->Btn_Next->isHidden());
    QCOMPARE(options->L_L[0]->text(), QStringLiteral("Golf"));
    // The five unused slots of the last page stay hidden.
    for (std::size_t k = 1; k < options->L_L.size(); ++k)
      QVERIFY(options->L_L[k]->isHidden());

    QTest::mouseClick(options->Btn_Prev, Qt::LeftButton);
    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 1 / 2"));
    QVERIFY(options->Btn_Prev->isHidden());
  }

  // English is built in: offered even without a single language file.
  void noLanguageFilesOfferEnglishAlone() {
    TestShell shell;
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 1 / 1"));
    QVERIFY(options->Btn_Next->isHidden());
    QVERIFY(options->Btn_Prev->isHidden());
    QCOMPARE(offered(options), QStringList{QStringLiteral("English")});
  }

  // After another language, English is still offered and brings every window back to it.
  void englishIsTheWayBackFromAnotherLanguage() {
    TestShell shell;
    // OK here both switches and stores the language.
    TFOrvendaleFirmWare& main = switch_to_testish(shell, &TFSoftOptions::Btn_OK);
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("Testish"));
    QCOMPARE(main.Btn_New->text(), QStringLiteral("Nuova Configurazione"));

    TFSoftOptions* options = shell.windows->FSoftOptions;
    // At the second opening, Testish is current, and English is still offered next to it.
    test::when_shown(options, [&] {
      QCOMPARE(offered(options), (QStringList{"English", "Testish"}));
      choose(shell, options, QStringLiteral("English"));
      QTest::mouseClick(options->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(main.Btn_Opz, Qt::LeftButton);
    // The question names both the language in use and the one chosen.
    QCOMPARE(shell.prompter.questions().last(),
             QStringLiteral("Do you want to change the Language from Testish to English?"));
    QCOMPARE(main.Btn_New->text(), QStringLiteral("New Configuration"));
    QCOMPARE(shell.windows->FNew_Project->windowTitle(),
             QStringLiteral("Create New Configuration"));
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("English"));
    // The file on disk holds English too, so OK also writes the settings.
    QCOMPARE(read_settings(shell.settings_file()).Current_Language, std::string("English"));
  }

  // The shipped Italiano chosen and confirmed: at the next showing the window, in Italiano,
  // offers English again (picture for the documentation).
  void screenshotOfEnglishOfferedAfterItaliano() {
    TestShell shell;
    for (const char* file :
         {"Italiano.lng", "Deutsch.lng", "Italiano.bmp", "Deutsch.bmp", "DefaultFlag.bmp"}) {
      // Each shipped file is copied beside the program; the test is skipped if any is missing.
      if (!shell.copy_shipped_language(file)) QSKIP("the shipped languages are not there");
    }
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    main.show();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    test::when_shown(options, [&] {
      choose(shell, options, QStringLiteral("Italiano"));
      QTest::mouseClick(options->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(main.Btn_Opz, Qt::LeftButton);
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("Italiano"));

    options->show();
    QVERIFY(QTest::qWaitForWindowExposed(options));
    QCOMPARE(offered(options), (QStringList{"Deutsch", "English", "Italiano"}));
    // English is the second slot, and with no flag of its own it shows DefaultFlag.bmp.
    QVERIFY(options->I_L[1]->isVisible());  // English shows the default flag
    // The label is the table's text 42 followed by the name, now in Italiano.
    QCOMPARE(options->L_Sel_Lang->text(), shell.ctx.text(42) + QStringLiteral("Italiano"));
    test::save_screenshot(options, QStringLiteral("options_english_after_italiano"));
  }

  // English.lng beside the program still replaces English texts; English is listed once.
  void englishLngStillOverridesTheBuiltInTexts() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.lng", kTestish);
    shell.write("LANGUAGE/English.lng", "STR15 = Create a Configuration\r\n");
    // Starting in Testish makes choosing English a real switch that reloads texts.
    shell.write("Orvendal.xml",
                "<Conf_Settings><lastlang><language>Testish</language></lastlang></Conf_Settings>");
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    QCOMPARE(offered(options), (QStringList{"English", "Testish"}));
    choose(shell, options, QStringLiteral("English"));
    // STR15 comes from English.lng, while Btn_Open, which it does not name, keeps the built-in
    // text.
    QCOMPARE(shell.main().Btn_New->text(), QStringLiteral("Create a Configuration"));
    QCOMPARE(shell.main().Btn_Open->text(), QStringLiteral("Open Configuration"));
  }

  // A file the list offers under a capital extension is the one loaded: the language changes.
  void languageFileWithACapitalExtensionIsLoaded() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.LNG", kTestish);
    // A file named only ".lng" has no language name and is not offered.
    shell.write("LANGUAGE/.lng", kTestish);
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    QCOMPARE(offered(options), (QStringList{"English", "Testish"}));
    choose(shell, options, QStringLiteral("Testish"));
    QCOMPARE(shell.main().Btn_New->text(), QStringLiteral("Nuova Configurazione"));
    // The label joins text 42 and the name with no space, so Testish's caption ending in ':' runs
    // straight into the name.
    QCOMPARE(options->L_Sel_Lang->text(), QStringLiteral("Lingua Selezionata :Testish"));
  }

  void flagsComeFromTheLanguageThenDefaultFlagElseNone() {
    TestShell shell;
    shell.write("LANGUAGE/Alfa.lng", "STR0 = x\n");
    shell.write("LANGUAGE/Bravo.lng", "STR0 = x\n");
    fs::create_directories(shell.language());
    // Alfa gets its own red flag; Bravo has none and takes the blue DefaultFlag.bmp.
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
    // Showing the window again reads the flags anew: without a default flag, Bravo's picture hides
    // while its label stays.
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
    // All write bits are removed, so the file can only be read.
    fs::permissions(shell.language() / "Locked.lng",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    // SL_Languages holds file names, with English.lng listed for the built-in language and
    // Locked.lng left out.
    QCOMPARE(options->SL_Languages, (std::vector<std::string>{"Alfa.lng", "English.lng"}));
    QCOMPARE(offered(options), (QStringList{"Alfa", "English"}));
  }

  void switchingTheLanguageChangesEveryWindowAtOnce() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.lng", kTestish);
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();

    // Only chosen, not confirmed with OK: the texts must change in every window at once.
    choose(shell, options, QStringLiteral("Testish"));

    QCOMPARE(shell.prompter.questions(),
             QStringList{QStringLiteral("Do you want to change the Language from English to "
                                        "Testish?")});
    QCOMPARE(main.Btn_New->text(), QStringLiteral("Nuova Configurazione"));
    QCOMPARE(main.L_Step_1->text(), QStringLiteral("Passo Uno"));
    // Testish does not translate this button, so it keeps its English caption.
    QCOMPARE(main.Btn_Open->text(), QStringLiteral("Open Configuration"));
    QCOMPARE(shell.windows->FNew_Project->windowTitle(), QStringLiteral("Crea Configurazione"));
    QCOMPARE(shell.windows->FOpenConf->windowTitle(), QStringLiteral("Apri Configurazione"));
    QCOMPARE(options->windowTitle(), QStringLiteral("Opzioni"));
    QCOMPARE(options->L_Sel_Lang->text(), QStringLiteral("Lingua Selezionata :Testish"));
    // The page caption is not taken from the language.
    QCOMPARE(options->L_Page_Lang->text(), QStringLiteral("Page 1 / 1"));
    QCOMPARE(options->Language_In_Use, QStringLiteral("Testish"));
    // The setting changes only on OK.
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("English"));
    // The box of the active configuration changes language with the rest.
    QCOMPARE(main.L_Name_Conf->text(), QStringLiteral("Nessuna configurazione aperta "));
    QCOMPARE(main.L_Name_Conf_L2->text(), QStringLiteral("Usa il Passo 1"));
  }

  // The box naming the open configuration, the update notice of the main window and the answer
  // of a version check in this window all change language at the switch.
  void labelsSetOutsideSetLangChangeLanguageToo() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.lng", kTestish);
    // The settings open project "Plant A" and enable both internet options, so a version check
    // runs.
    shell.write("Orvendal.xml",
                "<Conf_Settings><lastproj><projectname>Plant A</projectname></lastproj>"
                "<lastinternet><enable_internet>1</enable_internet>"
                "<enable_update>1</enable_update></lastinternet></Conf_Settings>");
    fs::create_directories(shell.projects() / "Plant A");
    // The fake server answers a newer version, which makes the update notice appear.
    shell.http.reply = QStringLiteral("VER. 9.999");
    shell.start();
    TFOrvendaleFirmWare& main = shell.main();
    // Called directly rather than waiting for the timer; QTRY waits for the asynchronous answer.
    main.Timer_UpdateTimer();
    QTRY_VERIFY(!main.LL_Update->isHidden());
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    // The check button is on the connection tab, while the language slots are on the language tab,
    // hence the switch back.
    options->PC_Options->setCurrentWidget(options->TS_Con_Options);
    QTest::mouseClick(options->Btn_Check_Update, Qt::LeftButton);
    QTRY_VERIFY(!options->LL_Check_Update->isHidden());
    // Both notices are rebuilt from this link and the new language's caption.
    const QString link = main.version_check().download_link();
    options->PC_Options->setCurrentWidget(options->TS_Language);

    choose(shell, options, QStringLiteral("Testish"));
    QCOMPARE(main.L_Name_Conf->text(), QStringLiteral("Configurazione aperta : "));
    QCOMPARE(main.L_Name_Conf_L2->text(), QStringLiteral("Plant A"));
    QCOMPARE(main.LL_Update->text(), link_caption(link, QStringLiteral("Nuova versione")));
    QVERIFY(!main.LL_Update->isHidden());
    QCOMPARE(options->LL_Check_Update->text(),
             link_caption(link, QStringLiteral("Nuova versione disponibile")));
    QVERIFY(!options->LL_Check_Update->isHidden());
  }

  void answeringNoChangesNothing() {
    TestShell shell;
    shell.write("LANGUAGE/Testish.lng", kTestish);
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    // The No answer is queued before the click, so the switch is refused.
    shell.prompter.answer(false);
    // The picture of the slot answers as its label does.
    ClickableLabel* label = slot_of(options, QStringLiteral("Testish"));
    QVERIFY(label != nullptr);
    const auto k = static_cast<std::size_t>(
        std::find(options->L_L.begin(), options->L_L.end(), label) - options->L_L.begin());
    // The flag is clicked when it is shown, else the label, to show both ask the same question.
    QTest::mouseClick(options->I_L[k]->isHidden() ? label : options->I_L[k], Qt::LeftButton);
    // One question was asked and nothing changed: texts and Language_In_Use stay English.
    QCOMPARE(shell.prompter.questions().size(), 1);
    QCOMPARE(shell.main().Btn_New->text(), QStringLiteral("New Configuration"));
    QCOMPARE(options->Language_In_Use, QStringLiteral("English"));
  }

  void cancelAfterASwitchKeepsTheTextsButNotTheSetting() {
    TestShell shell;
    TFOrvendaleFirmWare& main = switch_to_testish(shell, &TFSoftOptions::Btn_Cancel);

    // Cancel keeps the switched texts but not the setting.
    QCOMPARE(main.Btn_New->text(), QStringLiteral("Nuova Configurazione"));
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("English"));
    // No settings file exists until the main window closes, which then writes English.
    QVERIFY(!fs::exists(shell.settings_file()));
    main.close();
    QCOMPARE(read_settings(shell.settings_file()).Current_Language, std::string("English"));

    shell.start();
    // A new start reads the stored English.
    QCOMPARE(shell.main().Btn_New->text(), QStringLiteral("New Configuration"));
  }

  void okAfterASwitchStoresTheLanguageForTheNextStart() {
    TestShell shell;
    switch_to_testish(shell, &TFSoftOptions::Btn_OK);
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("Testish"));
    QCOMPARE(read_settings(shell.settings_file()).Current_Language, std::string("Testish"));

    shell.start();
    // The next start loads the stored Testish.
    QCOMPARE(shell.main().Btn_New->text(), QStringLiteral("Nuova Configurazione"));
  }

  void shippedItalianoTranslatesTheMainWindow() {
    TestShell shell;
    if (!shell.copy_shipped_language("Italiano.lng")) QSKIP("Italiano.lng is not shipped");
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    options->show();
    choose(shell, options, QStringLiteral("Italiano"));
    // The shipped texts are not pinned, only required to differ from English and not be blank.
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

    // CB_Update needs CB_En_Con, and Btn_Check_Update needs both.
    test::click_check_box(options->CB_En_Con);
    QVERIFY(options->CB_Update->isEnabled());
    QVERIFY(!options->Btn_Check_Update->isEnabled());
    test::click_check_box(options->CB_Update);
    QVERIFY(options->Btn_Check_Update->isEnabled());
    test::click_check_box(options->CB_En_Con);
    QVERIFY(!options->CB_Update->isEnabled());
    // Clearing CB_En_Con disables CB_Update but keeps its check.
    QVERIFY(options->CB_Update->isChecked());
    QVERIFY(!options->Btn_Check_Update->isEnabled());
  }

  void captionsOfTheWindow() {
    TestShell shell;
    shell.start();
    TFSoftOptions* options = shell.windows->FSoftOptions;
    // The captions are checked before the window is ever shown.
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
    // This shell's brand build hides the connection tab and shows its own code.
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
