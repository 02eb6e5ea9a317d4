// "Read from device...": the configuration of a gateway read back into a new configuration.
// The address (four octet fields, the last one used), the new configuration's name (New
// Configuration's rules); Read pings the gateway, reads its configuration area, decompiles it
// into the new folder and closes with the name, which the Open Configuration window then opens.
// Every failure says what and where, and leaves no half-made configuration behind.
#pragma once

#include <QDialog>
#include <QString>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/update/echo_client.h"
#include "core/util/result.h"
#include "gui/app_context.h"
#include "gui/language_aware.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QThread;

namespace orv::gui {

class TFReadDevice : public QDialog, public LanguageAware {
  Q_OBJECT
 public:
  explicit TFReadDevice(AppContext& ctx, QWidget* parent = nullptr);
  ~TFReadDevice() override;

  void Set_Lang() override;
  // The address, the name and the ping, then the read on a worker thread.
  void Btn_ReadClick();
  // Whether a read is running.
  bool busy() const { return busy_; }

  // The name of the configuration made (after Accepted).
  QString Name_Conf;

  QLabel* L_IP_Address = nullptr;
  QLineEdit* E_IP1 = nullptr;
  QLineEdit* E_IP2 = nullptr;
  QLineEdit* E_IP3 = nullptr;
  QLineEdit* E_IP4 = nullptr;
  QLabel* L_Name = nullptr;
  QLineEdit* E_Name = nullptr;
  QProgressBar* PB_Read = nullptr;
  QLabel* L_Status = nullptr;
  QPushButton* Btn_Read = nullptr;
  QPushButton* Btn_Cancel = nullptr;

 protected:
  void reject() override;

 private:
  void ping_answered(const EchoResult& result);
  void start_read();
  void read_done(bool ok, const std::vector<uint8_t>& bytes, const QString& why);
  // Shows `text`, removes the half-made folder and gives the controls back.
  void fail(const QString& text);
  void set_busy(bool busy);

  AppContext& ctx_;
  QString address_;
  std::filesystem::path folder_;  // the new configuration while it is being made
  QThread* worker_ = nullptr;
  std::atomic<bool> cancel_{false};
  bool busy_ = false;
  int run_ = 0;
};

}  // namespace orv::gui
