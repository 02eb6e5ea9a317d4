#include "gui/process_starter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>

#include "core/update/updater_params.h"
#include "gui/look.h"
#include "gui/services.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace orv::gui {
namespace {

// The wait's dialog: no Cancel button, and neither Escape nor the close box ends it, so the wait
// ends only with the program or the limit.
class WaitDialog : public QProgressDialog {
 public:
  explicit WaitDialog(QWidget* parent) : QProgressDialog(parent) {
    setObjectName(QStringLiteral("WaitDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    apply_window_look(this);
    auto* bar = new QProgressBar(this);
    bar->setFormat(QStringLiteral("%v s"));
    setBar(bar);
    setMinimumWidth(320);
    setCancelButton(nullptr);
    setWindowModality(Qt::ApplicationModal);
    setAutoClose(false);
    setAutoReset(false);
    setMinimumDuration(0);
  }

  void reject() override {}

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

}  // namespace

QProcessStarter::QProcessStarter(int limit_ms, QObject* parent)
    : QObject(parent), limit_ms_(limit_ms) {}

QProcessStarter::~QProcessStarter() {
  // A QProcess kills its program when it is destroyed; an updater that is still writing the
  // gateway's memory must not be cut off because the configurator closes, so these are left.
  for (QProcess* process : outlived_) {
    process->disconnect(this);
    process->setParent(nullptr);
  }
}

QList<qint64> QProcessStarter::still_running() const {
  QList<qint64> ids;
  for (QProcess* process : outlived_) {
    if (process->state() != QProcess::NotRunning) ids.append(process->processId());
  }
  return ids;
}

StartResult QProcessStarter::start_and_wait(QWidget* parent, const QString& program,
                                            const QStringList& arguments,
                                            const QString& working_dir, bool hidden,
                                            const WaitLabel& label) {
  const QFileInfo file(program);
  if (!file.exists() || file.isDir()) return {StartOutcome::Missing};

  auto* process = new QProcess(this);
  process->setProgram(file.absoluteFilePath());
  process->setArguments(arguments);
  process->setWorkingDirectory(working_dir);
  process->setStandardInputFile(QProcess::nullDevice());
  process->setProcessChannelMode(QProcess::ForwardedChannels);
#ifdef Q_OS_WIN
  if (hidden) {
    process->setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* args) {
      args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
      args->startupInfo->wShowWindow = SW_HIDE;
    });
  }
#else
  (void)hidden;
#endif
  process->start();
  if (!process->waitForStarted()) {
    delete process;
    return {StartOutcome::FailedToStart};
  }

  QElapsedTimer clock;
  clock.start();
  WaitDialog dialog(parent);
  const int limit_s = (limit_ms_ + 999) / 1000;
  dialog.setWindowTitle(file.completeBaseName());
  dialog.setRange(0, limit_s);
  auto show_elapsed = [&] {
    const qint64 seconds = clock.elapsed() / 1000;
    dialog.setValue(static_cast<int>(std::min<qint64>(seconds, limit_s)));
    dialog.setLabelText(label ? label(seconds, limit_s)
                              : QStringLiteral("%1 s / %2 s").arg(seconds).arg(limit_s));
  };
  show_elapsed();

  QEventLoop loop;
  QTimer tick;
  tick.setInterval(100);
  QObject::connect(&tick, &QTimer::timeout, &loop, show_elapsed);
  QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(limit_ms_, &loop, &QEventLoop::quit);
  if (process->state() != QProcess::NotRunning) {
    dialog.show();
    tick.start();
    loop.exec();
  }
  tick.stop();
  dialog.hide();

  if (process->state() == QProcess::NotRunning) {
    StartResult ended{StartOutcome::Ended, process->exitCode(),
                      process->exitStatus() != QProcess::NormalExit};
    process->deleteLater();
    return ended;
  }
  // Still running: no longer waited for, and forgotten once it ends.
  outlived_.append(process);
  connect(process, &QProcess::finished, this, [this, process] {
    outlived_.removeOne(process);
    process->deleteLater();
  });
  return {StartOutcome::TimedOut};
}

QString updater_program(const AppContext& ctx) {
  return QFileInfo(updater_program_path(ctx.folders.program, ctx.product_type)).filePath();
}

QString updater_wait_label(const AppContext& ctx, qint64 seconds, int limit_seconds) {
  return ctx.text(1820) + QString::number(seconds) + ctx.text(1821) +
         QString::number(limit_seconds) + ctx.text(1822);
}

StartResult Start_Program(AppContext& ctx, QWidget* parent, const QString& NomeSW,
                          const QStringList& Parameter, int tipo) {
  auto report = [&](int text) { window_prompter(ctx).error(parent, ctx.text(text) + NomeSW); };
  if (ctx.services.process == nullptr) {
    report(1812);
    return {StartOutcome::FailedToStart};
  }
  const StartResult result = ctx.services.process->start_and_wait(
      parent, NomeSW, Parameter, QFileInfo(NomeSW).absolutePath(), tipo != 0,
      [&ctx](qint64 seconds, int limit) { return updater_wait_label(ctx, seconds, limit); });
  if (result.outcome == StartOutcome::Missing) {
    report(1811);
  } else if (result.outcome == StartOutcome::FailedToStart) {
    report(1812);
  }
  return result;
}

}  // namespace orv::gui
