#include "gui/set_access_window.h"

namespace orv::gui {

namespace {

// Caption 230, description 231, buttons 232 to 235, tabs 236 and 237, Delete Row question 280.
constexpr ModbusWindowTexts kTexts{230, 231, 232, 233, 234, 235, 236, 237, 280};

}  // namespace

TFSetAccess::TFSetAccess(AppContext& ctx, QWidget* parent)
    : ModbusAccessWindow(ctx, ModbusMaster::Rtu, kTexts, "FSetAccess", 1151, parent) {
  FormCreate();
}

void TFSetAccess::FormCreate() {
  Set_Lang();
}

}  // namespace orv::gui
