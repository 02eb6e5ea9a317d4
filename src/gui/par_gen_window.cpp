/*
 * Builds the general-parameters window as a vertical stack of collapsible group boxes, one box for
 * KNX and one for each Modbus interface. The constructor creates every box and records in
 * bindings_ which parameter element each control edits. choose_boxes then picks the boxes and rows
 * that the product type shows, and Move_GroupBoxs lays them out from top to bottom and sizes the
 * window to fit. Each showing loads the document into loaded_, fills the bound controls and clears
 * Is_Change. OK checks the values, asks before replacing a document that could not be read, and
 * saves.
 */
#include "gui/par_gen_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "core/parameters/par_gen_checks.h"
#include "core/parameters/par_gen_elements.h"
#include "core/text/window_captions.h"
#include "gui/file_error_text.h"
#include "gui/look.h"
#include "gui/replace_document.h"
#include "gui/services.h"
#include "gui/widgets/default_button.h"
#include "gui/widgets/document_text_input.h"
#include "gui/widgets/grid_window_frame.h"
#include "gui/widgets/octet_keys.h"
#include "gui/window_title.h"

namespace orv::gui {
namespace {

// The stacking of the boxes: the first at (kBoxLeft, kFirstBoxTop), each further one kBoxGap
// below the one above; a collapsed box keeps only its title strip.
constexpr int kClientWidth = 312;
// Each box starts 8 pixels from the left and, being kClientWidth - 16 wide, ends 8 pixels from the
// right edge as well.
constexpr int kBoxLeft = 8;
constexpr int kFirstBoxTop = 70;
constexpr int kBoxGap = 6;
// Tall enough for the title strip and the toggle button, which sits at top 10 with size 11 and so
// ends at 21.
constexpr int kCollapsedHeight = 26;
// The space left under the lowest widget of a box's last visible row; expanded_height adds it.
constexpr int kBelowLastRow = 15;
// The buttons are 28 pixels high and start 13 below the last box, and the window ends 54 below it.
// That leaves 54 - 13 - 28 = 13 pixels under the buttons.
constexpr int kButtonsBelowBoxes = 13;
constexpr int kClientBelowBoxes = 54;
constexpr int kBoxWidth = kClientWidth - 2 * kBoxLeft;

// Rows inside a box: a caption on the left, its control on the right.
constexpr int kRowHeight = 22;
constexpr int kCaptionLeft = 12;
constexpr int kCaptionWidth = 118;
constexpr int kControlLeft = 134;
constexpr int kControlWidth = 148;
constexpr int kShortEditWidth = 64;
constexpr int kOctetWidth = 40;
// A pitch of 50 against an edit width of 40 leaves 10 pixels for the dot label between two octets.
// The four octets then span x = 12 to 12 + 3 * 50 + 40 = 202.
constexpr int kOctetPitch = 50;
constexpr int kTitleLabelHeight = 16;

// The address rows shared by the Ethernet (Modbus TCP Slave) and Modbus TCP Master boxes.
constexpr int kIpCaptionTop = 24;
// Each caption is 18 pixels above its octet row; the gateway check box sits a little higher above
// its octets to leave room for its taller row.
constexpr int kIpOctetsTop = 42;
constexpr int kSmCaptionTop = 72;
constexpr int kSmOctetsTop = 90;
constexpr int kGatewayCheckTop = 120;
constexpr int kGatOctetsTop = 144;
// The rows below the gateway octets; the last one has room for a caption on two lines.
constexpr int kSeventhRowTop = 176;
constexpr int kEighthRowTop = 208;
constexpr int kNinthRowTop = 240;
// 36 pixels give the read-input check box room for a caption that set_wrapped_caption breaks onto
// two lines.
constexpr int kNinthRowHeight = 36;

// The rows of the boxes made of captioned lists and edits.
int list_row_top(int row) {
  // Rows are 30 pixels apart from a first row at 24; for example row 7 starts at 24 + 210 = 234
  // and ends at 256.
  return 24 + 30 * row;
}

// The collapse and expand buttons sit at the same spot of the box's top-right corner.
constexpr int kToggleLeft = 280;
// With left 280 and size 11, the toggle ends at 291, inside the 296-pixel box width.
constexpr int kToggleTop = 10;
constexpr int kToggleSize = 11;

// Appended to whatever style sheet the window already has, so it refines the common look. The
// title is drawn from the border origin, 6 pixels in and 5 down, inside the strip that a collapsed
// box keeps.
const char* const kBoxStyle = R"(
QGroupBox {
  background-color: #fdfcf7;
  border: 1px solid #cfcab8;
  border-radius: 4px;
  margin: 0px;
  padding: 0px;
  font-weight: bold;
}
QGroupBox::title {
  subcontrol-origin: border;
  subcontrol-position: top left;
  left: 6px;
  top: 5px;
  padding: 0px;
  color: #2d3640;
}
QLineEdit { padding: 1px 3px; }
QCheckBox { color: #2d3640; }
)";

// A small triangle in a box: pointing up to collapse, down to expand.
QIcon toggle_icon(bool collapse) {
  // The collapse and expand buttons use the same size, so swapping between them does not shift the
  // corner.
  return picture_icon(
      collapse ? QStringLiteral(":/icons/collapse.svg") : QStringLiteral(":/icons/expand.svg"),
      kToggleSize);
}

// A check box caption that does not fit on one line is broken at the last blank that fits.
void set_wrapped_caption(QCheckBox* check, const QString& caption) {
  const QStyle* style = check->style();
  // The text may use the width of the check box minus the indicator, the spacing to the label and
  // a 4-pixel margin.
  const int room = check->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, check) -
                   style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, check) - 4;
  const QFontMetrics metrics = check->fontMetrics();
  QString text = caption;
  if (metrics.horizontalAdvance(caption) > room) {
    // Scans from the end, so the break goes at the last blank whose preceding text fits. Only one
    // break is made. If no blank fits, or the caption already fits, the text stays as given.
    for (qsizetype i = caption.size() - 1; i > 0; --i) {
      if (caption[i] == QLatin1Char(' ') && metrics.horizontalAdvance(caption.left(i)) <= room) {
        text = caption.left(i) + QLatin1Char('\n') + caption.mid(i + 1);
        break;
      }
    }
  }
  check->setText(text);
  // The hint shows the unbroken caption only when a break was inserted; otherwise any earlier hint
  // is cleared.
  check->setToolTip(text == caption ? QString() : caption);
}

