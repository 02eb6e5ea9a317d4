// The "Set Modbus TCP Master Access" window of the Modbus TCP master gateways (product types 3
// and 1003): the read and write requests of ModbusTCPM_SetAccess.xml, each with its slave's IP
// address and port.
#pragma once

#include "gui/modbus_access_window.h"

namespace orv::gui {

class TFModbus_TCP_Master_Set_Access : public ModbusAccessWindow {
  Q_OBJECT

 public:
  // Runs FormCreate.
  explicit TFModbus_TCP_Master_Set_Access(AppContext& ctx, QWidget* parent = nullptr);
  void FormCreate();

  // The window's first text: its captions are Ind_Lang and the texts that follow it.
  int Ind_Lang = 281;
};

}  // namespace orv::gui
