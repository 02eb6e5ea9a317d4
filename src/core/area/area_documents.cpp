/*
 * Loads the tables that place data in the data area and hands them to the model. load_area_tables
 * computes the KNX window setup from ParGen.xml, loads KNX_SetAccess.xml, and on Modbus master
 * types loads the RTU or TCP request document. It returns the first document's Error it meets.
 * sources() gives the model views into the AreaTables, so the AreaTables must outlive the Sources
 * built from it.
 */
#include "core/area/area_documents.h"

#include <utility>

namespace orv::area {

Sources AreaTables::sources() const {
  Sources s;
  s.knx = knx;
  s.knx_area_bytes = setup.Max_Num_Byte;
  if (master) {
    // A pointer to the member, not a copy: s.modbus dangles once this AreaTables is gone.
    s.modbus = &modbus;
    s.master = *master;
  }
  return s;
}

Result<AreaTables> load_area_tables(const DocumentPaths& paths, ProductType type) {
  AreaTables t;
  t.type = type;
  t.setup = knx::window_setup(type, knx::read_general_values(paths.par_gen, type));
  knx::LoadResult knx_load = knx::load_document(paths.knx_access);
  // The KNX error returns before the Modbus document is tried, so only one Error is ever reported.
  if (knx_load.error) return std::move(*knx_load.error);
  t.knx = std::move(knx_load.rows);
  t.master = modbus_master_of(type);
  if (t.master) {
    ModbusAccessLoad load = load_modbus_access(
        *t.master == ModbusMaster::Rtu ? paths.modbus_rtu : paths.modbus_tcp, *t.master);
    if (load.error) return std::move(*load.error);
    t.modbus = std::move(load.rows);
  }
  return t;
}

}  // namespace orv::area
