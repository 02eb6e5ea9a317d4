// The main window: the program's only top-level window. Its creation is the start-up of the
// whole program (folders, settings, identity, texts, the remembered configuration); closing it
// saves the settings and ends the program. Every other window is a modal dialog opened from one
// of its numbered steps.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "core/util/result.h"
#include "gui/app_context.h"
#include "gui/language_aware.h"

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace orv::gui {

class ClickableLabel;
class TFAbout;
class TFNew_Project;
class TFOpenConf;
class TFSoftOptions;
class VersionCheck;

// The update timer: first check this long after it is enabled, then at this interval.
struct UpdateTimerIntervals {
  int first_ms = 60000;
  int repeat_ms = 7200000;
};

class TFOrvendaleFirmWare : public QWidget, public LanguageAware {
  Q_OBJECT
 public:
  // Runs FormCreate. `ctx.folders.program` names the program folder; `ctx.product_type`, the
  // maker's site and the services are the caller's.
  explicit TFOrvendaleFirmWare(AppContext& ctx, UpdateTimerIntervals intervals = {},
                               QWidget* parent = nullptr);
  ~TFOrvendaleFirmWare() override;

  // ---- plugging in the windows it opens (window_set.cpp does this once at start) ------------
  void set_shell_windows(TFNew_Project* new_project, TFOpenConf* open_conf, TFAbout* about,
                         TFSoftOptions* options);
  // What a step button opens while a configuration is active (the Set Communication window on
  // Btn_Prm_Gen, KNX Access on Btn_KNX_Access, Set Access on Btn_ModM_SetAccess, ...).
  void set_step_window(QPushButton* button, std::function<void()> open);
  // The body of Update_Device: compile the device image, then show the Update Device window.
  void set_update_device(std::function<void()> run);
  // A window whose Set_Lang Change_Language runs; in the order added, after this window's own.
  void add_language_window(LanguageAware* window);

  // ---- the routines of the window ----------------------------------------------------------
  void FormCreate();
  void Set_Lang() override;
  void Change_Language();
  // Writes Orvendal.xml; a failure is reported in an error box. Returns false on failure.
  bool Save_Setting();
  void Create_New_Project();
  void Open_Project();
  void Set_Files();
  void Update_Device();
  // "Compare with device…": the address, then the differences between the open configuration
  // and what the gateway holds.
  void Compare_Device();
  // "Report…": the file, then the open configuration's commissioning report as a PDF.
  void Report();
  // Writes the open configuration's commissioning report to `file` in the loaded language.
  Status write_report(const QString& file);
  // "Live": the open configuration's objects on the gateway and the bus (a window of its own).
  void Btn_LiveClick();
  void Btn_Click(QPushButton* button);
  void Timer_UpdateTimer();
  void L_ArvelonClick();
  void I_QuorvanClick() {}
  // Enabled exactly when `on`; an already running timer keeps its schedule.
  void enable_update_timer(bool on);

  AppContext& context() { return ctx_; }
  VersionCheck& version_check() { return *version_check_; }
  TFSoftOptions* soft_options() const { return FSoftOptions_; }

  // ---- controls (member name == objectName) -----------------------------------------------
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  QPushButton* Btn_Info = nullptr;
  QPushButton* Btn_Opz = nullptr;
  QPushButton* Btn_Close = nullptr;
  QLabel* LL_Update = nullptr;
  QLabel* L_Begin = nullptr;
  QFrame* Shape2 = nullptr;
  QLabel* L_Name_Conf = nullptr;
  QLabel* L_Name_Conf_L2 = nullptr;
  QLabel* L_Step_1 = nullptr;
  QLabel* L_Step_2 = nullptr;
  QLabel* L_Step_3 = nullptr;
  QLabel* L_Step_4 = nullptr;
  QLabel* L_Step_5 = nullptr;
  QLabel* L_Step_6 = nullptr;
  QLabel* L_Step_7 = nullptr;
  QLabel* L_Step_8 = nullptr;
  QPushButton* Btn_New = nullptr;
  QPushButton* Btn_Open = nullptr;
  QPushButton* Btn_Prm_Gen = nullptr;
  QPushButton* Btn_KNX_Access = nullptr;
  QPushButton* Btn_ModM_SetAccess = nullptr;
  QPushButton* Btn_CreateBin = nullptr;
  QPushButton* Btn_Compare = nullptr;  // "Compare with device…", beside Update Device
  QPushButton* Btn_Report = nullptr;   // "Report…", above it
  QPushButton* Btn_Live = nullptr;     // type 4: the Live window
  QPushButton* Btn_CAN_Rec_Frame = nullptr;
  QPushButton* Btn_CAN_Rec_Info = nullptr;
  QPushButton* Btn_CAN_Send_Frame = nullptr;
  QPushButton* Btn_CAN_Send_Info = nullptr;
  QPushButton* Btn_SDO_Server_CANopen = nullptr;
  QPushButton* Btn_SDO_Client_CANopen = nullptr;
  QPushButton* Btn_PDO_CANopen = nullptr;
  QPushButton* Btn_DNet_Net = nullptr;
  QPushButton* Btn_DNet_Offset = nullptr;
  QPushButton* Btn_J1939_Rec_Frame = nullptr;
  QPushButton* Btn_J1939_Send_Frame = nullptr;
  QPushButton* Btn_MBus = nullptr;
  QPushButton* Btn_CANopen_EDS = nullptr;
  QPushButton* Btn_DMX_Default = nullptr;
  QPushButton* Btn_PROFINET_XML = nullptr;
  QPushButton* Btn_ScanDecode = nullptr;
  ClickableLabel* L_Arvelon = nullptr;
  ClickableLabel* I_Quorvan = nullptr;
  QFrame* Shape1 = nullptr;
  QTimer* Timer_Update = nullptr;

  // Step label `k` (1 to 8).
  QLabel* step_label(int k) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void create_controls();
  void base_layout();
  void type_layout();
  void show_configuration_box();
  // LL_Update's link to the newer version, in the loaded language.
  void show_update_notice();
  void show_error(int text);

  AppContext& ctx_;
  UpdateTimerIntervals intervals_;
  VersionCheck* version_check_ = nullptr;
  TFNew_Project* FNew_Project_ = nullptr;
  TFOpenConf* FOpenConf_ = nullptr;
  TFAbout* FAbout_ = nullptr;
  TFSoftOptions* FSoftOptions_ = nullptr;
  std::map<QPushButton*, std::function<void()>> step_windows_;
  std::function<void()> update_device_;
  std::vector<LanguageAware*> language_windows_;
};

}  // namespace orv::gui
