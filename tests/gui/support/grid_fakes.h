// The context of the access-table window tests: an AppContext of one product type whose active
// configuration is a fresh temporary folder, with the built-in English texts and the recording
// prompter.
#pragma once

#include <QTemporaryDir>

#include "gui/app_context.h"
#include "gui/support/fakes.h"

namespace orv::gui::test {

struct GridContext {
  explicit GridContext(int product_type = 4);

  QTemporaryDir dir;
  AppContext ctx;
  RecordingPrompter prompter;
};

}  // namespace orv::gui::test
