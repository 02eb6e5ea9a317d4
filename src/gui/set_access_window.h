// The "Set Modbus Access" window of the Modbus RTU master gateways (product types 1 and 1001):
// the read and write requests of ModbusM_SetAccess.xml.
#pragma once

#include "gui/modbus_access_window.h"

namespace orv::gui {

class TFSetAccess : public ModbusAccessWindow {
  Q_OBJECT

 public:
  // Runs FormCreate.
  explicit TFSetAccess(AppContext& ctx, QWidget* parent = nullptr);
  void FormCreate();
};

}  // namespace orv::gui
