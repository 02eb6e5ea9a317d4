// Test doubles of the Update Device window's services: a clock that only moves when told, an echo
// client that answers from a script (each answer moving that clock on), an echo client that
// holds its answers until released, and a process starter that only records.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

#include "gui/boot_tcp_window.h"
#include "gui/echo.h"
#include "gui/process_starter.h"
#include "gui/support/fakes.h"

namespace orv::gui::test {

class FakePingClock : public PingClock {
 public:
  qint64 now_ms() const override { return now; }
  qint64 now = 100000;
};

// Answers each echo after the event loop turns, as the real client does, and moves the clock on
// by the time the answer took.
class ScriptedEchoClient : public EchoClient {
 public:
  struct Answer {
    EchoResult result;
    qint64 takes_ms = 1;
  };
  static Answer reply(std::size_t bytes = 89);  // a reply after 1 ms
  static Answer timeout();                      // no reply within 400 ms
  static Answer unresolvable();
  static Answer refused();             // the system allows no ICMP socket
  static Answer send_failed(int err);  // the request to 127.0.0.1 could not be sent
  static Answer no_socket();           // no socket for want of descriptors

  // Answers from a script of letters: R reply, E reply without data, T time-out,
  // U unresolvable, P refused, F the send refused by this system, N network unreachable,
  // S no socket.
  static std::deque<Answer> script_of(const QString& letters);

  explicit ScriptedEchoClient(FakePingClock* clock) : clock_(clock) {}
  void echo(const QString& host, Done done) override;

  std::deque<Answer> script;  // answered first, in order
  Answer then = timeout();    // every answer after the script
  QStringList hosts;          // the target of every request, in order

 private:
  FakePingClock* clock_;
};

// Keeps every request until release() answers them.
class HeldEchoClient : public EchoClient {
 public:
  void echo(const QString& host, Done done) override;
  // Answers every held request with `result`.
  void release(const EchoResult& result);
  QStringList hosts;
  std::vector<Done> held;
};

// Records the starts instead of starting anything.
class RecordingProcessStarter : public ProcessStarter {
 public:
  struct Start {
    QString program;
    QStringList arguments;
    QString working_dir;
    QString label;  // the wait dialog's label after 12 s
  };
  StartResult start_and_wait(QWidget* parent, const QString& program, const QStringList& arguments,
                             const QString& working_dir, bool hidden, const WaitLabel& label,
                             const LateEnd& late_end) override;
  std::vector<Start> starts;
  // The late_end of the last start.
  LateEnd late_end;
  StartResult result{StartOutcome::Ended, 0, false, {}};
};

// A shell of the product type with the scripted echo client, the fake clock and a recording
// process starter, an active configuration "Plant A", and its Update Device window.
struct UpdateRig {
  explicit UpdateRig(ProductType type = 4);

  void show();
  void type_address(const QString& a, const QString& b, const QString& c, const QString& d);
  // Presses Ping and waits for the verdict (no real time passes with the scripted client).
  void ping();
  // Shows the window, pings 127.0.0.1 with two replies and presses Next.
  void reach_options_page();
  QColor verdict_colour() const;

  TestShell shell;
  FakePingClock clock;
  ScriptedEchoClient echo{&clock};
  RecordingProcessStarter starter;
  TFBootTCP* window = nullptr;
};

}  // namespace orv::gui::test
