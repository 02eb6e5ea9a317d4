/*
 * Builds the fixed-size Software Options dialog. A language tab pages through the installed
 * languages with six picture-and-name slots, and a connection tab holds the internet and update
 * checkboxes and an update check. The constructor lays out the widgets, FormCreate sets what
 * depends on the product, and each showing reloads the language list and settings through
 * FormShow. Choosing a language asks first, loads its texts at once and relabels the main window,
 * but the settings are only written by OK. The update check runs through the main window's version
 * check and answers later into a rich-text label.
 */
#include "gui/soft_options_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include "core/text/language_list.h"
#include "core/text/window_captions.h"
#include "core/version/version.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/services.h"
#include "gui/version_check.h"
#include "gui/widgets/clickable_label.h"
#include "gui/widgets/default_button.h"

namespace orv::gui {
namespace {

// Slot positions on the language tab: pictures and labels, left column then right column.
constexpr QPoint kPicturePos[6] = {{24, 40}, {26, 94}, {24, 148}, {254, 40}, {254, 94}, {254, 148}};
// Each name sits 16 pixels below its picture's top, which centres the 16-pixel-high text on the
// 48-pixel picture.
constexpr QPoint kLabelPos[6] = {{80, 56}, {80, 110}, {80, 164}, {310, 56}, {310, 110}, {310, 164}};

}  // namespace

TFSoftOptions::TFSoftOptions(AppContext& ctx, TFOrvendaleFirmWare& main)
    : QDialog(&main), ctx_(ctx), main_(main) {
  make_fixed_window(this, QStringLiteral("FSoftOptions"));
  const DialogHeader header = make_dialog_header(this, 500);
  P_Title = header.P_Title;
  L_SW_Code = header.L_SW_Code;
  L_SW_Desc = header.L_SW_Desc;

  PC_Options = new QTabWidget(this);
  PC_Options->setObjectName(QStringLiteral("PC_Options"));
  PC_Options->setGeometry(10, 62, 480, 276);

  // The tab pages are made without a parent; addTab reparents them to the tab widget.
  TS_Language = new QWidget;
  TS_Language->setObjectName(QStringLiteral("TS_Language"));
  L_Sel_Lang = new QLabel(TS_Language);
  L_Sel_Lang->setObjectName(QStringLiteral("L_Sel_Lang"));
  L_Sel_Lang->setGeometry(16, 12, 440, 16);
  QFont bold = window_font();
  bold.setBold(true);
  L_Sel_Lang->setFont(bold);
  // Both the picture and the name of slot k report a click as LangClick(k + 1), so slots are
  // numbered from 1.
  for (int k = 0; k < 6; ++k) {
    auto* picture = new ClickableLabel(TS_Language);
    picture->setObjectName(QStringLiteral("I_L%1").arg(k + 1));
    picture->setGeometry(QRect(kPicturePos[k], QSize(48, 48)));
    picture->setAlignment(Qt::AlignCenter);
    picture->setCursor(Qt::PointingHandCursor);
    auto* name = new ClickableLabel(TS_Language);
    name->setObjectName(QStringLiteral("L_L%1").arg(k + 1));
    name->setGeometry(QRect(kLabelPos[k], QSize(150, 16)));
    name->setCursor(Qt::PointingHandCursor);
    connect(picture, &ClickableLabel::clicked, this, [this, k] { LangClick(k + 1); });
    connect(name, &ClickableLabel::clicked, this, [this, k] { LangClick(k + 1); });
    I_L[static_cast<std::size_t>(k)] = picture;
    L_L[static_cast<std::size_t>(k)] = name;
  }
  Btn_Prev = make_button(TS_Language, "Btn_Prev", Glyph::Previous);
  Btn_Prev->setGeometry(16, 206, 110, 30);
  Btn_Next = make_button(TS_Language, "Btn_Next", Glyph::Next);
  // Right-to-left places the Next button's glyph after its text.
  Btn_Next->setLayoutDirection(Qt::RightToLeft);
  Btn_Next->setGeometry(352, 206, 110, 30);
  L_Page_Lang = new QLabel(TS_Language);
  L_Page_Lang->setObjectName(QStringLiteral("L_Page_Lang"));
  L_Page_Lang->setAlignment(Qt::AlignCenter);
  L_Page_Lang->setGeometry(132, 213, 214, 16);
  connect(Btn_Prev, &QPushButton::clicked, this, [this] { Btn_PrevNextClick(false); });
  connect(Btn_Next, &QPushButton::clicked, this, [this] { Btn_PrevNextClick(true); });
  PC_Options->addTab(TS_Language, QString());

  TS_Con_Options = new QWidget;
  TS_Con_Options->setObjectName(QStringLiteral("TS_Con_Options"));
  CB_En_Con = new QCheckBox(TS_Con_Options);
  CB_En_Con->setObjectName(QStringLiteral("CB_En_Con"));
  CB_En_Con->setGeometry(16, 16, 440, 20);
  CB_Update = new QCheckBox(TS_Con_Options);
  CB_Update->setObjectName(QStringLiteral("CB_Update"));
  CB_Update->setGeometry(40, 42, 416, 20);
  Btn_Check_Update = make_button(TS_Con_Options, "Btn_Check_Update", Glyph::Check);
  Btn_Check_Update->setGeometry(16, 80, 230, 30);
  LL_Check_Update = new QLabel(TS_Con_Options);
  LL_Check_Update->setObjectName(QStringLiteral("LL_Check_Update"));
  LL_Check_Update->setTextFormat(Qt::RichText);
  // The label does not open links itself. linkActivated passes them to the context's URL opener,
  // and a click does nothing when no opener is set.
  LL_Check_Update->setOpenExternalLinks(false);
  LL_Check_Update->setWordWrap(true);
  LL_Check_Update->setGeometry(16, 122, 440, 34);
  connect(LL_Check_Update, &QLabel::linkActivated, this, [this](const QString& link) {
    if (ctx_.services.opener != nullptr) ctx_.services.opener->open(link);
  });
  // clicked fires only on user clicks, not on setChecked, so FormShow calls Update_CheckBox
  // itself.
  connect(CB_En_Con, &QCheckBox::clicked, this, &TFSoftOptions::Update_CheckBox);
  connect(CB_Update, &QCheckBox::clicked, this, &TFSoftOptions::Update_CheckBox);
  connect(Btn_Check_Update, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
  PC_Options->addTab(TS_Con_Options, QString());

  P_Button = new QWidget(this);
  P_Button->setObjectName(QStringLiteral("P_Button"));
  P_Button->setGeometry(0, 344, 500, 44);
  Btn_OK = make_button(P_Button, "Btn_OK", Glyph::Ok);
  Btn_OK->setGeometry(292, 4, 96, 30);
  Btn_Cancel = make_button(P_Button, "Btn_Cancel", Glyph::Cancel);
  Btn_Cancel->setGeometry(394, 4, 96, 30);
  connect(Btn_OK, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  make_default_button(this, Btn_OK);

  FormCreate();
}

void TFSoftOptions::FormCreate() {
  SL_Languages.clear();
  const ProductInfo& info = product(ctx_.product_type);
  L_SW_Code->setText(QString::fromUtf8(info.sw_code));
  // The connection tab only in maker builds.
  PC_Options->setTabVisible(PC_Options->indexOf(TS_Con_Options), ctx_.product_type <= 1000);
  setFixedSize(500, 384);
  Set_Lang();
}

// Every showing, not just the first, reruns FormShow, so the language list and checkboxes are
// reread each time the dialog opens.
void TFSoftOptions::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFSoftOptions::FormShow() {
  Language_In_Use = QString::fromStdString(ctx_.settings.Current_Language);
  Create_Lang_List();
  CB_En_Con->setChecked(ctx_.settings.Enable_Internet);
  CB_Update->setChecked(ctx_.settings.Enable_Update);
  Update_CheckBox();
  // A previous check's answer is hidden and forgotten, so Set_Lang does not draw it again.
  LL_Check_Update->hide();
  check_answer_ = CheckAnswer::None;
  PC_Options->setCurrentWidget(TS_Language);
}

void TFSoftOptions::Set_Lang() {
  setWindowTitle(ctx_.text(caption_text::kSoftwareOptions));
  L_SW_Desc->setText(ctx_.text(39));
  PC_Options->setTabText(PC_Options->indexOf(TS_Language), ctx_.text(40));
  PC_Options->setTabText(PC_Options->indexOf(TS_Con_Options), ctx_.text(41));
  L_Sel_Lang->setText(ctx_.text(42));
  // A placeholder page line; Update_Lang_Page writes the real numbers when the list is loaded.
  L_Page_Lang->setText(ctx_.text(43) + QStringLiteral("1") + ctx_.text(44) + QStringLiteral("1"));
  Btn_Prev->setText(ctx_.text(45));
  Btn_Next->setText(ctx_.text(46));
  CB_En_Con->setText(ctx_.text(47));
  CB_Update->setText(ctx_.text(48));
  Btn_Check_Update->setText(ctx_.text(49));
  Btn_OK->setText(ctx_.text(50));
  Btn_Cancel->setText(ctx_.text(51));
  // The answer of a check already shown changes language with the rest.
  if (check_answer_ != CheckAnswer::None) show_check_answer();
}

// Newer shows a link built from the version check's download link with text 53's neighbour 52 as
// caption. Latest shows text 53 HTML-escaped, because the label renders rich text. None leaves the
// label untouched.
void TFSoftOptions::show_check_answer() {
  if (check_answer_ == CheckAnswer::Newer) {
    LL_Check_Update->setText(link_caption(main_.version_check().download_link(), ctx_.text(52)));
  } else if (check_answer_ == CheckAnswer::Latest) {
    LL_Check_Update->setText(ctx_.text(53).toHtmlEscaped());
  }
}

void TFSoftOptions::Create_Lang_List() {
  // The list is reread from the languages folder each time, and the view returns to page 1.
  SL_Languages = list_language_files(ctx_.folders.languages());
  Show_Page = 1;
  Update_Lang_Page(1);
}

int TFSoftOptions::page_count() const {
  return language_page_count(static_cast<int>(SL_Languages.size()));
}

// Num_Page counts from 1. Prev hides on page 1 and Next on the last page. Page 2 starts at list
// index kLanguagesPerPage, and shown is whatever remains, capped at one page.
void TFSoftOptions::Update_Lang_Page(int Num_Page) {
  const int pages = page_count();
  L_Sel_Lang->setText(ctx_.text(42) + Language_In_Use);
  L_Page_Lang->setText(ctx_.text(43) + QString::number(Num_Page) + ctx_.text(44) +
                       QString::number(pages));
  Btn_Prev->setVisible(Num_Page != 1);
  Btn_Next->setVisible(Num_Page != pages);
  const int first = kLanguagesPerPage * (Num_Page - 1);
  // On a short last page shown is below a full page, and on an empty list it is 0, so the loop
  // hides the slots past it.
  const int shown = std::min(kLanguagesPerPage, static_cast<int>(SL_Languages.size()) - first);
  for (int k = 1; k <= kLanguagesPerPage; ++k) {
    ClickableLabel* picture = I_L[static_cast<std::size_t>(k - 1)];
    ClickableLabel* name = L_L[static_cast<std::size_t>(k - 1)];
    if (k > shown) {
      picture->hide();
      name->hide();
      continue;
    }
    const std::string language =
        language_name(SL_Languages[static_cast<std::size_t>(first + k - 1)]);
    name->setText(QString::fromStdString(language));
    name->show();
    const std::filesystem::path flag = language_flag(ctx_.folders.languages(), language);
    QPixmap pixmap;
    // A language without a flag, or whose flag fails to load, keeps its name but its picture is
    // cleared and hidden, so a flag from another page does not linger.
    if (!flag.empty() && pixmap.load(QString::fromStdString(flag.string()))) {
      picture->setPixmap(pixmap.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
      picture->show();
    } else {
      picture->clear();
      picture->hide();
    }
  }
}

void TFSoftOptions::Btn_PrevNextClick(bool next) {
  if (next) {
    // Paging is clamped at page 1 and at page_count, and the page is redrawn either way.
    if (page_count() >= Show_Page + 1) ++Show_Page;
  } else if (Show_Page - 1 > 0) {
    --Show_Page;
  }
  Update_Lang_Page(Show_Page);
}

void TFSoftOptions::LangClick(int slot) {
  // slot counts from 1: on page 2, slot 3 is list index kLanguagesPerPage + 2.
  const int index = kLanguagesPerPage * (Show_Page - 1) + slot - 1;
  // A slot past the end of the list is ignored.
  if (index < 0 || index >= static_cast<int>(SL_Languages.size())) return;
  const QString name =
      QString::fromStdString(language_name(SL_Languages[static_cast<std::size_t>(index)]));
  const QString question = ctx_.text(54) + Language_In_Use + ctx_.text(55) + name + ctx_.text(56);
  if (!window_prompter(ctx_).question(this, question)) return;
  Language_In_Use = name;
  // Current_Language is set only while Load_Language runs and is restored at once, so the texts
  // switch while the setting waits for OK, which stores Language_In_Use.
  const std::string saved = ctx_.settings.Current_Language;
  ctx_.settings.Current_Language = name.toStdString();
  Load_Language(ctx_.texts, ctx_.folders.languages(), ctx_.settings.Current_Language);
  ctx_.settings.Current_Language = saved;
  main_.Change_Language();
  // Set_Lang reset the page line to "1 / 1"; show the page that is on the screen.
  Update_Lang_Page(Show_Page);
}

// CB_Update is usable only while the internet checkbox is on, and the check button needs both
// boxes on and no check running. Turning the connection off leaves CB_Update's checked state
// alone, so it comes back when the connection is switched on again.
void TFSoftOptions::Update_CheckBox() {
  if (CB_En_Con->isChecked()) {
    CB_Update->setEnabled(true);
  } else {
    CB_Update->setEnabled(false);
    Btn_Check_Update->setEnabled(false);
  }
  Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked() && !checking_);
}

void TFSoftOptions::Check_Version(std::function<void(bool newer)> done) {
  main_.version_check().run(std::move(done));
}

int TFSoftOptions::Conv_Version(const QString& Ver_str) {
  return orv::Conv_Version(Ver_str.toStdString());
}

// checking_ keeps the button disabled until the answer arrives, so one check runs at a time. The
// QPointer drops the answer if the dialog was destroyed first.
void TFSoftOptions::Btn_Check_UpdateClick() {
  checking_ = true;
  Update_CheckBox();
  QPointer<TFSoftOptions> self(this);
  Check_Version([self](bool newer) {
    if (!self) return;
    self->check_answer_ = newer ? CheckAnswer::Newer : CheckAnswer::Latest;
    self->show_check_answer();
    self->LL_Check_Update->show();
    self->checking_ = false;
    self->Update_CheckBox();
  });
}

void TFSoftOptions::Btn_OKClick() {
  // The chosen language and both checkboxes reach the settings only here; Cancel leaves the
  // settings as they were.
  ctx_.settings.Current_Language = Language_In_Use.toStdString();
  ctx_.settings.Enable_Internet = CB_En_Con->isChecked();
  ctx_.settings.Enable_Update = CB_Update->isChecked();
  // The main window saves the settings and switches its update timer on this result.
  accept();
}

}  // namespace orv::gui
