#include "gui/process_starter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <iostream>

#include "core/update/updater_params.h"
#include "gui/look.h"
#include "gui/services.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace orv::gui {
namespace {

// The wait's dialog: a busy indicator (the wait has no known length), no Cancel button, and
// neither Escape nor the close box ends it, so the wait ends only with the program or the limit.
class WaitDialog : public QProgressDialog {
 public:
  explicit WaitDialog(QWidget* parent) : QProgressDialog(parent) {
    setObjectName(QStringLiteral("WaitDialog"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    apply_window_look(this);
    auto* bar = new QProgressBar(this);
    bar->setTextVisible(false);
    setBar(bar);
    setRange(0, 0);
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

// What a started program writes to its standard error: passed on to ours as it comes, and its
// last error line kept. A line longer than kMaxPending bytes is taken in pieces.
class ErrorWatch : public QObject {
 public:
  explicit ErrorWatch(QProcess* process) : QObject(process), process_(process) {
    connect(process, &QProcess::readyReadStandardError, this, &ErrorWatch::read);
  }

  void read() {
    const QByteArray bytes = process_->readAllStandardError();
    if (bytes.isEmpty()) return;
    std::cerr.write(bytes.constData(), static_cast<std::streamsize>(bytes.size()));
    std::cerr.flush();
    pending_ += bytes;
    qsizetype end = 0;
    while ((end = pending_.indexOf('\n')) >= 0) {
      take(QByteArrayView(pending_).first(end));
      pending_.remove(0, end + 1);
    }
    if (pending_.size() > kMaxPending) {
      take(pending_);
      pending_.clear();
    }
  }

  // The program has ended: what it wrote last, also without a line break.
  QString finish() {
    read();
    if (!pending_.isEmpty()) take(pending_);
    pending_.clear();
    return last_error_;
  }

 private:
  static constexpr qsizetype kMaxPending = 4096;

  void take(QByteArrayView line) {
    if (auto text = error_line_text(line)) last_error_ = *text;
  }

  QProcess* process_;
  QByteArray pending_;
  QString last_error_;
};

StartResult ended_result(QProcess* process, ErrorWatch* errors) {
  StartResult ended;
  ended.outcome = StartOutcome::Ended;
  ended.exit_code = process->exitCode();
  ended.crashed = process->exitStatus() != QProcess::NormalExit;
  ended.last_error = errors->finish();
  return ended;
}

}  // namespace

std::optional<QString> error_line_text(QByteArrayView line) {
  const QString text = QString::fromUtf8(line);
  static const QString kMark = QStringLiteral("error: ");
  const qsizetype at = text.indexOf(kMark);
  if (at < 0) return std::nullopt;
  if (at > 0) {
    // Only "<name>: " may stand before the mark, a name without blanks.
    const QString before = text.first(at);
    if (!before.endsWith(QStringLiteral(": ")) || before.first(at - 2).contains(QLatin1Char(' ')))
      return std::nullopt;
  }
  QString kept;
  for (const QChar c : text.mid(at + kMark.size())) {
    if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) kept += c;
  }
  kept = kept.trimmed();
  if (kept.size() > kMaxErrorLine) kept = kept.first(kMaxErrorLine - 1) + QChar(0x2026);
  return kept;
}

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
                                            const WaitLabel& label, const LateEnd& late_end) {
  const QFileInfo file(program);
  if (!file.exists() || file.isDir()) return {StartOutcome::Missing, -1, false, {}};

  auto* process = new QProcess(this);
  process->setProgram(file.absoluteFilePath());
  process->setArguments(arguments);
  process->setWorkingDirectory(working_dir);
  process->setStandardInputFile(QProcess::nullDevice());
  // Its standard output goes where ours goes; its standard error too, read on the way.
  process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
  auto* errors = new ErrorWatch(process);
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
    return {StartOutcome::FailedToStart, -1, false, {}};
  }

  QElapsedTimer clock;
  clock.start();
  WaitDialog dialog(parent);
  dialog.setWindowTitle(file.completeBaseName());
  auto show_elapsed = [&] {
    const qint64 seconds = clock.elapsed() / 1000;
    dialog.setLabelText(label ? label(seconds) : QStringLiteral("%1 s").arg(seconds));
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
    const StartResult ended = ended_result(process, errors);
    process->deleteLater();
    return ended;
  }
  // Still running: no longer waited for, but watched; its result goes to late_end when it ends.
  outlived_.append(process);
  connect(process, &QProcess::finished, this, [this, process, errors, late_end] {
    outlived_.removeOne(process);
    const StartResult ended = ended_result(process, errors);
    process->deleteLater();
    if (late_end) late_end(ended);
  });
  return {StartOutcome::TimedOut, -1, false, {}};
}

QString updater_program(const AppContext& ctx) {
  return QFileInfo(updater_program_path(ctx.folders.program, ctx.product_type)).filePath();
}

QString updater_wait_label(const AppContext& ctx, qint64 seconds) {
  return ctx.text(1820) + QString::number(seconds) + ctx.text(1822);
}

StartResult Start_Program(AppContext& ctx, QWidget* parent, const QString& NomeSW,
                          const QStringList& Parameter, int tipo, const LateEnd& late_end) {
  auto report = [&](int text) { window_prompter(ctx).error(parent, ctx.text(text) + NomeSW); };
  if (ctx.services.process == nullptr) {
    report(1812);
    return {StartOutcome::FailedToStart, -1, false, {}};
  }
  const StartResult result = ctx.services.process->start_and_wait(
      parent, NomeSW, Parameter, QFileInfo(NomeSW).absolutePath(), tipo != 0,
      [&ctx](qint64 seconds) { return updater_wait_label(ctx, seconds); }, late_end);
  if (result.outcome == StartOutcome::Missing) {
    report(1811);
  } else if (result.outcome == StartOutcome::FailedToStart) {
    report(1812);
  }
  return result;
}

}  // namespace orv::gui
