// An installed program: the program folder is not writable, so the configurations, the settings
// and the updater's parameter file go to the user's data folder ($XDG_DATA_HOME/Orvendal), the
// shipped language files are still offered, and nothing is written beside the program.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "core/settings/settings.h"
#include "core/update/updater_params.h"
#include "gui/about_dialog.h"
#include "gui/boot_tcp_window.h"
#include "gui/main_window.h"
#include "gui/new_project_dialog.h"
#include "gui/support/fakes.h"
#include "gui/support/update_fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::paths_under;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

// Adds or removes only the write bits for owner, group and others and leaves read and execute as
// they are. The folder stays readable and listable, but nothing can be created or changed in it.
void set_writable(const fs::path& folder, bool writable) {
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(folder, write, writable ? fs::perm_options::add : fs::perm_options::remove);
}

}  // namespace

class InstalledModeTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // Each test gets its own empty data folder. Replacing the pointer deletes the previous
    // temporary folder, and XDG_DATA_HOME points at the new one before any shell starts.
    data_home_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", data_home_->path().toUtf8());
  }
  // Unset after each test so that nothing run later inherits a folder that is deleted once
  // data_home_ is replaced.
  void cleanup() { qunsetenv("XDG_DATA_HOME"); }

  void newConfigurationAndClosingWorkFromAReadOnlyProgramFolder() {
    TestShell shell;
    QVERIFY(shell.copy_shipped_language("Italiano.lng"));
    fs::create_directories(shell.program() / "MASTER");
    // The folder the program is expected to choose as its data folder: the Orvendal subfolder of
    // XDG_DATA_HOME.
    const fs::path data = fs::path(data_home_->path().toStdString()) / "Orvendal";
    // The user chose Italiano in an earlier run: the settings are in the data folder, the
    // language file only in the program folder.
    fs::create_directories(data);
    // write_settings reports success with a false value, so the negation asserts that the settings
    // were written.
    QVERIFY(!write_settings(data / "Orvendal.xml", [] {
      Settings s;
      s.Current_Language = "Italiano";
      return s;
    }()));
    // The folder is made read-only only after the test's own files (the language file, MASTER) are
    // in place. The snapshot taken next is compared at the end to show the run added or changed no
    // path beside the program.
    set_writable(shell.program(), false);
    const auto before = paths_under(shell.program());

    shell.start();
    shell.main().show();
    // The read-only program folder is what makes this an installed run. The data paths move to the
    // data folder, while MASTER stays in the program folder.
    QVERIFY(shell.ctx.folders.installed());
    QCOMPARE(shell.ctx.folders.data, data);
    QCOMPARE(shell.ctx.folders.master, shell.program() / "MASTER");
    QCOMPARE(shell.ctx.settings.Current_Language, std::string("Italiano"));
    QVERIFY(fs::is_directory(data / "PROJECTS"));

    TFNew_Project* dialog = shell.windows->FNew_Project;
    // The handler is registered before Btn_New is clicked because that click is what shows the
    // dialog. The handler types the name and presses OK.
    test::when_shown(dialog, [dialog] {
      QTest::keyClicks(dialog->E_New_Proj, QStringLiteral("Plant A"));
      QTest::mouseClick(dialog->Btn_OK, Qt::LeftButton);
    });
    QTest::mouseClick(shell.main().Btn_New, Qt::LeftButton);
    // The new configuration and its bin folder are created under the data folder's PROJECTS, not
    // beside the program.
    QCOMPARE(shell.ctx.Conf_Folder, data / "PROJECTS" / "Plant A");
    QVERIFY(fs::is_directory(data / "PROJECTS" / "Plant A" / "bin"));

    TFAbout* about = shell.windows->FAbout;
    about->show();
    // The tooltip holds the full data path. The Italian label wording shows that the language file
    // was taken from the program folder.
    QCOMPARE(about->L_Data_Folder->toolTip(), QString::fromStdString(data.string()));
    QVERIFY(about->L_Data_Folder->text().startsWith(QStringLiteral("Configurazioni")));
    about->hide();

    QTest::mouseClick(shell.main().Btn_Close, Qt::LeftButton);
    QCOMPARE(shell.prompter.errors(), QStringList());
    // Closing writes the settings into the data folder, with the configuration just made and the
    // language unchanged.
    const Settings saved = read_settings(data / "Orvendal.xml");
    QCOMPARE(saved.Conf_Name, std::string("Plant A"));
    QCOMPARE(saved.Current_Language, std::string("Italiano"));

    QVERIFY(paths_under(shell.program()) == before);
    // Write access is given back so the shell's temporary program folder can be removed.
    set_writable(shell.program(), true);
  }

  void updateDeviceWritesTheParameterFileIntoTheDataFolder() {
    test::UpdateRig rig;
    const fs::path data = fs::path(data_home_->path().toStdString()) / "Orvendal";
    // Here the installed layout is set directly instead of through a read-only folder.
    // create_program_folders then makes the folders that layout needs.
    rig.shell.ctx.folders = installed_folders_for(rig.shell.program(), data);
    create_program_folders(rig.shell.ctx.folders);
    const auto before = paths_under(rig.shell.program());
    rig.reach_options_page();
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);

    // The parameter file is read back from the data folder, not from the program folder.
    const auto read = read_updater_parameters(data / "Ethernet_Update.xml");
    // The error text is only read when the result failed.
    QVERIFY2(read.ok(), read.ok() ? "" : read.error().message.c_str());
    // The firmware stays where it was installed; the updater is the installed one.
    QCOMPARE(read->Operations.at(0).Ope_FileName,
             (rig.shell.program() / "MASTER" / "FWK-04.sim").string());
    // Exactly one program was started, and it is the updater that sits in the program folder.
    QCOMPARE(rig.starter.starts.size(), std::size_t(1));
    QCOMPARE(rig.starter.starts[0].program,
             QString::fromStdString((rig.shell.program() / "Ethernet_Update").string()));
    QVERIFY(paths_under(rig.shell.program()) == before);
  }

 private:
  std::unique_ptr<QTemporaryDir> data_home_;
};

QTEST_MAIN(InstalledModeTest)
#include "installed_mode_test.moc"
