/*
 * Lets a window overwrite a document only when it was read whole, or when the user agrees to a
 * question naming the file and its backup (texts 1815 and 1816 around the names) and keep_backup
 * succeeds.
 */
#include "gui/replace_document.h"

#include "core/util/atomic_write.h"
#include "gui/app_context.h"
#include "gui/file_error_text.h"
#include "gui/services.h"
#include "gui/widgets/grid_window_frame.h"

namespace orv::gui {

bool may_replace_document(QWidget* window, const AppContext& ctx,
                          const std::filesystem::path& document, bool read_whole) {
  if (read_whole) return true;
  Prompter& prompter = window_prompter(ctx);
  const QString name = QString::fromStdString(document.filename().string());
  const QString backup = QString::fromStdString(backup_path(document).filename().string());
  if (!prompter.question(window, name + ctx.text(1815) + backup + ctx.text(1816))) return false;
  // keep_backup's Status is set only on failure, and its error becomes text through
  // file_error_text.
  if (const Status kept = keep_backup(document)) {
    prompter.error(window, file_error_text(ctx, *kept));
    return false;
  }
  return true;
}

}  // namespace orv::gui
