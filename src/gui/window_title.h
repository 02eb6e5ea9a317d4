// The title of a window that edits the active configuration.
#pragma once

#include <QString>

#include "gui/app_context.h"

namespace orv::gui {

// `caption` without blanks at its ends, then the name of the active configuration the window
// edits ("KNX Set Access \u2014 Plant A"); the caption alone when none is active.
inline QString window_title(const AppContext& ctx, const QString& caption) {
  const QString shown = caption.trimmed();
  if (!ctx.has_configuration() || ctx.settings.Conf_Name.empty()) return shown;
  return shown + QStringLiteral(" \u2014 ") + QString::fromStdString(ctx.settings.Conf_Name);
}

}  // namespace orv::gui
