// The Live window against the twin (gateway-sim --image on 127.0.0.90 and 127.0.0.91): the table
// fills from the gateway, a value written from the window (after a question that names the
// gateway and the object) shows up in its row, the filter and sorting, an unreachable gateway is a
// state and not a box, closing closes the connection. Also the window's screenshot.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "core/image/image_compiler.h"
#include "gui/live_window.h"
#include "gui/support/fakes.h"
#include "gui/support/screenshots.h"
#include "gui/widgets/data_area_view.h"

using namespace orv;
using namespace orv::gui;
namespace fs = std::filesystem;

namespace {

class Twin {
 public:
  Twin(const fs::path& image, const QString& address) {
    process_.setProgram(QString(ORVENDAL_PROGRAM_DIR) + "/gateway-sim");
    process_.setArguments(
        {"--image", QString::fromStdString(image.string()), "--address", address});
    process_.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&process_, &QProcess::readyRead, [this] { log_ += process_.readAll(); });
    process_.start();
    QTRY_VERIFY_WITH_TIMEOUT(log_.contains("ready"), 5000);
  }
  ~Twin() {
    process_.terminate();
    process_.waitForFinished(3000);
  }

 private:
  QProcess process_;
  QByteArray log_;
};

QString cell(TFLive& w, int n, int column) {
  auto* m = w.filter();
  for (int r = 0; r < m->rowCount(); ++r)
    if (m->index(r, LiveTableModel::ColN).data().toInt() == n)
      return m->index(r, column).data().toString();
  return "(no row " + QString::number(n) + ")";
}

}  // namespace

class LiveWindowTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  fs::path conf_;
  test::RecordingPrompter prompter_;
  AppContext ctx_;

 private slots:
  void initTestCase() {
    conf_ = fs::path(dir_.path().toStdString()) / "twin";
    fs::copy(fs::path(ORVENDAL_SOURCE_DIR) / "tests" / "e2e" / "data" / "twin", conf_);
    auto image = compile_image(conf_, 4, '.');
    QVERIFY(image);
    fs::create_directories(conf_ / "bin");
    std::ofstream(conf_ / "bin" / "bank.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image->bytes.data()),
               static_cast<std::streamsize>(image->bytes.size()));
    ctx_.Conf_Folder = conf_;
    ctx_.settings.Conf_Name = "twin";
    ctx_.services.prompter = &prompter_;
  }

  void tableFollowsTheTwinAndWritesAfterAQuestion() {
    Twin twin(conf_ / "bin" / "bank.bin", "127.0.0.90");
    TFLive w(ctx_);
    w.show();
    w.E_Address->setText("127.0.0.90");
    QTest::mouseClick(w.Btn_Connect, Qt::LeftButton);
    QVERIFY(w.connected());
    QTRY_VERIFY_WITH_TIMEOUT(w.L_Gateway_State->text().contains("answering"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.filter()->rowCount(), 11, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(cell(w, 8, LiveTableModel::ColRaw), QString("0000"), 3000);
    QCOMPARE(cell(w, 8, LiveTableModel::ColGroupAddress), QString("4/0/8"));
    QCOMPARE(cell(w, 8, LiveTableModel::ColMnemonic), QString("Float16 to Int x10"));
    QCOMPARE(cell(w, 8, LiveTableModel::ColRegisters), QString("12"));
    QCOMPARE(cell(w, 2, LiveTableModel::ColRegisters), QString("1-2"));

    // No: nothing is written. Yes: the value reaches the registers and the row.
    QVERIFY(!w.write_value(7, live::Side::Modbus, "21.5"));
    QCOMPARE(prompter_.questions().size(), 1);
    QVERIFY(prompter_.questions()[0].contains("127.0.0.90"));
    QVERIFY(prompter_.questions()[0].contains("row 8 (4/0/8, Float16 to Int x10)"));
    prompter_.answer(true);
    QVERIFY(w.write_value(7, live::Side::Modbus, "21.5"));
    QTRY_COMPARE_WITH_TIMEOUT(cell(w, 8, LiveTableModel::ColRaw), QString("00d7"), 3000);
    QCOMPARE(cell(w, 8, LiveTableModel::ColModbusValue), QString("21.5"));
    // The Data Area view holds every object; of 0000 -> 00d7 the second byte lights up, and the
    // light goes out.
    QCOMPARE(w.DataArea_View->ranges().size(), std::size_t{11});
    const int changed = static_cast<int>(w.model()->object(7)->object.first_byte) + 1;
    QCOMPARE(w.DataArea_View->flashing_bytes(), std::vector<int>{changed});
    QTRY_VERIFY_WITH_TIMEOUT(w.DataArea_View->flashing_bytes().empty(), 3000);
    // Refused, never clamped: an error, the row unchanged.
    prompter_.answer(true);
    QVERIFY(w.write_value(7, live::Side::Modbus, "700000"));
    QTRY_COMPARE_WITH_TIMEOUT(prompter_.errors().size(), 1, 3000);
    QCOMPARE(cell(w, 8, LiveTableModel::ColRaw), QString("00d7"));

    // The filter: text, changed only; sorting by N descending.
    w.E_Filter->setText("x10");
    QCOMPARE(w.filter()->rowCount(), 1);
    w.E_Filter->clear();
    w.CB_Changed_Only->setChecked(true);
    QCOMPARE(w.filter()->rowCount(), 1);
    w.CB_Changed_Only->setChecked(false);
    w.T_Live->sortByColumn(LiveTableModel::ColN, Qt::DescendingOrder);
    QCOMPARE(w.filter()->index(0, LiveTableModel::ColN).data().toInt(), 11);
    w.T_Live->sortByColumn(LiveTableModel::ColN, Qt::AscendingOrder);

    // The console has the requests; the byte-order lens shows for the current row.
    QVERIFY(!w.console_lines().empty());
    prompter_.answer(true);
    QVERIFY(w.write_value(7, live::Side::Modbus, "22"));
    QTRY_COMPARE_WITH_TIMEOUT(cell(w, 8, LiveTableModel::ColRaw), QString("00dc"), 3000);
    w.T_Live->selectRow(7);
    w.refresh();
    QVERIFY(w.L_Lens->text().contains("CDAB"));
    test::save_screenshot(&w, "live_window");

    // Closing closes the connection.
    w.close();
    QVERIFY(!w.connected());
    prompter_.clear();
  }

  void anUnreachableGatewayIsAStateNotABox() {
    TFLive w(ctx_);
    w.E_Address->setText("127.0.0.91");
    QTest::mouseClick(w.Btn_Connect, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(w.L_Gateway_State->text().contains("not answering"), 5000);
    QTest::qWait(600);
    QVERIFY(prompter_.boxes.empty());
    QVERIFY(!w.console_lines().empty());
    // Disconnect, and a bad address is one box.
    QTest::mouseClick(w.Btn_Connect, Qt::LeftButton);
    QVERIFY(!w.connected());
    w.E_Address->setText("gateway.example");
    QTest::mouseClick(w.Btn_Connect, Qt::LeftButton);
    QVERIFY(!w.connected());
    QCOMPARE(prompter_.errors().size(), 1);
  }
};

QTEST_MAIN(LiveWindowTest)
#include "live_window_test.moc"
