/*
 * Builds and drives the main window: a header with three icon buttons, a configuration box,
 * numbered step rows whose buttons depend on the product type, and a maker link or brand logo
 * under the rows. The constructor creates the controls; FormCreate lays them out, loads folders,
 * settings, texts and the remembered configuration, and sets the captions. Clicks on the window's
 * direct-child push buttons reach Btn_Click. Btn_Click opens the shell dialogs itself. For every
 * other button it first requires a configuration, then runs the update, the compare, the report or
 * a step action registered through set_step_window. The update timer asks VersionCheck whether a
 * newer version exists and shows a download link, and every close saves the settings.
 */
#include "gui/main_window.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "core/report/commissioning_report.h"
#include "core/version/version.h"
#include "gui/about_dialog.h"
#include "gui/compare_device_dialog.h"
#include "gui/file_error_text.h"
#include "gui/live_window.h"
#include "gui/look.h"
#include "gui/new_project_dialog.h"
#include "gui/open_conf_dialog.h"
#include "gui/services.h"
#include "gui/soft_options_dialog.h"
#include "gui/version_check.h"
#include "gui/widgets/clickable_label.h"
#include "gui/window_title.h"
#include "report/pdf_report.h"

namespace orv::gui {
namespace {

// The window's fixed client width; the buttons are 170x36, and the three columns start 178 apart
// (80, 258, 436), leaving an 8-pixel gap between neighbouring buttons.
constexpr int kClientWidth = 694;
constexpr int kButtonWidth = 170;
constexpr int kButtonHeight = 36;
constexpr int kFirstButtonX = 80;
constexpr int kSecondButtonX = 258;
constexpr int kThirdButtonX = 436;
constexpr int kLinkX = 565;

// Row k ("Step k") has its label at y 128 + 44 (k - 1); its buttons sit 16 pixels higher.
int step_label_y(int k) {
  // Row 1 puts its label at y 128 and its buttons at 112; row 3 puts its label at 216 and its
  // buttons at 200. Rows are 44 apart, so 36-pixel buttons keep an 8-pixel gap.
  return 128 + 44 * (k - 1);
}
int step_button_y(int k) {
  return step_label_y(k) - 16;
}

}  // namespace

TFOrvendaleFirmWare::TFOrvendaleFirmWare(AppContext& ctx, UpdateTimerIntervals intervals,
                                         QWidget* parent)
    : QWidget(parent), ctx_(ctx), intervals_(intervals) {
  // Sets the frame flags and the look before any child exists. VersionCheck is created before the
  // controls, and FormCreate runs last because it lays out and fills controls that must already
  // exist.
  make_fixed_window(this, QStringLiteral("FOrvendaleFirmWare"),
                    Qt::Window | Qt::WindowSystemMenuHint);
  version_check_ = new VersionCheck(ctx_, this);
  create_controls();
  FormCreate();
}

TFOrvendaleFirmWare::~TFOrvendaleFirmWare() = default;

void TFOrvendaleFirmWare::create_controls() {
  auto label = [this](const char* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  // The main window uses a 24 pt code label, not the dialogs' 16 pt one.
  L_SW_Code = make_header_code(this, 24);
  L_SW_Desc = make_header_desc(this);

  Btn_Info = make_icon_button(this, "Btn_Info", Glyph::Info, 50);
  Btn_Opz = make_icon_button(this, "Btn_Opz", Glyph::Options, 50);
  Btn_Close = make_icon_button(this, "Btn_Close", Glyph::Close, 50);

  LL_Update = label("LL_Update");
  LL_Update->setTextFormat(Qt::RichText);
  // With external links off, a click emits linkActivated and goes through the context's opener; a
  // null opener makes the click do nothing.
  LL_Update->setOpenExternalLinks(false);
  LL_Update->setWordWrap(true);
  LL_Update->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(LL_Update, &QLabel::linkActivated, this, [this](const QString& link) {
    if (ctx_.services.opener != nullptr) ctx_.services.opener->open(link);
  });

  L_Begin = label("L_Begin");
  Shape2 = new QFrame(this);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  // The id selector limits the white box and its border to this frame, so the two labels inside
  // keep their plain look.
  Shape2->setStyleSheet(
      QStringLiteral("QFrame#Shape2 { background-color: #ffffff; border: 1px solid #cfcab8; "
                     "border-radius: 3px; }"));
  // Both labels are children of Shape2, so base_layout places them in the box's coordinates.
  L_Name_Conf = new QLabel(Shape2);
  L_Name_Conf->setObjectName(QStringLiteral("L_Name_Conf"));
  L_Name_Conf_L2 = new QLabel(Shape2);
  L_Name_Conf_L2->setObjectName(QStringLiteral("L_Name_Conf_L2"));
  QFont bold = window_font();
  bold.setBold(true);
  L_Name_Conf_L2->setFont(bold);

  // Pointers to the eight fields let the loop store each new label into its member.
  QLabel** steps[] = {&L_Step_1, &L_Step_2, &L_Step_3, &L_Step_4,
                      &L_Step_5, &L_Step_6, &L_Step_7, &L_Step_8};
  for (int k = 1; k <= 8; ++k) {
    *steps[k - 1] = label(QStringLiteral("L_Step_%1").arg(k).toLatin1().constData());
  }

  Btn_New = make_button(this, "Btn_New", Glyph::New);
  Btn_Open = make_button(this, "Btn_Open", Glyph::Open);
  Btn_Prm_Gen = make_button(this, "Btn_Prm_Gen", Glyph::Communication);
  Btn_KNX_Access = make_button(this, "Btn_KNX_Access", Glyph::KnxAccess);
  Btn_ModM_SetAccess = make_button(this, "Btn_ModM_SetAccess", Glyph::SetAccess);
  Btn_CreateBin = make_button(this, "Btn_CreateBin", Glyph::Update);
  Btn_Compare = make_button(this, "Btn_Compare", Glyph::Check);
  Btn_Report = make_button(this, "Btn_Report", Glyph::Open);
  // Created plain, without a glyph, and kept hidden; type_layout shows it only for product type 4.
  Btn_Live = new QPushButton(this);
  Btn_Live->setObjectName("Btn_Live");
  Btn_Live->hide();
  connect(Btn_Live, &QPushButton::clicked, this, &TFOrvendaleFirmWare::Btn_LiveClick);
  Btn_CAN_Rec_Frame = make_button(this, "Btn_CAN_Rec_Frame", Glyph::Frames);
  Btn_CAN_Rec_Info = make_button(this, "Btn_CAN_Rec_Info", Glyph::Info);
  Btn_CAN_Send_Frame = make_button(this, "Btn_CAN_Send_Frame", Glyph::Frames);
  Btn_CAN_Send_Info = make_button(this, "Btn_CAN_Send_Info", Glyph::Info);
  Btn_SDO_Server_CANopen = make_button(this, "Btn_SDO_Server_CANopen", Glyph::SetAccess);
  Btn_SDO_Client_CANopen = make_button(this, "Btn_SDO_Client_CANopen", Glyph::SetAccess);
  Btn_PDO_CANopen = make_button(this, "Btn_PDO_CANopen", Glyph::SetAccess);
  Btn_DNet_Net = make_button(this, "Btn_DNet_Net", Glyph::Communication);
  Btn_DNet_Offset = make_button(this, "Btn_DNet_Offset", Glyph::SetAccess);
  Btn_J1939_Rec_Frame = make_button(this, "Btn_J1939_Rec_Frame", Glyph::Frames);
  Btn_J1939_Send_Frame = make_button(this, "Btn_J1939_Send_Frame", Glyph::Frames);
  Btn_MBus = make_button(this, "Btn_MBus", Glyph::Communication);
  Btn_CANopen_EDS = make_button(this, "Btn_CANopen_EDS", Glyph::New);
  Btn_DMX_Default = make_button(this, "Btn_DMX_Default", Glyph::SetAccess);
  Btn_PROFINET_XML = make_button(this, "Btn_PROFINET_XML", Glyph::New);
  Btn_ScanDecode = make_button(this, "Btn_ScanDecode", Glyph::Check);

  L_Arvelon = new ClickableLabel(this);
  L_Arvelon->setObjectName(QStringLiteral("L_Arvelon"));
  L_Arvelon->setFont(bold);
  L_Arvelon->setCursor(Qt::PointingHandCursor);
  connect(L_Arvelon, &ClickableLabel::clicked, this, &TFOrvendaleFirmWare::L_ArvelonClick);
  I_Quorvan = new ClickableLabel(this);
  I_Quorvan->setObjectName(QStringLiteral("I_Quorvan"));
  connect(I_Quorvan, &ClickableLabel::clicked, this, &TFOrvendaleFirmWare::I_QuorvanClick);

  // A one-pixel-high frame filled through its palette draws the horizontal rule under the rows.
  Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setAutoFillBackground(true);
  QPalette rule = Shape1->palette();
  rule.setColor(QPalette::Window, QColor(207, 202, 184));
  Shape1->setPalette(rule);

  // The first interval is set here, but the timer starts only through enable_update_timer.
  Timer_Update = new QTimer(this);
  Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
  Timer_Update->setInterval(intervals_.first_ms);
  connect(Timer_Update, &QTimer::timeout, this, &TFOrvendaleFirmWare::Timer_UpdateTimer);

  // Runs after every button exists and finds only widgets parented directly to this window, so the
  // header icon buttons and every step button, Btn_Live included, report their clicks to
  // Btn_Click. A button created later is not connected.
  for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    connect(button, &QPushButton::clicked, this, [this, button] { Btn_Click(button); });
  }
}

QLabel* TFOrvendaleFirmWare::step_label(int k) const {
  QLabel* const steps[] = {L_Step_1, L_Step_2, L_Step_3, L_Step_4,
                           L_Step_5, L_Step_6, L_Step_7, L_Step_8};
  // Returns null outside 1 to 8; the loops that dereference the result stay inside that range.
  return k >= 1 && k <= 8 ? steps[k - 1] : nullptr;
}

void TFOrvendaleFirmWare::FormCreate() {
  // 1. The text table starts from the built-in English (loaded in step 7).
  // 2. Base layout.
  base_layout();
  // 3. The rows of the product type.
  type_layout();
  // 4. Folders and settings.
  ctx_.folders = locate_folders(ctx_.folders.program);
  // Folders are located from the program folder and created before the settings file inside them
  // is read.
  create_program_folders(ctx_.folders);
  ctx_.settings.Conf_Name.clear();
  ctx_.settings = read_settings(settings_path(ctx_.folders));
  // 5. The update notice runs only when both internet options are on.
  Timer_Update->setInterval(intervals_.first_ms);
  enable_update_timer(ctx_.settings.update_timer_enabled());
  // 6. Product identity.
  const ProductInfo& info = product(ctx_.product_type);
  L_SW_Code->setText(QString::fromUtf8(info.sw_code));
  L_SW_Desc->setText(QString::fromUtf8(info.sw_desc));
  // 7. Texts of the remembered language.
  Load_Language(ctx_.texts, ctx_.folders.languages(), ctx_.settings.Current_Language);
  // 8. Reopen the remembered configuration.
  if (configuration_exists(ctx_.folders.projects, ctx_.settings.Conf_Name)) {
    ctx_.Conf_Folder = ctx_.folders.projects / ctx_.settings.Conf_Name;
  } else {
    ctx_.Conf_Folder.clear();
  }
  show_configuration_box();
  // 9. Captions and document paths.
  Set_Lang();
  // Set_Files runs after Conf_Folder is settled, because the document paths derive from it.
  Set_Files();
  // 10. The grids' shared clipboard row.
  ctx_.Row_Clipboard.clear();

  // Runs after type_layout has fixed the size, so rect() is final. For example, a 1920-pixel-wide
  // available area centred at x 959 and a 694-wide window centred at 346 move the window to x 613.
  if (QScreen* screen = this->screen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

// Gives every text button the 170x36 size and hides all buttons and step labels. It then shows
// only the controls every product has, so type_layout decides the rest.
void TFOrvendaleFirmWare::base_layout() {
  L_SW_Code->setGeometry(16, 8, 480, 36);
  L_SW_Desc->setGeometry(16, 42, 480, 18);
  Btn_Info->move(516, 8);
  Btn_Opz->move(574, 8);
  Btn_Close->move(632, 8);
  LL_Update->setGeometry(440, 70, 244, 36);
  L_Begin->setGeometry(16, 84, 62, 16);
  Shape2->setGeometry(80, 70, 348, 36);
  L_Name_Conf->setGeometry(8, 3, 332, 15);
  L_Name_Conf_L2->setGeometry(8, 18, 332, 15);
  for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    // Icon buttons keep the fixed square size that make_icon_button gave them.
    if (!button->property("iconOnly").toBool()) button->resize(kButtonWidth, kButtonHeight);
    button->hide();
  }
  for (int k = 1; k <= 8; ++k)
    step_label(k)->hide();
  for (QWidget* w :
       std::initializer_list<QWidget*>{L_SW_Code, L_SW_Desc, L_Begin, Shape2, Btn_Info, Btn_Opz,
                                       Btn_Close, Btn_New, Btn_Open, Btn_Prm_Gen, Btn_CreateBin}) {
    w->show();
  }
  LL_Update->hide();
  L_Arvelon->hide();
  I_Quorvan->hide();
}

// Rows 1 and 2 are fixed. Each feature in the product's list then takes the next row from row 3
// on, and the row after the last feature holds Update Device and Compare, with Report in the
// second column one row above. With two features, rows 3 and 4 are used, last is 5, and Report
// sits at row 4. With no features, last is 3 and Report sits beside Btn_Prm_Gen in row 2.
void TFOrvendaleFirmWare::type_layout() {
  const ProductInfo& info = product(ctx_.product_type);
  auto place = [](QPushButton* button, int row, int x) {
    button->move(x, step_button_y(row));
    button->show();
  };
  place(Btn_New, 1, kFirstButtonX);
  place(Btn_Open, 1, kSecondButtonX);
  place(Btn_Prm_Gen, 2, kFirstButtonX);
  int row = 3;
  for (const Feature feature : info.rows) {
    switch (feature) {
      case Feature::KnxAccess:
        place(Btn_KNX_Access, row, kFirstButtonX);
        break;
      case Feature::SetAccessRtu:
      case Feature::SetAccessTcp:
        place(Btn_ModM_SetAccess, row, kFirstButtonX);
        break;
      case Feature::CanReceiveFrames:
        place(Btn_CAN_Rec_Frame, row, kFirstButtonX);
        place(Btn_CAN_Rec_Info, row, kSecondButtonX);
        break;
      case Feature::CanSendFrames:
        place(Btn_CAN_Send_Frame, row, kFirstButtonX);
        place(Btn_CAN_Send_Info, row, kSecondButtonX);
        break;
      case Feature::SdoServer:
        place(Btn_SDO_Server_CANopen, row, kFirstButtonX);
        break;
      case Feature::SdoClient:
        place(Btn_SDO_Client_CANopen, row, kFirstButtonX);
        break;
      case Feature::PdoAccess:
        place(Btn_PDO_CANopen, row, kFirstButtonX);
        break;
      case Feature::EdsFile:
        place(Btn_CANopen_EDS, row, kFirstButtonX);
        break;
      case Feature::DeviceNetNetwork:
        place(Btn_DNet_Net, row, kFirstButtonX);
        place(Btn_DNet_Offset, row, kSecondButtonX);
        break;
      case Feature::J1939ReceiveFrames:
        place(Btn_J1939_Rec_Frame, row, kFirstButtonX);
        break;
      case Feature::J1939SendFrames:
        place(Btn_J1939_Send_Frame, row, kFirstButtonX);
        break;
      case Feature::MBus:
        place(Btn_MBus, row, kFirstButtonX);
        // Placed in the header area at the right of the configuration box rather than in a step
        // row.
        Btn_ScanDecode->move(440, 70);
        Btn_ScanDecode->show();
        break;
      case Feature::DmxDefault:
        place(Btn_DMX_Default, row, kFirstButtonX);
        break;
      case Feature::ProfinetXml:
        place(Btn_PROFINET_XML, row, kFirstButtonX);
        break;
    }
    ++row;
  }
  const int last = row;
  place(Btn_CreateBin, last, kFirstButtonX);
  place(Btn_Compare, last, kSecondButtonX);
  place(Btn_Report, last - 1, kSecondButtonX);
  // The Live window speaks to a Modbus TCP slave gateway: type 4. It follows the two other steps
  // that speak to the gateway, Update Device and Compare with device.
  if (ctx_.product_type == 4) place(Btn_Live, last, kThirdButtonX);
  // Only eight step labels exist, so rows past eight get buttons but no step label.
  for (int k = 1; k <= last && k <= 8; ++k) {
    step_label(k)->setGeometry(16, step_label_y(k), 62, 16);
    step_label(k)->show();
  }
  // For last 5, the label y is 304 and the button y is 288; the rule goes at 339 and the window is
  // 440 high.
  const int button_y = step_button_y(last);
  if (is_brand(ctx_.product_type)) {
    I_Quorvan->setPixmap(brand_logo(200, 56));
    // The logo starts at x 444 (565 - 121) and 38 pixels above the last row's label.
    I_Quorvan->setGeometry(kLinkX - 121, step_label_y(last) - 38, 200, 56);
    I_Quorvan->show();
  } else {
    const QString site = QString::fromStdString(maker_site_text(ctx_.maker_url));
    L_Arvelon->setText(site);
    // Four spare pixels keep the text from being clipped.
    const int width = L_Arvelon->fontMetrics().horizontalAdvance(site) + 4;
    // At x 565 unless the address is too long to end inside the window.
    const int x = std::min(kLinkX, kClientWidth - 8 - width);
    // Vertically centred on the last row's buttons: (36 - 16) / 2 = 10 pixels below their top.
    L_Arvelon->setGeometry(x, button_y + (kButtonHeight - 16) / 2, width, 16);
    L_Arvelon->setToolTip(
        QString::fromStdString(maker_page_url(ctx_.maker_url, ctx_.product_type)));
    L_Arvelon->show();
  }
  Shape1->setGeometry(10, button_y + 51, 674, 1);
  Shape1->show();
  setFixedSize(kClientWidth, button_y + 152);
}

void TFOrvendaleFirmWare::set_shell_windows(TFNew_Project* new_project, TFOpenConf* open_conf,
                                            TFAbout* about, TFSoftOptions* options) {
  // Any of these may be null; the click handlers check each one before using it.
  FNew_Project_ = new_project;
  FOpenConf_ = open_conf;
  FAbout_ = about;
  FSoftOptions_ = options;
}

void TFOrvendaleFirmWare::set_step_window(QPushButton* button, std::function<void()> open) {
  // Keyed by button, so a second registration for the same button replaces the first.
  step_windows_[button] = std::move(open);
}

void TFOrvendaleFirmWare::set_update_device(std::function<void()> run) {
  update_device_ = std::move(run);
}

void TFOrvendaleFirmWare::add_language_window(LanguageAware* window) {
  // Null and the main window itself are skipped, since Change_Language runs this window's Set_Lang
  // first. Duplicates are not filtered, so a window added twice is refreshed twice.
  if (window != nullptr && window != this) language_windows_.push_back(window);
}

void TFOrvendaleFirmWare::Set_Lang() {
  L_Begin->setText(ctx_.text(0));
  for (int k = 1; k <= 8; ++k)
    step_label(k)->setText(ctx_.text(k));
  Btn_Info->setToolTip(ctx_.text(12));
  Btn_Opz->setToolTip(ctx_.text(13));
  Btn_Close->setToolTip(ctx_.text(14));
  Btn_New->setText(ctx_.text(15));
  Btn_Open->setText(ctx_.text(16));
  Btn_CreateBin->setText(ctx_.text(17));
  Btn_Compare->setText(ctx_.text(1689));
  Btn_Report->setText(ctx_.text(1686));
  Btn_Live->setText(ctx_.text(1613));
  Btn_Prm_Gen->setText(ctx_.text(20));
  Btn_KNX_Access->setText(ctx_.text(21));
  Btn_ModM_SetAccess->setText(ctx_.text(22));
  QPushButton* const other_types[] = {
      Btn_CAN_Rec_Frame,      Btn_CAN_Rec_Info,       Btn_CAN_Send_Frame,   Btn_CAN_Send_Info,
      Btn_SDO_Server_CANopen, Btn_SDO_Client_CANopen, Btn_PDO_CANopen,      Btn_DNet_Net,
      Btn_DNet_Offset,        Btn_J1939_Rec_Frame,    Btn_J1939_Send_Frame, Btn_MBus,
      Btn_CANopen_EDS,        Btn_DMX_Default};
  // The fourteen buttons take consecutive texts 863 to 876 in array order, so the array must
  // follow the text table's order.
  int text = 863;
  for (QPushButton* button : other_types)
    button->setText(ctx_.text(text++));
  Btn_PROFINET_XML->setText(ctx_.text(888));
  Btn_ScanDecode->setText(ctx_.text(972));
}

void TFOrvendaleFirmWare::Change_Language() {
  Set_Lang();
  // Set_Lang leaves the configuration box and the update notice alone; a switch shows them in the
  // new language too.
  show_configuration_box();
  // Only a notice that is currently shown is rebuilt, using the download link VersionCheck already
  // holds.
  if (LL_Update->isVisibleTo(this)) show_update_notice();
  for (LanguageAware* window : language_windows_)
    window->Set_Lang();
}

bool TFOrvendaleFirmWare::Save_Setting() {
  const Status status = write_settings(settings_path(ctx_.folders), ctx_.settings);
  // A Status that tests false means the write succeeded; otherwise its contents are added to text
  // 1810 in the error box, and false is returned.
  if (!status) return true;
  window_prompter(ctx_).error(this, ctx_.text(1810) + file_error_text(ctx_, *status));
  return false;
}

void TFOrvendaleFirmWare::Create_New_Project() {
  if (FNew_Project_ == nullptr) return;
  // Only an accepted dialog refreshes the configuration box; settings and document paths are left
  // as they are here.
  if (FNew_Project_->exec() == QDialog::Accepted) show_configuration_box();
}

void TFOrvendaleFirmWare::Open_Project() {
  if (FOpenConf_ == nullptr) return;
  if (FOpenConf_->exec() != QDialog::Accepted) return;
  const std::string name = FOpenConf_->Name_Conf.toStdString();
  // An accepted dialog with an empty name clears the configuration rather than keeping the old
  // one.
  if (!name.empty()) {
    ctx_.settings.Conf_Name = name;
    ctx_.Conf_Folder = ctx_.folders.projects / name;
  } else {
    ctx_.settings.Conf_Name.clear();
    ctx_.Conf_Folder.clear();
  }
  show_configuration_box();
  Set_Files();
}

void TFOrvendaleFirmWare::Set_Files() {
  ctx_.files = orv::Set_Files(ctx_.Conf_Folder);
}

void TFOrvendaleFirmWare::Update_Device() {
  // The device image compiler and the Update Device window plug in through set_update_device.
  if (update_device_) update_device_();
}

void TFOrvendaleFirmWare::Compare_Device() {
  TFCompareDevice dialog(ctx_, this);
  dialog.exec();
}

Status TFOrvendaleFirmWare::write_report(const QString& file) {
  report::ReportOptions options;
  options.folder = ctx_.Conf_Folder;
  options.type = ctx_.product_type;
  options.date = report::today();
  options.page = report::default_page_size();
  // The report is built from the configuration folder, product type, today's date and default page
  // size; a build failure returns its error and nothing is written.
  auto document = report::build_report(options, ctx_.texts);
  if (!document) return document.error();
  return report::write_pdf(*document, file.toStdString());
}

void TFOrvendaleFirmWare::Report() {
  const QString file = QFileDialog::getSaveFileName(
      this, ctx_.text(1686), QString::fromStdString((ctx_.Conf_Folder / "report.pdf").string()),
      ctx_.text(1687));
  // An empty name means the save dialog was cancelled.
  if (file.isEmpty()) return;
  // A Status that tests true carries the failure; its message is added to text 1697.
  if (Status st = write_report(file)) {
    window_prompter(ctx_).error(this, ctx_.text(1697) + QString::fromStdString(st->message));
    return;
  }
  window_prompter(ctx_).information(this, ctx_.text(1688) + file);
}

void TFOrvendaleFirmWare::Btn_Click(QPushButton* button) {
  // The shell buttons work without a configuration; every branch after the check at the
  // configuration test needs one.
  if (button == Btn_New) return Create_New_Project();
  if (button == Btn_Open) return Open_Project();
  if (button == Btn_Close) {
    close();
    return;
  }
  if (button == Btn_Info) {
    if (FAbout_ != nullptr) FAbout_->exec();
    return;
  }
  if (button == Btn_Opz) {
    // Settings are saved and the timer re-evaluated only when the options dialog is accepted.
    if (FSoftOptions_ != nullptr && FSoftOptions_->exec() == QDialog::Accepted) {
      Save_Setting();
      enable_update_timer(ctx_.settings.update_timer_enabled());
    }
    return;
  }
  // Text 18 is shown and nothing runs while no configuration is open.
  if (!ctx_.has_configuration()) return show_error(18);
  if (button == Btn_CreateBin) return Update_Device();
  if (button == Btn_Compare) return Compare_Device();
  if (button == Btn_Report) return Report();
  const auto hook = step_windows_.find(button);
  // A button with no registered action, or with an empty one, does nothing.
  if (hook != step_windows_.end() && hook->second) hook->second();
}

void TFOrvendaleFirmWare::enable_update_timer(bool on) {
  if (!on) {
    Timer_Update->stop();
  } else if (!Timer_Update->isActive()) {
    Timer_Update->start();
  }
}

void TFOrvendaleFirmWare::Timer_UpdateTimer() {
  // Stopped while the check runs so no second check can start until the callback decides.
  Timer_Update->stop();
  version_check_->run([this](bool newer) {
    if (newer) {
      show_update_notice();
      LL_Update->show();
    } else {
      LL_Update->hide();
    }
    // Every check after the first waits the repeat interval.
    Timer_Update->setInterval(intervals_.repeat_ms);
    // The options window may have turned the check off while the request was running.
    if (ctx_.settings.update_timer_enabled()) Timer_Update->start();
  });
}

void TFOrvendaleFirmWare::L_ArvelonClick() {
  const std::string url = maker_page_url(ctx_.maker_url, ctx_.product_type);
  // Nothing happens when there is no page address or no opener.
  if (!url.empty() && ctx_.services.opener != nullptr) {
    ctx_.services.opener->open(QString::fromStdString(url));
  }
}

void TFOrvendaleFirmWare::show_configuration_box() {
  // The title names the configuration, without the product title's closing blank.
  setWindowTitle(window_title(ctx_, QString::fromStdString(main_title(ctx_.product_type))));
  if (ctx_.has_configuration()) {
    // With a configuration, the box shows text 11 over the configuration's name; without one,
    // texts 9 and 10.
    L_Name_Conf->setText(ctx_.text(11));
    L_Name_Conf_L2->setText(QString::fromStdString(ctx_.settings.Conf_Name));
  } else {
    L_Name_Conf->setText(ctx_.text(9));
    L_Name_Conf_L2->setText(ctx_.text(10));
  }
}

void TFOrvendaleFirmWare::show_update_notice() {
  LL_Update->setText(link_caption(version_check_->download_link(), ctx_.text(19)));
}

void TFOrvendaleFirmWare::show_error(int text) {
  window_prompter(ctx_).error(this, ctx_.text(text));
}

void TFOrvendaleFirmWare::closeEvent(QCloseEvent* event) {
  // FormClose: every way of closing passes here; a failed save is reported, the program closes.
  Save_Setting();
  // Accepted even when saving failed, so the window always closes.
  event->accept();
}

void TFOrvendaleFirmWare::Btn_LiveClick() {
  if (!ctx_.has_configuration()) {
    window_prompter(ctx_).error(this, ctx_.text(18));
    return;
  }
  // Each click makes a new window that is freed on close through WA_DeleteOnClose, and its parent
  // link destroys any window still open along with the main window.
  auto* live = new TFLive(ctx_, this);
  live->setAttribute(Qt::WA_DeleteOnClose);
  live->show();
}

}  // namespace orv::gui
