// Starting the updater: a small fake updater (a shell script) in a temporary program folder is
// started by the real process starter after Ethernet_Update.xml is written, without arguments and
// in the program folder; the configurator continues once it ends, stops waiting after the
// (shortened) limit when it hangs, and says so in an error box when it is missing or cannot be
// started.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gui/boot_tcp_window.h"
#include "gui/process_starter.h"
#include "support/fakes.h"
#include "support/screenshots.h"
#include "support/update_fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::UpdateRig;
namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Writes the fake updater `Ethernet_Update` into the program folder.
void write_updater(const UpdateRig& rig, const std::string& body, bool executable = true) {
  const fs::path path = rig.shell.program() / "Ethernet_Update";
  std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
  fs::permissions(path,
                  executable ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                             : fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
}

// A picture of the waiting dialog for reviewing its layout.
void save_picture(QWidget* dialog) {
  const QString dir = test::screenshot_dir();
  QDir().mkpath(dir);
  dialog->grab().save(QDir(dir).filePath(QStringLiteral("update_device_waiting.png")));
}

// The label of the progress dialog, read while the wait runs.
struct WaitWatcher {
  WaitWatcher() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QProgressDialog*>(w);
        if (dialog != nullptr && dialog->isVisible()) {
          if (!seen) save_picture(dialog);
          seen = true;
          modal = dialog->isModal();
          label = dialog->labelText();
          busy = dialog->minimum() == 0 && dialog->maximum() == 0;
        }
      }
    });
    timer.start();
  }
  QTimer timer;
  bool seen = false;
  bool modal = false;
  bool busy = false;
  QString label;
};

}  // namespace

class StartProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void updaterStartedWithoutArgumentsAfterTheFileIsWritten() {
    UpdateRig rig;
    QProcessStarter starter(60000);
    rig.shell.ctx.services.process = &starter;
    // Relative paths: the updater runs in the program folder.
    write_updater(rig,
                  "printf '%s' \"$#\" > args.txt\n"
                  "pwd > cwd.txt\n"
                  "cp Ethernet_Update.xml seen.xml\n");
    rig.reach_options_page();
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);

    // Back here because the updater ended, not because the minute passed.
    QVERIFY(rig.window->last_start() != nullptr);
    QCOMPARE(rig.window->last_start()->outcome, StartOutcome::Ended);
    QVERIFY(starter.still_running().isEmpty());
    QVERIFY(rig.shell.prompter.errors().isEmpty());
    const fs::path program = rig.shell.program();
    QCOMPARE(read_text(program / "args.txt"), std::string("0"));
    QCOMPARE(
        fs::canonical(fs::path(
            read_text(program / "cwd.txt").substr(0, read_text(program / "cwd.txt").find('\n')))),
        fs::canonical(program));
    // The file was complete when the updater started.
    const std::string written = read_text(program / "Ethernet_Update.xml");
    QVERIFY(written.find("<IP_Address_Dev>127.0.0.1</IP_Address_Dev>") != std::string::npos);
    QCOMPARE(read_text(program / "seen.xml"), written);
    QVERIFY(rig.window->isVisible() && rig.window->P_Options->isVisible());
  }

  void aHangingUpdaterIsNoLongerWaitedForAfterTheLimit() {
    UpdateRig rig;
    QProcessStarter starter(600);
    rig.shell.ctx.services.process = &starter;
    write_updater(rig, "exec sleep 60\n");
    rig.reach_options_page();
    WaitWatcher watcher;
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);

    QCOMPARE(rig.window->last_start()->outcome, StartOutcome::TimedOut);
    // A modal dialog said what it waited for and counted the seconds meanwhile, with a busy
    // indicator rather than a bar towards the limit.
    QVERIFY(watcher.seen);
    QVERIFY(watcher.modal);
    QVERIFY(watcher.busy);
    QVERIFY2(watcher.label.startsWith(QStringLiteral("Waiting for the updater to finish (")),
             qPrintable(watcher.label));
    QVERIFY2(watcher.label.endsWith(QStringLiteral(" s)")), qPrintable(watcher.label));
    QVERIFY2(!watcher.label.contains(QStringLiteral(" of ")), qPrintable(watcher.label));
    QVERIFY(rig.shell.prompter.errors().isEmpty());
    // The window says that the updater still runs.
    QVERIFY(rig.window->L_Update_Result->isVisible());
    QCOMPARE(rig.window->L_Update_Result->text(), rig.shell.ctx.text(1823));
    // The updater keeps running; end it here.
    const QList<qint64> running = starter.still_running();
    QCOMPARE(running.size(), 1);
    ::kill(static_cast<pid_t>(running[0]), SIGKILL);
    QTRY_VERIFY(starter.still_running().isEmpty());
  }

  void startFailures_data() {
    QTest::addColumn<int>("kind");  // 0 missing, 1 not executable
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("outcome");
    QTest::newRow("missing updater")
        << 0 << "Error! Program not found: " << int(StartOutcome::Missing);
    QTest::newRow("updater that cannot be started")
        << 1 << "Error! Program could not be started: " << int(StartOutcome::FailedToStart);
  }

  void startFailures() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(int, outcome);
    UpdateRig rig;
    QProcessStarter starter(60000);
    rig.shell.ctx.services.process = &starter;
    if (kind == 1) write_updater(rig, "exit 0\n", false);
    rig.reach_options_page();
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    QCOMPARE(int(rig.window->last_start()->outcome), outcome);
    QVERIFY(!rig.window->L_Update_Result->isVisible());
    const QString updater = QFileInfo(updater_program(rig.shell.ctx)).filePath();
    QCOMPARE(rig.shell.prompter.errors(), QStringList{message + updater});
    // The parameter file was written before the start was attempted.
    QVERIFY(fs::exists(rig.shell.program() / "Ethernet_Update.xml"));
  }

  // What the updater's exit tells is what the window says, once the updater has ended.
  void theUpdatersExitIsReported_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("success");
    QTest::newRow("0 updated") << "exit 0\n"
                               << "The updater reported success: the device is updated." << true;
    QTest::newRow("1 failed") << "exit 1\n"
                              << "The updater reported a failure: the device was not updated."
                              << false;
    QTest::newRow("2 parameter file")
        << "exit 2\n"
        << "The updater could not use its parameter file: nothing was sent to the device." << false;
    QTest::newRow("3 stopped") << "exit 3\n"
                               << "The updater was stopped before it finished." << false;
    QTest::newRow("an unknown code")
        << "exit 7\n"
        << "The updater ended without a known result (exit code 7)." << false;
    QTest::newRow("killed") << "kill -KILL $$\n"
                            << "The updater ended abnormally." << false;
  }

  void theUpdatersExitIsReported() {
    QFETCH(QString, body);
    QFETCH(QString, said);
    QFETCH(bool, success);
    UpdateRig rig;
    QProcessStarter starter(60000);
    rig.shell.ctx.services.process = &starter;
    write_updater(rig, body.toStdString());
    rig.reach_options_page();
    const QSize before = rig.window->size();
    QVERIFY(!rig.window->L_Update_Result->isVisible());
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    QVERIFY(rig.window->L_Update_Result->isVisible());
    QCOMPARE(rig.window->L_Update_Result->text(), said);
    QCOMPARE(rig.window->L_Update_Result->palette().color(QPalette::WindowText),
             success ? TFBootTCP::kFoundColor : TFBootTCP::kNotFoundColor);
    // The result has its own row: the window grows, the buttons stay below it.
    QVERIFY(rig.window->height() > before.height());
    QVERIFY(rig.window->L_Update_Result->geometry().bottom() + rig.window->P_Options->y() <=
            rig.window->P_Button->y());
    QVERIFY(rig.shell.prompter.errors().isEmpty());
    // Shown again, the window starts without the old result.
    rig.window->hide();
    rig.show();
    QVERIFY(!rig.window->L_Update_Result->isVisible());
    QCOMPARE(rig.window->size(), before);
  }

  // The wait gives up after its limit, the window is usable, and the updater's real result shows
  // when it ends: in the window, or in a box when the window was closed meanwhile.
  void anUpdaterThatOutlivesTheWaitShowsItsRealResult_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("close_window");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("success");
    const QString failed = QStringLiteral(
        "The updater reported a failure: the device was not updated.\n"
        "The updater's last error: the gateway refused the write");
    const QString fail_body = QStringLiteral(
        "echo 'Ethernet_Update: error: the gateway refused the write' >&2\n"
        "echo 'Ethernet_Update: Update failed.' >&2\nexit 1\n");
    QTest::newRow("success, window open")
        << "exit 0\n"
        << false << "The updater reported success: the device is updated." << true;
    QTest::newRow("failure with its reason, window open") << fail_body << false << failed << false;
    QTest::newRow("failure, window closed: a box") << fail_body << true << failed << false;
  }

  void anUpdaterThatOutlivesTheWaitShowsItsRealResult() {
    QFETCH(QString, body);
    QFETCH(bool, close_window);
    QFETCH(QString, said);
    QFETCH(bool, success);
    UpdateRig rig;
    QProcessStarter starter(300);
    rig.shell.ctx.services.process = &starter;
    // Outlives the (shortened) wait, then ends by itself.
    write_updater(rig, "sleep 1.5\n" + body.toStdString());
    rig.reach_options_page();
    QSignalSpy late(rig.window, &TFBootTCP::late_result_shown);
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    QCOMPARE(rig.window->last_start()->outcome, StartOutcome::TimedOut);
    QCOMPARE(rig.window->L_Update_Result->text(), rig.shell.ctx.text(1823));
    // The window is usable meanwhile.
    QVERIFY(rig.window->Btn_Back->isEnabled() && rig.window->Btn_Update->isEnabled());
    if (close_window) rig.window->hide();
    QVERIFY(late.wait(10000));
    QCOMPARE(rig.window->last_start()->outcome, StartOutcome::Ended);
    QVERIFY(starter.still_running().isEmpty());
    if (close_window) {
      QCOMPARE(rig.shell.prompter.errors(), QStringList{said});
    } else {
      QVERIFY(rig.shell.prompter.errors().isEmpty());
      QCOMPARE(rig.window->L_Update_Result->text(), said);
      QCOMPARE(rig.window->L_Update_Result->palette().color(QPalette::WindowText),
               success ? TFBootTCP::kFoundColor : TFBootTCP::kNotFoundColor);
      // The wrapped reason fits above the buttons.
      QVERIFY(rig.window->L_Update_Result->geometry().bottom() + rig.window->P_Options->y() <=
              rig.window->P_Button->y());
      QVERIFY(rig.window->L_Update_Result->heightForWidth(rig.window->L_Update_Result->width()) <=
              rig.window->L_Update_Result->height());
    }
  }

  // Which lines of the updater's standard error name a failure's reason, and how they are kept.
  void errorLinesOfTheUpdater_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("kept");  // "-" none
    QTest::newRow("marked with the program's name")
        << QByteArray("Ethernet_Update: error: TFTP refused") << "TFTP refused";
    QTest::newRow("marked without a name") << QByteArray("error: no answer") << "no answer";
    QTest::newRow("an ordinary log line") << QByteArray("Ethernet_Update: Sending bank.bin") << "-";
    QTest::newRow("the mark inside a sentence")
        << QByteArray("Ethernet_Update: the last error: none") << "-";
    QTest::newRow("control characters removed")
        << QByteArray("Ethernet_Update: error: bad\x1b[31m text\r") << "bad[31m text";
    QTest::newRow("a long line is cut")
        << (QByteArray("error: ") + QByteArray(1000, 'x'))
        << QString(kMaxErrorLine - 1, QLatin1Char('x')) + QChar(0x2026);
  }

  void errorLinesOfTheUpdater() {
    QFETCH(QByteArray, line);
    QFETCH(QString, kept);
    const std::optional<QString> got = error_line_text(line);
    if (kept == QStringLiteral("-")) {
      QVERIFY2(!got, qPrintable(got.value_or(QString())));
    } else {
      QVERIFY(got);
      QCOMPARE(*got, kept);
    }
  }

  // The reason of a failure within the wait: the last marked line, not the log after it.
  void aFailureNamesTheUpdatersLastError() {
    UpdateRig rig;
    QProcessStarter starter(60000);
    rig.shell.ctx.services.process = &starter;
    write_updater(rig,
                  "echo 'Ethernet_Update: error: first problem' >&2\n"
                  "printf 'Ethernet_Update: error: the device did not answer' >&2\n"
                  "echo >&2\necho 'Ethernet_Update: Close this window.' >&2\nexit 1\n");
    rig.reach_options_page();
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    QCOMPARE(rig.window->last_start()->last_error, QStringLiteral("the device did not answer"));
    QCOMPARE(rig.window->L_Update_Result->text(),
             QStringLiteral("The updater reported a failure: the device was not updated.\n"
                            "The updater's last error: the device did not answer"));
  }

  void brandBuildsStartTheirOwnUpdater() {
    UpdateRig rig(1003);
    QCOMPARE(QFileInfo(updater_program(rig.shell.ctx)).fileName(),
             QStringLiteral("Ethernet_Update_Quorvan"));
    QCOMPARE(QFileInfo(updater_program(rig.shell.ctx)).absolutePath(),
             QFileInfo(QString::fromStdString(rig.shell.program().string())).absoluteFilePath());
  }
};

QTEST_MAIN(StartProgramTest)
#include "start_program_test.moc"
