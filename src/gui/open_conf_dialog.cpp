/*
 * Lists the configuration folders under the projects folder and records the chosen name in
 * Name_Conf, for the caller to read once the dialog closes with OK. Every showing reloads SL and
 * refills the list, then preselects the active configuration. While the list is filled, filling_
 * stops the row-change handler, and FormShow sets Name_Conf itself afterwards. A click, a double
 * click or a configuration read from a device also set Name_Conf; the double click and the device
 * route then accept at once.
 */
#include "gui/open_conf_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text/window_captions.h"
#include "gui/look.h"
#include "gui/read_device_dialog.h"
#include "gui/widgets/default_button.h"

namespace orv::gui {

TFOpenConf::TFOpenConf(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  setObjectName(QStringLiteral("FOpenConf"));
  apply_window_look(this);

  const DialogHeader header = make_dialog_header_column(this, QMargins(12, 4, 12, 4));
  P_Title = header.P_Title;
  L_SW_Code = header.L_SW_Code;
  L_SW_Desc = header.L_SW_Desc;
  P_Title->setFixedHeight(52);

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName(QStringLiteral("ListBox1"));
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setSortingEnabled(false);
  // currentRowChanged also fires while clear and addItem rebuild the list; the filling_ guard
  // keeps those intermediate rows out of Name_Conf.
  connect(ListBox1, &QListWidget::currentRowChanged, this, [this] {
    if (!filling_) ListBox1Click();
  });
  // A double click opens the entry (its first click chose it); Enter is the OK button's.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    // A null item is ignored, so a double click that hits no entry neither changes the name nor
    // closes the dialog.
    if (item == nullptr) return;
    Name_Conf = item->text();
    accept();
  });

  P_Button = new QWidget(this);
  P_Button->setObjectName(QStringLiteral("P_Button"));
  Btn_OK = make_button(P_Button, "Btn_OK", Glyph::Ok);
  Btn_OK->setFixedSize(96, 30);
  Btn_Cancel = make_button(P_Button, "Btn_Cancel", Glyph::Cancel);
  Btn_Cancel->setFixedSize(96, 30);
  Btn_Read_Device = make_button(P_Button, "Btn_Read_Device", Glyph::Update);
  Btn_Read_Device->setFixedHeight(30);
  connect(Btn_Read_Device, &QPushButton::clicked, this, [this] { Btn_Read_DeviceClick(); });
  auto* button_layout = new QHBoxLayout(P_Button);
  button_layout->setContentsMargins(0, 0, 0, 0);
  button_layout->addWidget(Btn_Read_Device);
  button_layout->addStretch(1);
  button_layout->addWidget(Btn_OK);
  button_layout->addWidget(Btn_Cancel);
  // OK accepts with whatever Name_Conf already holds, from the preselection or from the last
  // click, and reads nothing from the list at that moment.
  connect(Btn_OK, &QPushButton::clicked, this, &QDialog::accept);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  make_default_button(this, Btn_OK);

  auto* body = new QVBoxLayout;
  body->setContentsMargins(12, 10, 12, 10);
  body->setSpacing(6);
  body->addWidget(Label1);
  body->addWidget(ListBox1, 1);
  body->addWidget(P_Button);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(P_Title);
  layout->addLayout(body, 1);

  FormCreate();
}

void TFOpenConf::FormCreate() {
  const ProductInfo& info = product(ctx_.product_type);
  L_SW_Code->setText(QString::fromUtf8(info.sw_code));
  setMinimumSize(260, 220);
  // The starting size may later be enlarged by the user, but never shrunk below the minimum set
  // just before it.
  resize(377, 351);
  Set_Lang();
}

void TFOpenConf::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFOpenConf::FormShow() {
  Load_Existing_Configuration();
  // Raised before clear, because clearing the list already emits a row change.
  filling_ = true;
  ListBox1->clear();
  for (const std::string& name : SL)
    ListBox1->addItem(QString::fromStdString(name));
  // The active configuration's name is what follows PROJECTS and the separator in Conf_Folder.
  const QString current = ctx_.has_configuration()
                              ? QString::fromStdString(ctx_.Conf_Folder.filename().string())
                              : QString();
  // Example: with SL = {"A", "B", "C"} and an active configuration in folder "B", the index is 1
  // and "B" is preselected. A name that is not found gives a negative index.
  int index = Search_Open_Conf(current);
  // With no match the first entry is chosen. With an empty SL the index stays negative, nothing is
  // selected and Name_Conf keeps the value from the previous showing.
  if (index < 0 && !SL.empty()) index = 0;
  if (index >= 0) {
    ListBox1->setCurrentRow(index);
    // Set explicitly because the guarded signal did not update it during filling.
    Name_Conf = ListBox1->item(index)->text();
  }
  filling_ = false;
}

void TFOpenConf::Load_Existing_Configuration() {
  SL = list_configurations(ctx_.folders.projects);
}

int TFOpenConf::Search_Open_Conf(const QString& snc) const {
  return orv::Search_Open_Conf(SL, snc.toStdString());
}

void TFOpenConf::ListBox1Click() {
  // With an empty list or no current item, Name_Conf keeps its old value.
  if (QListWidgetItem* item = ListBox1->currentItem()) Name_Conf = item->text();
}

void TFOpenConf::Btn_Read_DeviceClick() {
  TFReadDevice reader(ctx_, this);
  // If the read is cancelled or fails, this dialog stays open with its current selection.
  if (reader.exec() != QDialog::Accepted) return;
  // The new configuration is opened as if chosen in the list.
  Name_Conf = reader.Name_Conf;
  // Accepting straight away returns the device-read name to the caller in the same way as a name
  // picked in the list.
  accept();
}

void TFOpenConf::Set_Lang() {
  setWindowTitle(ctx_.text(caption_text::kOpenConfiguration));
  L_SW_Desc->setText(ctx_.text(34));
  Label1->setText(ctx_.text(35));
  Btn_OK->setText(ctx_.text(36));
  Btn_Cancel->setText(ctx_.text(37));
  Btn_Read_Device->setText(ctx_.text(1760));
}

}  // namespace orv::gui