// The element's definition in the group tables, for its list items.
const ParGenElement* element_definition(std::string_view name) {
  // Every group from Knx through Nmea2000 is searched in order, and the first element with the
  // name wins. The result is nullptr when no group has the name.
  for (int g = static_cast<int>(ParGenGroup::Knx); g <= static_cast<int>(ParGenGroup::Nmea2000);
       ++g) {
    for (const ParGenElement& e : par_gen_group_elements(static_cast<ParGenGroup>(g))) {
      if (e.name == name) return &e;
    }
  }
  return nullptr;
}

}  // namespace

bool is_par_gen_element_name(std::string_view name) {
  return element_definition(name) != nullptr;
}

TFParGen::TFParGen(AppContext& ctx, QWidget* parent)
    : QDialog(parent),
      ctx_(ctx),
      load_messages_(ctx, this),
      octet_keys_(new OctetKeys(this)),
      loaded_(ctx.product_type) {
  // Modal, so the rest of the application waits while the parameters are edited.
  setModal(true);
  make_fixed_window(this, QStringLiteral("FParGen"), Qt::Dialog | Qt::WindowSystemMenuHint);
  // The box style is added to the sheet that make_fixed_window set, rather than replacing it.
  setStyleSheet(styleSheet() + QString::fromLatin1(kBoxStyle));

  const DialogHeader header = make_dialog_header_column(this, QMargins(12, 4, 12, 6));
  P_Title = header.P_Title;
  L_SW_Code = header.L_SW_Code;
  L_SW_Desc = header.L_SW_Desc;
  P_Title->setGeometry(0, 0, kClientWidth, 60);

  // The creation order fixes the order of boxes_. The order on screen comes from stack_, which
  // choose_boxes builds separately.
  create_knx_box();
  create_modbus_master_box();
  create_modbus_slave_box();
  create_modbus_tcp_master_box();
  create_modbus_tcp_slave_box();

  Btn_OK = make_button(this, "Btn_OK", Glyph::Ok);
  Btn_Cancel = make_button(this, "Btn_Cancel", Glyph::Cancel);
  // Both buttons are 92 wide and 6 apart: OK at 312 - 8 - 184 - 6 = 114 and Cancel at 212. Their
  // right edge at 304 lines up with the boxes. Their vertical place is set later by
  // Move_GroupBoxs.
  Btn_OK->setGeometry(kClientWidth - kBoxLeft - 2 * 92 - 6, 0, 92, 28);
  Btn_Cancel->setGeometry(kClientWidth - kBoxLeft - 92, 0, 92, 28);
  connect(Btn_OK, &QPushButton::clicked, this, &TFParGen::Btn_OKClick);
  connect(Btn_Cancel, &QPushButton::clicked, this, &TFParGen::Btn_CancelClick);

  // Each lambda captures its own button, so box_of_button can find the box the click belongs to.
  for (Box& b : boxes_) {
    connect(b.collapse, &QPushButton::clicked, this,
            [this, button = b.collapse] { Btn_GB_Collapse(button); });
    connect(b.expand, &QPushButton::clicked, this,
            [this, button = b.expand] { Btn_GB_Expande(button); });
  }
  // These connections are made after every box exists, so every bound control marks a change. A
  // bound control that is not an edit, a list or a check box gets no signal.
  for (const auto& [element, control] : bindings_) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      connect(edit, &QLineEdit::textChanged, this, &TFParGen::On_Change);
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
      connect(list, &QComboBox::currentIndexChanged, this, &TFParGen::On_Change);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      connect(check, &QCheckBox::toggled, this, &TFParGen::On_Click);
    }
  }
  // Every octet edit is watched, but only those that choose_boxes puts into the chain take part in
  // the focus moves.
  for (QLineEdit* edit : octet_edits_)
    octet_keys_->watch(edit);
  make_default_button(this, Btn_OK);
  accept_document_text_only_in(this);

  // FormCreate needs the boxes, bindings and buttons built above, because it hides, chooses and
  // lays them out.
  FormCreate();
}

// ---- building the boxes ----------------------------------------------------------------------

TFParGen::Box& TFParGen::new_box(QGroupBox*& box, const char* name, QPushButton*& collapse,
                                 const char* collapse_name, QPushButton*& expand,
                                 const char* expand_name, bool* expanded) {
  // Both toggle buttons share the same corner spot; Collapse_Expand_Creation and the click
  // handlers keep exactly one of them visible.
  box = new QGroupBox(this);
  box->setObjectName(QString::fromLatin1(name));
  box->setFlat(false);
  collapse = new QPushButton(box);
  collapse->setObjectName(QString::fromLatin1(collapse_name));
  expand = new QPushButton(box);
  expand->setObjectName(QString::fromLatin1(expand_name));
  // `up` true marks the collapse button with the upward icon; false marks the expand button with
  // the downward one.
  for (auto [button, up] : {std::pair{collapse, true}, std::pair{expand, false}}) {
    button->setProperty("iconOnly", true);
    button->setIcon(toggle_icon(up));
    button->setIconSize(QSize(kToggleSize, kToggleSize));
    button->setGeometry(kToggleLeft, kToggleTop, kToggleSize, kToggleSize);
    // No focus and no auto-default keep the toggles out of the tab chain, and Enter stays with the
    // OK button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 0px; padding: 0px; }"));
  }
  Box& b = boxes_.emplace_back();
  b.box = box;
  b.collapse = collapse;
  b.expand = expand;
  // `expanded` points at the box's *_Visible field, so the collapsed or expanded state lives in
  // that field and survives from one showing to the next.
  b.expanded = expanded;
  return b;
}

