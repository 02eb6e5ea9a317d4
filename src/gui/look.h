// The shared look of every window: background colour, font, flat buttons that turn orange while
// pressed, and the pictures of buttons and logos (SVG files in resources/, compiled in).
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <Qt>

class QLabel;
class QMargins;
class QPushButton;
class QWidget;

namespace orv::gui {

inline const QColor kBackgroundColor(248, 247, 237);
inline const QColor kPressedColor(255, 128, 0);
inline const QColor kHeaderGrey(128, 128, 128);

// Verdana 8 pt where the system has it, else a sans-serif face of similar width.
QFont window_font();

// Background colour, font and the button style sheet, for a top-level window or dialog.
void apply_window_look(QWidget* window);

// The large grey software code of a window header (`point_size` about 24 in the main window).
void style_header_code(QLabel* label, int point_size);
// The bold grey line under the code.
void style_header_desc(QLabel* label);
// A white header panel with a rule at its bottom, as the dialogs' P_Title (name it first).
void style_header_panel(QWidget* panel);

// The labels L_SW_Code (styled at `point_size`) and L_SW_Desc, created on `parent`, not placed.
QLabel* make_header_code(QWidget* parent, int point_size);
QLabel* make_header_desc(QWidget* parent);

// Names `window`, gives it a fixed single border with only the close icon and the window look.
// `kind` is Qt::Dialog or Qt::Window, with Qt::WindowSystemMenuHint where the window wants it.
void make_fixed_window(QWidget* window, const QString& object_name,
                       Qt::WindowFlags kind = Qt::Dialog);

// A dialog's header: the white panel P_Title with L_SW_Code (16 pt) over L_SW_Desc.
struct DialogHeader {
  QWidget* P_Title = nullptr;
  QLabel* L_SW_Code = nullptr;
  QLabel* L_SW_Desc = nullptr;
};

// The header placed across the top of a `width` wide client area, `height` high, the description
// line at `desc_top`.
DialogHeader make_dialog_header(QWidget* window, int width, int height = 52, int desc_top = 31);
// The header with its labels in a column `margins` inside the panel; the caller places the panel.
DialogHeader make_dialog_header_column(QWidget* window, const QMargins& margins);

enum class Glyph {
  New,
  Open,
  Communication,
  KnxAccess,
  SetAccess,
  Update,
  Info,
  Options,
  Close,
  Ok,
  Cancel,
  Previous,
  Next,
  Check,
  Frames,
};

// A picture of the resources (":/icons/ok.svg") drawn at `width` x `height` device-independent
// pixels, stretched to fill them.
QPixmap picture(const QString& resource, int width, int height, qreal device_pixel_ratio = 1);
// A square picture as an icon `size` pixels wide, for normal and double-density screens.
QIcon picture_icon(const QString& resource, int size);

// A small picture for a button, in the program's colours (resources/icons/).
QIcon glyph_icon(Glyph glyph, int size = 16);

// A push button with an icon and the program's flat look; `name` is its member name and
// objectName.
QPushButton* make_button(QWidget* parent, const char* name, Glyph glyph);

// A square button with only a large icon (the header buttons of the main window).
QPushButton* make_icon_button(QWidget* parent, const char* name, Glyph glyph, int size);

// The maker's logo and the partner brand's logo, drawn at `width` x `height` (resources/logos/).
// The brand's name needs a place at least twice as wide as high; a narrower one shows its ring
// alone.
QPixmap maker_logo(int width, int height);
QPixmap brand_logo(int width, int height);

// A link label's caption: an anchor around the visible text.
QString link_caption(const QString& target, const QString& text);

}  // namespace orv::gui
