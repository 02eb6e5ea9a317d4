/*
 * Builds the family's product table once, on the first call of all_products, and answers lookups
 * from it. build_products lists the base types with their feature rows. It then derives each brand
 * twin by copying the entry of type minus 1000 and overriding its identity strings, so a twin
 * keeps its base's hardware code, firmware and rows. Versions come from versions.inc and are
 * checked at compile time by version_of. find_product scans the table linearly; product aborts on
 * an unknown type, and main_title and version_comment go through it.
 */
#include "core/product/product.h"

#include <algorithm>
#include <cstdlib>

namespace orv {
namespace {

using F = Feature;

struct TypeVersion {
  ProductType type;
  std::string_view version;
};
// Each line of versions.inc must be a TypeVersion initializer, that is, a type and its version
// string.
constexpr TypeVersion kVersions[] = {
#include "core/product/versions.inc"
};

// The version of a type listed in versions.inc; naming any other type does not compile.
consteval std::string_view version_of(ProductType type) {
  for (const auto& v : kVersions) {
    if (v.type == type) return v.version;
  }
  // A throw reached during constant evaluation makes the call not a constant expression. A type
  // without a line therefore fails the build instead of failing at run time.
  throw "product type without a line in versions.inc";
}

std::vector<ProductInfo> build_products() {
  // The rows of the main window between "Step 2" and "Update Device".
  const std::vector<F> none;
  const std::vector<F> knx_only = {F::KnxAccess};
  const std::vector<F> modbus_rtu_master = {F::KnxAccess, F::SetAccessRtu};
  const std::vector<F> modbus_tcp_master = {F::KnxAccess, F::SetAccessTcp};
  const std::vector<F> can = {F::KnxAccess, F::CanReceiveFrames, F::CanSendFrames};
  const std::vector<F> canopen = {F::KnxAccess, F::SdoServer, F::SdoClient, F::PdoAccess,
                                  F::EdsFile};
  const std::vector<F> devicenet_master = {F::KnxAccess, F::DeviceNetNetwork};
  // Types 9 and 25 share the J1939 frame rows.
  const std::vector<F> frames = {F::KnxAccess, F::J1939ReceiveFrames, F::J1939SendFrames};
  const std::vector<F> mbus = {F::KnxAccess, F::MBus};
  const std::vector<F> dmx = {F::KnxAccess, F::DmxDefault};
  const std::vector<F> profinet = {F::KnxAccess, F::ProfinetXml};
  // Each initializer follows ProductInfo's member order: type, base (equal to the type here),
  // description, short name, software code, version, hardware code, manual, firmware file, device
  // name, brand flag and rows.
  std::vector<ProductInfo> p = {
      {1, 1, "Modbus Master / KNX - Converter", "Modbus Master / KNX", "CFG-K01", version_of(1),
       "GWK-01", "UMK-01", "FWK-01.sim", "GWK-01", false, modbus_rtu_master},
      {2, 2, "Modbus Slave / KNX - Converter", "Modbus Slave / KNX", "CFG-K02", version_of(2),
       "GWK-02", "UMK-02", "FWK-02.sim", "GWK-02", false, knx_only},
      {3, 3, "Modbus TCP Master / KNX - Converter", "Modbus TCP Master / KNX", "CFG-K03",
       version_of(3), "GWK-03", "UMK-03", "FWK-03.sim", "GWK-03", false, modbus_tcp_master},
      {4, 4, "Modbus TCP Slave / KNX - Converter", "Modbus TCP Slave / KNX", "CFG-K04",
       version_of(4), "GWK-04", "UMK-04", "FWK-04.sim", "GWK-04", false, knx_only},
      {5, 5, "CAN / KNX - Converter", "CAN / KNX", "CFG-K05", version_of(5), "GWK-05", "UMK-05",
       "FWK-05.sim", "GWK-05", false, can},
      {6, 6, "CANopen / KNX - Converter", "CANopen / KNX", "CFG-K06", version_of(6), "GWK-06",
       "UMK-06", "FWK-06.sim", "GWK-06", false, canopen},
      {7, 7, "DeviceNet Master / KNX - Converter", "DeviceNet Master / KNX", "CFG-K07",
       version_of(7), "GWK-07", "UMK-07", "FWK-15.sim", "GWK-07", false, devicenet_master},
      {8, 8, "DeviceNet Slave / KNX - Converter", "DeviceNet Slave / KNX", "CFG-K08", version_of(8),
       "GWK-08", "UMK-08", "FWK-15.sim", "GWK-08", false, knx_only},
      {9, 9, "J1939 / KNX - Converter", "J1939 / KNX", "CFG-K09", version_of(9), "GWK-09", "UMK-09",
       "FWK-09.sim", "GWK-09", false, frames},
      {10, 10, "M-Bus Master / KNX - Converter", "M-Bus Master / KNX", "CFG-K10", version_of(10),
       "GWK-10", "UMK-10", "FWK-10.sim", "GWK-10", false, mbus},
      {11, 11, "DMX / KNX - Converter", "DMX / KNX", "CFG-K11", version_of(11), "GWK-11", "UMK-11",
       "FWK-11.sim", "GWK-11", false, dmx},
      {12, 12, "PROFINET Slave / KNX - Converter", "PROFINET Slave / KNX", "CFG-K12",
       version_of(12), "GWK-12", "UMK-12", "FWK-12.sim", "GWK-12", false, profinet},
      {13, 13, "EtherNet/IP / KNX - Converter", "EtherNet/IP / KNX", "CFG-K13", version_of(13),
       "GWK-13", "UMK-13", "FWK-13.sim", "GWK-13", false, knx_only},
      {14, 14, "Ethernet / KNX - Interface", "Ethernet / KNX", "CFG-K14", version_of(14), "GWK-14",
       "UMK-14", "FWK-14.sim", "GWK-14", false, none},
      {15, 15, "SNMP / KNX - Converter", "SNMP / KNX", "CFG-K15", version_of(15), "GWK-15",
       "UMK-15", "FWK-15.sim", "GWK-15", false, knx_only},
      {25, 25, "NMEA 2000 / KNX - Converter", "NMEA 2000 / KNX", "CFG-K25", version_of(25),
       "GWK-25", "UMK-25", "FWK-25.sim", "GWK-25", false, frames},
  };
  // Only the fields a twin overrides; all others come from the copied base entry.
  struct Twin {
    ProductType type;
    std::string_view desc, short_name, code, version, manual, device;
  };
  const Twin twins[] = {
      {1001, "Gateway Modbus RS485 master RTU - KNX TP", "Modbus Master / KNX", "TS-GW-01",
       version_of(1001), "TS-MAN-01", "TS-GW-01"},
      {1003, "Gateway Modbus TCP/IP master - KNX TP", "Modbus Master / KNX", "TS-GW-03",
       version_of(1003), "TS-MAN-03", "TS-GW-03"},
      {1010, "Gateway M-Bus Master - KNX", "M-Bus Master / KNX", "TS-GW-10", version_of(1010),
       "TS-MAN-10", "TS-GW-10"},
      {1011, "Gateway DMX - KNX TP", "DMX / KNX", "TS-GW-11", version_of(1011), "TS-MAN-11",
       "TS-GW-11"},
      {1012, "Gateway PROFINET - KNX TP", "PROFINET Slave / KNX", "TS-GW-12", version_of(1012),
       "TS-MAN-12", "TS-GW-12"},
      {1014, "Interface Ethernet - KNX TP", "Ethernet / KNX", "TS-GW-14", version_of(1014),
       "TS-MAN-14", "TS-GW-16"},
  };
  for (const auto& t : twins) {
    // Each twin's base type must already be in p, which is true for the bases 1, 3, 10, 11, 12 and
    // 14 listed above.
    const ProductType base = t.type - 1000;
    auto it =
        std::find_if(p.begin(), p.end(), [&](const ProductInfo& i) { return i.type == base; });
    // The copy is taken before push_back, which may reallocate p and invalidate it.
    ProductInfo twin = *it;
    twin.type = t.type;
    twin.base = base;
    twin.sw_desc = t.desc;
    twin.short_name = t.short_name;
    twin.sw_code = t.code;
    twin.version = t.version;
    twin.manual_code = t.manual;
    twin.device_name = t.device;
    // main_title reads this flag; is_brand and updater_name test the number instead.
    twin.brand = true;
    p.push_back(twin);
  }
  return p;
}

}  // namespace

const std::vector<ProductInfo>& all_products() {
  // A function-local static is initialized once, and that initialization is thread-safe. The
  // returned reference and the pointers find_product hands out stay valid for the rest of the
  // program.
  static const std::vector<ProductInfo> products = build_products();
  return products;
}

// Linear scan over the 22 entries: 16 base types, then 6 twins.
const ProductInfo* find_product(ProductType type) {
  for (const auto& p : all_products()) {
    if (p.type == type) return &p;
  }
  return nullptr;
}

const ProductInfo& product(ProductType type) {
  const ProductInfo* p = find_product(type);
  // An unknown type is treated as a programming error and ends the program.
  if (!p) std::abort();
  return *p;
}

// Only these six numbers return true; the twins 1010, 1011, 1012 and 1014 do not.
bool is_buildable(ProductType type) {
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 1001:
    case 1003:
      return true;
    default:
      return false;
  }
}

std::string main_title(ProductType type) {
  const auto& p = product(type);
  // Type 1001 gives "Quorvan - Configurator TS-GW-01 - Modbus Master / KNX ", keeping the trailing
  // blank.
  std::string title = p.brand ? "Quorvan - Configurator " : "Arvelon - Configurator ";
  title += p.sw_code;
  title += " - ";
  title += p.short_name;
  title += ' ';
  return title;
}

std::string version_comment(ProductType type) {
  return "SW_VERSION = " + std::string(product(type).version);
}

std::string_view updater_name(ProductType type) {
  // This tests the number (type > 1000), not the table's brand flag, so it does not abort on an
  // unknown type.
  return is_brand(type) ? "Ethernet_Update_Quorvan" : "Ethernet_Update";
}

}  // namespace orv
