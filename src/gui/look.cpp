/*
 * Builds the program's shared look: a background palette, a font with a fallback face, one style
 * sheet for buttons, edits, lists and tabs, the grey header labels on a white header panel, and
 * SVG resources rendered into pixmaps and icons for two screen densities. apply_window_look puts
 * the palette, font and sheet on a window, and make_fixed_window names a window, sets its frame
 * flags and then applies that look. The header helpers build on window_font and
 * style_header_label. The button helpers go from a Glyph through glyph_resource and picture_icon
 * to picture, which registers the compiled-in pictures the first time it runs.
 */
#include "gui/look.h"

#include <QFontDatabase>
#include <QLabel>
#include <QMargins>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QWidget>

// The pictures (resources/pictures.qrc) are compiled into this static library, which must
// register them before the first use.
static void register_pictures_once() {
  // Q_INIT_RESOURCE declares and calls the resource initializer and must be used outside any
  // namespace, so it sits in this file-scope wrapper that the namespaced helper calls.
  Q_INIT_RESOURCE(pictures);
}

namespace orv::gui {
namespace {

void register_pictures() {
  // The function-local static is initialised once; the comma operator runs the registration and
  // then yields true, so every later call finds it set and does nothing.
  static const bool registered = (register_pictures_once(), true);
  (void)registered;
}

// One sheet per window, set in apply_window_look, which its child widgets inherit. The iconOnly
// selectors match only buttons carrying that dynamic property, which make_icon_button sets.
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

// The picture of each glyph in the resources (resources/icons/<name>.svg).
QString glyph_resource(Glyph glyph) {
  // Maps each enumerator to its file under :/icons/, and each case returns directly.
  switch (glyph) {
    case Glyph::New:
      return QStringLiteral(":/icons/new.svg");
    case Glyph::Open:
      return QStringLiteral(":/icons/open.svg");
    case Glyph::Communication:
      return QStringLiteral(":/icons/communication.svg");
    case Glyph::KnxAccess:
      return QStringLiteral(":/icons/knx_access.svg");
    case Glyph::SetAccess:
      return QStringLiteral(":/icons/set_access.svg");
    case Glyph::Update:
      return QStringLiteral(":/icons/update.svg");
    case Glyph::Info:
      return QStringLiteral(":/icons/info.svg");
    case Glyph::Options:
      return QStringLiteral(":/icons/options.svg");
    case Glyph::Close:
      return QStringLiteral(":/icons/close.svg");
    case Glyph::Ok:
      return QStringLiteral(":/icons/ok.svg");
    case Glyph::Cancel:
      return QStringLiteral(":/icons/cancel.svg");
    case Glyph::Previous:
      return QStringLiteral(":/icons/previous.svg");
    case Glyph::Next:
      return QStringLiteral(":/icons/next.svg");
    case Glyph::Check:
      return QStringLiteral(":/icons/check.svg");
    case Glyph::Frames:
      return QStringLiteral(":/icons/frames.svg");
  }
  // Reached only for a value outside the listed enumerators. The empty path gives the renderer
  // nothing to load, so picture returns its transparent fill.
  return {};
}

}  // namespace

// Verdana is chosen only when the installed family list names it. Otherwise DejaVu Sans with a
// sans-serif style hint lets Qt substitute a similar face.
QFont window_font() {
  QFont font(QStringLiteral("Verdana"));
  if (!QFontDatabase::families().contains(QStringLiteral("Verdana"))) {
    // DejaVu Sans shares Verdana's wide, open letter forms; Qt falls back on any sans-serif face.
    font = QFont(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
  }
  // Set after the branch so both faces get 8 pt; the header helpers copy this font and change only
  // its size or weight.
  font.setPointSize(8);
  return font;
}

void apply_window_look(QWidget* window) {
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, kBackgroundColor);
  window->setPalette(palette);
  // Makes Qt paint the palette's Window colour behind the widget, so the colour shows even when
  // the widget is not a top-level window.
  window->setAutoFillBackground(true);
  window->setFont(window_font());
  // The sheet is plain ASCII, so a Latin-1 conversion keeps it unchanged.
  window->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

namespace {

// The header labels: grey text in the given font.
void style_header_label(QLabel* label, const QFont& font) {
  // kStyleSheet has no QLabel rule, so this palette colour is what the label draws its text with.
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, kHeaderGrey);
  label->setPalette(palette);
}

}  // namespace

// Starts from window_font to keep its family fallback and replaces only the 8 pt size, for example
// with 16 in dialog headers or 24 in the main window.
void style_header_code(QLabel* label, int point_size) {
  QFont font = window_font();
  font.setPointSize(point_size);
  style_header_label(label, font);
}

// Keeps the 8 pt window size and adds bold.
void style_header_desc(QLabel* label) {
  QFont font = window_font();
  font.setBold(true);
  style_header_label(label, font);
}

// An unnamed panel only gets a white palette fill with no rule. A named panel gets an id-selected
// sheet, so the white background and bottom rule apply to the panel itself and not to the labels
// inside it.
void style_header_panel(QWidget* panel) {
  if (panel->objectName().isEmpty()) {
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return;
  }
  // A plain QWidget paints a style sheet background only with this attribute set.
  panel->setAttribute(Qt::WA_StyledBackground, true);
  // For the name P_Title this gives "#P_Title { background-color: #ffffff; ... }".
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

// The panel is named before style_header_panel runs, because only a named panel gets the bordered
// sheet. Both labels are children of the panel, so their geometry is relative to it.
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

// With the defaults and a width of 400, the panel is 400x52 at the origin, the code label is
// 376x26 at (12, 4), and the description is 376x16 at (12, 31), ending at y 47 inside the panel.
DialogHeader make_dialog_header(QWidget* window, int width, int height, int desc_top) {
  DialogHeader h = make_header_panel(window);
  h.P_Title->setGeometry(0, 0, width, height);
  h.L_SW_Code->setGeometry(12, 4, width - 24, 26);
  h.L_SW_Desc->setGeometry(12, desc_top, width - 24, 16);
  return h;
}

DialogHeader make_dialog_header_column(QWidget* window, const QMargins& margins) {
  DialogHeader h = make_header_panel(window);
  // Passing the panel installs the layout on it; the labels stack with zero spacing inside the
  // margins, and the panel's own geometry stays with the caller.
  auto* column = new QVBoxLayout(h.P_Title);
  column->setContentsMargins(margins);
  column->setSpacing(0);
  column->addWidget(h.L_SW_Code);
  column->addWidget(h.L_SW_Desc);
  return h;
}

// Registers the resources first so the path resolves. The buffer is the logical size times the
// ratio; for example, 16x16 at ratio 2 gives 32x32 pixels. The SVG is stretched over the whole
// buffer regardless of its aspect. The ratio is then set so Qt treats the result as 16x16.
QPixmap picture(const QString& resource, int width, int height, qreal device_pixel_ratio) {
  register_pictures();
  QPixmap pixmap(qRound(width * device_pixel_ratio), qRound(height * device_pixel_ratio));
  // A new QPixmap's contents are undefined, so it is cleared before drawing.
  pixmap.fill(Qt::transparent);
  QSvgRenderer renderer(resource);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
  // Painting ends before the ratio is changed and the pixmap is returned.
  painter.end();
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  return pixmap;
}

QIcon picture_icon(const QString& resource, int size) {
  QIcon icon;
  // Adds one pixmap at ratio 1 and one at ratio 2; QIcon picks the one matching the screen's
  // density.
  for (const int scale : {1, 2})
    icon.addPixmap(picture(resource, size, size, scale));
  return icon;
}

QIcon glyph_icon(Glyph glyph, int size) {
  return picture_icon(glyph_resource(glyph), size);
}

QPushButton* make_button(QWidget* parent, const char* name, Glyph glyph) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(glyph_icon(glyph, 16));
  button->setIconSize(QSize(16, 16));
  // Without auto-default, focusing the button in a dialog does not make it the default for the
  // Enter key.
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QPushButton* make_icon_button(QWidget* parent, const char* name, Glyph glyph, int size) {
  auto* button = make_button(parent, name, glyph);
  // Integer arithmetic gives the icon three fifths of the button: a 50-pixel button gets a
  // 30-pixel icon, and a 24-pixel button gets 14 (72 / 5).
  button->setIcon(glyph_icon(glyph, size * 3 / 5));
  button->setIconSize(QSize(size * 3 / 5, size * 3 / 5));
  // Selects the iconOnly rules in kStyleSheet; the main window's base_layout also reads this
  // property to leave these buttons at their fixed size.
  button->setProperty("iconOnly", true);
  button->setFixedSize(size, size);
  return button;
}

QPixmap maker_logo(int width, int height) {
  return picture(QStringLiteral(":/logos/arvelon.svg"), width, height);
}

QPixmap brand_logo(int width, int height) {
  // The name needs a wide place; a square one shows the ring alone.
  return picture(width >= 2 * height ? QStringLiteral(":/logos/quorvan.svg")
                                     : QStringLiteral(":/logos/quorvan_mark.svg"),
                 width, height);
}

QString link_caption(const QString& target, const QString& text) {
  // Both parts are HTML-escaped so characters such as & < " cannot break the anchor. The
  // two-argument arg fills %1 and %2 in a single pass, so a "%2" inside the target is not
  // substituted again.
  return QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped());
}

}  // namespace orv::gui
