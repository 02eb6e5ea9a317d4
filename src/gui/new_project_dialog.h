// "Create New Configuration": asks for a name, creates the configuration folder and its bin
// folder, and makes it the active configuration.
#pragma once

#include <QDialog>

#include "gui/app_context.h"
#include "gui/language_aware.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orv::gui {

class TFNew_Project : public QDialog, public LanguageAware {
  Q_OBJECT
 public:
  explicit TFNew_Project(AppContext& ctx, QWidget* parent = nullptr);

  void FormCreate();
  void FormShow();
  // Validates the name and creates the configuration; closes with OK only on success.
  void Btn_OKClick();
  void Set_Lang() override;

  QWidget* P_Title = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* E_New_Proj = nullptr;
  QWidget* P_Button = nullptr;
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AppContext& ctx_;
};

}  // namespace orv::gui
