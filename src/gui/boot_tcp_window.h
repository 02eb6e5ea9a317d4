// "Update Device": the last step of the main window. The address page asks for the gateway's
// IPv4 address and pings it, saying whom it pings and for how long; only after a ping of this
// showing has found the device does "Next" remember the address and open the options page, where
// the user chooses the transfers and "Execute update firmware" writes Ethernet_Update.xml beside
// the program, starts the updater, waits for it and shows what it reported. An updater that
// outlives the wait is still watched: its result shows when it ends (in a box when the window has
// been closed meanwhile).
#pragma once

#include <QDialog>
#include <QString>

#include "core/update/updater_params.h"
#include "gui/app_context.h"
#include "gui/compare_device_dialog.h"
#include "gui/echo.h"
#include "gui/language_aware.h"
#include "gui/process_starter.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orv::gui {

class TFBootTCP : public QDialog, public LanguageAware {
  Q_OBJECT
 public:
  explicit TFBootTCP(AppContext& ctx, QWidget* parent = nullptr);

  void FormCreate();
  // Every showing: the address page, LPing cleared, the remembered address in the edits when it
  // is valid, a new ping needed before "Next".
  void FormShow();
  void Set_Lang() override;

  // Starts the ping loop and returns at once; ping_finished() is emitted when it has a verdict.
  void Btn_PingClick();
  void Btn_NextClick();
  // Back from the options page to the address page (the found device stays found).
  void Btn_BackClick();
  // "Execute update firmware": writes the parameter file, then starts the updater and waits.
  void Btn_UpdateClick();
  // "Show differences": what the gateway at the address holds against the open configuration.
  void Btn_DifferencesClick();
  // How "Show differences" reads the gateway (tests put in their own).
  GatewayReader differences_reader = default_gateway_reader();

  // Builds the parameter document of the product type from the edits and check boxes and saves
  // it to the program folder; a failure is shown in an error box. True when saved.
  bool Compile_XML_Parameter();

  // What the parameter file is built from: the product type, the four octet texts joined as
  // typed, the check boxes and the folders.
  UpdateInputs update_inputs() const;

  // The clock of the ping loop (the default is the monotonic clock; a test passes its own).
  void set_clock(PingClock* clock);
  bool ping_running() const { return ping_running_; }
  // How the last Execute's wait ended (or, for an updater that outlived it, how it ended later);
  // unset before one.
  const StartResult* last_start() const { return has_last_start_ ? &last_start_ : nullptr; }
  // What the window says about `result`: the exit code's meaning and the updater's last error.
  QString result_text(const StartResult& result) const;

  // ---- fields ----------------------------------------------------------------------------
  // Result of the last echo reply: 0 none yet, 1 reply with data, 2 reply without data or none.
  int ping_ = 0;
  // A ping of this showing has found the device; "Next" requires it.
  bool Esegui_Ping = false;

  // ---- controls (member name == objectName) ----------------------------------------------
  QWidget* P_Title = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  QWidget* P_Address = nullptr;  // the address page
  QLabel* L_IP_Address = nullptr;
  QLineEdit* E_IP1 = nullptr;
  QLineEdit* E_IP2 = nullptr;
  QLineEdit* E_IP3 = nullptr;
  QLineEdit* E_IP4 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* L_Ping = nullptr;
  QPushButton* Btn_Ping = nullptr;
  QLabel* LPing = nullptr;
  QWidget* P_Options = nullptr;  // the options page
  QLabel* L_Options = nullptr;
  QCheckBox* CB_Firmware = nullptr;
  QCheckBox* CB_Read_Firm = nullptr;
  QCheckBox* CB_Conf = nullptr;
  QCheckBox* CB_Read_Conf = nullptr;
  QWidget* P_Button = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  QPushButton* Btn_Back = nullptr;  // on the options page
  QPushButton* Btn_Next = nullptr;
  QPushButton* Btn_Update = nullptr;
  QPushButton* Btn_Differences = nullptr;  // options page, beside Btn_Update
  // On the options page, under the check boxes: what the updater reported, shown once it has
  // ended or the wait has given up (the window grows by its height then).
  QLabel* L_Update_Result = nullptr;

  // The colours of the verdicts in LPing and of the updater's result.
  static const QColor kFoundColor;
  static const QColor kNotFoundColor;
  static const QColor kStillRunningColor;

 signals:
  void ping_finished();
  // An updater that outlived the wait has ended; last_start() holds its result.
  void late_result_shown();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void send_echo();
  void echo_answered(int run, const EchoResult& result);
  void end_ping(int text, const QColor& color);
  // LPing while an echo is awaited: "Pinging <address> … <n> s".
  void show_ping_progress();
  void show_address_page();
  void show_options_page();
  // L_Update_Result for `result`, or hidden when there is nothing the updater reported.
  void show_update_result(const StartResult& result);
  void hide_update_result();
  // The result of the updater started by Execute number `run`, arriving after the wait.
  void late_end(int run, const StartResult& result);
  QString typed_address() const;

  AppContext& ctx_;
  SteadyPingClock steady_clock_;
  PingClock* clock_ = &steady_clock_;
  bool ping_running_ = false;
  int ping_run_ = 0;  // tells the replies of an abandoned ping from the current one
  qint64 ping_start_ms_ = 0;
  int successes_ = 0;
  QString ping_target_;
  StartResult last_start_{};
  bool has_last_start_ = false;
  int update_run_ = 0;  // tells the late result of an older Execute from the current one
};

}  // namespace orv::gui
