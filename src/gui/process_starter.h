// Starting the updater and waiting for it. The program is started directly (no shell, no command
// line to interpret) with an argument list, in its own folder; while it runs the configurator
// shows a modal progress dialog that says what it waits for with the elapsed seconds, keeps
// painting, and continues as soon as the program ends (with its exit code) or the wait limit has
// passed (the program then keeps running).
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "gui/app_context.h"

class QProcess;
class QWidget;

namespace orv::gui {

// How a start-and-wait ended.
enum class StartOutcome {
  Ended,          // the program ran and ended within the limit
  TimedOut,       // still running when the limit passed; no longer waited for
  Missing,        // there is no such file
  FailedToStart,  // the file is there but could not be started (not executable, ...)
};

// How a start-and-wait ended, with the program's own answer when it ended.
struct StartResult {
  StartOutcome outcome = StartOutcome::Missing;
  // Ended: the program's exit code (meaningless when it crashed).
  int exit_code = -1;
  // Ended: the program did not end by itself (killed by a signal, crashed).
  bool crashed = false;

  bool operator==(const StartResult&) const = default;
};

// The wait dialog's label after `seconds` of at most `limit_seconds`.
using WaitLabel = std::function<QString(qint64 seconds, int limit_seconds)>;

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts `program` with `arguments` (no shell) in `working_dir` and waits for its end or the
  // starter's limit. `hidden` asks for the program's window to be hidden where the platform can.
  // `parent` is the window the progress dialog belongs to; `label` says what the dialog shows.
  virtual StartResult start_and_wait(QWidget* parent, const QString& program,
                                     const QStringList& arguments, const QString& working_dir,
                                     bool hidden, const WaitLabel& label) = 0;
};

// The real starter over QProcess.
class QProcessStarter : public QObject, public ProcessStarter {
  Q_OBJECT
 public:
  static constexpr int kDefaultLimitMs = 150000;
  explicit QProcessStarter(int limit_ms = kDefaultLimitMs, QObject* parent = nullptr);
  // Programs still running are left running: they are not killed with the configurator.
  ~QProcessStarter() override;

  StartResult start_and_wait(QWidget* parent, const QString& program, const QStringList& arguments,
                             const QString& working_dir, bool hidden,
                             const WaitLabel& label) override;

  int limit_ms() const { return limit_ms_; }
  // The process ids of the programs that outlived their wait and are still running.
  QList<qint64> still_running() const;

 private:
  int limit_ms_;
  QList<QProcess*> outlived_;
};

// The updater of the product type in the program folder: "Ethernet_Update" or, in brand builds,
// "Ethernet_Update_Quorvan", with the platform's executable suffix.
QString updater_program(const AppContext& ctx);

// The wait dialog's label in the loaded language: "Waiting for the updater to finish (12 s of
// 150 s)".
QString updater_wait_label(const AppContext& ctx, qint64 seconds, int limit_seconds);

// Start_Program: starts `NomeSW` with the arguments `Parameter` through the context's process
// starter and waits for it (at most the starter's limit), the wait dialog saying so. `tipo` 0
// shows the program's window normally, any other value asks for it hidden. A missing program or
// a failed start is reported in an error box. Returns how the wait ended.
StartResult Start_Program(AppContext& ctx, QWidget* parent, const QString& NomeSW,
                          const QStringList& Parameter, int tipo);

}  // namespace orv::gui
