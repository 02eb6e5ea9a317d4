/*
 * Builds a fixed-size dialog that asks for the name of a new configuration. Each showing clears
 * the name and puts the focus in it. OK passes the name and the projects folder to
 * create_configuration. A refusal shows its text and leaves the dialog open. On success the name,
 * the folder and the file set go into the shared context and the dialog closes with OK.
 */
#include "gui/new_project_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/text/window_captions.h"
#include "gui/look.h"
#include "gui/services.h"
#include "gui/widgets/default_button.h"
#include "gui/widgets/document_text_input.h"

namespace orv::gui {

TFNew_Project::TFNew_Project(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  make_fixed_window(this, QStringLiteral("FNew_Project"));
  // The header is built for a width of 331, the same client width that FormCreate fixes with
  // setFixedSize.
  const DialogHeader header = make_dialog_header(this, 331);
  P_Title = header.P_Title;
  L_SW_Code = header.L_SW_Code;
  L_SW_Desc = header.L_SW_Desc;

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(12, 62, 307, 16);
  E_New_Proj = new QLineEdit(this);
  E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
  E_New_Proj->setGeometry(12, 80, 307, 24);

  P_Button = new QWidget(this);
  P_Button->setObjectName(QStringLiteral("P_Button"));
  P_Button->setGeometry(0, 116, 331, 46);
  Btn_OK = make_button(P_Button, "Btn_OK", Glyph::Ok);
  Btn_OK->setGeometry(123, 6, 96, 30);
  Btn_Cancel = make_button(P_Button, "Btn_Cancel", Glyph::Cancel);
  Btn_Cancel->setGeometry(225, 6, 96, 30);
  connect(Btn_OK, &QPushButton::clicked, this, &TFNew_Project::Btn_OKClick);
  // Cancel rejects at once: nothing exists on disk until OK succeeds, so there is nothing to undo.
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // E_New_ProjKeyPress: Enter in the name is the OK button, the dialog's default.
  make_default_button(this, Btn_OK);
  // The name goes into the settings file.
  accept_document_text_only(E_New_Proj);

  FormCreate();
}

void TFNew_Project::FormCreate() {
  const ProductInfo& info = product(ctx_.product_type);
  L_SW_Code->setText(QString::fromUtf8(info.sw_code));
  setFixedSize(331, 162);
  Set_Lang();
}

void TFNew_Project::FormShow() {
  E_New_Proj->clear();
  E_New_Proj->setFocus();
}

void TFNew_Project::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs after the base handling on every showing, so a dialog opened again starts with
  // an empty name and not the previous entry.
  FormShow();
}

void TFNew_Project::Btn_OKClick() {
  const std::string name = E_New_Proj->text().toStdString();
  const CreateResult result = create_configuration(ctx_.folders.projects, name);
  if (result.refusal != NameRefusal::None) {
    // The refusal's enumerator value is used directly as the number of the text to show; returning
    // here keeps the entry so the user can correct it.
    window_prompter(ctx_).error(this, ctx_.text(static_cast<int>(result.refusal)));
    return;
  }
  // The context changes only after creation succeeded, and in this order, because Set_Files
  // derives the file set from Conf_Folder, which must already hold the new folder.
  ctx_.settings.Conf_Name = name;
  ctx_.Conf_Folder = result.folder;
  ctx_.files = Set_Files(ctx_.Conf_Folder);
  accept();
}

void TFNew_Project::Set_Lang() {
  setWindowTitle(ctx_.text(caption_text::kNewConfiguration));
  L_SW_Desc->setText(ctx_.text(26));
  Label1->setText(ctx_.text(27));
  Btn_OK->setText(ctx_.text(28));
  Btn_Cancel->setText(ctx_.text(29));
}

}  // namespace orv::gui
