// The "Update Device" step of the main window: the image of a configuration without documents
// is compiled into bin/bank.bin and the Update Device window opens prefilled (and pings nothing);
// a document that stops the compilation, or a bank.bin that cannot be written, is shown in an
// error box, leaves the old file as it was and opens no window.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "gui/boot_tcp_window.h"
#include "gui/main_window.h"
#include "support/fakes.h"
#include "support/update_fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::FakePingClock;
using orv::gui::test::ScriptedEchoClient;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Counts the showings of a window.
class ShowCounter : public QObject {
 public:
  explicit ShowCounter(QWidget* window) { window->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Show) ++shown;
    return false;
  }
  int shown = 0;
};

// A shell with the configuration "Plant A" active and a scripted echo client that records every
// target.
struct Road {
  Road() {
    shell.ctx.services.echo = &echo;
    fs::create_directories(conf() / "bin");
    shell.start();
    shell.ctx.settings.Conf_Name = "Plant A";
    shell.ctx.Conf_Folder = conf();
    shell.main().Set_Files();
  }
  fs::path conf() const { return shell.projects() / "Plant A"; }
  fs::path bank() const { return conf() / "bin" / "bank.bin"; }
  TFBootTCP* window() const { return shell.windows->FBootTCP; }

  TestShell shell;
  FakePingClock clock;
  ScriptedEchoClient echo{&clock};
};

}  // namespace

class UpdateDeviceTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutDocumentsWritesTheImageAndOpensTheWindowPrefilled() {
    Road road;
    QStringList edits;
    bool on_address_page = false;
    test::when_shown(road.window(), [&] {
      TFBootTCP* w = road.window();
      edits = {w->E_IP1->text(), w->E_IP2->text(), w->E_IP3->text(), w->E_IP4->text()};
      on_address_page = w->P_Address->isVisible();
      w->reject();
    });
    QTest::mouseClick(road.shell.main().Btn_CreateBin, Qt::LeftButton);

    QCOMPARE(edits, (QStringList{"192", "168", "2", "205"}));
    QVERIFY(on_address_page);
    QVERIFY(road.echo.hosts.isEmpty());  // prefilled only: the default address is never pinged
    QVERIFY(road.shell.prompter.errors().isEmpty());
    const std::string image = read_bytes(road.bank());
    QCOMPARE(image.size(), std::size_t(26624));
    // The first KNX record in its initial state, and the sum that closes the image.
    QCOMPARE(image.substr(0, 24), std::string(20, '\0') + std::string("\x00\x00\x80\x3F", 4));
    QCOMPARE(image.substr(26620), std::string("\x28\x11\x00\x00", 4));
  }

  void failures_data() {
    QTest::addColumn<int>("kind");  // 0 malformed ParGen.xml, 1 bin is a file
    QTest::addColumn<QString>("inMessage");
    QTest::newRow("ParGen.xml not well-formed") << 0 << "ParGen.xml";
    QTest::newRow("bank.bin cannot be written") << 1 << "bin";
  }

  void failures() {
    QFETCH(int, kind);
    QFETCH(QString, inMessage);
    Road road;
    const std::string old_image = "the image of an earlier compilation";
    fs::path untouched;
    if (kind == 0) {
      std::ofstream(road.conf() / "ParGen.xml") << "<ParGen><Modbus_TCP_Slave_IP1>1</ParGen>";
      std::ofstream(road.bank(), std::ios::binary) << old_image;
      untouched = road.bank();
    } else {
      fs::remove_all(road.conf() / "bin");
      std::ofstream(road.conf() / "bin", std::ios::binary) << old_image;
      untouched = road.conf() / "bin";
    }
    ShowCounter counter(road.window());
    QTest::mouseClick(road.shell.main().Btn_CreateBin, Qt::LeftButton);

    QCOMPARE(road.shell.prompter.errors().size(), 1);
    QVERIFY2(road.shell.prompter.errors()[0].contains(inMessage),
             qPrintable(road.shell.prompter.errors()[0]));
    QCOMPARE(read_bytes(untouched), old_image);
    QCOMPARE(counter.shown, 0);
    QVERIFY(!road.window()->isVisible());
  }

  void withoutAConfigurationNothingIsCompiled() {
    Road road;
    road.shell.ctx.Conf_Folder.clear();
    ShowCounter counter(road.window());
    QTest::mouseClick(road.shell.main().Btn_CreateBin, Qt::LeftButton);
    QCOMPARE(road.shell.prompter.errors(), QStringList{QStringLiteral("Error! Project not Valid")});
    QVERIFY(!fs::exists(road.bank()));
    QCOMPARE(counter.shown, 0);
  }
};

QTEST_MAIN(UpdateDeviceTest)
#include "update_device_test.moc"
