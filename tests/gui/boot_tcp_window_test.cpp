// The Update Device window: its texts and pages, the prefill from the remembered address, the
// octet edits' dot handling, the ping loop through a scripted echo client and a clock that moves
// only with the answers (so a 10 s ping takes no real time), "Next" and what it stores, the check
// boxes, and the parameter file that "Execute update firmware" writes.
//
// Every ping here goes to a fake client, or, in the one test of the real client, to 127.0.0.1.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/update/updater_params.h"
#include "gui/boot_tcp_window.h"
#include "gui/echo.h"
#include "gui/main_window.h"
#include "support/fakes.h"
#include "support/screenshots.h"
#include "support/update_fakes.h"

using namespace orv;
using namespace orv::gui;
using orv::gui::test::FakePingClock;
using orv::gui::test::RecordingProcessStarter;
using orv::gui::test::save_screenshot;
using orv::gui::test::ScriptedEchoClient;
using orv::gui::test::TestShell;
using Rig = orv::gui::test::UpdateRig;
namespace fs = std::filesystem;

namespace {

// These are the verdicts LPing shows after a ping, in the default English texts. kNotInNetwork is
// instead the error box that Next raises when no ping of this showing has found the device.
const QString kFound = QStringLiteral("Device Found!");
const QString kNotFound = QStringLiteral("Device Not Found!");
const QString kCheckAddress = QStringLiteral("Error!!! Check the Ip Address");
const QString kNotPermitted = QStringLiteral("Ping not permitted!");
const QString kNotInNetwork = QStringLiteral("Device not found in network");

// Shows the window and presses Ping on a.b.c.d, answered by `held`: the ping runs until
// held.release().
void start_held_ping(Rig& rig, test::HeldEchoClient& held, const QString& a, const QString& b,
                     const QString& c, const QString& d) {
  // The held client replaces the rig's scripted client in the services, so the window's ping waits
  // on it. Slots that later need scripted answers again point services.echo back to rig.echo.
  rig.shell.ctx.services.echo = &held;
  rig.show();
  rig.type_address(a, b, c, d);
  // The click returns while the ping still runs, because the held client answers only when
  // released.
  QTest::mouseClick(rig.window->Btn_Ping, Qt::LeftButton);
}

}  // namespace

