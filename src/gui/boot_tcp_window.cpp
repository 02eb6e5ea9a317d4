#include "gui/boot_tcp_window.h"

#include <QCheckBox>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>

#include "core/image/par_gen_block.h"
#include "core/text/window_captions.h"
#include "core/update/valid_ip.h"
#include "gui/compare_device_dialog.h"
#include "gui/file_error_text.h"
#include "gui/look.h"
#include "gui/services.h"
#include "gui/widgets/default_button.h"
#include "gui/widgets/document_text_input.h"
#include "gui/widgets/octet_keys.h"
#include "gui/window_title.h"

namespace orv::gui {
namespace {

constexpr int kClientWidth = 350;
constexpr int kClientHeight = 233;
constexpr int kHeaderHeight = 62;  // the pages start under the header panel
constexpr int kPageHeight = 130;
constexpr int kButtonPanelTop = kHeaderHeight + kPageHeight;
constexpr qint64 kPingLimitMs = 10000;
constexpr int kSuccessesNeeded = 2;
constexpr int kResultHeight = 36;  // the least the updater's result adds under the check boxes

// The updater's exit codes (docs/updater-protocol.md) and what the window says about them.
int result_text_number(const StartResult& result) {
  if (result.outcome == StartOutcome::TimedOut) return 1823;
  if (result.crashed) return 1830;
  switch (result.exit_code) {
    case 0:
      return 1824;  // updated
    case 1:
      return 1825;  // the update failed
    case 2:
      return 1826;  // the parameter file cannot be used
    case 3:
      return 1827;  // stopped by the user
    default:
      return 1828;  // followed by the code and text 1829
  }
}

}  // namespace

const QColor TFBootTCP::kFoundColor(0, 128, 0);
const QColor TFBootTCP::kNotFoundColor(255, 0, 0);
const QColor TFBootTCP::kStillRunningColor(176, 96, 0);

TFBootTCP::TFBootTCP(AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
  make_fixed_window(this, QStringLiteral("FBootTCP"));
  const DialogHeader header = make_dialog_header(this, kClientWidth, kHeaderHeight - 8, 32);
  P_Title = header.P_Title;
  L_SW_Code = header.L_SW_Code;
  L_SW_Desc = header.L_SW_Desc;

  // Both pages cover the same area; the coordinates below are the window's client coordinates.
  auto page = [this](const char* name) {
    auto* w = new QWidget(this);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(0, kHeaderHeight, kClientWidth, kPageHeight);
    return w;
  };
  auto place = [](QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(x, y - kHeaderHeight, width, height);
  };
  auto label = [](QWidget* page_widget, const char* name) {
    auto* l = new QLabel(page_widget);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };

  P_Address = page("P_Address");
  L_IP_Address = label(P_Address, "L_IP_Address");
  place(L_IP_Address, 16, 75, 320, 16);
  QLineEdit** edits[] = {&E_IP1, &E_IP2, &E_IP3, &E_IP4};
  const int edit_left[] = {35, 91, 147, 203};
  for (int i = 0; i < 4; ++i) {
    auto* edit = new QLineEdit(P_Address);
    edit->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
    edit->setAlignment(Qt::AlignCenter);
    place(edit, edit_left[i], 97, 44, 22);
    *edits[i] = edit;
  }
  QLabel** dots[] = {&Label2, &Label3, &Label4};
  for (int i = 0; i < 3; ++i) {
    QLabel* dot = label(P_Address, QStringLiteral("Label%1").arg(i + 2).toLatin1().constData());
    dot->setText(QStringLiteral("."));
    dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    place(dot, edit_left[i] + 44, 97, 12, 18);
    *dots[i] = dot;
  }
  // E_IP1 to E_IP3: a typed "." moves on to the next octet (E_IP4 takes it as typed). A whole
  // address pasted into E_IP1 fills the four.
  auto* octet_keys = new OctetKeys(this);
  octet_keys->take_address({E_IP1, E_IP2, E_IP3, E_IP4});
  L_Ping = label(P_Address, "L_Ping");
  place(L_Ping, 16, 136, 320, 16);
  Btn_Ping = make_button(P_Address, "Btn_Ping", Glyph::Check);
  place(Btn_Ping, 35, 155, 104, 28);
  LPing = label(P_Address, "LPing");
  QFont bold = window_font();
  bold.setBold(true);
  LPing->setFont(bold);
  // Two lines beside the button: room for "Pinging <address> … <n> s" and longer translations.
  LPing->setWordWrap(true);
  LPing->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  place(LPing, 151, 152, kClientWidth - 151 - 8, 34);

  P_Options = page("P_Options");
  L_Options = label(P_Options, "L_Options");
  place(L_Options, 16, 75, 320, 16);
  auto check = [this](const char* name) {
    auto* c = new QCheckBox(P_Options);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  CB_Firmware = check("CB_Firmware");
  place(CB_Firmware, 36, 96, 290, 20);
  CB_Read_Firm = check("CB_Read_Firm");
  place(CB_Read_Firm, 56, 119, 270, 20);
  CB_Conf = check("CB_Conf");
  place(CB_Conf, 36, 142, 186, 20);
  // Beside the configuration: what sending it would change on the gateway, before Execute.
  Btn_Differences = new QPushButton(P_Options);
  Btn_Differences->setObjectName(QStringLiteral("Btn_Differences"));
  place(Btn_Differences, 226, 139, 116, 26);
  CB_Read_Conf = check("CB_Read_Conf");
  place(CB_Read_Conf, 56, 165, 270, 20);
  L_Update_Result = label(P_Options, "L_Update_Result");
  L_Update_Result->setWordWrap(true);
  L_Update_Result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  L_Update_Result->setFont(bold);
  place(L_Update_Result, 16, 190, kClientWidth - 32, kResultHeight - 4);
  L_Update_Result->hide();

  P_Button = new QWidget(this);
  P_Button->setObjectName(QStringLiteral("P_Button"));
  P_Button->setGeometry(0, kButtonPanelTop, kClientWidth, kClientHeight - kButtonPanelTop);
  Btn_Cancel = make_button(P_Button, "Btn_Cancel", Glyph::Cancel);
  Btn_Cancel->setGeometry(156, 6, 90, 29);
  Btn_Next = make_button(P_Button, "Btn_Next", Glyph::Next);
  Btn_Next->setGeometry(252, 6, 90, 29);
  // The options page: Back, Execute, Cancel.
  Btn_Back = make_button(P_Button, "Btn_Back", Glyph::Previous);
  Btn_Back->setGeometry(8, 6, 66, 29);
  Btn_Update = make_button(P_Button, "Btn_Update", Glyph::Update);
  Btn_Update->setGeometry(78, 6, 188, 29);

  connect(Btn_Ping, &QPushButton::clicked, this, &TFBootTCP::Btn_PingClick);
  connect(Btn_Next, &QPushButton::clicked, this, &TFBootTCP::Btn_NextClick);
  connect(Btn_Back, &QPushButton::clicked, this, &TFBootTCP::Btn_BackClick);
  connect(Btn_Update, &QPushButton::clicked, this, &TFBootTCP::Btn_UpdateClick);
  connect(Btn_Differences, &QPushButton::clicked, this, &TFBootTCP::Btn_DifferencesClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter pings until the device is found, then goes on with "Next"; on the options page it is
  // "Execute update firmware".
  make_default_button(this, Btn_Ping);
  // The octets go into the updater's parameter file as typed.
  accept_document_text_only_in(this);

  FormCreate();
}

void TFBootTCP::FormCreate() {
  const ProductInfo& info = product(ctx_.product_type);
  L_SW_Code->setText(QString::fromUtf8(info.sw_code));
  setFixedSize(kClientWidth, kClientHeight);
  for (QLineEdit* edit : {E_IP1, E_IP2, E_IP3, E_IP4})
    edit->setText(QStringLiteral("0"));
  // Checked once, here; afterwards they keep what the user set for the whole run.
  for (QCheckBox* box : {CB_Firmware, CB_Read_Firm, CB_Conf, CB_Read_Conf})
    box->setChecked(true);
  show_address_page();
  Set_Lang();
}

void TFBootTCP::Set_Lang() {
  setWindowTitle(window_title(ctx_, ctx_.text(caption_text::kUpdateDevice)));
  L_SW_Desc->setText(ctx_.text(57));
  L_Ping->setText(ctx_.text(59));
  Btn_Ping->setText(ctx_.text(60));
  Btn_Cancel->setText(ctx_.text(61));
  Btn_Next->setText(ctx_.text(62));
  L_Options->setText(ctx_.text(63));
  CB_Firmware->setText(ctx_.text(64));
  CB_Read_Firm->setText(ctx_.text(65));
  CB_Conf->setText(ctx_.text(66));
  CB_Read_Conf->setText(ctx_.text(67));
  Btn_Update->setText(ctx_.text(68));
  Btn_Differences->setText(ctx_.text(1690));
  Btn_Back->setText(ctx_.text(1601));
}

void TFBootTCP::FormShow() {
  setWindowTitle(window_title(ctx_, ctx_.text(caption_text::kUpdateDevice)));
  // 1. The address page, an empty verdict.
  show_address_page();
  LPing->clear();
  hide_update_result();
  // 2. The remembered address, when it splits into four octets; while it is still the settings'
  // default (no address used before), the gateway's own address from Set Communication.
  std::string offered = ctx_.settings.Last_IP_Address;
  if (offered == kDefaultIpAddress && !ctx_.files.par_gen.empty()) {
    if (const auto document = read_par_gen_document(ctx_.files.par_gen)) {
      if (auto own = configured_ip_address(*document, ctx_.product_type)) offered = *own;
    }
  }
  if (const auto octets = Valid_IP(offered)) {
    E_IP1->setText(QString::fromStdString((*octets)[0]));
    E_IP2->setText(QString::fromStdString((*octets)[1]));
    E_IP3->setText(QString::fromStdString((*octets)[2]));
    E_IP4->setText(QString::fromStdString((*octets)[3]));
  }
  // 3. The device of the product type after text 58, with a blank between them.
  const ProductInfo& info = product(ctx_.product_type);
  L_IP_Address->setText(ctx_.text(58) + QStringLiteral(" ") + QString::fromUtf8(info.device_name));
  // 4. A new ping is needed; the check boxes keep their state.
  Esegui_Ping = false;
  ping_running_ = false;
  Btn_Ping->setEnabled(true);
  Btn_Next->setEnabled(true);
  E_IP1->setFocus();
  E_IP1->selectAll();
}

void TFBootTCP::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TFBootTCP::hideEvent(QHideEvent* event) {
  // A ping still running when the window closes is abandoned: its replies are ignored.
  if (!event->spontaneous() && ping_running_) {
    ++ping_run_;
    ping_running_ = false;
    Btn_Ping->setEnabled(true);
    Btn_Next->setEnabled(true);
  }
  QDialog::hideEvent(event);
}

void TFBootTCP::show_address_page() {
  P_Options->hide();
  Btn_Update->hide();
  Btn_Differences->hide();
  Btn_Back->hide();
  hide_update_result();
  P_Address->show();
  Btn_Cancel->setGeometry(156, 6, 90, 29);
  Btn_Cancel->show();
  Btn_Next->show();
  Btn_Ping->setDefault(true);
}

void TFBootTCP::show_options_page() {
  P_Address->hide();
  Btn_Next->hide();
  P_Options->show();
  Btn_Back->show();
  Btn_Update->show();
  Btn_Differences->show();
  Btn_Cancel->setGeometry(270, 6, 72, 29);
  Btn_Cancel->show();
  Btn_Update->setDefault(true);
  Btn_Update->setFocus();
}

void TFBootTCP::hide_update_result() {
  L_Update_Result->clear();
  L_Update_Result->hide();
  P_Options->resize(kClientWidth, kPageHeight);
  P_Button->move(0, kButtonPanelTop);
  setFixedSize(kClientWidth, kClientHeight);
}

QString TFBootTCP::result_text(const StartResult& result) const {
  const int text = result_text_number(result);
  QString shown = ctx_.text(text);
  if (text == 1828) shown += QString::number(result.exit_code) + ctx_.text(1829);
  // After a failure, what the updater said last about it.
  if (text != 1824 && result.outcome == StartOutcome::Ended && !result.last_error.isEmpty())
    shown += QLatin1Char('\n') + ctx_.text(1600) + result.last_error;
  return shown;
}

void TFBootTCP::show_update_result(const StartResult& result) {
  if (result.outcome != StartOutcome::Ended && result.outcome != StartOutcome::TimedOut) {
    // Not started: the error box has said why.
    hide_update_result();
    return;
  }
  const int text = result_text_number(result);
  L_Update_Result->setText(result_text(result));
  const QColor color = text == 1824                               ? kFoundColor
                       : result.outcome == StartOutcome::TimedOut ? kStillRunningColor
                                                                  : kNotFoundColor;
  QPalette palette = L_Update_Result->palette();
  palette.setColor(QPalette::WindowText, color);
  L_Update_Result->setPalette(palette);
  // As high as its lines need (an error line may wrap), at least one row.
  const int width = kClientWidth - 32;
  const int height = std::max(kResultHeight - 4, L_Update_Result->heightForWidth(width));
  const int grown = height + 4;
  L_Update_Result->resize(width, height);
  P_Options->resize(kClientWidth, kPageHeight + grown);
  P_Button->move(0, kButtonPanelTop + grown);
  setFixedSize(kClientWidth, kClientHeight + grown);
  L_Update_Result->show();
}

QString TFBootTCP::typed_address() const {
  return QString::fromStdString(
      join_ip_octets(E_IP1->text().toStdString(), E_IP2->text().toStdString(),
                     E_IP3->text().toStdString(), E_IP4->text().toStdString()));
}

void TFBootTCP::set_clock(PingClock* clock) {
  clock_ = clock != nullptr ? clock : &steady_clock_;
}

void TFBootTCP::Btn_PingClick() {
  if (ping_running_) return;
  // 1. A new ping: nothing found yet, the target as typed.
  Esegui_Ping = false;
  ping_start_ms_ = clock_->now_ms();
  ping_ = 0;
  successes_ = 0;
  ping_target_ = typed_address();
  ping_running_ = true;
  ++ping_run_;
  Btn_Ping->setEnabled(false);
  Btn_Next->setEnabled(false);
  Btn_Ping->setDefault(true);
  show_ping_progress();
  if (ctx_.services.echo == nullptr) {
    EchoResult none;
    none.outcome = EchoOutcome::NoSocket;
    none.text = kTextPingNoSocket;
    none.suffix = "no echo client";
    echo_answered(ping_run_, none);
    return;
  }
  send_echo();
}

void TFBootTCP::show_ping_progress() {
  const qint64 seconds = (clock_->now_ms() - ping_start_ms_) / 1000;
  // The address, the dots and the seconds stay on one line when the label wraps.
  const QChar nbsp(0x00A0);
  QString unit = ctx_.text(1819);
  if (unit.startsWith(QLatin1Char(' '))) unit[0] = nbsp;
  LPing->setText(ctx_.text(1818) + ping_target_ + nbsp + QChar(0x2026) + nbsp +
                 QString::number(seconds) + unit);
  LPing->setPalette(palette());
}

void TFBootTCP::send_echo() {
  // 2.1 One echo request; the client answers within its 400 ms time-out, on this thread, while
  // the window goes on processing input.
  ctx_.services.echo->echo(ping_target_, [window = QPointer<TFBootTCP>(this),
                                          run = ping_run_](const EchoResult& result) {
    if (window) window->echo_answered(run, result);
  });
}

void TFBootTCP::echo_answered(int run, const EchoResult& result) {
  if (run != ping_run_ || !ping_running_) return;  // a reply to an abandoned ping
  auto explain = [&] {
    if (result.text >= 0)
      window_prompter(ctx_).error(this,
                                  ctx_.text(result.text) + QString::fromStdString(result.suffix));
  };
  switch (result.outcome) {
    case EchoOutcome::CannotResolve:
      // 4. The address cannot be used.
      return end_ping(71, kNotFoundColor);
    case EchoOutcome::CannotPing:
      end_ping(71, kNotFoundColor);
      return explain();
    case EchoOutcome::NotPermitted:
      // The system forbids the echo: nothing is wrong with the address.
      end_ping(1831, kNotFoundColor);
      return explain();
    case EchoOutcome::NoSocket:
      end_ping(1836, kNotFoundColor);
      return explain();
    case EchoOutcome::Found:
      // 2.2 A reply: 1 when it carried data.
      ping_ = result.bytes_received > 0 ? 1 : 2;
      break;
    case EchoOutcome::NotFound:
      ping_ = 2;
      break;
  }
  // 2.4 Count a success; the verdict is that of the last reply.
  if (ping_ == 1) ++successes_;
  if (successes_ >= kSuccessesNeeded || clock_->now_ms() - ping_start_ms_ > kPingLimitMs) {
    // 3.
    if (ping_ == 1) {
      Esegui_Ping = true;
      end_ping(69, kFoundColor);
      // Found: Enter now goes on to the options.
      Btn_Next->setDefault(true);
      return;
    }
    return end_ping(70, kNotFoundColor);
  }
  show_ping_progress();
  send_echo();
}

void TFBootTCP::end_ping(int text, const QColor& color) {
  ping_running_ = false;
  LPing->setText(ctx_.text(text));
  QPalette palette = LPing->palette();
  palette.setColor(QPalette::WindowText, color);
  LPing->setPalette(palette);
  Btn_Ping->setEnabled(true);
  Btn_Next->setEnabled(true);
  emit ping_finished();
}

void TFBootTCP::Btn_BackClick() {
  show_address_page();
  E_IP1->setFocus();
}

void TFBootTCP::Btn_NextClick() {
  if (ping_running_) return;
  if (!Esegui_Ping) {
    window_prompter(ctx_).error(this, ctx_.text(72));
    return;
  }
  show_options_page();
  // As typed, not validated again; it reaches Orvendal.xml at the next Save_Setting.
  ctx_.settings.Last_IP_Address = typed_address().toStdString();
}

void TFBootTCP::Btn_DifferencesClick() {
  const auto address = parse_device_address(typed_address().toStdString());
  if (!address) return;
  show_differences_with_gateway(ctx_, this, *address, differences_reader);
}

UpdateInputs TFBootTCP::update_inputs() const {
  UpdateInputs in;
  in.product_type = ctx_.product_type;
  in.ip_address = typed_address().toStdString();
  in.choices.firmware = CB_Firmware->isChecked();
  in.choices.read_firmware = CB_Read_Firm->isChecked();
  in.choices.configuration = CB_Conf->isChecked();
  in.choices.read_configuration = CB_Read_Conf->isChecked();
  in.master_folder = ctx_.folders.master;
  in.conf_folder = ctx_.Conf_Folder;
  return in;
}

bool TFBootTCP::Compile_XML_Parameter() {
  const Status saved = write_updater_parameter_file(update_inputs(), ctx_.folders.data);
  if (!saved) return true;
  window_prompter(ctx_).error(this, ctx_.text(1814) + file_error_text(ctx_, *saved));
  return false;
}

void TFBootTCP::Btn_UpdateClick() {
  hide_update_result();
  // A file that could not be written would hand the updater stale parameters: nothing starts.
  if (!Compile_XML_Parameter()) return;
  // Started without --close-on-success: the updater's window stays until the user closes it.
  const int run = ++update_run_;
  last_start_ = Start_Program(ctx_, this, updater_program(ctx_), QStringList(), 0,
                              [window = QPointer<TFBootTCP>(this), run](const StartResult& r) {
                                if (window) window->late_end(run, r);
                              });
  has_last_start_ = true;
  show_update_result(last_start_);
}

void TFBootTCP::late_end(int run, const StartResult& result) {
  // A later Execute has started another updater: this one's result is no longer the question.
  if (run != update_run_) return;
  last_start_ = result;
  if (isVisible() && P_Options->isVisible()) {
    show_update_result(result);
  } else {
    // The window was closed meanwhile: the result is not lost.
    const QString text = result_text(result);
    if (result_text_number(result) == 1824) {
      window_prompter(ctx_).information(parentWidget(), text);
    } else {
      window_prompter(ctx_).error(parentWidget(), text);
    }
  }
  emit late_result_shown();
}

}  // namespace orv::gui
