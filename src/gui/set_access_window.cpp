/*
 * Sets up the shared Modbus access window for the RTU master with nine text indices, eight of them
 * consecutive from its caption. Construction then only applies the loaded language through
 * FormCreate.
 */
#include "gui/set_access_window.h"

#include "core/text/window_captions.h"

namespace orv::gui {

namespace {

// Caption 230, description 231, buttons 232 to 235, tabs 236 and 237, Delete Row question 280.
constexpr int kCaption = caption_text::kModbusAccess;
constexpr ModbusWindowTexts kTexts{kCaption,     kCaption + 1, kCaption + 2,
                                   kCaption + 3, kCaption + 4, kCaption + 5,
                                   kCaption + 6, kCaption + 7, 280};

}  // namespace

TFSetAccess::TFSetAccess(AppContext& ctx, QWidget* parent)
    : ModbusAccessWindow(ctx, ModbusMaster::Rtu, kTexts, "FSetAccess", 1151, parent) {
  FormCreate();
}

void TFSetAccess::FormCreate() {
  Set_Lang();
}

}  // namespace orv::gui