QLabel* TFParGen::make_label(QWidget* parent, const QString& name, int x, int y, int w) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(x, y, w, kRowHeight);
  return label;
}

QLineEdit* TFParGen::make_edit(QWidget* parent, const QString& name, int x, int y, int w) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(x, y, w, kRowHeight);
  return edit;
}

QComboBox* TFParGen::make_list(QWidget* parent, const char* name, std::string_view element, int x,
                               int y, int w) {
  auto* list = new QComboBox(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setGeometry(x, y, w, kRowHeight);
  list->setEditable(false);
  // The list items come from the element's definition; an unknown element leaves the list empty.
  if (const ParGenElement* e = element_definition(element)) {
    for (std::string_view item : e->items)
      list->addItem(QString::fromUtf8(item));
  }
  return list;
}

QCheckBox* TFParGen::make_check(QWidget* parent, const QString& name, int x, int y, int w) {
  auto* check = new QCheckBox(parent);
  check->setObjectName(name);
  check->setGeometry(x, y, w, kRowHeight);
  return check;
}

std::vector<std::vector<QWidget*>> TFParGen::make_address_rows(QGroupBox* box,
                                                               const std::string& subject,
                                                               const AddressControls& out) {
  // Returns six rows, numbered 0 to 5: IP caption, IP octets with dots, subnet caption, subnet
  // octets, gateway check box and gateway octets. choose_boxes relies on the gateway octets being
  // row 5 when it cuts the Ethernet box there.
  const QString suffix = QLatin1Char('_') + QString::fromStdString(subject);
  // Four octet edits with "." labels between them: "E_IP1_<subject>" .. "E_IP4_<subject>" hold
  // the elements "<subject>_IP1" .. "<subject>_IP4".
  auto octet_row = [&](const char* part, int first, int y) {
    std::vector<QWidget*> row;
    std::array<QLineEdit*, 4> address{};
    for (int i = 0; i < 4; ++i) {
      const QString number = QString::number(i + 1);
      // For example, part "IP" and i = 0 with subject "Modbus_TCP_Slave" give the edit
      // "E_IP1_Modbus_TCP_Slave", which binds to the element "Modbus_TCP_Slave_IP1".
      const QString name = QStringLiteral("E_%1%2").arg(QLatin1String(part), number) + suffix;
      const int x = kCaptionLeft + i * kOctetPitch;
      QLineEdit* edit = make_edit(box, name, x, y, kOctetWidth);
      edit->setAlignment(Qt::AlignCenter);
      address[static_cast<std::size_t>(i)] = edit;
      *out.octets[static_cast<std::size_t>(first + i)] = edit;
      octet_edits_.push_back(edit);
      bind(subject + "_" + part + number.toStdString(), edit);
      row.push_back(edit);
      if (i < 3) {
        auto* dot = new QLabel(QStringLiteral("."), box);
        dot->setObjectName(name + QStringLiteral("_Dot"));
        dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        // The dot fills the 10-pixel gap after the edit and is 4 pixels shorter than the row, so
        // the bottom-aligned "." sits near the text baseline.
        dot->setGeometry(x + kOctetWidth, y, kOctetPitch - kOctetWidth, kRowHeight - 4);
        row.push_back(dot);
      }
    }
    // Each group of four edits is registered as one address with the octet key handler.
    octet_keys_->add_address(address);
    return row;
  };
  auto title = [&](const char* part, int y) {
    QLabel* label =
        make_label(box, QStringLiteral("L") + suffix + QLatin1String(part), kCaptionLeft, y, 200);
    label->setFixedHeight(kTitleLabelHeight);
    return label;
  };

  *out.ip_caption = title("_IP_Add", kIpCaptionTop);
  std::vector<QWidget*> ip_row = octet_row("IP", 0, kIpOctetsTop);
  *out.sm_caption = title("_SM_Add", kSmCaptionTop);
  std::vector<QWidget*> sm_row = octet_row("SM", 4, kSmOctetsTop);
  *out.gateway =
      make_check(box, QStringLiteral("CB_En_GAT") + suffix, kCaptionLeft, kGatewayCheckTop, 200);
  bind(subject + "_EN_GAT", *out.gateway);
  std::vector<QWidget*> gat_row = octet_row("GAT", 8, kGatOctetsTop);
  return {{*out.ip_caption}, ip_row, {*out.sm_caption}, sm_row, {*out.gateway}, gat_row};
}

void TFParGen::bind(const std::string& element, QWidget* control) {
  // A control bound to no element would silently never be filled nor saved.
  if (!is_par_gen_element_name(element)) {
    unknown_bindings_.push_back(element);
    Q_ASSERT_X(false, "TFParGen::bind",
               qPrintable(QStringLiteral("no element \"%1\" for %2")
                              .arg(QString::fromStdString(element), control->objectName())));
  }
  bindings_.emplace_back(element, control);
}

void TFParGen::create_knx_box() {
  Box& b = new_box(GB_KNX, "GB_KNX", Btn_KNX_Collapse, "Btn_KNX_Collapse", Btn_KNX_Expande,
                   "Btn_KNX_Expande", &GB_KNX_Visible);
  L_KNX_Type = make_label(GB_KNX, "L_KNX_Type", kCaptionLeft, 24, kCaptionWidth);
  CB_KNX_Type = make_list(GB_KNX, "CB_KNX_Type", "KNX_TYPE", kControlLeft, 24, kControlWidth);
  // The medium is fixed by the gateway: the list only shows what the document holds, in a grey
  // that stays readable.
  CB_KNX_Type->setEnabled(false);
  QPalette palette = CB_KNX_Type->palette();
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(112, 112, 104));
  palette.setColor(QPalette::Disabled, QPalette::Text, QColor(112, 112, 104));
  CB_KNX_Type->setPalette(palette);
  L_KNX_ID_Dev = make_label(GB_KNX, "L_KNX_ID_Dev", kCaptionLeft, 54, kCaptionWidth);
  E_ID_DEV_KNX = make_edit(GB_KNX, "E_ID_DEV_KNX", kControlLeft, 54, kControlWidth);
  // Row 1, the device ID, is the last row and sets the box's height.
  b.rows = {{L_KNX_Type, CB_KNX_Type}, {L_KNX_ID_Dev, E_ID_DEV_KNX}};
  bind("KNX_TYPE", CB_KNX_Type);
  bind("KNX_ID_DEV", E_ID_DEV_KNX);
}

