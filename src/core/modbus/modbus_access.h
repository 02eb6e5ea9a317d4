// The request lists of the Modbus master gateways: the read and write tables of the "Set Modbus
// Access" window (RTU master, product types 1 and 1001, document ModbusM_SetAccess.xml) and of
// the "Set Modbus TCP Master Access" window (TCP master, types 3 and 1003, document
// ModbusTCPM_SetAccess.xml). A request is kept as the grid holds it: one text per cell, exactly
// as the user left it. The device image compiler reads the same documents with its own rules
// (core/image/modbus_blocks.h).
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/product/product.h"
#include "core/text/text_table.h"
#include "core/util/result.h"

namespace orv {

// The two Modbus master families.
enum class ModbusMaster { Rtu, Tcp };

// The two tables (tabs) of a Modbus master window.
enum class ModbusList { Read, Write };

// Rtu for product types 1 and 1001, Tcp for 3 and 1003, nothing for the other types.
std::optional<ModbusMaster> modbus_master_of(ProductType type);

// Rows of each table (the grid has one header row more), and requests a list of the document
// may hold.
inline constexpr int kModbusMaxRequests = 512;

// NByte_IN and NByte_OUT: bytes of the gateway's data area for read and for write requests.
inline constexpr int kModbusDataAreaBytes = 1439;

// Root element names written for each family (readers take the document's first node as the
// root, whatever its name), the list elements and the element of one request.
inline constexpr std::string_view kModbusRtuRoot = "EtherNetIP_to_Modbus";
inline constexpr std::string_view kModbusTcpRoot = "PROFINET_Master_to_Modbus_TCP_Master";
inline constexpr std::string_view kModbusReadElement = "Modbus_Read";
inline constexpr std::string_view kModbusWriteElement = "Modbus_Write";
inline constexpr std::string_view kModbusRowElement = "row";

// One request, one text per cell, untrimmed. A fresh grid row holds "Y" in Enable and the empty
// text everywhere else. Cells a table does not have stay empty and are neither read nor written.
struct ModbusRequest {
  std::string enable = "Y";  // Enable, "Y"/"N"
  std::string ip_address;    // Slave IP Address (TCP only)
  std::string port;          // Port (TCP only)
  std::string slave_id;      // Slave ID
  std::string type;          // Type, "Coil Status", "Input Status", "Holding Register", ...
  std::string address;       // Address
  std::string npoint;        // NPoint
  std::string use_fc1516;    // Use FC 15/16, "Y"/"N" (write tables only)
  std::string poll_time;     // Poll Time
  std::string on_change;     // On Change, "Y"/"N" (write tables only)
  std::string on_cmd;        // On CMD, "Y"/"N" (write tables only)
  std::string max_error;     // Max Error
  std::string position;      // Position, first byte in the data area
  std::string bit;           // Start Bit
  std::string swap;          // Swap, "Y"/"N"
  std::string swap_word;     // Swap Word, "Y"/"N" (RTU only)
  std::string mnemonic;      // Mnemonic, free text

  bool operator==(const ModbusRequest&) const = default;
};

// Both tables of a window, in table order (row 1 first).
struct ModbusAccess {
  std::vector<ModbusRequest> read;
  std::vector<ModbusRequest> write;

  bool operator==(const ModbusAccess&) const = default;
};

// How a grid column shows its cells.
enum class ModbusCellKind {
  Text,          // free text
  CheckBox,      // "Y" checked, "N" unchecked
  TypeList,      // pick list: ModbusTableLayout::type_items
  PositionList,  // pick list "0" to NByte - 1
  BitList,       // pick list "0" to "7"
};

// One data column of a table (grid columns 1..N; column 0 is the row number). The columns are
// listed in grid order, which is also the order of the attributes in the document.
struct ModbusColumn {
  std::string_view attribute;  // "Slave_ID"
  int header_text;             // text number of the column header, 239
  ModbusCellKind kind;
  std::optional<std::string_view> if_absent;  // loading: the value of an absent attribute;
                                              // nullopt: an absent attribute stops the loading
  std::string ModbusRequest::*cell;           // the request's text of this column
};

// Everything a window needs to lay out one table and map its grid cells.
struct ModbusTableLayout {
  ModbusMaster master;
  ModbusList list;
  std::string_view element;                      // "Modbus_Read" / "Modbus_Write"
  int number_header_text;                        // header of column 0 "N" (238, 249, 289, 301)
  std::span<const ModbusColumn> columns;         // grid columns 1..N
  std::span<const std::string_view> type_items;  // the Type pick list
  // The key column: the table ends at its first row whose key cell is blank after trimming
  // (Slave ID for RTU, Slave IP Address for TCP).
  std::string ModbusRequest::*key;
};

const ModbusTableLayout& modbus_layout(ModbusMaster master, ModbusList list);

// The rows that count: those before the first row whose key cell is blank after trimming, and at
// most kModbusMaxRequests. Rows after them are neither checked nor saved.
std::size_t modbus_table_length(std::span<const ModbusRequest> rows, ModbusMaster master);

// What a window's loading produced.
struct ModbusAccessLoad {
  // The rows loaded, in document order: all of them (up to 512 per list), or those before the
  // request that stopped the loading. An absent optional attribute holds its default.
  ModbusAccess rows;
  // Why the loading stopped: the document could not be read, or a request lacks an attribute
  // without a default (Error.row is then its 1-based number in its list). The read list is
  // loaded before the write list, so a bad read request leaves the write table empty.
  Status error;
  // Requests beyond the first 512 of each list: not loaded; saving would drop them.
  int read_not_loaded = 0;
  int write_not_loaded = 0;

  // False when the document exists but the window holds less than it: a failure stopped the
  // loading or requests were not loaded. OK must then not replace it without asking.
  bool read_whole() const { return !error && read_not_loaded == 0 && write_not_loaded == 0; }
};

// The window's loading at every showing. A missing document gives empty tables and no error; a
// missing Modbus_Read or Modbus_Write element gives that table empty. Every element child of a
// list is one request, in document order. The document's first node is the root: when it is no
// element (a comment, a declaration, a processing instruction, a DOCTYPE), both tables stay empty
// and the error says so.
ModbusAccessLoad load_modbus_access(const std::filesystem::path& path, ModbusMaster master);
// The same from raw bytes (tests, fuzzing); `name` names them in a parser message.
ModbusAccessLoad load_modbus_access_buffer(std::string_view bytes, ModbusMaster master,
                                           const std::string& name);

// The window's error box when requests were not loaded, one line per list, in the language of
// `texts`: the list's tab caption, ": ", the count and texts 1855 or 1856, 512 and 1857 or 1858
// ("Modbus Read: 88 requests were not loaded (a list holds at most 512); saving drops them.").
// Empty when every request was loaded.
std::string modbus_not_loaded_message(const ModbusAccessLoad& load, ModbusMaster master,
                                      const TextTable& texts);

// The document the window writes: the family's root, the version comment of `type` after it,
// Modbus_Read with the read rows up to modbus_table_length, then Modbus_Write likewise, every
// attribute in the table's order, the texts unchanged (blanks kept).
pugi::xml_document build_modbus_access(const ModbusAccess& access, ProductType type);
std::string modbus_access_xml(const ModbusAccess& access, ProductType type);
// build_modbus_access, then saved whole and atomically. Fails for a type without Modbus master.
Status save_modbus_access(const std::filesystem::path& path, const ModbusAccess& access,
                          ProductType type);

}  // namespace orv
