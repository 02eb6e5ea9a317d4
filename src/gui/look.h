// The shared look of every window: background colour, font, flat buttons that turn orange while
// pressed, and the small pictures drawn for buttons and logos.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;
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

// A small picture for a button, drawn in the program's colours.
QIcon glyph_icon(Glyph glyph, int size = 16);

// A push button with an icon and the program's flat look; `name` is its member name and
// objectName.
QPushButton* make_button(QWidget* parent, const char* name, Glyph glyph);

// A square button with only a large icon (the header buttons of the main window).
QPushButton* make_icon_button(QWidget* parent, const char* name, Glyph glyph, int size);

// The maker's logo and the partner brand's logo, drawn at `width` x `height`.
QPixmap maker_logo(int width, int height);
QPixmap brand_logo(int width, int height);

// A link label's caption: an anchor around the visible text.
QString link_caption(const QString& target, const QString& text);

}  // namespace orv::gui