void TFParGen::create_modbus_tcp_slave_box() {
  Box& b = new_box(GB_Modbus_TCP_Slave, "GB_Modbus_TCP_Slave", Btn_Modbus_TCP_Slave_Collapse,
                   "Btn_Modbus_TCP_Slave_Collapse", Btn_Modbus_TCP_Slave_Expande,
                   "Btn_Modbus_TCP_Slave_Expande", &GB_Modbus_TCP_Slave_Visible);
  QGroupBox* box = GB_Modbus_TCP_Slave;
  // The address rows become rows 0 to 5; the port, diagnostic and read-input rows appended below
  // become rows 6 to 8.
  b.rows = make_address_rows(
      box, "Modbus_TCP_Slave",
      {&L_Modbus_TCP_Slave_IP_Add,
       &L_Modbus_TCP_Slave_SM_Add,
       &CB_En_GAT_Modbus_TCP_Slave,
       {&E_IP1_Modbus_TCP_Slave, &E_IP2_Modbus_TCP_Slave, &E_IP3_Modbus_TCP_Slave,
        &E_IP4_Modbus_TCP_Slave, &E_SM1_Modbus_TCP_Slave, &E_SM2_Modbus_TCP_Slave,
        &E_SM3_Modbus_TCP_Slave, &E_SM4_Modbus_TCP_Slave, &E_GAT1_Modbus_TCP_Slave,
        &E_GAT2_Modbus_TCP_Slave, &E_GAT3_Modbus_TCP_Slave, &E_GAT4_Modbus_TCP_Slave}});
  L_ModbusTCPSlave_Port =
      make_label(box, "L_ModbusTCPSlave_Port", kCaptionLeft, kSeventhRowTop, kCaptionWidth);
  E_Port_Modbus_TCP_Slave =
      make_edit(box, "E_Port_Modbus_TCP_Slave", kControlLeft, kSeventhRowTop, kShortEditWidth);
  CB_Modbus_TCP_Slave_Diagnostic =
      make_check(box, "CB_Modbus_TCP_Slave_Diagnostic", kCaptionLeft, kEighthRowTop, kCaptionWidth);
  E_Modbus_TCP_Slave_Diagnostic =
      make_edit(box, "E_Modbus_TCP_Slave_Diagnostic", kControlLeft, kEighthRowTop, kShortEditWidth);
  // The check box spans the box from the caption column to 4 pixels before its edge: 296 - 12 - 4
  // = 280 wide.
  CB_ModbusTCPSlave_ReadInput = make_check(box, "CB_ModbusTCPSlave_ReadInput", kCaptionLeft,
                                           kNinthRowTop, kBoxWidth - kCaptionLeft - 4);
  CB_ModbusTCPSlave_ReadInput->setFixedHeight(kNinthRowHeight);
  b.rows.push_back({L_ModbusTCPSlave_Port, E_Port_Modbus_TCP_Slave});
  b.rows.push_back({CB_Modbus_TCP_Slave_Diagnostic, E_Modbus_TCP_Slave_Diagnostic});
  b.rows.push_back({CB_ModbusTCPSlave_ReadInput});

  // The bindings are made after the rows, so the controls exist when bind reports their names.
  bind("Modbus_TCP_Slave_Port", E_Port_Modbus_TCP_Slave);
  bind("Modbus_TCP_Slave_EN_DIAGNOSTIC", CB_Modbus_TCP_Slave_Diagnostic);
  bind("Modbus_TCP_Slave_DIAGNOSTIC_REG", E_Modbus_TCP_Slave_Diagnostic);
  bind("Modbus_TCP_Slave_Read_Input_Register", CB_ModbusTCPSlave_ReadInput);
}

