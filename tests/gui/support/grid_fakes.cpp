/*
 * Builds an AppContext whose configuration folder and file set come from the temporary folder.
 */
#include "gui/support/grid_fakes.h"

#include "core/projects/projects.h"

namespace orv::gui::test {

GridContext::GridContext(int product_type) {
  ctx.product_type = product_type;
  ctx.Conf_Folder = dir.path().toStdString();
  ctx.files = Set_Files(ctx.Conf_Folder);
  ctx.decimal_separator = '.';
  ctx.services.prompter = &prompter;
}

}  // namespace orv::gui::test
