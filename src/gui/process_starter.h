// Starting the updater and waiting for it. The program is started directly (no shell, no command
// line to interpret) with an argument list, in its own folder; while it runs the configurator
// shows a modal dialog with a busy indicator that says what it waits for with the elapsed seconds,
// keeps painting, and continues as soon as the program ends (with its exit code) or the wait limit
// has passed. A program that outlives the wait keeps running and is still watched: its result is
// handed on when it ends, whenever that is.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
  // Ended: the last line the program wrote to its standard error marked "error: ", without the
  // program's name and the mark, control characters removed, at most kMaxErrorLine characters;
  // empty when it wrote none.
  QString last_error;

  bool operator==(const StartResult&) const = default;
};

// The wait dialog's label after `seconds`.
using WaitLabel = std::function<QString(qint64 seconds)>;
// Called once with the result of a program that outlived its wait, when it ends.
using LateEnd = std::function<void(const StartResult&)>;

inline constexpr int kMaxErrorLine = 300;

// The part of one line of a program's standard error that StartResult::last_error keeps: the text
// after "error: " (after an optional "<name>: " before it), control characters removed and cut to
// kMaxErrorLine characters; nullopt for a line without the mark.
std::optional<QString> error_line_text(QByteArrayView line);

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts `program` with `arguments` (no shell) in `working_dir` and waits for its end or the
  // starter's limit. `hidden` asks for the program's window to be hidden where the platform can.
  // `parent` is the window the progress dialog belongs to; `label` says what the dialog shows.
  // When the result is TimedOut, `late_end` (when set) receives the result once the program ends.
  virtual StartResult start_and_wait(QWidget* parent, const QString& program,
                                     const QStringList& arguments, const QString& working_dir,
                                     bool hidden, const WaitLabel& label,
                                     const LateEnd& late_end) = 0;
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
                             const QString& working_dir, bool hidden, const WaitLabel& label,
                             const LateEnd& late_end) override;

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

// The wait dialog's label in the loaded language: "Waiting for the updater to finish (12 s)".
QString updater_wait_label(const AppContext& ctx, qint64 seconds);

// Start_Program: starts `NomeSW` with the arguments `Parameter` through the context's process
// starter and waits for it (at most the starter's limit), the wait dialog saying so. `tipo` 0
// shows the program's window normally, any other value asks for it hidden. A missing program or
// a failed start is reported in an error box. Returns how the wait ended; `late_end` receives the
// result of a program that outlived the wait when it ends.
StartResult Start_Program(AppContext& ctx, QWidget* parent, const QString& NomeSW,
                          const QStringList& Parameter, int tipo, const LateEnd& late_end = {});

}  // namespace orv::gui
