// The product family: one integer, fixed when a program is built, selects the gateway model it
// configures. The core takes it as a parameter everywhere; only the executables bind the build's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orv {

using ProductType = int;

// A button row of the main window after "Step 2" (the "Update Device" row is always last).
enum class Feature {
  KnxAccess,         // "KNX Access"
  SetAccessRtu,      // "Set Access", Modbus RTU master requests
  SetAccessTcp,      // "Set Access", Modbus TCP master requests
  CanReceiveFrames,  // types 5
  CanSendFrames,
  SdoServer,  // type 6
  SdoClient,
  PdoAccess,
  EdsFile,
  DeviceNetNetwork,    // type 7 (with "Define Offset" beside it)
  J1939ReceiveFrames,  // types 9 and 25
  J1939SendFrames,
  MBus,         // types 10, 1010 (and "Scan & Decode")
  DmxDefault,   // types 11, 1011
  ProfinetXml,  // types 12, 1012
};

struct ProductInfo {
  ProductType type;
  ProductType base;             // the type minus 1000 for a brand twin, else the type
  std::string_view sw_desc;     // "Modbus TCP Slave / KNX - Converter"
  std::string_view short_name;  // "Modbus TCP Slave / KNX"
  std::string_view sw_code;     // "CFG-K04"
  std::string_view version;     // "1.204"
  std::string_view hw_code;     // "GWK-04" (a twin: its base type's)
  std::string_view manual_code;
  std::string_view firmware;     // file in MASTER, "FWK-04.sim"
  std::string_view device_name;  // completes "Insert the IP Address of "
  bool brand = false;            // partner-brand build: no maker links, the brand's updater
  std::vector<Feature> rows;     // the rows between "Step 2" and "Update Device"
};

// Every product type of the family, base types first, then the twins.
const std::vector<ProductInfo>& all_products();

// The type's identity, or nullptr for a number that is no product type.
const ProductInfo* find_product(ProductType type);

// As find_product, for a type known to exist (aborts otherwise: a programming error).
const ProductInfo& product(ProductType type);

// Types this code base builds: 1, 2, 3, 4, 1001, 1003.
bool is_buildable(ProductType type);

// The base type: a twin behaves as its base type wherever a branch names both numbers.
inline ProductType base_type(ProductType type) {
  return type > 1000 ? type - 1000 : type;
}
inline bool is_brand(ProductType type) {
  return type > 1000;
}

// "Arvelon - Configurator CFG-K04 - Modbus TCP Slave / KNX " (a twin: "Quorvan - Configurator ").
std::string main_title(ProductType type);

// The comment written after the root of every document: "SW_VERSION = 1.204".
std::string version_comment(ProductType type);

// The updater program's base name in the program folder: "Ethernet_Update" or, for brand
// builds, "Ethernet_Update_Quorvan" (the platform's executable suffix is added by the caller).
std::string_view updater_name(ProductType type);

}  // namespace orv