void TFParGen::create_modbus_master_box() {
  Box& b = new_box(GB_Modbus_Master, "GB_Modbus_Master", Btn_Modbus_Master_Collapse,
                   "Btn_Modbus_Master_Collapse", Btn_Modbus_Master_Expande,
                   "Btn_Modbus_Master_Expande", &GB_Modbus_Master_Visible);
  QGroupBox* box = GB_Modbus_Master;
  auto caption = [&](const char* name, int row) {
    return make_label(box, name, kCaptionLeft, list_row_top(row), kCaptionWidth);
  };
  L_Modbus_Master_Serial = caption("L_Modbus_Master_Serial", 0);
  CB_Serial_Modbus_Master = make_list(box, "CB_Serial_Modbus_Master", "ModbusM_SERIAL",
                                      kControlLeft, list_row_top(0), kControlWidth);
  L_Modbus_Master_Baud = caption("L_Modbus_Master_Baud", 1);
  CB_Baud_Modbus_Master = make_list(box, "CB_Baud_Modbus_Master", "ModbusM_BAUDRATE", kControlLeft,
                                    list_row_top(1), kControlWidth);
  L_Modbus_Master_Parity = caption("L_Modbus_Master_Parity", 2);
  CB_Par_Modbus_Master = make_list(box, "CB_Par_Modbus_Master", "ModbusM_PARITY", kControlLeft,
                                   list_row_top(2), kControlWidth);
  L_Modbus_Master_Data_Bit = caption("L_Modbus_Master_Data_Bit", 3);
  CB_DataBits_Modbus_Master = make_list(box, "CB_DataBits_Modbus_Master", "ModbusM_DATABITS",
                                        kControlLeft, list_row_top(3), kControlWidth);
  L_Modbus_Master_Stop_Bit = caption("L_Modbus_Master_Stop_Bit", 4);
  CB_StopBits_Modbus_Master = make_list(box, "CB_StopBits_Modbus_Master", "ModbusM_STOPBITS",
                                        kControlLeft, list_row_top(4), kControlWidth);
  L_Modbus_Master_TimeOut = caption("L_Modbus_Master_TimeOut", 5);
  E_TO_Modbus_Master =
      make_edit(box, "E_TO_Modbus_Master", kControlLeft, list_row_top(5), kControlWidth);
  L_Modbus_Master_Cyclic_Delay = caption("L_Modbus_Master_Cyclic_Delay", 6);
  E_CD_Modbus_Master =
      make_edit(box, "E_CD_Modbus_Master", kControlLeft, list_row_top(6), kControlWidth);
  L_Modbus_Master_Type = caption("L_Modbus_Master_Type", 7);
  CB_Type_Modbus_Master = make_list(box, "CB_Type_Modbus_Master", "ModbusM_Type", kControlLeft,
                                    list_row_top(7), kControlWidth);
  // Eight rows at list_row_top(0) to list_row_top(7); with all of them shown, the box ends at 256
  // + 15 = 271.
  b.rows = {{L_Modbus_Master_Serial, CB_Serial_Modbus_Master},
            {L_Modbus_Master_Baud, CB_Baud_Modbus_Master},
            {L_Modbus_Master_Parity, CB_Par_Modbus_Master},
            {L_Modbus_Master_Data_Bit, CB_DataBits_Modbus_Master},
            {L_Modbus_Master_Stop_Bit, CB_StopBits_Modbus_Master},
            {L_Modbus_Master_TimeOut, E_TO_Modbus_Master},
            {L_Modbus_Master_Cyclic_Delay, E_CD_Modbus_Master},
            {L_Modbus_Master_Type, CB_Type_Modbus_Master}};
  bind("ModbusM_SERIAL", CB_Serial_Modbus_Master);
  bind("ModbusM_BAUDRATE", CB_Baud_Modbus_Master);
  bind("ModbusM_PARITY", CB_Par_Modbus_Master);
  bind("ModbusM_DATABITS", CB_DataBits_Modbus_Master);
  bind("ModbusM_STOPBITS", CB_StopBits_Modbus_Master);
  bind("ModbusM_TIMEOUT", E_TO_Modbus_Master);
  bind("ModbusM_CYCLIC", E_CD_Modbus_Master);
  bind("ModbusM_Type", CB_Type_Modbus_Master);
}

void TFParGen::create_modbus_slave_box() {
  Box& b = new_box(GB_Modbus_Slave, "GB_Modbus_Slave", Btn_Modbus_Slave_Collapse,
                   "Btn_Modbus_Slave_Collapse", Btn_Modbus_Slave_Expande,
                   "Btn_Modbus_Slave_Expande", &GB_Modbus_Slave_Visible);
  QGroupBox* box = GB_Modbus_Slave;
  auto caption = [&](const char* name, int row) {
    return make_label(box, name, kCaptionLeft, list_row_top(row), kCaptionWidth);
  };
  L_Modbus_Slave_Serial = caption("L_Modbus_Slave_Serial", 0);
  CB_Serial_Modbus_Slave = make_list(box, "CB_Serial_Modbus_Slave", "MODBUS_SLAVE_SERIAL",
                                     kControlLeft, list_row_top(0), kControlWidth);
  L_Modbus_Slave_Baud = caption("L_Modbus_Slave_Baud", 1);
  CB_Baud_Modbus_Slave = make_list(box, "CB_Baud_Modbus_Slave", "MODBUS_SLAVE_BAUDRATE",
                                   kControlLeft, list_row_top(1), kControlWidth);
  L_Modbus_Slave_Parity = caption("L_Modbus_Slave_Parity", 2);
  CB_Par_Modbus_Slave = make_list(box, "CB_Par_Modbus_Slave", "MODBUS_SLAVE_PARITY", kControlLeft,
                                  list_row_top(2), kControlWidth);
  L_Modbus_Slave_Stop_Bit = caption("L_Modbus_Slave_Stop_Bit", 3);
  CB_StopBits_Modbus_Slave = make_list(box, "CB_StopBits_Modbus_Slave", "MODBUS_SLAVE_STOPBITS",
                                       kControlLeft, list_row_top(3), kControlWidth);
  L_Modbus_Slave_ID_Dev = caption("L_Modbus_Slave_ID_Dev", 4);
  E_ID_Modbus_Slave =
      make_edit(box, "E_ID_Modbus_Slave", kControlLeft, list_row_top(4), kShortEditWidth);
  // The diagnostic check box takes the caption place of row 5, and its register edit takes the
  // control place.
  CB_Modbus_Slave_Diagnostic =
      make_check(box, "CB_Modbus_Slave_Diagnostic", kCaptionLeft, list_row_top(5), kCaptionWidth);
  E_Modbus_Slave_Diagnostic =
      make_edit(box, "E_Modbus_Slave_Diagnostic", kControlLeft, list_row_top(5), kShortEditWidth);
  b.rows = {{L_Modbus_Slave_Serial, CB_Serial_Modbus_Slave},
            {L_Modbus_Slave_Baud, CB_Baud_Modbus_Slave},
            {L_Modbus_Slave_Parity, CB_Par_Modbus_Slave},
            {L_Modbus_Slave_Stop_Bit, CB_StopBits_Modbus_Slave},
            {L_Modbus_Slave_ID_Dev, E_ID_Modbus_Slave},
            {CB_Modbus_Slave_Diagnostic, E_Modbus_Slave_Diagnostic}};
  bind("MODBUS_SLAVE_SERIAL", CB_Serial_Modbus_Slave);
  bind("MODBUS_SLAVE_BAUDRATE", CB_Baud_Modbus_Slave);
  bind("MODBUS_SLAVE_PARITY", CB_Par_Modbus_Slave);
  bind("MODBUS_SLAVE_STOPBITS", CB_StopBits_Modbus_Slave);
  bind("MODBUS_SLAVE_IDDEVICE", E_ID_Modbus_Slave);
  bind("MODBUS_SLAVE_EN_DIAGNOSTIC", CB_Modbus_Slave_Diagnostic);
  bind("MODBUS_SLAVE_DIAGNOSTIC_REG", E_Modbus_Slave_Diagnostic);
}

