// The About window: the configurator's identity in fixed English texts, the maker's logo, the
// link to the maker's page and the folder that holds the configurations and the settings.
#pragma once

#include <QDialog>

#include "gui/app_context.h"

class QLabel;
class QPushButton;

namespace orv::gui {

class ClickableLabel;

class TFAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFAbout(AppContext& ctx, QWidget* parent = nullptr);

  void FormShow();
  // Opens the maker's page of the product type; a type without a page does nothing.
  void Image2Click();

  ClickableLabel* Image2 = nullptr;
  ClickableLabel* I_Quorvan = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label10 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label12 = nullptr;
  ClickableLabel* Label4 = nullptr;
  QLabel* L_Data_Folder = nullptr;  // "Configurations and settings: " and the folder
  QPushButton* LbButton1 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AppContext& ctx_;
};

}  // namespace orv::gui
