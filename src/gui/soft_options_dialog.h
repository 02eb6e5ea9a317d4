// "Software Options": the language of the program, chosen from the language files installed in
// LANGUAGE, and the two internet options with the on-demand version check.
#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "gui/app_context.h"
#include "gui/language_aware.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;

namespace orv::gui {

class ClickableLabel;
class TFOrvendaleFirmWare;

class TFSoftOptions : public QDialog, public LanguageAware {
  Q_OBJECT
 public:
  // `main` runs Change_Language and owns the version check.
  TFSoftOptions(AppContext& ctx, TFOrvendaleFirmWare& main);

  void FormCreate();
  void FormShow();
  void Set_Lang() override;
  void Create_Lang_List();
  void Update_Lang_Page(int Num_Page);
  void Update_CheckBox();
  // The handler of Btn_Prev and Btn_Next.
  void Btn_PrevNextClick(bool next);
  // A click on the picture or the label of slot `slot` (1 to 6).
  void LangClick(int slot);
  void Btn_Check_UpdateClick();
  void Btn_OKClick();
  // The version check shared with the main window's update timer; `done` runs once.
  void Check_Version(std::function<void(bool newer)> done);
  static int Conv_Version(const QString& Ver_str);

  // File names of the language files found, sorted.
  std::vector<std::string> SL_Languages;
  int Show_Page = 1;
  QString Language_In_Use;

  QWidget* P_Title = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  QTabWidget* PC_Options = nullptr;
  QWidget* TS_Language = nullptr;
  QLabel* L_Sel_Lang = nullptr;
  std::array<ClickableLabel*, 6> I_L{};  // I_L1 to I_L6
  std::array<ClickableLabel*, 6> L_L{};  // L_L1 to L_L6
  QLabel* L_Page_Lang = nullptr;
  QPushButton* Btn_Prev = nullptr;
  QPushButton* Btn_Next = nullptr;
  QWidget* TS_Con_Options = nullptr;
  QCheckBox* CB_En_Con = nullptr;
  QCheckBox* CB_Update = nullptr;
  QPushButton* Btn_Check_Update = nullptr;
  QLabel* LL_Check_Update = nullptr;
  QWidget* P_Button = nullptr;
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int page_count() const;
  // LL_Check_Update's text for the answer of the last check, in the loaded language.
  void show_check_answer();

  enum class CheckAnswer { None, Newer, Latest };

  AppContext& ctx_;
  TFOrvendaleFirmWare& main_;
  bool checking_ = false;
  CheckAnswer check_answer_ = CheckAnswer::None;
};

}  // namespace orv::gui
