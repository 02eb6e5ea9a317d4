#include "gui/look.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMargins>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace orv::gui {
namespace {

const QColor kInk(60, 70, 80);
const QColor kAccent(255, 128, 0);
const QColor kBlue(47, 109, 181);
const QColor kGreen(46, 139, 87);
const QColor kRed(200, 55, 45);

const char* const kStyleSheet = R"(
QPushButton {
  background-color: #ffffff;
  border: 1px solid #cfcab8;
  border-radius: 4px;
  padding: 2px 10px;
  color: #2d3640;
}
QPushButton:hover { color: #d96200; border-color: #ff8000; background-color: #fffaf2; }
QPushButton:pressed { background-color: #ff8000; border-color: #d96c00; color: #ffffff; }
QPushButton:disabled { color: #a8a8a0; background-color: #f4f3ec; border-color: #dedbd0; }
QPushButton[iconOnly="true"] { background-color: transparent; border-color: transparent; padding: 0px; }
QPushButton[iconOnly="true"]:hover { background-color: #fffaf2; border-color: #ff8000; }
QPushButton[iconOnly="true"]:pressed { background-color: #ff8000; border-color: #d96c00; }
QLineEdit, QListWidget {
  background-color: #ffffff;
  border: 1px solid #cfcab8;
  border-radius: 3px;
  padding: 2px;
  selection-background-color: #ff8000;
  selection-color: #ffffff;
}
QLineEdit:focus, QListWidget:focus { border-color: #ff8000; }
QListWidget::item { padding: 2px; }
QListWidget::item:selected { background-color: #ff8000; color: #ffffff; }
QTabWidget::pane { border: 1px solid #cfcab8; background-color: #fdfcf7; top: -1px; }
QTabBar::tab {
  background-color: #ebe8da;
  border: 1px solid #cfcab8;
  padding: 5px 14px;
  margin-right: 2px;
  border-top-left-radius: 4px;
  border-top-right-radius: 4px;
  color: #2d3640;
}
QTabBar::tab:selected { background-color: #fdfcf7; border-bottom-color: #fdfcf7; }
QTabBar::tab:hover { color: #d96200; }
QToolTip { background-color: #ffffe1; color: #000000; border: 1px solid #a0a0a0; }
)";

void draw_glyph(QPainter& p, Glyph glyph) {
  QPen pen(kInk, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (glyph) {
    case Glyph::New: {
      QPainterPath page;
      page.moveTo(3, 1.5);
      page.lineTo(9.5, 1.5);
      page.lineTo(13, 5);
      page.lineTo(13, 14.5);
      page.lineTo(3, 14.5);
      page.closeSubpath();
      p.setBrush(Qt::white);
      p.drawPath(page);
      p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 5));
      p.drawLine(QPointF(9.5, 5), QPointF(13, 5));
      p.setPen(QPen(kAccent, 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8, 7.5), QPointF(8, 12.5));
      p.drawLine(QPointF(5.5, 10), QPointF(10.5, 10));
      break;
    }
    case Glyph::Open: {
      QPainterPath folder;
      folder.moveTo(1.5, 3);
      folder.lineTo(6, 3);
      folder.lineTo(7.5, 4.5);
      folder.lineTo(14.5, 4.5);
      folder.lineTo(14.5, 13.5);
      folder.lineTo(1.5, 13.5);
      folder.closeSubpath();
      p.setBrush(QColor(255, 196, 90));
      p.drawPath(folder);
      p.setBrush(QColor(255, 168, 40));
      p.drawRect(QRectF(1.5, 6.5, 13, 7));
      break;
    }
    case Glyph::Communication: {
      p.drawLine(QPointF(2, 5), QPointF(13, 5));
      p.drawLine(QPointF(10, 2.5), QPointF(13, 5));
      p.drawLine(QPointF(10, 7.5), QPointF(13, 5));
      p.setPen(QPen(kAccent, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(QPointF(14, 11), QPointF(3, 11));
      p.drawLine(QPointF(6, 8.5), QPointF(3, 11));
      p.drawLine(QPointF(6, 13.5), QPointF(3, 11));
      break;
    }
    case Glyph::KnxAccess: {
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 2.5, 13, 11));
      p.fillRect(QRectF(2.2, 3.2, 11.6, 2.6), kAccent);
      p.drawLine(QPointF(1.5, 6), QPointF(14.5, 6));
      p.drawLine(QPointF(1.5, 9.75), QPointF(14.5, 9.75));
      p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
      p.drawLine(QPointF(10.5, 2.5), QPointF(10.5, 13.5));
      break;
    }
    case Glyph::SetAccess: {
      for (int i = 0; i < 3; ++i) {
        const double y = 3.5 + i * 4.5;
        p.setBrush(kAccent);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(3, y), 1.5, 1.5);
        p.setPen(pen);
        p.drawLine(QPointF(6, y), QPointF(14, y));
      }
      break;
    }
    case Glyph::Update: {
      p.setBrush(QColor(230, 232, 236));
      p.drawRoundedRect(QRectF(1.5, 10.5, 13, 4), 1, 1);
      p.setPen(QPen(kAccent, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawLine(QPointF(8, 1.5), QPointF(8, 8.5));
      p.drawLine(QPointF(5, 5.8), QPointF(8, 8.8));
      p.drawLine(QPointF(11, 5.8), QPointF(8, 8.8));
      break;
    }
    case Glyph::Info: {
      p.setPen(Qt::NoPen);
      p.setBrush(kBlue);
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setBrush(Qt::white);
      p.drawEllipse(QPointF(8, 4.6), 1.1, 1.1);
      p.drawRoundedRect(QRectF(7, 6.8, 2, 5.8), 0.6, 0.6);
      break;
    }
    case Glyph::Options: {
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      p.save();
      p.translate(8, 8);
      for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-1.3, -7.2, 2.6, 3));
        p.rotate(45);
      }
      p.restore();
      p.drawEllipse(QPointF(8, 8), 5, 5);
      p.setBrush(kAccent);
      p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
      break;
    }
    case Glyph::Close: {
      QPen power(kRed, 1.8, Qt::SolidLine, Qt::RoundCap);
      p.setPen(power);
      p.drawArc(QRectF(2.5, 3, 11, 11), 125 * 16, -250 * 16);
      p.drawLine(QPointF(8, 1.5), QPointF(8, 7.5));
      break;
    }
    case Glyph::Ok: {
      p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
      break;
    }
    case Glyph::Cancel: {
      p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
      p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
      break;
    }
    case Glyph::Previous:
    case Glyph::Next: {
      p.setPen(QPen(kAccent, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      const double d = glyph == Glyph::Next ? 1 : -1;
      p.drawPolyline(QPolygonF(
          {QPointF(8 - 2.5 * d, 2.5), QPointF(8 + 3 * d, 8), QPointF(8 - 2.5 * d, 13.5)}));
      break;
    }
    case Glyph::Check: {
      p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
      p.drawPolyline(QPolygonF({QPointF(10.5, 1.2), QPointF(11.2, 3.6), QPointF(8.6, 4.4)}));
      break;
    }
    case Glyph::Frames: {
      p.setBrush(Qt::white);
      p.drawRect(QRectF(1.5, 3.5, 13, 9));
      p.drawPolyline(QPolygonF({QPointF(1.5, 3.5), QPointF(8, 9), QPointF(14.5, 3.5)}));
      break;
    }
  }
}

}  // namespace

QFont window_font() {
  QFont font(QStringLiteral("Verdana"));
  if (!QFontDatabase::families().contains(QStringLiteral("Verdana"))) {
    // DejaVu Sans shares Verdana's wide, open letter forms; Qt falls back on any sans-serif face.
    font = QFont(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
  }
  font.setPointSize(8);
  return font;
}

void apply_window_look(QWidget* window) {
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, kBackgroundColor);
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  window->setFont(window_font());
  window->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

namespace {

// The header labels: grey text in the given font.
void style_header_label(QLabel* label, const QFont& font) {
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kHeaderGrey);
  label->setPalette(palette);
}

}  // namespace

void style_header_code(QLabel* label, int point_size) {
  QFont font = window_font();
  font.setPointSize(point_size);
  style_header_label(label, font);
}

void style_header_desc(QLabel* label) {
  QFont font = window_font();
  font.setBold(true);
  style_header_label(label, font);
}

void style_header_panel(QWidget* panel) {
  if (panel->objectName().isEmpty()) {
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return;
  }
  panel->setAttribute(Qt::WA_StyledBackground, true);
  panel->setStyleSheet(QStringLiteral("#%1 { background-color: #ffffff; border-bottom: 1px solid "
                                      "#cfcab8; }")
                           .arg(panel->objectName()));
}

QLabel* make_header_code(QWidget* parent, int point_size) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("L_SW_Code"));
  style_header_code(label, point_size);
  return label;
}

QLabel* make_header_desc(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QStringLiteral("L_SW_Desc"));
  style_header_desc(label);
  return label;
}

void make_fixed_window(QWidget* window, const QString& object_name, Qt::WindowFlags kind) {
  window->setObjectName(object_name);
  window->setWindowFlags(kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  apply_window_look(window);
}

namespace {

DialogHeader make_header_panel(QWidget* window) {
  DialogHeader h;
  h.P_Title = new QWidget(window);
  h.P_Title->setObjectName(QStringLiteral("P_Title"));
  style_header_panel(h.P_Title);
  h.L_SW_Code = make_header_code(h.P_Title, 16);
  h.L_SW_Desc = make_header_desc(h.P_Title);
  return h;
}

}  // namespace

DialogHeader make_dialog_header(QWidget* window, int width, int height, int desc_top) {
  DialogHeader h = make_header_panel(window);
  h.P_Title->setGeometry(0, 0, width, height);
  h.L_SW_Code->setGeometry(12, 4, width - 24, 26);
  h.L_SW_Desc->setGeometry(12, desc_top, width - 24, 16);
  return h;
}

DialogHeader make_dialog_header_column(QWidget* window, const QMargins& margins) {
  DialogHeader h = make_header_panel(window);
  auto* column = new QVBoxLayout(h.P_Title);
  column->setContentsMargins(margins);
  column->setSpacing(0);
  column->addWidget(h.L_SW_Code);
  column->addWidget(h.L_SW_Desc);
  return h;
}

QIcon glyph_icon(Glyph glyph, int size) {
  QIcon icon;
  for (const int scale : {1, 2}) {
    QPixmap pixmap(size * scale, size * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size * scale / 16.0, size * scale / 16.0);
    draw_glyph(painter, glyph);
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    icon.addPixmap(pixmap);
  }
  return icon;
}

QPushButton* make_button(QWidget* parent, const char* name, Glyph glyph) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(glyph_icon(glyph, 16));
  button->setIconSize(QSize(16, 16));
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QPushButton* make_icon_button(QWidget* parent, const char* name, Glyph glyph, int size) {
  auto* button = make_button(parent, name, glyph);
  button->setIcon(glyph_icon(glyph, size * 3 / 5));
  button->setIconSize(QSize(size * 3 / 5, size * 3 / 5));
  button->setProperty("iconOnly", true);
  button->setFixedSize(size, size);
  return button;
}

QPixmap maker_logo(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(width / 80.0, height / 80.0);
  p.setPen(Qt::NoPen);
  p.setBrush(kAccent);
  p.drawRoundedRect(QRectF(2, 2, 76, 76), 14, 14);
  p.setBrush(Qt::white);
  QPainterPath a;
  a.moveTo(40, 12);
  a.lineTo(62, 58);
  a.lineTo(52, 58);
  a.lineTo(40, 31);
  a.lineTo(28, 58);
  a.lineTo(18, 58);
  a.closeSubpath();
  p.drawPath(a);
  p.drawRect(QRectF(31, 44, 18, 6));
  QFont font = window_font();
  font.setPixelSize(9);
  font.setBold(true);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(2, 60, 76, 14), Qt::AlignCenter, QStringLiteral("ARVELON"));
  return pixmap;
}

QPixmap brand_logo(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(24, 62, 110));
  p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 8, 8);
  p.setBrush(QColor(0, 170, 200));
  const double r = height * 0.28;
  p.drawEllipse(QPointF(height * 0.5, height * 0.5), r, r);
  p.setBrush(QColor(24, 62, 110));
  p.drawEllipse(QPointF(height * 0.5, height * 0.5), r * 0.5, r * 0.5);
  QFont font = window_font();
  font.setPixelSize(static_cast<int>(height * 0.42));
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QRectF(height * 0.95, 0, width - height, height), Qt::AlignVCenter | Qt::AlignLeft,
             QStringLiteral("Quorvan"));
  return pixmap;
}

QString link_caption(const QString& target, const QString& text) {
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

}  // namespace orv::gui
