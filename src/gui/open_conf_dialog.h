// "Open Configuration": lists the configuration folders and returns the chosen name.
#pragma once

#include <QDialog>
#include <QString>
#include <string>
#include <vector>

#include "gui/app_context.h"
#include "gui/language_aware.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace orv::gui {

class TFOpenConf : public QDialog, public LanguageAware {
  Q_OBJECT
 public:
  explicit TFOpenConf(AppContext& ctx, QWidget* parent = nullptr);

  void FormCreate();
  // Lists the configurations and preselects the active one (or the first).
  void FormShow();
  void Load_Existing_Configuration();
  int Search_Open_Conf(const QString& snc) const;
  void ListBox1Click();
  void Set_Lang() override;

  // The folder names found, in list order.
  std::vector<std::string> SL;
  // The chosen name; kept from one showing to the next.
  QString Name_Conf;

  QWidget* P_Title = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
  QLabel* Label1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QWidget* P_Button = nullptr;
  QPushButton* Btn_OK = nullptr;
  QPushButton* Btn_Cancel = nullptr;
  // "Read from device...": a new configuration from a gateway's memory, opened at once.
  QPushButton* Btn_Read_Device = nullptr;
  void Btn_Read_DeviceClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  AppContext& ctx_;
  bool filling_ = false;
};

}  // namespace orv::gui
