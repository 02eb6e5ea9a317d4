// Pictures of the program's windows in English and in Italiano, written as PNG files into the
// folder named by ORVENDAL_SCREENSHOT_DIR, for the README and for reviewing the layout.
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "gui/about_dialog.h"
#include "gui/main_window.h"
#include "gui/new_project_dialog.h"
#include "gui/open_conf_dialog.h"
#include "gui/soft_options_dialog.h"
#include "gui/support/fakes.h"
#include "gui/support/screenshots.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::save_screenshot;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

// Shows each window of a started test shell and captures it under a name ending in the language. A
// call to take_all yields seven pictures per language: the main window empty and then with Plant A
// opened, the new-configuration dialog with a typed name, the open-configuration dialog, the
// options window on two tabs, and the about box. Each picture comes through save, which shows the
// window before capturing it; each dialog is hidden again before the next is taken.
void save(QWidget* window, const QString& name) {
  window->show();
  save_screenshot(window, name);
}

// Every window of a shell in the language `language` ("English" or a shipped file).
void take_all(const QString& language) {
  TestShell shell;
  for (const char* file :
       {"Italiano.lng", "Deutsch.lng", "Italiano.bmp", "Deutsch.bmp", "DefaultFlag.bmp"}) {
    shell.copy_shipped_language(file);
  }
  // The settings file is written before shell.start(), so the chosen language is in place when the
  // shell starts.
  shell.write("Orvendal.xml", "<Conf_Settings><lastlang><language>" + language.toStdString() +
                                  "</language></lastlang></Conf_Settings>");
  // The address the shipped build shows; the update check stays off, nothing is contacted.
  shell.ctx.maker_url = "http://www.arvelon.example";
  // Two configuration folders, each with a bin folder, give the configuration pictures something
  // to show.
  fs::create_directories(shell.projects() / "Plant A" / "bin");
  fs::create_directories(shell.projects() / "Plant B" / "bin");
  shell.start();
  // For "English" this gives "_english", so the first picture is named "main_window_english".
  const QString suffix = QStringLiteral("_") + language.toLower();
  TFOrvendaleFirmWare& main = shell.main();
  save(&main, QStringLiteral("main_window") + suffix);

  // Plant A is set as current before the Open click, so confirming with OK leaves it open in the
  // main window.
  shell.ctx.settings.Conf_Name = "Plant A";
  shell.ctx.Conf_Folder = shell.projects() / "Plant A";
  TFOpenConf* open = shell.windows->FOpenConf;
  // Registered before the click, because the click only returns once the dialog it opens has been
  // closed by this callback.
  test::when_shown(open, [open] { QTest::mouseClick(open->Btn_OK, Qt::LeftButton); });
  QTest::mouseClick(main.Btn_Open, Qt::LeftButton);
  save(&main, QStringLiteral("main_window_plant_a") + suffix);

  TFNew_Project* create = shell.windows->FNew_Project;
  create->show();
  QTest::keyClicks(create->E_New_Proj, QStringLiteral("Plant C"));
  save(create, QStringLiteral("new_configuration") + suffix);
  create->hide();

  // The same dialog is shown again here without being clicked through.
  save(open, QStringLiteral("open_configuration") + suffix);
  open->hide();

  TFSoftOptions* options = shell.windows->FSoftOptions;
  save(options, QStringLiteral("options_language") + suffix);
  options->PC_Options->setCurrentWidget(options->TS_Con_Options);
  options->CB_En_Con->setChecked(true);
  options->CB_Update->setChecked(true);
  // Called after both boxes are checked, so the connection tab is captured with whatever it
  // derives from them.
  options->Update_CheckBox();
  save(options, QStringLiteral("options_connection") + suffix);
  options->hide();

  save(shell.windows->FAbout, QStringLiteral("about") + suffix);
  shell.windows->FAbout->hide();
}

}  // namespace

class ScreenshotsTest : public QObject {
  Q_OBJECT

 private slots:

  void english() { take_all(QStringLiteral("English")); }

  void italiano() {
    // Only the English pictures can be taken when the Italian language file is not in the source
    // tree.
    if (!fs::exists(fs::path(ORVENDAL_SOURCE_DIR) / "resources" / "LANGUAGE" / "Italiano.lng")) {
      QSKIP("Italiano.lng is not shipped yet");
    }
    take_all(QStringLiteral("Italiano"));
  }
};

QTEST_MAIN(ScreenshotsTest)
#include "screenshots_test.moc"
