// The updater's window: one progress bar per operation and a log. It stays open after the update,
// successful or not, so that the user can read the result, until the user closes it; only when it
// was started by a script does it close itself.
#pragma once

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>
#include <atomic>
#include <optional>
#include <vector>

#include "core/update/updater_params.h"

class QThread;

namespace orv::updater {

// Exit codes of the updater.
enum ExitCode {
  kExitSuccess = 0,
  kExitUpdateFailed = 1,
  kExitParameterFile = 2,
  kExitCancelled = 3,
};

class UpdaterWindow : public QWidget {
  Q_OBJECT

 public:
  // `params` empty: the parameter file could not be used; `problem` says why. The program ends by
  // itself after a success when `close_on_success`, after any end when `close_at_end`.
  UpdaterWindow(std::optional<UpdaterParameters> params, const QString& problem,
                bool close_on_success, bool close_at_end, QWidget* parent = nullptr);
  ~UpdaterWindow() override;

  // Starts the update (or reports the parameter file's problem).
  void start();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void append_log(const QString& line, bool error = false);
  void set_progress(int index, int percent);
  void finish(bool ok, const QString& message, bool cancelled);
  void end(int code);

  std::optional<UpdaterParameters> params_;
  QString problem_;
  bool close_on_success_;
  bool close_at_end_;
  QLabel* L_Device = nullptr;
  QLabel* L_Status = nullptr;
  std::vector<QProgressBar*> bars_;
  QPlainTextEdit* M_Log = nullptr;
  QPushButton* Btn_Close = nullptr;
  QThread* worker_ = nullptr;
  std::atomic<bool> cancel_{false};
  bool running_ = false;
  int exit_code_ = kExitSuccess;
};

}  // namespace orv::updater