void TFParGen::create_modbus_tcp_master_box() {
  Box& b = new_box(GB_Modbus_TCP_Master, "GB_Modbus_TCP_Master", Btn_Modbus_TCP_Master_Collapse,
                   "Btn_Modbus_TCP_Master_Collapse", Btn_Modbus_TCP_Master_Expande,
                   "Btn_Modbus_TCP_Master_Expande", &GB_Modbus_TCP_Master_Visible);
  QGroupBox* box = GB_Modbus_TCP_Master;
  // The TCP master box reuses the address rows; its timeout and cyclic-delay rows follow as rows 6
  // and 7.
  b.rows = make_address_rows(
      box, "Modbus_TCP_Master",
      {&L_Modbus_TCP_Master_IP_Add,
       &L_Modbus_TCP_Master_SM_Add,
       &CB_En_GAT_Modbus_TCP_Master,
       {&E_IP1_Modbus_TCP_Master, &E_IP2_Modbus_TCP_Master, &E_IP3_Modbus_TCP_Master,
        &E_IP4_Modbus_TCP_Master, &E_SM1_Modbus_TCP_Master, &E_SM2_Modbus_TCP_Master,
        &E_SM3_Modbus_TCP_Master, &E_SM4_Modbus_TCP_Master, &E_GAT1_Modbus_TCP_Master,
        &E_GAT2_Modbus_TCP_Master, &E_GAT3_Modbus_TCP_Master, &E_GAT4_Modbus_TCP_Master}});
  L_ModbusTCPMaster_TimeOut =
      make_label(box, "L_ModbusTCPMaster_TimeOut", kCaptionLeft, kSeventhRowTop, kCaptionWidth);
  E_TO_Modbus_TCP_Master =
      make_edit(box, "E_TO_Modbus_TCP_Master", kControlLeft, kSeventhRowTop, kControlWidth);
  L_ModbusTCPMaster_CyclicDelay =
      make_label(box, "L_ModbusTCPMaster_CyclicDelay", kCaptionLeft, kEighthRowTop, kCaptionWidth);
  E_CD_Modbus_TCP_Master =
      make_edit(box, "E_CD_Modbus_TCP_Master", kControlLeft, kEighthRowTop, kControlWidth);
  b.rows.push_back({L_ModbusTCPMaster_TimeOut, E_TO_Modbus_TCP_Master});
  b.rows.push_back({L_ModbusTCPMaster_CyclicDelay, E_CD_Modbus_TCP_Master});

  bind("Modbus_TCP_Master_TimeOut", E_TO_Modbus_TCP_Master);
  bind("Modbus_TCP_Master_Cyclic", E_CD_Modbus_TCP_Master);
}

// ---- the product type's boxes ------------------------------------------------------------------

void TFParGen::choose_boxes() {
  const ProductType type = ctx_.product_type;
  // Looks up the Box entry of a group box, for adding to stack_.
  auto box = [this](QGroupBox* g) -> Box* {
    for (Box& b : boxes_) {
      if (b.box == g) return &b;
    }
    return nullptr;
  };
  // Rebuilt from scratch, so each call reflects only the current product type.
  stack_.clear();
  // KNX first, then the protocol box, then the gateway's own interface.
  stack_.push_back(box(GB_KNX));
  if (has_par_gen_group(type, ParGenGroup::ModbusRtuMaster))
    stack_.push_back(box(GB_Modbus_Master));
  if (has_par_gen_group(type, ParGenGroup::ModbusRtuSlave)) stack_.push_back(box(GB_Modbus_Slave));
  if (has_par_gen_group(type, ParGenGroup::ModbusTcpMaster)) {
    stack_.push_back(box(GB_Modbus_TCP_Master));
  }
  const bool slave_service = has_par_gen_group(type, ParGenGroup::ModbusTcpSlaveService);
  // The Ethernet box appears for the Modbus TCP slave service, and also for types that only have
  // the network keys.
  if (slave_service || has_par_gen_group(type, ParGenGroup::NetworkKeys)) {
    stack_.push_back(box(GB_Modbus_TCP_Slave));
  }

  // Every box ends at its last row; the Ethernet box of the types without the Modbus TCP slave
  // service ends after the gateway octets, and its port, diagnostic and read-input rows go.
  for (Box& b : boxes_) {
    b.last_row = static_cast<int>(b.rows.size()) - 1;
    // Without the slave service the Ethernet box is cut after row 5, the gateway octets, so it
    // ends at 144 + 22 + 15 = 181.
    if (b.box == GB_Modbus_TCP_Slave && !slave_service) b.last_row = 5;
    // The rows beyond last_row are hidden here for good, because set_box_rows_visible only touches
    // rows up to last_row when a box is collapsed or expanded.
    for (std::size_t r = 0; r < b.rows.size(); ++r) {
      for (QWidget* w : b.rows[r])
        w->setVisible(static_cast<int>(r) <= b.last_row);
    }
  }

  // The dot of an octet edit moves the focus only inside the address box of the product type.
  address_octets_.clear();
  QGroupBox* address_box = nullptr;
  // A type with a Modbus TCP master uses the TCP master box's octets, even when it also has the
  // network keys.
  if (has_par_gen_group(type, ParGenGroup::ModbusTcpMaster)) {
    address_box = GB_Modbus_TCP_Master;
  } else if (has_par_gen_group(type, ParGenGroup::NetworkKeys)) {
    address_box = GB_Modbus_TCP_Slave;
  }
  for (QLineEdit* edit : octet_edits_) {
    if (address_box != nullptr && edit->parentWidget() == address_box) {
      address_octets_.push_back(edit);
    }
  }
  // With no address box the chain is empty, and no octet edit passes the focus on.
  octet_keys_->set_chain(address_octets_);
}