// Each slot builds its own Rig. A Rig without an argument is product type 4 on a configuration
// named "Plant A", as its title "CFG-K04" and the paths checked below show. Its echo client, fake
// ping clock, process starter and prompter record what the window does.
class BootTcpWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void createdWithItsTextsSizeAndCheckedBoxes() {
    Rig rig;
    rig.show();
    TFBootTCP* w = rig.window;
    // The window has a fixed size of 350 by 233, and the control positions checked below are in
    // its coordinates.
    QCOMPARE(w->size(), QSize(350, 233));
    // The title names the configuration being updated.
    QCOMPARE(w->windowTitle(),
             QStringLiteral("Update Firmware from Etherner (UDP) \u2014 Plant A"));
    // The software code label shows the configuration's code, CFG-K04 for type 4.
    QCOMPARE(w->L_SW_Code->text(), QStringLiteral("CFG-K04"));
    QCOMPARE(w->L_SW_Desc->text(), QStringLiteral("Update Firmware from Etherner (UDP)"));
    QCOMPARE(w->L_IP_Address->text(), QStringLiteral("Insert the IP Address of  GWK-04"));
    QCOMPARE(w->L_Ping->text(), QStringLiteral("Check the Connection the device"));
    QCOMPARE(w->Btn_Ping->text(), QStringLiteral("Ping"));
    QCOMPARE(w->Btn_Cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(w->Btn_Next->text(), QStringLiteral("Next"));
    QCOMPARE(w->L_Options->text(), QStringLiteral("Update Device Options"));
    QCOMPARE(w->CB_Firmware->text(), QStringLiteral("Firmware"));
    QCOMPARE(w->CB_Read_Firm->text(), QStringLiteral("Read Firmware when finish"));
    QCOMPARE(w->CB_Conf->text(), QStringLiteral("Configuration"));
    QCOMPARE(w->CB_Read_Conf->text(), QStringLiteral("Read Configuration when finish"));
    QCOMPARE(w->Btn_Update->text(), QStringLiteral("Execute update firmware"));
    // All four option boxes start checked. Each failure names the box through its objectName.
    for (QCheckBox* box : {w->CB_Firmware, w->CB_Read_Firm, w->CB_Conf, w->CB_Read_Conf})
      QVERIFY2(box->isChecked(), qPrintable(box->objectName()));
    // The address page, with its controls where the window's layout puts them.
    QVERIFY(w->P_Address->isVisible());
    QVERIFY(!w->P_Options->isVisible());
    // On the address page, Cancel and Next are shown and the Execute button is hidden.
    QVERIFY(w->Btn_Cancel->isVisible() && w->Btn_Next->isVisible() && !w->Btn_Update->isVisible());
    // mapTo gives each control's top-left corner in window coordinates. E_IP1 and E_IP4 share the
    // row at y 97, 168 px apart.
    QCOMPARE(w->E_IP1->mapTo(w, QPoint(0, 0)), QPoint(35, 97));
    QCOMPARE(w->E_IP4->mapTo(w, QPoint(0, 0)), QPoint(203, 97));
    QCOMPARE(w->Btn_Ping->mapTo(w, QPoint(0, 0)), QPoint(35, 155));
    // CB_Read_Conf is on the options page, which is hidden now, yet its place in the window is
    // still fixed.
    QCOMPARE(w->CB_Read_Conf->mapTo(w, QPoint(0, 0)), QPoint(56, 165));
    // LPing starts empty, because no ping has run yet.
    QCOMPARE(w->LPing->text(), QString());
    // Each of these children must exist under its objectName, which findChild matches exactly.
    for (const char* name : {"E_IP1", "E_IP2", "E_IP3", "E_IP4", "Label2", "Label3", "Label4",
                             "LPing", "P_Button", "P_Title"}) {
      QVERIFY2(w->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
    }
  }

  void languageSwitchRenamesTheControls() {
    Rig rig;
    // Text numbers 60, 68 and 57 become the Ping caption, the Execute caption and the start of the
    // title.
    rig.shell.ctx.texts.set(60, "Verifica");
    rig.shell.ctx.texts.set(68, "Aggiorna");
    rig.shell.ctx.texts.set(57, "Aggiornamento");
    // The switch is made on the main window, and this window's captions follow. The title keeps "
    // — " plus the configuration name after the new text.
    rig.shell.main().Change_Language();
    QCOMPARE(rig.window->Btn_Ping->text(), QStringLiteral("Verifica"));
    QCOMPARE(rig.window->Btn_Update->text(), QStringLiteral("Aggiorna"));
    QCOMPARE(rig.window->windowTitle(), QStringLiteral("Aggiornamento \u2014 Plant A"));
  }

  void prefill_data() {
    // A remembered address fills the edits only when it has exactly four dot-separated parts, each
    // 0 to 255 after trimming. For example, " 10 .1. 2 .3" gives 10, 1, 2 and 3, while three parts
    // or an octet of 256 leave all four edits at "0".
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QStringList>("edits");
    const QStringList zeros = {"0", "0", "0", "0"};
    QTest::newRow("default address prefilled")
        << "192.168.2.205" << QStringList{"192", "168", "2", "205"};
    QTest::newRow("blanks trimmed from each octet")
        << " 10 .1. 2 .3" << QStringList{"10", "1", "2", "3"};
    QTest::newRow("three octets: not prefilled") << "192.168.2" << zeros;
    QTest::newRow("octet of 256: not prefilled") << "192.168.2.256" << zeros;
    QTest::newRow("empty: not prefilled") << "" << zeros;
  }

  void prefill() {
    QFETCH(QString, remembered);
    QFETCH(QStringList, edits);
    Rig rig;
    rig.shell.ctx.settings.Last_IP_Address = remembered.toStdString();
    rig.show();
    const QStringList shown = {rig.window->E_IP1->text(), rig.window->E_IP2->text(),
                               rig.window->E_IP3->text(), rig.window->E_IP4->text()};
    QCOMPARE(shown, edits);
    // echo.hosts records each host the client was asked to ping, so an empty list shows that
    // opening the window sends no echo.
    QVERIFY(rig.echo.hosts.isEmpty());  // opening the window pings nothing
  }

  // Before any address has been used, the gateway's own address from Set Communication is
  // offered; once one has been used (or the settings file holds one), that one.
  void firstAddressOfferedIsTheGatewaysOwn_data() {
    QTest::addColumn<bool>("par_gen");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none used: Set Communication's address") << true << "192.168.2.205"
                                                            << "10.1.2.3";
    QTest::newRow("one used before: that one") << true << "10.9.8.7"
                                               << "10.9.8.7";
    QTest::newRow("no ParGen.xml: the default") << false << "192.168.2.205"
                                                << "192.168.2.205";
  }

  void firstAddressOfferedIsTheGatewaysOwn() {
    QFETCH(bool, par_gen);
    QFETCH(QString, remembered);
    QFETCH(QString, shown);
    Rig rig;
    // Set_Files is called first, so ctx.files.par_gen holds a path before the file is written
    // there.
    rig.shell.main().Set_Files();
    if (par_gen) {
      // The temporary stream writes and closes the file within this statement, before show reads
      // it.
      std::ofstream(rig.shell.ctx.files.par_gen)
          << "<Par_Gen><Modbus_TCP_Slave_IP1>10</Modbus_TCP_Slave_IP1>"
             "<Modbus_TCP_Slave_IP2>1</Modbus_TCP_Slave_IP2><Modbus_TCP_Slave_IP3>2"
             "</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>3</Modbus_TCP_Slave_IP4></Par_Gen>";
    }
    rig.shell.ctx.settings.Last_IP_Address = remembered.toStdString();
    rig.show();
    // The four edits are joined with dots, so one string comparison covers every octet.
    QCOMPARE(QStringList({rig.window->E_IP1->text(), rig.window->E_IP2->text(),
                          rig.window->E_IP3->text(), rig.window->E_IP4->text()})
                 .join(QLatin1Char('.')),
             shown);
  }

  void editsKeepTheLastTypedTextsWhenTheRememberedAddressIsInvalid() {
    Rig rig;
    // This text has no four octets, so it fills nothing, and the second showing keeps what was
    // typed during the first.
    rig.shell.ctx.settings.Last_IP_Address = "not an address";
    rig.show();
    rig.type_address("10", "20", "30", "40");
    // Hiding and showing again makes the window run its prefill a second time.
    rig.window->hide();
    rig.show();
    QCOMPARE(rig.window->E_IP3->text(), QStringLiteral("30"));
  }

  void aDotMovesToTheNextOctet() {
    Rig rig;
    rig.show();
    // Focus moves only inside the active window, so the window is activated and the test waits
    // until that is done.
    QApplication::setActiveWindow(rig.window);
    QVERIFY(QTest::qWaitForWindowActive(rig.window));
    rig.window->E_IP1->setFocus();
    rig.window->E_IP1->selectAll();
    // Each key goes to whichever edit has the focus at that moment. The dots after 192, 168 and 0
    // move the focus one edit on, and the trailing dot lands in E_IP4.
    for (const QChar c : QStringLiteral("192.168.0.5.")) {
      QWidget* focused = QApplication::focusWidget();
      QVERIFY(focused != nullptr);
      QTest::keyClick(focused, c.toLatin1());
    }
    QCOMPARE(rig.window->E_IP1->text(), QStringLiteral("192"));
    QCOMPARE(rig.window->E_IP2->text(), QStringLiteral("168"));
    QCOMPARE(rig.window->E_IP3->text(), QStringLiteral("0"));
    // E_IP4 has no key handling: the last dot goes into it.
    QCOMPARE(rig.window->E_IP4->text(), QStringLiteral("5."));
    // The last dot leaves the focus where it is, on E_IP4.
    QCOMPARE(QApplication::focusWidget(), rig.window->E_IP4);
  }

  void pastingAWholeAddressIntoTheFirstOctetFillsTheFour_data() {
    QTest::addColumn<bool>("menu");  // pasted from the edit's menu rather than with the keys
    QTest::newRow("keys") << false;
    QTest::newRow("menu") << true;
  }

  void pastingAWholeAddressIntoTheFirstOctetFillsTheFour() {
    QFETCH(bool, menu);
    Rig rig;
    rig.show();
    TFBootTCP* w = rig.window;
    w->E_IP1->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("10.0.0.7"));
    if (menu) {
      w->E_IP1->selectAll();
      w->E_IP1->paste();
    } else {
      // End puts the cursor after E_IP1's text without a selection, so the key paste starts from a
      // plain cursor.
      QTest::keyClick(w->E_IP1, Qt::Key_End);
      QTest::keySequence(w->E_IP1, QKeySequence::Paste);
    }
    QCOMPARE((QStringList{w->E_IP1->text(), w->E_IP2->text(), w->E_IP3->text(), w->E_IP4->text()}),
             (QStringList{"10", "0", "0", "7"}));

    // A single octet pastes as usual.
    QApplication::clipboard()->setText(QStringLiteral("127"));
    // A single octet replaces only E_IP1's selected text. E_IP4 keeps the 7 left from the earlier
    // split.
    w->E_IP1->selectAll();
    QTest::keySequence(w->E_IP1, QKeySequence::Paste);
    QCOMPARE(w->E_IP1->text(), QStringLiteral("127"));
    QCOMPARE(w->E_IP4->text(), QStringLiteral("7"));
  }

