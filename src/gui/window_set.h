// The one place where the program's windows are created and connected: the program entry and
// the window tests call create_windows(), and every later window plugs in inside it.
#pragma once

#include <memory>

#include "gui/app_context.h"
#include "gui/main_window.h"

namespace orv::gui {

class TFBootTCP;
class TFNew_Project;
class TFOpenConf;
class TFAbout;
class TFSoftOptions;
class TFParGen;
class TFKNXAccess;
class TFSetAccess;
class TFModbus_TCP_Master_Set_Access;

struct WindowSetOptions {
  UpdateTimerIntervals update_timer;
};

// Every window of the program, created once at start, in the start-up order, and kept to the
// end. The main window owns the dialogs (they are its children).
struct WindowSet {
  std::unique_ptr<TFOrvendaleFirmWare> FOrvendaleFirmWare;
  TFBootTCP* FBootTCP = nullptr;  // 2. Update Device
  TFNew_Project* FNew_Project = nullptr;
  TFOpenConf* FOpenConf = nullptr;
  TFAbout* FAbout = nullptr;
  TFSoftOptions* FSoftOptions = nullptr;
  TFParGen* FParGen = nullptr;
  TFKNXAccess* FKNXAccess = nullptr;
  TFSetAccess* FSetAccess = nullptr;
  TFModbus_TCP_Master_Set_Access* FModbus_TCP_Master_Set_Access = nullptr;

  TFOrvendaleFirmWare& main() const { return *FOrvendaleFirmWare; }
};

// Creates the main window first (its creation is the start-up: folders, settings, identity,
// texts), then every other window in the start-up order, and connects them to the main window's
// buttons and to Change_Language. `ctx` must outlive the windows.
std::unique_ptr<WindowSet> create_windows(AppContext& ctx, const WindowSetOptions& options = {});

}  // namespace orv::gui
