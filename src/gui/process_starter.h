// Starting the updater and waiting for it. The program is started directly (no shell, no command
// line to interpret) with an argument list, in its own folder; while it runs the configurator
// shows a modal progress dialog with the elapsed seconds and keeps painting, and it continues as
// soon as the program ends or the wait limit has passed (the program then keeps running).
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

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

class ProcessStarter {
 public:
  virtual ~ProcessStarter() = default;
  // Starts `program` with `arguments` (no shell) in `working_dir` and waits for its end or the
  // starter's limit. `hidden` asks for the program's window to be hidden where the platform can.
  // `parent` is the window the progress dialog belongs to.
  virtual StartOutcome start_and_wait(QWidget* parent, const QString& program,
                                      const QStringList& arguments, const QString& working_dir,
                                      bool hidden) = 0;
};

// The real starter over QProcess.
class QProcessStarter : public QObject, public ProcessStarter {
  Q_OBJECT
 public:
  static constexpr int kDefaultLimitMs = 150000;
  explicit QProcessStarter(int limit_ms = kDefaultLimitMs, QObject* parent = nullptr);
  // Programs still running are left running: they are not killed with the configurator.
  ~QProcessStarter() override;

  StartOutcome start_and_wait(QWidget* parent, const QString& program, const QStringList& arguments,
                              const QString& working_dir, bool hidden) override;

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

// Start_Program: starts `NomeSW` with the arguments `Parameter` through the context's process
// starter and waits for it (at most the starter's limit). `tipo` 0 shows the program's window
// normally, any other value asks for it hidden. A missing program or a failed start is reported in
// an error box. Returns how the wait ended.
StartOutcome Start_Program(AppContext& ctx, QWidget* parent, const QString& NomeSW,
                           const QStringList& Parameter, int tipo);

}  // namespace orv::gui