std::vector<QGroupBox*> TFParGen::stacked_boxes() const {
  std::vector<QGroupBox*> out;
  for (const Box* b : stack_)
    out.push_back(b->box);
  return out;
}

// ---- the routines ------------------------------------------------------------------------------

void TFParGen::FormCreate() {
  // 1. The software code.
  const ProductInfo* info = find_product(ctx_.product_type);
  // For an unknown product type the software code label keeps what the header put there.
  if (info != nullptr) L_SW_Code->setText(QString::fromUtf8(info->sw_code));
  // 2. Every box hidden; the product type's boxes and rows chosen.
  for (Box& b : boxes_)
    b.box->hide();
  choose_boxes();
  // 3. Every box expanded.
  Collapse_Expand_Creation();
  // 4. Layout and texts.
  Move_GroupBoxs();
  Set_Lang();
}

// Runs only from FormCreate. Later showings keep the collapsed or expanded state the user left.
void TFParGen::Collapse_Expand_Creation() {
  for (Box& b : boxes_) {
    *b.expanded = true;
    b.collapse->show();
    b.expand->hide();
  }
}

int TFParGen::expanded_height(const Box& box) const {
  // Measures the bottom of the tallest widget in the last visible row. For example, the Modbus
  // master box's row 7 ends at 234 + 22 = 256, which gives a height of 271.
  int bottom = 0;
  for (const QWidget* w : box.rows[static_cast<std::size_t>(box.last_row)])
    bottom = std::max(bottom, w->geometry().y() + w->geometry().height());
  return bottom + kBelowLastRow;
}

void TFParGen::Move_GroupBoxs() {
  // For example, with only a KNX box: its last row ends at 54 + 22 = 76, so the box is 91 high,
  // from 70 to 161. The buttons then go to 174 and the window is 215 high.
  int top = kFirstBoxTop;
  int last_bottom = kFirstBoxTop;
  for (Box* b : stack_) {
    // A collapsed box keeps only its 26-pixel title strip, and the boxes below it move up.
    const int height = *b->expanded ? expanded_height(*b) : kCollapsedHeight;
    b->box->setGeometry(kBoxLeft, top, kBoxWidth, height);
    b->box->show();
    last_bottom = top + height;
    top = last_bottom + kBoxGap;
  }
  const int buttons_top = last_bottom + kButtonsBelowBoxes;
  Btn_OK->move(Btn_OK->x(), buttons_top);
  Btn_Cancel->move(Btn_Cancel->x(), buttons_top);
  // The window size is fixed again after every collapse or expand, so it grows and shrinks with
  // the stack.
  setFixedSize(kClientWidth, last_bottom + kClientBelowBoxes);
}

void TFParGen::set_box_rows_visible(const Box& box, bool visible) {
  // While collapsed only the title strip shows: every row is hidden (and so out of the focus
  // chain), and keeps its entries.
  for (int r = 0; r <= box.last_row; ++r) {
    for (QWidget* w : box.rows[static_cast<std::size_t>(r)])
      w->setVisible(visible);
  }
}

TFParGen::Box* TFParGen::box_of_button(QPushButton* button) {
  for (Box& b : boxes_) {
    if (b.collapse == button || b.expand == button) return &b;
  }
  return nullptr;
}

void TFParGen::Btn_GB_Collapse(QPushButton* sender) {
  Box* b = box_of_button(sender);
  // A button that belongs to no box is ignored.
  if (b == nullptr) return;
  set_box_rows_visible(*b, false);
  b->collapse->hide();
  b->expand->show();
  *b->expanded = false;
  // The stack is laid out again so the following boxes and the buttons close the gap.
  Move_GroupBoxs();
}

void TFParGen::Btn_GB_Expande(QPushButton* sender) {
  Box* b = box_of_button(sender);
  if (b == nullptr) return;
  set_box_rows_visible(*b, true);
  b->collapse->show();
  b->expand->hide();
  *b->expanded = true;
  // The rows come back with the entries they had before the box was collapsed.
  Move_GroupBoxs();
}

