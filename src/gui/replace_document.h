// OK of a window whose document could not be read whole: the window shows less than the file
// holds, so writing it would silently drop the rest. The user is asked first, and the old file is
// kept beside it as "<name>.bak" before the new one replaces it.
#pragma once

#include <filesystem>

class QWidget;

namespace orv::gui {

struct AppContext;

// When `read_whole`, true at once. Otherwise asks "<name> could not be read whole and will be
// replaced. The old file is kept as <name>.bak. Continue?"; on Yes keeps the old file as
// <name>.bak (whole and atomically) and returns true, so the caller writes the new one. On No,
// or when the copy cannot be made (shown in an error box), returns false and nothing is written.
bool may_replace_document(QWidget* window, const AppContext& ctx,
                          const std::filesystem::path& document, bool read_whole);

}  // namespace orv::gui
