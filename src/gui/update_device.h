// Update_Device, the main window's "Update Device" step: compile the active configuration into
// the device image, write bin/bank.bin, then show the Update Device window. The image compiler
// and its buffer live as long as this step, that is for the whole run.
#pragma once

#include <QDialog>

#include "core/image/image_compiler.h"
#include "gui/app_context.h"

class QWidget;

namespace orv::gui {

class UpdateDeviceStep {
 public:
  // `parent` owns the error boxes; `window` is the Update Device window (TFBootTCP).
  UpdateDeviceStep(AppContext& ctx, QWidget* parent, QDialog* window);

  // A compilation failure is shown in an error box and stops the step: nothing is written and
  // the window does not open. A bank.bin that cannot be written is shown as well, and the window
  // does not open (the updater would otherwise transfer an old or missing image).
  void Update_Device();

  const ImageCompiler& compiler() const { return compiler_; }

 private:
  void report(const Error& error);

  AppContext& ctx_;
  QWidget* parent_;
  QDialog* window_;
  ImageCompiler compiler_;
};

}  // namespace orv::gui
