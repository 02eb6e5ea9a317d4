// The tables of a configuration folder that place data in the gateway's data area, loaded as their
// windows load them: the KNX objects (KNX_SetAccess.xml, with the data area of the product type and
// of ParGen.xml) and, on the Modbus master types, the read and write requests.
#pragma once

#include <optional>
#include <vector>

#include "core/area/data_area.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/product/product.h"
#include "core/projects/projects.h"
#include "core/util/result.h"

namespace orv::area {

struct AreaTables {
  ProductType type = 4;
  knx::WindowSetup setup;              // Max_Num_Byte of the KNX window
  std::vector<knx::ObjectRow> knx;     // the objects loaded, row 1 first
  std::optional<ModbusMaster> master;  // Modbus master types only
  ModbusAccess modbus;                 // empty without a Modbus master

  // The model's sources; they point into this object.
  Sources sources() const;
};

// Loads both documents. A missing document gives empty tables; one that the window could not load
// whole (a parser error, an object that lacks an attribute) gives its Error.
Result<AreaTables> load_area_tables(const DocumentPaths& paths, ProductType type);

}  // namespace orv::area
