/*
 * Runs one update session on a worker thread and shows it. The worker calls run_update with events
 * that post log lines, progress and the final result back to the window's thread through queued
 * invokeMethod calls, so widgets are only touched there. start launches the worker or reports the
 * unusable parameter file, finish joins the worker and sets the exit code, and end or closeEvent
 * leave the event loop with that code. Closing while running only sets cancel_, which the session
 * polls; the window stays until finish.
 */
#include "updater_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QThread>
#include <QVBoxLayout>
#include <iostream>

#include "core/update/update_session.h"

namespace orv::updater {
namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// close_at_end implies close_on_success, so close_on_success_ is also set by it.
UpdaterWindow::UpdaterWindow(std::optional<UpdaterParameters> params, const QString& problem,
                             bool close_on_success, bool close_at_end, QWidget* parent)
    : QWidget(parent),
      params_(std::move(params)),
      problem_(problem),
      close_on_success_(close_on_success || close_at_end),
      close_at_end_(close_at_end) {
  setObjectName("FUpdater");
  setWindowTitle(params_ && !params_->Title.empty() ? q(params_->Title)
                                                    : QStringLiteral(ORVENDAL_UPDATER_TITLE));
  auto* layout = new QVBoxLayout(this);
  L_Device = new QLabel(this);
  L_Device->setObjectName("L_Device");
  L_Device->setText(params_ ? tr("Device: %1").arg(q(params_->IP_Address_Dev))
                            : tr("No update: the parameter file cannot be used"));
  layout->addWidget(L_Device);

  auto* grid = new QGridLayout;
  if (params_) {
    // Row i shows operation i, and bars_ is filled in the same order, so the index passed to
    // progress selects the matching bar.
    for (std::size_t i = 0; i < params_->Operations.size(); ++i) {
      auto* label = new QLabel(
          QString("%1. %2").arg(i + 1).arg(q(describe_operation(params_->Operations[i]))), this);
      auto* bar = new QProgressBar(this);
      bar->setObjectName(QString("PB_Operation_%1").arg(i + 1));
      bar->setRange(0, 100);
      bar->setValue(0);
      grid->addWidget(label, static_cast<int>(i), 0);
      grid->addWidget(bar, static_cast<int>(i), 1);
      bars_.push_back(bar);
    }
  }
  layout->addLayout(grid);

  M_Log = new QPlainTextEdit(this);
  M_Log->setObjectName("M_Log");
  M_Log->setReadOnly(true);
  layout->addWidget(M_Log, 1);

  auto* bottom = new QHBoxLayout;
  L_Status = new QLabel(this);
  L_Status->setObjectName("L_Status");
  bottom->addWidget(L_Status, 1);
  Btn_Close = new QPushButton(tr("Close"), this);
  Btn_Close->setObjectName("Btn_Close");
  Btn_Close->setAutoDefault(true);  // Enter closes the window once the update has ended
  connect(Btn_Close, &QPushButton::clicked, this, &QWidget::close);
  bottom->addWidget(Btn_Close);
  layout->addLayout(bottom);
  resize(560, 380);
}

// The destructor sets cancel_ and waits, so the worker's lambda no longer uses this window once it
// is gone.
UpdaterWindow::~UpdaterWindow() {
  if (worker_) {
    cancel_ = true;
    worker_->wait();
  }
}

void UpdaterWindow::start() {
  if (!params_) {
    exit_code_ = kExitParameterFile;
    append_log(problem_, true);
    L_Status->setText(tr("Update failed."));
    L_Status->setStyleSheet("color:#c00000");
    if (close_at_end_) end(exit_code_);
    return;
  }
  running_ = true;
  L_Status->setText(tr("Updating..."));
  // The parameters are copied into the lambda, so the worker never shares params_ with the
  // window's thread.
  const UpdaterParameters params = *params_;
  worker_ = QThread::create([this, params] {
    SessionEvents events;
    events.log = [this](const std::string& line) {
      QMetaObject::invokeMethod(
          this, [this, l = q(line)] { append_log(l); }, Qt::QueuedConnection);
    };
    events.progress = [this](int index, int percent) {
      QMetaObject::invokeMethod(
          this, [this, index, percent] { set_progress(index, percent); }, Qt::QueuedConnection);
    };
    events.cancelled = [this] { return cancel_.load(); };
    const auto st = run_update(params, events);
    // cancelled is read after the session returns; a cancelled run ends with code 3 whatever the
    // status says.
    const bool cancelled = cancel_.load();
    const QString message = st ? q(st->message) : QString();
    QMetaObject::invokeMethod(
        this, [this, ok = !st.has_value(), message, cancelled] { finish(ok, message, cancelled); },
        Qt::QueuedConnection);
  });
  worker_->start();
}

// Every line also goes to stderr, and error lines there get an "error: " prefix.
void UpdaterWindow::append_log(const QString& line, bool error) {
  // An error line is marked, so that the configurator can name the reason of a failure.
  std::cerr << "Ethernet_Update: " << (error ? "error: " : "") << line.toStdString() << std::endl;
  if (error) {
    M_Log->appendHtml("<span style=\"color:#c00000\">" + line.toHtmlEscaped() + "</span>");
  } else {
    M_Log->appendPlainText(line);
  }
}

void UpdaterWindow::set_progress(int index, int percent) {
  // An index without a bar is ignored.
  if (index >= 0 && static_cast<std::size_t>(index) < bars_.size()) {
    bars_[static_cast<std::size_t>(index)]->setValue(percent);
  }
}

void UpdaterWindow::finish(bool ok, const QString& message, bool cancelled) {
  running_ = false;
  Btn_Close->setFocus();
  // finish can run before the worker's function has fully returned, so the thread is waited for
  // before it is deleted.
  if (worker_) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
  }
  if (cancelled) {
    end(kExitCancelled);
    return;
  }
  if (ok) {
    exit_code_ = kExitSuccess;
    L_Status->setText(tr("Update completed."));
    L_Status->setStyleSheet("color:#008000");
    if (close_on_success_) {
      end(exit_code_);
    } else {
      append_log(tr("Update completed. Close this window to return to the configurator."));
    }
    return;
  }
  // An exit code still at success becomes 1 here.
  if (exit_code_ == kExitSuccess) exit_code_ = kExitUpdateFailed;
  if (params_) append_log(message, true);
  L_Status->setText(tr("Update failed."));
  L_Status->setStyleSheet("color:#c00000");
  for (auto* bar : bars_) {
    // Only bars that had started and not finished are marked as failed; bars at 0 or 100 keep
    // their format.
    if (bar->value() > 0 && bar->value() < 100) bar->setFormat(tr("%p% - failed"));
  }
  if (close_at_end_) end(exit_code_);
}

void UpdaterWindow::end(int code) {
  exit_code_ = code;
  QCoreApplication::exit(code);
}

// While running, the close is refused and cancel_ is set; otherwise closing ends the event loop
// with the exit code.
void UpdaterWindow::closeEvent(QCloseEvent* event) {
  if (running_) {
    // Stop at the next chance; the window goes when the session has ended.
    if (!cancel_) append_log(tr("Stopping the update..."), true);
    cancel_ = true;
    event->ignore();
    return;
  }
  event->accept();
  QCoreApplication::exit(exit_code_);
}

}  // namespace orv::updater