  // The loop: echoes until two successes or more than 10 s since the start; the verdict is that
  // of the last reply. Script letters: R reply, E reply without data, T time-out (400 ms),
  // U unresolvable, P the system refuses the socket, F it refuses the send, N the network is
  // unreachable, S no socket; after the script every echo times out.
  void pingLoop_data() {
    // A not-found verdict needs the time on the fake clock to exceed 10 s. With an empty script,
    // 25 time-outs of 400 ms reach exactly 10 s, so the 26th, at 10.4 s, is the first total above
    // it; the scripts' answers change the count.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("echoes");
    QTest::addColumn<QString>("box");  // the error box's text, empty for none
    const QString none;
    QTest::newRow("two replies: found after two echoes") << "RR" << kFound << true << 2 << none;
    QTest::newRow("first reply then silence: not found after 10 s")
        << "R" << kNotFound << false << 26 << none;
    QTest::newRow("no reply at all: not found after 10 s")
        << "" << kNotFound << false << 26 << none;
    // The two successes are counted in total, so the time-out between them does not reset the
    // count, and the second R ends the loop after three echoes.
    QTest::newRow("successes need not be consecutive") << "RTR" << kFound << true << 3 << none;
    QTest::newRow("replies without data count as no reply")
        << "EEE" << kNotFound << false << 28 << none;
    QTest::newRow("unresolvable text: text 71 at once")
        << "U" << kCheckAddress << false << 1 << none;
    // A failing echo ends the loop at once, even after a reply, and its verdict is the one shown.
    QTest::newRow("failure after a reply: text 71") << "RU" << kCheckAddress << false << 2 << none;
    QTest::newRow("unreachable network: text 71 and the reason")
        << "N" << kCheckAddress << false << 1
        << QStringLiteral("Cannot ping 127.0.0.1: Network is unreachable");
    // The system forbids the echo: nothing blames the address, the box names cause and fix.
    QTest::newRow("system forbids the echo: its own verdict and the fix")
        << "P" << kNotPermitted << false << 1
        << QStringLiteral(
               "This system does not let the program send a ping (ICMP echo). Allow it for the "
               "user's group with the kernel setting net.ipv4.ping_group_range (for example: "
               "sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"). The system says: ICMP "
               "datagram socket: Permission denied, raw ICMP socket: Operation not permitted");
    // Here the socket opens but the send is refused: a verdict of its own, with a box naming the
    // host.
    QTest::newRow("system refuses to send: its own verdict")
        << "F" << kNotPermitted << false << 1
        << QStringLiteral(
               "This system refuses to send the ping to 127.0.0.1: Operation not permitted");
    // Both kinds of socket fail for a reason other than permission, so the verdict is "Ping
    // failed!" with the system's reasons in the box.
    QTest::newRow("no socket: ping failed")
        << "S" << QStringLiteral("Ping failed!") << false << 1
        << QStringLiteral(
               "Cannot open a socket for the ping: ICMP datagram socket: Too many "
               "open files, raw ICMP socket: Too many open files");
  }

  void pingLoop() {
    QFETCH(QString, script);
    QFETCH(QString, verdict);
    QFETCH(bool, found);
    QFETCH(int, echoes);
    QFETCH(QString, box);
    Rig rig;
    rig.show();
    rig.type_address("127", "0", "0", "1");
    // script_of turns the letters into the answers the scripted client gives, one per echo, in
    // order.
    rig.echo.script = ScriptedEchoClient::script_of(script);
    // The start time is taken from the fake clock, which only the answers move, so the not-found
    // rows can check the elapsed time without waiting.
    const qint64 start = rig.clock.now;
    rig.ping();

    QCOMPARE(rig.window->LPing->text(), verdict);
    QCOMPARE(rig.verdict_colour(), found ? TFBootTCP::kFoundColor : TFBootTCP::kNotFoundColor);
    // Esegui_Ping is true exactly when the verdict is found; Next relies on it, as a later slot
    // shows.
    QCOMPARE(rig.window->Esegui_Ping, found);
    QCOMPARE(rig.echo.hosts.size(), echoes);
    // value(0) gives an empty string when no echo went out, so this also fails if nothing was
    // pinged.
    QCOMPARE(rig.echo.hosts.value(0), QStringLiteral("127.0.0.1"));
    // At most one error box comes from a ping, and none from the found, not-found and
    // check-address rows.
    QCOMPARE(rig.shell.prompter.errors(), box.isEmpty() ? QStringList() : QStringList{box});
    if (verdict == kNotFound) QVERIFY(rig.clock.now - start > 10000);
    // Whatever the verdict, both buttons are enabled again once the loop has ended.
    QVERIFY(rig.window->Btn_Ping->isEnabled());
    QVERIFY(rig.window->Btn_Next->isEnabled());
  }

  void theTargetIsTheOctetTextsAsTyped() {
    Rig rig;
    rig.show();
    rig.type_address(" 127", "0", "0 ", "1");
    rig.echo.script = ScriptedEchoClient::script_of("RR");
    rig.ping();
    // The host is the four texts joined with dots, blanks kept: " 127", "0", "0 " and "1" give "
    // 127.0.0 .1".
    QCOMPARE(rig.echo.hosts.value(0), QStringLiteral(" 127.0.0 .1"));
  }

  void buttonsDisabledWhileAPingRunsAndTheWindowStaysResponsive() {
    Rig rig;
    test::HeldEchoClient held;
    start_held_ping(rig, held, "127", "0", "0", "1");
    // ping_running stays true while the held client has not answered.
    QVERIFY(rig.window->ping_running());
    QVERIFY(!rig.window->Btn_Ping->isEnabled());
    QVERIFY(!rig.window->Btn_Next->isEnabled());
    QVERIFY(rig.window->Btn_Cancel->isEnabled());
    // The wait says whom it pings and for how long.
    QCOMPARE(rig.window->LPing->text(),
             QStringLiteral("Pinging 127.0.0.1\u00a0\u2026\u00a00\u00a0s"));
    // Input is processed meanwhile: typing into an octet works.
    rig.window->E_IP4->setFocus();
    QTest::keyClicks(rig.window->E_IP4, QStringLiteral("2"));
    // E_IP4 held "1" from the typed address, and the typed 2 is added after it, giving "12".
    QCOMPARE(rig.window->E_IP4->text(), QStringLiteral("12"));
    // Clicking the disabled buttons does nothing.
    QTest::mouseClick(rig.window->Btn_Ping, Qt::LeftButton);
    QTest::mouseClick(rig.window->Btn_Next, Qt::LeftButton);
    // Still one echo: the clicks on the disabled buttons neither started a ping nor raised Next's
    // error.
    QCOMPARE(held.hosts.size(), 1);
    QVERIFY(rig.shell.prompter.errors().isEmpty());

    EchoResult reply;
    reply.outcome = EchoOutcome::Found;
    // A reply counts as a success only with data received. The script letter E, a reply without
    // data, is not a success.
    reply.bytes_received = 89;
    // The clock moves 3400 ms before the first answer, so the wait text then shows 3 s.
    rig.clock.now += 3400;
    held.release(reply);  // the first success; the second echo goes out
    QCOMPARE(held.hosts.size(), 2);
    QCOMPARE(rig.window->LPing->text(),
             QStringLiteral("Pinging 127.0.0.1\u00a0\u2026\u00a03\u00a0s"));
    // The second success ends the loop with the found verdict.
    held.release(reply);
    QVERIFY(!rig.window->ping_running());
    QCOMPARE(rig.window->LPing->text(), kFound);
    QVERIFY(rig.window->Btn_Ping->isEnabled() && rig.window->Btn_Next->isEnabled());
  }

  void closingDuringAPingAbandonsIt() {
    Rig rig;
    test::HeldEchoClient held;
    rig.shell.ctx.services.echo = &held;
    rig.show();
    QTest::mouseClick(rig.window->Btn_Ping, Qt::LeftButton);
    // Cancel is still enabled during a ping; it hides the window and abandons the running ping.
    QTest::mouseClick(rig.window->Btn_Cancel, Qt::LeftButton);
    QVERIFY(!rig.window->isVisible());
    // The window is shown again before the late answer arrives, so the check covers the new
    // showing.
    rig.show();
    EchoResult reply;
    reply.outcome = EchoOutcome::Found;
    reply.bytes_received = 89;
    held.release(reply);  // the late reply of the abandoned ping changes nothing
    // The abandoned loop sends no further echo after its late success, and the new showing keeps
    // an empty verdict with Esegui_Ping false.
    QCOMPARE(held.hosts.size(), 1);
    QCOMPARE(rig.window->LPing->text(), QString());
    QVERIFY(!rig.window->Esegui_Ping);
    QVERIFY(rig.window->Btn_Ping->isEnabled() && rig.window->Btn_Next->isEnabled());
  }

  void nextRefusesUntilAPingOfThisShowingFoundTheDevice() {
    Rig rig;
    rig.show();
    rig.type_address("127", "0", "0", "1");
    // Next before any ping raises the not-in-network box and stays on the address page.
    QTest::mouseClick(rig.window->Btn_Next, Qt::LeftButton);
    QCOMPARE(rig.shell.prompter.errors(), QStringList{kNotInNetwork});
    QVERIFY(rig.window->P_Address->isVisible());

    // A failed ping: still refused.
    rig.echo.script = ScriptedEchoClient::script_of("U");
    rig.ping();
    QTest::mouseClick(rig.window->Btn_Next, Qt::LeftButton);
    // The unresolvable ping raises no box of its own, so the second error is Next's refusal after
    // a failed ping.
    QCOMPARE(rig.shell.prompter.errors().size(), 2);

    // Found: Next shows the options page and remembers the address as typed, changed after the
    // ping.
    rig.echo.script = ScriptedEchoClient::script_of("RR");
    rig.ping();
    // E_IP4 is changed after the found ping. Next still accepts and stores the edits joined as
    // typed, "127.0.0. 2".
    rig.window->E_IP4->setText(QStringLiteral(" 2"));
    QTest::mouseClick(rig.window->Btn_Next, Qt::LeftButton);
    // The count stays at 2, so this Next raised no box.
    QCOMPARE(rig.shell.prompter.errors().size(), 2);
    QVERIFY(rig.window->P_Options->isVisible());
    QVERIFY(!rig.window->P_Address->isVisible());
    QVERIFY(rig.window->Btn_Update->isVisible());
    // The options page has Back and Cancel beside Execute.
    QVERIFY(rig.window->Btn_Cancel->isVisible() && rig.window->Btn_Back->isVisible());
    QVERIFY(!rig.window->Btn_Next->isVisible());
    QCOMPARE(rig.shell.ctx.settings.Last_IP_Address, std::string("127.0.0. 2"));
    for (QPushButton* b : {rig.window->Btn_Back, rig.window->Btn_Update, rig.window->Btn_Cancel}) {
      // Back, Execute and Cancel all lie inside P_Button, and the two comparisons below put them
      // in that order from left to right.
      QVERIFY2(rig.window->P_Button->rect().contains(b->geometry()), qPrintable(b->objectName()));
    }
    QVERIFY(rig.window->Btn_Back->geometry().right() < rig.window->Btn_Update->x());
    QVERIFY(rig.window->Btn_Update->geometry().right() < rig.window->Btn_Cancel->x());

    // Back: the address page with the found device; Next goes on without a new ping.
    QTest::mouseClick(rig.window->Btn_Back, Qt::LeftButton);
    QVERIFY(rig.window->P_Address->isVisible() && !rig.window->P_Options->isVisible());
    QVERIFY(rig.window->Btn_Next->isVisible() && !rig.window->Btn_Back->isVisible());
    QVERIFY(!rig.window->Btn_Update->isVisible());
    // Esegui_Ping is still true after Back, so Next goes straight on to the options page.
    QTest::mouseClick(rig.window->Btn_Next, Qt::LeftButton);
    QVERIFY(rig.window->P_Options->isVisible());
    // Cancel on the options page closes the window.
    QTest::mouseClick(rig.window->Btn_Cancel, Qt::LeftButton);
    QVERIFY(!rig.window->isVisible());

    // Reopened: the address page again, and a new ping is needed.
    rig.window->hide();
    rig.show();
    QVERIFY(rig.window->P_Address->isVisible());
    // Reopening clears the found state and the verdict, so the next Next adds a third error box.
    QVERIFY(!rig.window->Esegui_Ping);
    QCOMPARE(rig.window->LPing->text(), QString());
    QTest::mouseClick(rig.window->Btn_Next, Qt::LeftButton);
    QCOMPARE(rig.shell.prompter.errors().size(), 3);
    // The remembered address prefills the edits, each octet trimmed.
    QCOMPARE(rig.window->E_IP4->text(), QStringLiteral("2"));
  }

  void checkBoxesKeepTheirStateAcrossShowings() {
    Rig rig;
    // The second visit to the options page does not reset the boxes, so the two cleared ones stay
    // cleared.
    rig.reach_options_page();
    rig.window->CB_Read_Firm->setChecked(false);
    rig.window->CB_Conf->setChecked(false);
    rig.window->hide();
    rig.reach_options_page();
    QVERIFY(rig.window->CB_Firmware->isChecked());
    QVERIFY(!rig.window->CB_Read_Firm->isChecked());
    QVERIFY(!rig.window->CB_Conf->isChecked());
    QVERIFY(rig.window->CB_Read_Conf->isChecked());
  }

  // What the check boxes produce in Ethernet_Update.xml (type 4), all sixteen combinations.
  void parameterFileFollowsTheCheckBoxes_data() {
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<bool>("readFirmware");
    QTest::addColumn<bool>("configuration");
    QTest::addColumn<bool>("readConfiguration");
    // Bit 8 is Firmware, 4 read firmware, 2 Configuration and 1 read configuration. For example,
    // bits 10 = 8 + 2 turns on Firmware and Configuration, with both reads off.
    for (int bits = 0; bits < 16; ++bits) {
      const bool f = bits & 8, rf = bits & 4, c = bits & 2, rc = bits & 1;
      auto on = [](bool b) { return b ? QStringLiteral("on") : QStringLiteral("off"); };
      const QString name = QStringLiteral("firmware %1, read %2, configuration %3, read %4")
                               .arg(on(f), on(rf), on(c), on(rc));
      QTest::newRow(qPrintable(name)) << f << rf << c << rc;
    }
  }

  void parameterFileFollowsTheCheckBoxes() {
    QFETCH(bool, firmware);
    QFETCH(bool, readFirmware);
    QFETCH(bool, configuration);
    QFETCH(bool, readConfiguration);
    Rig rig;
    rig.reach_options_page();
    // The address is typed while the options page shows. IP_Address_Dev takes the edits' texts as
    // they stand, blanks kept.
    rig.type_address(" 192", "168 ", "0", " 5 ");  // blanks kept in IP_Address_Dev
    rig.window->CB_Firmware->setChecked(firmware);
    rig.window->CB_Read_Firm->setChecked(readFirmware);
    rig.window->CB_Conf->setChecked(configuration);
    rig.window->CB_Read_Conf->setChecked(readConfiguration);
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);

    const auto read = read_updater_parameters(rig.shell.program() / "Ethernet_Update.xml");
    QVERIFY2(read.ok(), read.ok() ? "" : read.error().message.c_str());
    const UpdaterParameters& p = *read;
    QCOMPARE(p.Title, std::string("Arvelon - CFG-K04 Ethernet Update"));
    QCOMPARE(p.IP_Address_Dev, std::string(" 192.168 .0. 5 "));
    QCOMPARE(p.Protections, std::vector<std::string>{"0x104"});
    // There is one operation for each of Firmware and Configuration that is checked. The read
    // boxes only set Ope_Read_Back on their operation.
    QCOMPARE(p.Operations.size(), std::size_t(firmware) + std::size_t(configuration));
    std::size_t at = 0;
    if (firmware) {
      const UpdaterOperation& op = p.Operations[at++];
      QCOMPARE(op.Ope_FileName, (rig.shell.program() / "MASTER" / "FWK-04.sim").string());
      QCOMPARE(op.Ope_Start_Address, std::string("0x8000"));
      QCOMPARE(op.Ope_Read_Back, std::string(readFirmware ? "1" : "0"));
      // The firmware operation gets "0" when a configuration operation follows, so only the last
      // operation in the file carries "1".
      QCOMPARE(op.Ope_GoToApp_After, std::string(configuration ? "0" : "1"));
    }
    if (configuration) {
      const UpdaterOperation& op = p.Operations[at++];
      // The configuration file is bank.bin in the configuration's bin folder under the projects
      // folder.
      QCOMPARE(op.Ope_FileName, (rig.shell.projects() / "Plant A" / "bin" / "bank.bin").string());
      QCOMPARE(op.Ope_Start_Address, std::string("0x62000"));
      QCOMPARE(op.Ope_Read_Back, std::string(readConfiguration ? "1" : "0"));
      QCOMPARE(op.Ope_GoToApp_After, std::string("1"));
    }
    // Then the updater, without arguments, in the program folder (with nothing to do it is
    // started all the same).
    QCOMPARE(rig.starter.starts.size(), std::size_t(1));
    QCOMPARE(rig.starter.starts[0].program,
             QString::fromStdString((rig.shell.program() / "Ethernet_Update").string()));
    QVERIFY(rig.starter.starts[0].arguments.isEmpty());
    QCOMPARE(rig.starter.starts[0].working_dir, QString::fromStdString(rig.shell.program()));
    // After the updater is started, the options page is still the one shown.
    QVERIFY(rig.window->P_Options->isVisible());  // the window stays on the options page
  }

  void parameterFileOfOtherProductTypes_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("confStart");
    QTest::addColumn<QString>("protection");
    QTest::addColumn<QString>("updater");
    // Types 1 and 3 start the configuration at 0x5A000 instead of type 4's 0x62000. Type 1003
    // shares type 3's firmware, start and protection, but has its own title and updater program.
    QTest::newRow("type 1") << 1 << "Arvelon - CFG-K01 Ethernet Update"
                            << "FWK-01.sim"
                            << "0x5A000"
                            << "0x101"
                            << "Ethernet_Update";
    QTest::newRow("type 3") << 3 << "Arvelon - CFG-K03 Ethernet Update"
                            << "FWK-03.sim"
                            << "0x5A000"
                            << "0x103"
                            << "Ethernet_Update";
    QTest::newRow("type 1003") << 1003 << "TS-GW-03 Ethernet Update"
                               << "FWK-03.sim"
                               << "0x5A000"
                               << "0x103"
                               << "Ethernet_Update_Quorvan";
  }

  void parameterFileOfOtherProductTypes() {
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QString, firmware);
    QFETCH(QString, confStart);
    QFETCH(QString, protection);
    QFETCH(QString, updater);
    Rig rig(type);
    rig.reach_options_page();
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    const auto read = read_updater_parameters(rig.shell.program() / "Ethernet_Update.xml");
    QVERIFY2(read.ok(), read.ok() ? "" : read.error().message.c_str());
    QCOMPARE(QString::fromStdString(read->Title), title);
    QCOMPARE(QString::fromStdString(read->IP_Address_Dev), QStringLiteral("127.0.0.1"));
    QCOMPARE(read->Protections, std::vector<std::string>{protection.toStdString()});
    QCOMPARE(read->Operations.size(), std::size_t(2));
    QCOMPARE(QString::fromStdString(fs::path(read->Operations[0].Ope_FileName).filename().string()),
             firmware);
    QCOMPARE(QString::fromStdString(read->Operations[1].Ope_Start_Address), confStart);
    QCOMPARE(rig.starter.starts.size(), std::size_t(1));
    QCOMPARE(QFileInfo(rig.starter.starts[0].program).fileName(), updater);
  }

  void aParameterFileThatCannotBeWrittenStartsNothing_data() {
    QTest::addColumn<bool>("readOnly");  // else a folder stands where the file should go
    QTest::addColumn<QString>("reason");
    // Each row makes the write fail in a different way. The reason at the end of the box is the
    // system's text for that failure.
    QTest::newRow("a folder in its place") << false << QStringLiteral("Is a directory");
    QTest::newRow("a write-protected file") << true << QStringLiteral("Permission denied");
  }

  void aParameterFileThatCannotBeWrittenStartsNothing() {
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    Rig rig;
    rig.reach_options_page();
    const fs::path file = rig.shell.program() / "Ethernet_Update.xml";
    if (readOnly) {
      rig.shell.write("Ethernet_Update.xml", "<old/>");
      // replace sets the permissions to exactly read for owner and group, removing write access
      // from the existing file.
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read,
                      fs::perm_options::replace);
    } else {
      // A folder is created at the file's own path, so opening that path for writing fails.
      fs::create_directories(file);
    }
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    const QString path = QString::fromStdString(file.string());
    QCOMPARE(rig.shell.prompter.errors(),
             QStringList{QStringLiteral("Error! The updater was not started: Cannot write \"") +
                         path + QStringLiteral("\": ") + reason});
    // Without the file, nothing is started, the window stays on the options page and no result
    // label shows.
    QVERIFY(rig.starter.starts.empty());
    QVERIFY(rig.window->P_Options->isVisible());
    QVERIFY(!rig.window->L_Update_Result->isVisible());
    if (readOnly) {
      std::ifstream in(file);
      std::string kept;
      // The protected file still holds its old line, so the failed write left it unchanged.
      std::getline(in, kept);
      QCOMPARE(kept, std::string("<old/>"));
    }
  }

  // The messages this window adds beyond its captions come from the text table: the ping's
  // wait and refusal, the updater's wait, its result and a missing updater, here in Deutsch.
  void ownMessagesSpeakTheLoadedLanguage() {
    Rig rig;
    // The slot is skipped when the German language file cannot be copied into the rig's language
    // folder.
    if (!rig.shell.copy_shipped_language("Deutsch.lng")) QSKIP("Deutsch.lng is not shipped");
    std::string language = "Deutsch";
    Load_Language(rig.shell.ctx.texts, rig.shell.ctx.folders.language, language);
    // Load_Language fills the text table, and Change_Language then passes it to the open windows.
    rig.shell.main().Change_Language();

    test::HeldEchoClient held;
    start_held_ping(rig, held, "127", "0", "0", "1");
    QCOMPARE(rig.window->LPing->text(),
             QStringLiteral("Ping an 127.0.0.1\u00a0\u2026\u00a00\u00a0s"));
    // Both kinds of socket are refused, as in the pingLoop row for P, and the verdict and box come
    // out in German.
    held.release(socket_refused(EACCES, EPERM));
    QCOMPARE(rig.window->LPing->text(), QStringLiteral("Ping nicht erlaubt!"));
    QCOMPARE(rig.shell.prompter.errors().size(), 1);
    QVERIFY(rig.shell.prompter.errors()[0].startsWith(
        QStringLiteral("Dieses System erlaubt dem Programm keinen Ping")));

    // The rig's scripted client is put back, so reaching the options page pings with scripted
    // answers again.
    rig.shell.ctx.services.echo = &rig.echo;
    rig.window->hide();
    rig.reach_options_page();
    // The starter reports that the updater ended with code 1, which the window shows as the
    // updater's error.
    rig.starter.result = {StartOutcome::Ended, 1, false, {}};
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    // The label the starter received is the German text for the wait, including the 12 s.
    QCOMPARE(rig.starter.starts.at(0).label,
             QStringLiteral("Warten auf das Ende des Updaters (12 s)"));
    QCOMPARE(rig.window->L_Update_Result->text(),
             QStringLiteral("Der Updater meldet einen Fehler: das Ger\u00e4t wurde nicht "
                            "aktualisiert."));
    // A missing updater gives an error box with the program's path from updater_program and hides
    // the result label.
    rig.starter.result = {StartOutcome::Missing, -1, false, {}};
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    QCOMPARE(rig.shell.prompter.errors().last(),
             QStringLiteral("Fehler! Programm nicht gefunden: ") + updater_program(rig.shell.ctx));
    QVERIFY(!rig.window->L_Update_Result->isVisible());
  }

  // Pictures of the window while it pings, and after the updater reported success and failure.
  void screenshotsOfTheWaitAndTheResults() {
    Rig rig;
    test::HeldEchoClient held;
    start_held_ping(rig, held, "127", "255", "255", "205");
    // The clock moves 7400 ms, and the default-constructed answer does not end the loop, so the
    // wait text now shows 7 s.
    rig.clock.now += 7400;
    held.release(EchoResult{});
    const QString pinging = rig.window->LPing->text();
    QCOMPARE(pinging, QStringLiteral("Pinging 127.255.255.205\u00a0\u2026\u00a07\u00a0s"));
    // The whole text fits its label (which wraps it).
    const QRect needed = rig.window->LPing->fontMetrics().boundingRect(
        QRect(0, 0, rig.window->LPing->width(), 1000), Qt::TextWordWrap, pinging);
    QVERIFY(needed.height() <= rig.window->LPing->height());
    save_screenshot(rig.window, QStringLiteral("update_device_pinging"));
    rig.window->hide();

    rig.shell.ctx.services.echo = &rig.echo;
    rig.reach_options_page();
    // Each click runs the updater again with the result set just before it, so each picture shows
    // the window after that result.
    rig.starter.result = {StartOutcome::Ended, 0, false, {}};
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    save_screenshot(rig.window, QStringLiteral("update_device_success"));
    rig.starter.result = {StartOutcome::Ended, 1, false, {}};
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    save_screenshot(rig.window, QStringLiteral("update_device_failed"));
    rig.starter.result = {StartOutcome::Ended, 1, false,
                          QStringLiteral("no device answers at 127.0.0.1: neither its "
                                         "application (port 10000) nor its boot loader (port 2008 "
                                         "and 2007) replied within the time-outs")};
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    save_screenshot(rig.window, QStringLiteral("update_device_failed_reason"));
    // A timed-out start leaves the window showing that the updater is still running.
    rig.starter.result = {StartOutcome::TimedOut, -1, false, {}};
    QTest::mouseClick(rig.window->Btn_Update, Qt::LeftButton);
    save_screenshot(rig.window, QStringLiteral("update_device_still_running"));
    // The updater ends later: its result replaces "still running".
    rig.starter.late_end({StartOutcome::Ended, 0, false, {}});
    QCOMPARE(rig.window->L_Update_Result->text(), rig.shell.ctx.text(1824));
    save_screenshot(rig.window, QStringLiteral("update_device_late_success"));
  }

  // The real echo client on the loopback.
  void realEchoToTheLoopbackFindsIt() {
    // The probe runs before any window is built, so systems that allow no ICMP socket skip the
    // slot rather than fail it.
    const EchoResult probe = icmp_echo("127.0.0.1");
    if (probe.outcome == EchoOutcome::NotPermitted) {
      QSKIP(qPrintable(QStringLiteral("this system allows no ICMP socket: ") +
                       QString::fromStdString(probe.detail)));
    }
    Rig rig;
    SystemEchoClient real;
    // The real client and a steady clock replace the fakes, so this ping sends real echoes and
    // takes real time.
    SteadyPingClock steady;
    rig.shell.ctx.services.echo = &real;
    // set_clock swaps the window's clock after the Rig is built and before the window is shown.
    rig.window->set_clock(&steady);
    rig.show();
    rig.type_address("127", "0", "0", "1");
    rig.ping();
    QCOMPARE(rig.window->LPing->text(), kFound);
    QVERIFY(rig.window->Esegui_Ping);
  }

  // Pictures of both pages and of both verdicts.
  void screenshots() {
    Rig rig;
    rig.show();
    rig.type_address("127", "0", "0", "1");
    rig.echo.script = ScriptedEchoClient::script_of("RR");
    // The pings run one after another in the same window. Each replaces the previous verdict
    // before its picture, and the last found ping lets Next reach the options page.
    rig.ping();
    save_screenshot(rig.window, QStringLiteral("update_device_found"));
    rig.echo.script = ScriptedEchoClient::script_of("R");
    rig.ping();
    save_screenshot(rig.window, QStringLiteral("update_device_not_found"));
    rig.echo.script = ScriptedEchoClient::script_of("U");
    rig.ping();
    save_screenshot(rig.window, QStringLiteral("update_device_check_address"));
    rig.echo.script = ScriptedEchoClient::script_of("RR");
    rig.ping();
    QTest::mouseClick(rig.window->Btn_Next, Qt::LeftButton);
    rig.window->CB_Read_Firm->setChecked(false);
    save_screenshot(rig.window, QStringLiteral("update_device_options"));
  }
};

QTEST_MAIN(BootTcpWindowTest)
#include "boot_tcp_window_test.moc"