void TFParGen::Set_Lang() {
  // Text numbers are looked up in the current language of the context.
  const auto t = [this](int n) { return ctx_.text(n); };
  setWindowTitle(window_title(ctx_, t(caption_text::kSetCommunication)));
  L_SW_Desc->setText(t(91));
  Btn_OK->setText(t(92));
  Btn_Cancel->setText(t(93));
  for (Box& b : boxes_) {
    b.collapse->setToolTip(t(121));
    b.expand->setToolTip(t(122));
  }

  GB_KNX->setTitle(t(94));
  L_KNX_Type->setText(t(95));
  L_KNX_ID_Dev->setText(t(96));

  // The Ethernet box's title depends on whether the product type equals 4.
  GB_Modbus_TCP_Slave->setTitle(ctx_.product_type == 4 ? t(115) : t(116));
  L_Modbus_TCP_Slave_IP_Add->setText(t(117));
  L_Modbus_TCP_Slave_SM_Add->setText(t(118));
  CB_En_GAT_Modbus_TCP_Slave->setText(t(119));
  L_ModbusTCPSlave_Port->setText(t(120));
  CB_Modbus_TCP_Slave_Diagnostic->setText(t(983));
  // Broken only after the check box has its geometry, because the break is measured against its
  // width.
  set_wrapped_caption(CB_ModbusTCPSlave_ReadInput, t(1805));

  GB_Modbus_Master->setTitle(t(97));
  L_Modbus_Master_Serial->setText(t(98));
  L_Modbus_Master_Baud->setText(t(99));
  L_Modbus_Master_Parity->setText(t(100));
  L_Modbus_Master_Data_Bit->setText(t(1801));
  L_Modbus_Master_Stop_Bit->setText(t(101));
  L_Modbus_Master_TimeOut->setText(t(102));
  L_Modbus_Master_Cyclic_Delay->setText(t(103));
  L_Modbus_Master_Type->setText(t(995));

  GB_Modbus_Slave->setTitle(t(104));
  L_Modbus_Slave_Serial->setText(t(105));
  L_Modbus_Slave_Baud->setText(t(106));
  L_Modbus_Slave_Parity->setText(t(107));
  L_Modbus_Slave_Stop_Bit->setText(t(340));
  L_Modbus_Slave_ID_Dev->setText(t(108));
  CB_Modbus_Slave_Diagnostic->setText(t(981));

  GB_Modbus_TCP_Master->setTitle(t(109));
  L_Modbus_TCP_Master_IP_Add->setText(t(110));
  L_Modbus_TCP_Master_SM_Add->setText(t(111));
  CB_En_GAT_Modbus_TCP_Master->setText(t(112));
  L_ModbusTCPMaster_TimeOut->setText(t(113));
  L_ModbusTCPMaster_CyclicDelay->setText(t(114));

  // A caption longer than its place shows in full as the control's hint.
  for (const Box& b : boxes_) {
    // Hints are cleared for captions that fit, so switching to a shorter language does not leave
    // stale hints.
    for (QLabel* label : b.box->findChildren<QLabel*>()) {
      const bool cut = label->fontMetrics().horizontalAdvance(label->text()) > label->width();
      label->setToolTip(cut ? label->text() : QString());
    }
  }
}

void TFParGen::showEvent(QShowEvent* event) {
  // A window brought back from the task bar is not filled anew.
  if (!event->spontaneous()) {
    FormShow();
    if (const QScreen* s = screen()) {
      // Centred on the available area of the window's screen, after FormShow has fixed the
      // window's size.
      move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    // Run after centring: a window taller than the screen would otherwise have its title bar above
    // the top edge.
    FormActivate();
  }
  QDialog::showEvent(event);
}

void TFParGen::setVisible(bool visible) {
  QDialog::setVisible(visible);
  // Messages kept during loading are shown only after the base call has put the window on screen,
  // so the box appears over it.
  if (visible) load_messages_.show_kept();
}

void TFParGen::FormActivate() {
  if (y() < 0) move(x(), 0);
}

void TFParGen::FormShow() {
  setWindowTitle(window_title(ctx_, ctx_.text(caption_text::kSetCommunication)));
  // 1. The document, or the defaults when it is missing or cannot be read.
  ParGenLoad loaded = load_par_gen_window(ctx_.files.par_gen, ctx_.product_type);
  loaded_ = std::move(loaded.values);
  // Records whether the document was read in full; OK passes this to may_replace_document.
  read_whole_ = loaded.read_whole();
  fill(loaded_);
  // The read error is kept in load_messages_ and shown once the window is visible.
  if (loaded.error) load_messages_.error(QString::fromStdString(loaded.error->message));
  // 2. Layout (the expanded flags are kept from the last showing).
  Move_GroupBoxs();
  // 3. Filling fired the change events.
  Is_Change = false;
}

void TFParGen::fill(const ParGenValues& v) {
  for (const auto& [element, control] : bindings_) {
    // Elements that the loaded values lack are skipped, and their controls keep what they showed
    // before.
    if (!v.has(element)) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->setText(QString::fromStdString(v.text(element)));
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
      const int index = v.list_index(element);
      // A stored index outside the list's items gives -1, which leaves the list with no selection.
      list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      check->setChecked(v.checked(element));
    }
  }
}

ParGenValues TFParGen::values() const {
  // Starts from the loaded values, so elements without a control keep what was loaded. Controls of
  // boxes the type hides still write their value back.
  ParGenValues v = loaded_;
  for (const auto& [element, control] : bindings_) {
    // Only elements present in the loaded values are written, so no element is added that the
    // document did not hold.
    if (!v.has(element)) continue;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      v.set_text(element, edit->text().toStdString());
    } else if (auto* list = qobject_cast<QComboBox*>(control)) {
      v.set_list_index(element, list->currentIndex());
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      v.set_checked(element, check->isChecked());
    }
  }
  return v;
}

bool TFParGen::Controllo_Dati() {
  const Status failure = orv::Controllo_Dati(values(), ctx_.texts);
  // An empty Status means every check passed; otherwise its message is shown and OK goes no
  // further.
  if (!failure) return true;
  prompter().error(this, QString::fromStdString(failure->message));
  return false;
}

void TFParGen::Btn_OKClick() {
  if (!Controllo_Dati()) return;
  // A document shown as defaults because it could not be read is not replaced unasked.
  if (!may_replace_document(this, ctx_, ctx_.files.par_gen, read_whole_)) return;
  const Status saved = save_par_gen(ctx_.files.par_gen, values());
  // A Status that holds a value means the save failed.
  if (saved) {
    // The entries are still in the window: stay open so that nothing is lost.
    prompter().error(this, file_error_text(ctx_, *saved));
    return;
  }
  accept();
}

void TFParGen::Btn_CancelClick() {
  // Without a change, or when the user agrees to lose the changes, the window closes without
  // saving.
  if (Is_Change && !prompter().question(this, ctx_.text(167))) return;
  reject();
}

void TFParGen::On_Change() {
  // Set for edits and lists through their change signals; fill and FormShow manage the flag during
  // loading.
  Is_Change = true;
}

void TFParGen::On_Click() {
  // Check boxes mark a change through their toggled signal.
  Is_Change = true;
}

void TFParGen::keyPressEvent(QKeyEvent* event) {
  // Escape is the Cancel button (it asks after a change); the title-bar close icon closes
  // without asking.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    Btn_CancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

Prompter& TFParGen::prompter() const {
  return window_prompter(ctx_);
}

}  // namespace orv::gui
