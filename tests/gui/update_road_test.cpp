// The whole road of an update on one machine, through the real windows: "Update Device" in the
// main window compiles "Plant A" into bin/bank.bin, the Update Device window pings the gateway,
// "Next" and "Execute update firmware" write Ethernet_Update.xml and start the real updater, which
// brings the firmware and bank.bin to a simulated gateway while the configurator waits for it with
// its progress dialog. When the wait returns, the gateway's flash holds both files byte for byte.
//
// The simulated gateway listens on 127.0.0.9 only. That address belongs to this test: the shell
// end-to-end tests use 127.0.0.21 to 127.0.0.29 and the other tests 127.0.0.1 and 127.0.0.2, so
// they may run at the same time without fighting over the ports. Nothing in this test is sent
// outside 127.0.0.0/8: the echo client below refuses any other target, and the prefilled
// default address is replaced before the first ping.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "core/update/echo_client.h"
#include "core/update/updater_params.h"
#include "gui/boot_tcp_window.h"
#include "gui/echo.h"
#include "gui/main_window.h"
#include "gui/process_starter.h"
#include "support/fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::TestShell;
namespace fs = std::filesystem;

namespace {

// The simulated gateway's address, as four octets typed into E_IP1 to E_IP4.
const QStringList kGatewayOctets = {"127", "0", "0", "9"};
const QString kGatewayAddress = kGatewayOctets.join('.');

// Every wait of the road is bounded; together they stay well under a minute.
constexpr int kSimulatorReadyMs = 5000;
constexpr int kPingMs = 5000;
constexpr int kUpdaterLimitMs = 40000;  // the wait's limit of the process starter
constexpr int kWindowShownMs = 10000;

const fs::path kBuildPrograms = ORVENDAL_PROGRAM_DIR;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool is_loopback(const QString& host) {
  const auto octets = parse_device_address(host.toStdString());
  return octets.has_value() && (*octets)[0] == 127;
}

// The ping of the road. Every target is recorded; a target outside 127.0.0.0/8 is refused here
// and never reaches a socket. The loopback targets go to the system's real ICMP echo when this
// machine lets the test ping (a probe of 127.0.0.1 answers); many test machines allow neither an
// unprivileged ICMP socket nor a raw one, and there the gateway's address is answered as found
// and every other address as silent. The ping loop and the real client have their own tests; what
// matters on this road is that a found device opens the way to "Next".
class LoopbackEcho : public EchoClient {
 public:
  LoopbackEcho() {
    if (icmp_echo("127.0.0.1").outcome == EchoOutcome::Found)
      real_ = std::make_unique<SystemEchoClient>();
  }

  void echo(const QString& host, Done done) override {
    hosts.append(host);
    EchoResult result;
    if (!is_loopback(host)) {
      result.outcome = EchoOutcome::CannotPing;
      result.detail = "refused by the test: not a loopback address";
    } else if (real_) {
      return real_->echo(host, std::move(done));
    } else if (host.trimmed() == kGatewayAddress) {
      result.outcome = EchoOutcome::Found;
      result.bytes_received = kEchoPayload.size();
    }
    QTimer::singleShot(0, [result, done = std::move(done)] { done(result); });
  }

  bool real() const { return real_ != nullptr; }
  QStringList hosts;

