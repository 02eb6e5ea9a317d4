/*
 * Builds the Modbus TCP master access window on the shared ModbusAccessWindow base. It passes the
 * TCP master kind, a text table counted from one first text, its form name and a client width of
 * 1100, then sets Ind_Lang and the texts.
 */
#include "gui/modbus_tcp_master_set_access_window.h"

#include "core/text/window_captions.h"

namespace orv::gui {

namespace {

constexpr int kIndLang = caption_text::kModbusTcpAccess;
// Caption, description, buttons, tabs: Ind_Lang + 0 .. 7; the Delete Row question Ind_Lang + 56.
constexpr ModbusWindowTexts kTexts{kIndLang,     kIndLang + 1, kIndLang + 2,
                                   kIndLang + 3, kIndLang + 4, kIndLang + 5,
                                   kIndLang + 6, kIndLang + 7, kIndLang + 56};

}  // namespace

TFModbus_TCP_Master_Set_Access::TFModbus_TCP_Master_Set_Access(AppContext& ctx, QWidget* parent)
    : ModbusAccessWindow(ctx, ModbusMaster::Tcp, kTexts, "FModbus_TCP_Master_Set_Access", 1100,
                         parent) {
  FormCreate();
}

void TFModbus_TCP_Master_Set_Access::FormCreate() {
  // Ind_Lang is given the same first text as kTexts before Set_Lang runs, so its default value in
  // the header is replaced here.
  Ind_Lang = kIndLang;
  Set_Lang();
}

}  // namespace orv::gui
