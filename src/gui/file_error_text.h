// The text of a box about a file that could not be written or read: the core hands over the text
// number and the file name with the system's reason, so the box speaks the loaded language.
#pragma once

#include <QString>

#include "core/util/result.h"
#include "gui/app_context.h"

namespace orv::gui {

// Text `e.text` of the table followed by `e.suffix` when the error names a text, else the message
// as the core made it (a parser's description, a rule of the core without a text).
inline QString file_error_text(const AppContext& ctx, const Error& e) {
  if (e.text < 0) return QString::fromStdString(e.message);
  return ctx.text(e.text) + QString::fromStdString(e.suffix);
}

}  // namespace orv::gui
