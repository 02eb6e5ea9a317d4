/*
 * Implements the Update Device doubles and the rig around them. Canned echo answers come from the
 * static makers or from a letter script, and ScriptedEchoClient delivers them while moving the
 * shared FakePingClock on by each answer's time. HeldEchoClient keeps callbacks until release()
 * answers them. UpdateRig puts the echo client and process starter into a TestShell before
 * start(), then sets the active configuration and the window's clock. Tests then drive the window
 * through show, type_address, ping and reach_options_page.
 */
#include "gui/support/update_fakes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <filesystem>

namespace orv::gui::test {

ScriptedEchoClient::Answer ScriptedEchoClient::reply(std::size_t bytes) {
  Answer a;
  a.result.outcome = EchoOutcome::Found;
  a.result.bytes_received = bytes;
  a.takes_ms = 1;
  return a;
}

ScriptedEchoClient::Answer ScriptedEchoClient::timeout() {
  Answer a;
  a.result.outcome = EchoOutcome::NotFound;
  // Takes kEchoTimeoutMs so that the fake clock moves on as if the whole wait had passed.
  a.takes_ms = kEchoTimeoutMs;
  return a;
}

ScriptedEchoClient::Answer ScriptedEchoClient::unresolvable() {
  Answer a;
  a.result.outcome = EchoOutcome::CannotResolve;
  a.result.detail = "not an IPv4 address";
  a.takes_ms = 0;
  return a;
}

ScriptedEchoClient::Answer ScriptedEchoClient::refused() {
  Answer a;
  a.result = socket_refused(EACCES, EPERM);
  a.takes_ms = 0;
  return a;
}

ScriptedEchoClient::Answer ScriptedEchoClient::send_failed(int err) {
  Answer a;
  a.result = send_refused("127.0.0.1", err);
  a.takes_ms = 0;
  return a;
}

ScriptedEchoClient::Answer ScriptedEchoClient::no_socket() {
  Answer a;
  a.result = socket_refused(EMFILE, EMFILE);
  a.takes_ms = 0;
  return a;
}

std::deque<ScriptedEchoClient::Answer> ScriptedEchoClient::script_of(const QString& letters) {
  std::deque<Answer> out;
  for (const QChar c : letters) {
    // toLatin1 gives 0 for a character outside Latin-1, which, like any unknown letter, falls to
    // default and is skipped: "RxR" yields two answers.
    switch (c.toLatin1()) {
      case 'R':
        out.push_back(reply());
        break;
      case 'E':
        out.push_back(reply(0));
        break;
      case 'T':
        out.push_back(timeout());
        break;
      case 'U':
        out.push_back(unresolvable());
        break;
      case 'P':
        out.push_back(refused());
        break;
      case 'F':
        out.push_back(send_failed(EPERM));
        break;
      case 'N':
        out.push_back(send_failed(ENETUNREACH));
        break;
      case 'S':
        out.push_back(no_socket());
        break;
      default:
        break;
    }
  }
  return out;
}

void ScriptedEchoClient::echo(const QString& host, Done done) {
  hosts.append(host);
  // Once the script is used up, every request gets a copy of `then`.
  Answer answer = then;
  if (!script.empty()) {
    answer = script.front();
    script.pop_front();
  }
  // The clock moves only when the deferred answer runs, so the window sees time pass between
  // request and reply; the clock pointer is captured, so the clock must outlive pending answers.
  QTimer::singleShot(0, [clock = clock_, answer, done = std::move(done)] {
    clock->now += answer.takes_ms;
    done(answer.result);
  });
}

void HeldEchoClient::echo(const QString& host, Done done) {
  hosts.append(host);
  held.push_back(std::move(done));
}

void HeldEchoClient::release(const EchoResult& result) {
  std::vector<Done> answering;
  // Swapping first empties held before any callback runs, so a callback that sends a new request
  // is held for the next release rather than answered in this one.
  answering.swap(held);
  for (Done& done : answering)
    done(result);
}

StartResult RecordingProcessStarter::start_and_wait(QWidget*, const QString& program,
                                                    const QStringList& arguments,
                                                    const QString& working_dir, bool,
                                                    const WaitLabel& label, const LateEnd& late) {
  // The label callback is sampled once with 12; when there is no callback, an empty label is
  // stored.
  starts.push_back({program, arguments, working_dir, label ? label(12) : QString()});
  // Each start replaces the stored late_end, so only the last one remains.
  late_end = late;
  return result;
}

UpdateRig::UpdateRig(ProductType type) : shell(type) {
  // Set before shell.start() so the windows it creates get these fakes.
  shell.ctx.services.echo = &echo;
  shell.ctx.services.process = &starter;
  std::filesystem::create_directories(shell.projects() / "Plant A" / "bin");
  shell.start();
  // The configuration is set only after start(), so the start-up runs without an active
  // configuration.
  shell.ctx.settings.Conf_Name = "Plant A";
  shell.ctx.Conf_Folder = shell.projects() / "Plant A";
  window = shell.windows->FBootTCP;
  window->set_clock(&clock);
}

void UpdateRig::show() {
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
}

void UpdateRig::type_address(const QString& a, const QString& b, const QString& c,
                             const QString& d) {
  window->E_IP1->setText(a);
  window->E_IP2->setText(b);
  window->E_IP3->setText(c);
  window->E_IP4->setText(d);
}

void UpdateRig::ping() {
  QSignalSpy finished(window, &TFBootTCP::ping_finished);
  QTest::mouseClick(window->Btn_Ping, Qt::LeftButton);
  // Waits only if the click left a ping running; the next check fails the test if one is still
  // running after five seconds.
  if (window->ping_running()) QVERIFY(finished.wait(5000));
  QVERIFY(!window->ping_running());
}

void UpdateRig::reach_options_page() {
  show();
  type_address("127", "0", "0", "1");
  // Scripts two replies before the ping, so the click on Next follows a found device.
  echo.script = ScriptedEchoClient::script_of("RR");
  ping();
  QTest::mouseClick(window->Btn_Next, Qt::LeftButton);
  QVERIFY(window->P_Options->isVisible());
}

QColor UpdateRig::verdict_colour() const {
  // The verdict colour is read from the WindowText role of the label's palette.
  return window->LPing->palette().color(QPalette::WindowText);
}

}  // namespace orv::gui::test
