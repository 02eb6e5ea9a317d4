/*
 * Keeps line-edit text to the characters is_document_char accepts, walking UTF-16 code units and
 * judging each surrogate pair as one code point. accept_document_text_only cleans the text after
 * each user edit, pulls the cursor back by the units removed before it and beeps.
 */
#include "gui/widgets/document_text_input.h"

#include <QApplication>
#include <QLineEdit>

#include "core/util/document_chars.h"

namespace orv::gui {
namespace {

// Code units of `text` before `end` that without_undocumentable_chars drops.
int dropped_before(const QString& text, int end) {
  // Cleaning only the prefix counts the drops left of the cursor: with one dropped unit among the
  // first 3, the result is 3 - 2 = 1.
  return end - static_cast<int>(without_undocumentable_chars(text.left(end)).size());
}

}  // namespace

QString without_undocumentable_chars(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      const char32_t code = QChar::surrogateToUcs4(c, text.at(i + 1));
      if (is_document_char(code)) {
        out.append(c);
        out.append(text.at(i + 1));
      }
      ++i;
      continue;
    }
    if (is_document_char(c.unicode())) out.append(c);
  }
  return out;
}

void accept_document_text_only(QLineEdit* edit) {
  if (edit == nullptr) return;
  // textEdited comes from the user alone (typing, paste, drop), never from setText.
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
    const QString clean = without_undocumentable_chars(text);
    // Filtering only removes units, so an equal size means nothing was dropped and the text stays
    // as typed.
    if (clean.size() == text.size()) return;
    const int cursor = edit->cursorPosition();
    edit->setText(clean);
    edit->setCursorPosition(cursor - dropped_before(text, cursor));
    QApplication::beep();
  });
}

void accept_document_text_only_in(QWidget* window) {
  for (QLineEdit* edit : window->findChildren<QLineEdit*>())
    accept_document_text_only(edit);
}

}  // namespace orv::gui