 private:
  std::unique_ptr<SystemEchoClient> real_;
};

// gateway-sim of product type 4 on the gateway's address, its flash in a temporary folder; stopped
// when this goes out of scope, so a failing check never leaves it running.
class Simulator {
 public:
  explicit Simulator(const fs::path& flash) {
    process_.setProgram(QString::fromStdString((kBuildPrograms / "gateway-sim").string()));
    process_.setArguments({"--address", kGatewayAddress, "--product-type", "4", "--flash",
                           QString::fromStdString(flash.string())});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setStandardInputFile(QProcess::nullDevice());
    QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += process_.readAll(); });
  }
  ~Simulator() { stop(); }

  // Starts it and waits until it listens ("] ready" in its log).
  bool start() {
    process_.start();
    if (!process_.waitForStarted(kSimulatorReadyMs)) return false;
    QElapsedTimer clock;
    clock.start();
    while (!log_.contains("] ready\n") && clock.elapsed() < kSimulatorReadyMs) {
      if (process_.state() == QProcess::NotRunning) return false;
      QTest::qWait(20);
    }
    return log_.contains("] ready\n");
  }

  void stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();  // SIGTERM: the simulator ends its loop and says so
    if (!process_.waitForFinished(3000)) {
      process_.kill();
      process_.waitForFinished(3000);
    }
    log_ += process_.readAll();
  }

  QString log() const { return QString::fromUtf8(log_); }

 private:
  QProcess process_;
  QByteArray log_;
};

// Counts the showings of the progress dialog (any widget of that object name) in the application.
class ShowWatcher : public QObject {
 public:
  explicit ShowWatcher(QString name) : name_(std::move(name)) { qApp->installEventFilter(this); }
  ~ShowWatcher() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->objectName() == name_ &&
        qobject_cast<QProgressDialog*>(watched) != nullptr) {
      ++shown;
    }
    return false;
  }
  int shown = 0;

 private:
  QString name_;
};

// What the road saw inside the modal windows (checked after they have closed).
struct Seen {
  bool window_shown = false;
  QStringList prefill;
  QString verdict;
  bool found = false;
  bool options_page = false;
  std::optional<StartOutcome> outcome;
  QString result;  // what the window said about the updater's end
  qint64 update_ms = 0;
};

const char* outcome_name(std::optional<StartOutcome> outcome) {
  if (!outcome) return "none (Execute not reached)";
  switch (*outcome) {
    case StartOutcome::Ended:
      return "Ended";
    case StartOutcome::TimedOut:
      return "TimedOut";
    case StartOutcome::Missing:
      return "Missing";
    case StartOutcome::FailedToStart:
      return "FailedToStart";
  }
  return "?";
}

}  // namespace

class UpdateRoadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The updater inherits these: no display of its own, and it ends by itself when done.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ORVENDAL_UPDATER_AUTOCLOSE", "1");
    for (const char* built : {"Ethernet_Update", "gateway-sim", "MASTER/FWK-04.sim"}) {
      QVERIFY2(fs::exists(kBuildPrograms / built), built);
    }
  }

  void updateDeviceReachesTheSimulatedGateway() {
    // The program folder: the real updater (a copy: it reads its parameter file from the folder
    // it really lives in) and the firmware file in MASTER.
    TestShell shell;
    const fs::path program = shell.program();
    fs::create_directories(program / "MASTER");
    fs::copy_file(kBuildPrograms / "Ethernet_Update", program / "Ethernet_Update");
    fs::permissions(program / "Ethernet_Update", fs::perms::owner_all, fs::perm_options::add);
    fs::copy_file(kBuildPrograms / "MASTER" / "FWK-04.sim", program / "MASTER" / "FWK-04.sim");

    // "Plant A": its communication parameters and three KNX objects.
    const fs::path conf = shell.projects() / "Plant A";
    shell.write("PROJECTS/Plant A/ParGen.xml",
                "<Par_Gen><KNX_TYPE>0</KNX_TYPE><KNX_ID_DEV>1.1.42</KNX_ID_DEV>"
                "<Modbus_TCP_Slave_Port>502</Modbus_TCP_Slave_Port>"
                "<Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1>"
                "<Modbus_TCP_Slave_IP2>4</Modbus_TCP_Slave_IP2>"
                "<Modbus_TCP_Slave_IP3>7</Modbus_TCP_Slave_IP3>"
                "<Modbus_TCP_Slave_IP4>33</Modbus_TCP_Slave_IP4></Par_Gen>\n"
                "<!--SW_VERSION = 1.204-->\n");
    const std::string row_start = "    <row Enable=\"Y\" Source_Address=\"1.1.42\" ";
    const std::string row_end =
        "Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" Extended=\"N\" ReTest=\"N\" "
        "On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" Poll_Time=\"\" Bit_Mode=\"No\" "
        "Length=\"2\" TimeOut=\"0\" ";
    shell.write("PROJECTS/Plant A/KNX_SetAccess.xml",
                "<BACnet_to_KNX>\n  <KNX_in_Read />\n  <KNX_in_Write>\n" + row_start +
                    "Destination_Address=\"2/0/1\" APCI=\"Write\" " + row_end +
                    "Position=\"0\" Mnemonic=\"hall lights\" />\n" + row_start +
                    "Destination_Address=\"2/0/2\" APCI=\"Write\" " + row_end +
                    "Position=\"2\" Mnemonic=\"blinds\" />\n" + row_start +
                    "Destination_Address=\"2/0/3\" APCI=\"Read\" " + row_end +
                    "Position=\"4\" Mnemonic=\"outside temperature\" />\n" +
                    "  </KNX_in_Write>\n</BACnet_to_KNX>\n<!--SW_VERSION = 1.204-->\n");
    fs::create_directories(conf / "bin");

    // The real services of the road: the echo above and the process starter with a bounded wait.
    LoopbackEcho echo;
    QProcessStarter starter(kUpdaterLimitMs);
    shell.ctx.services.echo = &echo;
    shell.ctx.services.process = &starter;
    shell.start();
    shell.ctx.settings.Conf_Name = "Plant A";
    shell.ctx.Conf_Folder = conf;
    shell.main().Set_Files();
    qInfo("ping through %s", echo.real() ? "the system's ICMP echo"
                                         : "the loopback stand-in (this system allows no ping)");

    QTemporaryDir gateway_dir;
    QVERIFY(gateway_dir.isValid());
    const fs::path flash = fs::path(gateway_dir.path().toStdString()) / "flash.bin";
    Simulator simulator(flash);
    QVERIFY2(simulator.start(), qPrintable(simulator.log()));

    // The progress dialog of the wait, seen from outside while Execute runs.
    Seen seen;
    ShowWatcher wait_dialog(QStringLiteral("WaitDialog"));

    // Inside the modal Update Device window: replace the prefilled address, ping, Next, Execute.
    TFBootTCP* window = shell.windows->FBootTCP;
    test::when_shown(
        window,
        [&] {
          seen.window_shown = true;
          QLineEdit* edits[] = {window->E_IP1, window->E_IP2, window->E_IP3, window->E_IP4};
          for (int i = 0; i < 4; ++i) {
            seen.prefill.append(edits[i]->text());
            edits[i]->selectAll();
            QTest::keyClicks(edits[i], kGatewayOctets[i]);
          }
          QSignalSpy finished(window, &TFBootTCP::ping_finished);
          QTest::mouseClick(window->Btn_Ping, Qt::LeftButton);
          if (window->ping_running()) finished.wait(kPingMs);
          seen.verdict = window->LPing->text();
          seen.found = window->Esegui_Ping;
          QTest::mouseClick(window->Btn_Next, Qt::LeftButton);
          seen.options_page = window->P_Options->isVisible();
          if (seen.options_page) {
            QElapsedTimer clock;
            clock.start();
            QTest::mouseClick(window->Btn_Update, Qt::LeftButton);  // returns when the wait ends
            seen.update_ms = clock.elapsed();
            if (window->last_start() != nullptr) seen.outcome = window->last_start()->outcome;
            seen.result =
                window->L_Update_Result->isVisible() ? window->L_Update_Result->text() : QString();
          }
          window->reject();
        },
        kWindowShownMs);
    QTest::mouseClick(shell.main().Btn_CreateBin, Qt::LeftButton);

    // An updater that outlived its wait is ended here: it is this test's own process.
#ifdef Q_OS_UNIX
    for (const qint64 pid : starter.still_running())
      ::kill(static_cast<pid_t>(pid), SIGKILL);
#endif
    simulator.stop();
    const QString sim_log = simulator.log();

    QVERIFY2(shell.prompter.errors().isEmpty(), qPrintable(shell.prompter.errors().join('\n')));
    QVERIFY(seen.window_shown);
    // No address used before: the gateway's own address from Set Communication is offered.
    QCOMPARE(seen.prefill, (QStringList{"10", "4", "7", "33"}));
    // Only the gateway's address was pinged: never the prefilled one.
    QVERIFY(!echo.hosts.isEmpty());
    for (const QString& host : echo.hosts)
      QCOMPARE(host, kGatewayAddress);
    QCOMPARE(seen.verdict, QStringLiteral("Device Found!"));
    QVERIFY(seen.found);
    QVERIFY(seen.options_page);
    QCOMPARE(shell.ctx.settings.Last_IP_Address, kGatewayAddress.toStdString());

    // The configurator waited for the updater, which ended within the limit.
    QVERIFY2(seen.outcome == StartOutcome::Ended, outcome_name(seen.outcome));
    QCOMPARE(seen.result, QStringLiteral("The updater reported success: the device is updated."));
    QVERIFY(wait_dialog.shown > 0);
    QVERIFY(starter.still_running().isEmpty());
    qInfo("the updater ran %lld ms", static_cast<long long>(seen.update_ms));

    // What the updater was told: both transfers of the product type, to the gateway's address.
    const auto params = read_updater_parameters(updater_parameter_path(program));
    QVERIFY2(params.ok(), params.ok() ? "" : params.error().message.c_str());
    QCOMPARE(QString::fromStdString(params->IP_Address_Dev), kGatewayAddress);
    QCOMPARE(params->Operations.size(), std::size_t(2));
    const UpdaterOperation& firmware = params->Operations[0];
    const UpdaterOperation& configuration = params->Operations[1];
    const UpdaterTypeValues* values = updater_type_values(4);
    QVERIFY(values != nullptr);
    QCOMPARE(QString::fromStdString(firmware.Ope_FileName),
             QString::fromStdString((program / "MASTER" / values->firmware).string()));
    QCOMPARE(QString::fromStdString(configuration.Ope_FileName),
             QString::fromStdString((conf / "bin" / "bank.bin").string()));
    QCOMPARE(configuration.Ope_Start_Address, std::string(values->conf_start));

    // The gateway's flash holds the firmware and the device image at their addresses.
    const std::string memory = read_bytes(flash);
    for (const UpdaterOperation* op : {&firmware, &configuration}) {
      const std::string file = read_bytes(op->Ope_FileName);
      const auto start = parse_parameter_number(op->Ope_Start_Address);
      QVERIFY(start.has_value());
      QVERIFY2(!file.empty(), op->Ope_FileName.c_str());
      QVERIFY2(*start + file.size() <= memory.size(), qPrintable(sim_log));
      QVERIFY2(memory.compare(*start, file.size(), file) == 0,
               qPrintable(QStringLiteral("%1 is not at %2 in the flash\n%3")
                              .arg(QString::fromStdString(op->Ope_FileName),
                                   QString::fromStdString(op->Ope_Start_Address), sim_log)));
    }
    QCOMPARE(read_bytes(configuration.Ope_FileName).size(), std::size_t(26624));
    // The gateway decoded the image it received: the three objects of "Plant A".
    QVERIFY2(sim_log.contains(QStringLiteral("0 KNX in Read, 3 KNX in Write objects")),
             qPrintable(sim_log));
    QVERIFY2(sim_log.contains(QStringLiteral("application started")), qPrintable(sim_log));
  }
};

QTEST_MAIN(UpdateRoadTest)
#include "update_road_test.moc"
