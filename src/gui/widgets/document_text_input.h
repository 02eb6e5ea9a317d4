// Input that a document can hold: the characters XML 1.0 cannot carry (the control characters
// other than tab, line feed and carriage return) are not accepted in the windows' edits and grid
// cells. Typing cannot produce them; a paste or a drop that brings them in loses them, with a
// beep, and keeps the rest of its text.
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

namespace orv::gui {

// `text` without the characters a document cannot carry (unpaired surrogates included).
QString without_undocumentable_chars(const QString& text);

// Keeps those characters out of `edit` from now on.
void accept_document_text_only(QLineEdit* edit);

// accept_document_text_only for every line edit inside `window` now.
void accept_document_text_only_in(QWidget* window);

}  // namespace orv::gui
