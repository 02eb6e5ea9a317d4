/*
 * Runs the Update Device step as three stages in a fixed order: compile the configuration folder,
 * save the image, then open the window. A failure at either of the first two stages shows an error
 * box over parent_ and returns before the window opens.
 */
#include "gui/update_device.h"

#include "gui/file_error_text.h"
#include "gui/services.h"

namespace orv::gui {

UpdateDeviceStep::UpdateDeviceStep(AppContext& ctx, QWidget* parent, QDialog* window)
    : ctx_(ctx), parent_(parent), window_(window) {}

void UpdateDeviceStep::Update_Device() {
  // Compile_Bin: the documents as they are on disk now.
  const auto compiled =
      compiler_.Compile_Bin(ctx_.Conf_Folder, ctx_.product_type, ctx_.decimal_separator);
  if (!compiled) return report(compiled.error());
  // Save_Bin: bin/bank.bin, whole and atomically.
  if (const Status saved = compiler_.Save_Bin(ctx_.Conf_Folder)) {
    window_prompter(ctx_).error(parent_, file_error_text(ctx_, *saved));
    return;
  }
  if (window_ != nullptr) window_->exec();
}

void UpdateDeviceStep::report(const Error& error) {
  // An error with an empty message but a text index of 0 or more is shown as that text in the
  // loaded language followed by its suffix; any other error shows its message as it is.
  const QString text = error.message.empty() && error.text >= 0
                           ? ctx_.text(error.text) + QString::fromStdString(error.suffix)
                           : QString::fromStdString(error.message);
  window_prompter(ctx_).error(parent_, text);
}

}  // namespace orv::gui
