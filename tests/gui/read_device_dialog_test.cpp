// "Read from device..." of the Open Configuration window against the simulated gateway on
// loopback addresses of its own (127.0.0.50 to 127.0.0.55): the new configuration compiles to
// the image the gateway holds and is opened; every failure names what and where and leaves no
// folder behind.
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/image/image_compiler.h"
#include "core/projects/projects.h"
#include "gui/main_window.h"
#include "gui/open_conf_dialog.h"
#include "gui/read_device_dialog.h"
#include "gui/support/fakes.h"
#include "gui/support/screenshots.h"
#include "gui/support/update_fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::ScriptedEchoClient;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

const fs::path kPrograms = ORVENDAL_PROGRAM_DIR;

// The image of tests/e2e/data/type4.
std::vector<uint8_t> sample_image() {
  auto image =
      compile_image(fs::path(ORVENDAL_SOURCE_DIR) / "tests" / "e2e" / "data" / "type4", 4, '.');
  return image ? image->bytes : std::vector<uint8_t>{};
}

// gateway-sim on `address` whose flash holds `image` at the configuration address of type 4.
class Simulator {
 public:
  Simulator(const QString& address, const std::vector<uint8_t>& image) {
    std::vector<uint8_t> flash(std::size_t{512} * 1024, 0xFF);
    std::copy(image.begin(), image.end(), flash.begin() + 0x62000);
    const fs::path file = fs::path(dir_.path().toStdString()) / "flash.bin";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(flash.data()),
               static_cast<std::streamsize>(flash.size()));
    process_.setProgram(QString::fromStdString((kPrograms / "gateway-sim").string()));
    process_.setArguments({"--address", address, "--flash", QString::fromStdString(file.string())});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += process_.readAll(); });
  }
  ~Simulator() {
    process_.kill();
    process_.waitForFinished(3000);
  }
  bool start() {
    process_.start();
    QElapsedTimer clock;
    clock.start();
    while (!log_.contains("] ready\n") && clock.elapsed() < 5000) {
      if (process_.state() == QProcess::NotRunning) return false;
      QTest::qWait(20);
    }
    return log_.contains("] ready\n");
  }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  QByteArray log_;
};

void type_address(TFReadDevice* d, const QString& address) {
  const QStringList octets = address.split('.');
  QLineEdit* edits[] = {d->E_IP1, d->E_IP2, d->E_IP3, d->E_IP4};
  for (int i = 0; i < 4; ++i)
    edits[i]->setText(octets.value(i));
}

// The dialog on its own, filled and read; waits until the read has ended.
void read(TFReadDevice& d, const QString& address, const QString& name) {
  d.show();
  type_address(&d, address);
  d.E_Name->setText(name);
  QTest::mouseClick(d.Btn_Read, Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!d.busy(), 20000);
}

// A started shell whose every ping is answered at once.
struct AnsweredShell : TestShell {
  AnsweredShell() {
    echo.then = ScriptedEchoClient::reply();
    ctx.services.echo = &echo;
    start();
  }
  test::FakePingClock clock;
  ScriptedEchoClient echo{&clock};
};

std::string file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

class ReadDeviceDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void newConfigurationCompilesToTheImageAndIsOpened() {
    const auto image = sample_image();
    QVERIFY(!image.empty());
    Simulator sim("127.0.0.50", image);
    QVERIFY(sim.start());
    AnsweredShell shell;
    shell.ctx.settings.Last_IP_Address = "127.0.0.50";
    TFOpenConf* open = shell.windows->FOpenConf;
    bool filled = false;
    QStringList shown;  // what the dialogs showed, compared once they are closed
    // The reader is modal inside the Open Configuration window's click: a timer finds it.
    auto* finder = new QTimer;
    finder->setInterval(20);
    QObject::connect(finder, &QTimer::timeout, [&, finder] {
      auto* d = open->findChild<TFReadDevice*>();
      if (d == nullptr || !d->isVisible() || filled) return;
      finder->stop();
      finder->deleteLater();
      shown << d->E_IP1->text() << d->E_IP4->text() << d->Btn_Read->text();
      d->E_Name->setText(QStringLiteral("from gateway"));
      test::save_screenshot(d, "read_device_dialog");
      filled = true;
      QTest::mouseClick(d->Btn_Read, Qt::LeftButton);
    });
    test::when_shown(open, [&] {
      shown << open->Btn_Read_Device->text();
      finder->start();
      QTest::mouseClick(open->Btn_Read_Device, Qt::LeftButton);
    });
    QTest::mouseClick(shell.main().Btn_Open, Qt::LeftButton);
    QVERIFY(filled);
    // The button, then the last address used in the four octet fields.
    QCOMPARE(shown, (QStringList{"Read from device\u2026", "127", "50", "Read"}));
    QVERIFY2(shell.prompter.errors().isEmpty(), qPrintable(shell.prompter.errors().join("\n")));
    QCOMPARE(shell.echo.hosts, QStringList{"127.0.0.50"});
    // Opened as the active configuration.
    const fs::path folder = shell.projects() / "from gateway";
    QCOMPARE(QString::fromStdString(shell.ctx.Conf_Folder.string()),
             QString::fromStdString(folder.string()));
    QCOMPARE(QString::fromStdString(shell.ctx.settings.Conf_Name), QStringLiteral("from gateway"));
    auto again = compile_image(folder, 4, '.');
    QVERIFY(again);
    QVERIFY(again->bytes == image);
    QCOMPARE(file_bytes(folder / "bin" / "bank.bin"), std::string(image.begin(), image.end()));
  }

  void failuresSayWhatAndWhereAndLeaveNoFolder() {
    const auto image = sample_image();
    std::vector<uint8_t> refused = image;
    refused[24576 + 40] ^= 1;  // the general parameter block no longer adds up
    Simulator good("127.0.0.51", image);
    Simulator bad("127.0.0.52", refused);
    QVERIFY(good.start());
    QVERIFY(bad.start());
    struct Case {
      const char* name;
      const char* address;
      const char* config;
      const char* echo;  // ScriptedEchoClient::script_of
      QString says;
    };
    const Case cases[] = {
        {"address", "127.0.0", "fresh", "R", "Error!!! Check the Ip Address"},
        {"name taken", "127.0.0.51", "taken", "R", ""},
        {"no ping", "127.0.0.51", "fresh", "T", "No gateway answers the ping at 127.0.0.51"},
        {"silent", "127.0.0.53", "fresh", "R",
         "The configuration could not be read from 127.0.0.53: no device answers at 127.0.0.53"},
        {"refused image", "127.0.0.52", "fresh", "R",
         "No configuration can be made of the image read from 127.0.0.52: the general parameter "
         "block's sum is"},
    };
    for (const Case& c : cases) {
      TestShell shell;
      fs::create_directories(shell.projects() / "taken");
      test::FakePingClock clock;
      ScriptedEchoClient echo(&clock);
      echo.script = ScriptedEchoClient::script_of(QString::fromLatin1(c.echo));
      shell.ctx.services.echo = &echo;
      shell.start();
      TFReadDevice d(shell.ctx);
      read(d, QString::fromLatin1(c.address), QString::fromLatin1(c.config));
      const QStringList errors = shell.prompter.errors();
      QVERIFY2(errors.size() == 1, c.name);
      const QString expected = c.says.isEmpty() ? shell.ctx.text(31) : c.says;
      QVERIFY2(errors[0].startsWith(expected),
               qPrintable(QString::fromLatin1(c.name) + ": " + errors[0]));
      QVERIFY2(!d.isHidden(), c.name);  // the user may correct and read again
      QVERIFY2(!fs::exists(shell.projects() / "fresh"), c.name);
      QVERIFY2(fs::exists(shell.projects() / "taken"), c.name);
      QVERIFY(d.Btn_Read->isEnabled());
    }
  }

  // Closed while the read runs (no gateway answers at 127.0.0.55, so it takes seconds), by its
  // Cancel button or by going away with its parent: no half-made configuration stays.
  void closingDuringTheReadLeavesNoFolder() {
    for (const bool destroyed : {false, true}) {
      AnsweredShell shell;
      auto* d = new TFReadDevice(shell.ctx);
      d->show();
      type_address(d, QStringLiteral("127.0.0.55"));
      d->E_Name->setText(QStringLiteral("half made"));
      QTest::mouseClick(d->Btn_Read, Qt::LeftButton);
      QTRY_VERIFY(d->L_Status->text().startsWith(shell.ctx.text(1768)));
      QVERIFY(fs::exists(shell.projects() / "half made"));
      if (destroyed) {
        delete d;
      } else {
        QTest::mouseClick(d->Btn_Cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(d->isHidden(), 10000);
        QVERIFY(shell.prompter.errors().isEmpty());
        delete d;
      }
      QVERIFY2(!fs::exists(shell.projects() / "half made"), destroyed ? "destroyed" : "cancelled");
    }
  }
};

QTEST_MAIN(ReadDeviceDialogTest)
#include "read_device_dialog_test.moc"
