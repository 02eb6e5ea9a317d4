// One comparison for any two of: a configuration folder, a device image file, a gateway (its
// configuration area read back by address). Each side becomes the image it stands for (a folder:
// what it compiles to) and, for a folder, the rows as the windows hold them; the two are compared
// in the windows' words:
//
//   - a general parameter by its box and label in the Set Communication window
//     ("Modbus TCP Slave, IP ADDRESS: 192.168.0.5 -> 192.168.0.6");
//   - a KNX object by its group (or individual) destination address, with its row on each side
//     as the KNX Access window's N column numbers it ("1/2/3 (row 3): Priority: Low -> Normal");
//   - a Modbus request by its list, slave and address (and, TCP master, the slave's IP address).
//
// Objects and requests on one side only are named; an object that only moved to another row is
// listed as moved and is no change of the device. Where both sides are folders, what the image
// does not hold is compared too: mnemonics and disabled rows (no change of the device either).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/product/product.h"
#include "core/text/text_table.h"
#include "core/update/update_session.h"
#include "core/util/result.h"

namespace orv::compare {

enum class SideKind { Folder, Image, Gateway };

// One side, ready to be compared.
struct Side {
  SideKind kind = SideKind::Folder;
  std::string label;           // the folder or file as given, or the gateway's address
  std::vector<uint8_t> image;  // checked: the product type's length, sum and record layout

  // Folders only: the rows as the windows load them (has_documents false when a document could
  // not be loaded whole; then mnemonics and disabled rows are not compared).
  bool has_documents = false;
  std::vector<knx::ObjectRow> knx_rows;
  ModbusAccess modbus;
};

// Whether `image` can be an image of `type`: its length, the sum of its general parameter
// block, object and request counts within their tables, and a general parameter record that the
// type's compiler makes (an image of another product type of the same length fails here). The
// Error says why.
Status check_image(std::span<const uint8_t> image, ProductType type);

// An image as a side (checked).
Result<Side> image_side(std::vector<uint8_t> image, std::string label, SideKind kind,
                        ProductType type);
// An image file; a file longer than any image is not read.
Result<Side> load_image_file(const std::filesystem::path& file, ProductType type);
// A configuration folder: compiled as "Update Device" compiles it, and its documents loaded.
Result<Side> load_folder(const std::filesystem::path& folder, ProductType type);
// The configuration area of the gateway at `address`, read as `orvendal-cli read-back` reads it.
Result<Side> load_gateway(const std::array<uint8_t, 4>& address, ProductType type,
                          const updater::SessionEvents& events = {});
// A folder when `path` is a folder, else an image file.
Result<Side> load_path(const std::filesystem::path& path, ProductType type);

// The window a difference belongs to.
enum class Group { Communication, Knx, ModbusRead, ModbusWrite };

enum class Kind {
  Changed,  // a field of a parameter, object or request differs
  OnlyA,    // the object or request is on the first side only
  OnlyB,    // ... on the second side only
  Moved,    // the same object or request in another row: no change of the device
};

struct Difference {
  Kind kind = Kind::Changed;
  Group group = Group::Knx;
  std::string where;  // box title (Communication), "1/2/3", "slave 1, address 100"
  int row_a = 0;      // the row on each side (0: none; -1: a disabled row)
  int row_b = 0;
  std::string field;  // label or column header ("IP ADDRESS", "Priority"); empty when not Changed
  std::string a;      // the two values in the windows' words
  std::string b;
  bool device = true;  // a change of what the gateway does
};

struct Comparison {
  ProductType type = 4;
  std::vector<Difference> differences;  // by group, then by row
  // No difference that changes what the gateway does.
  bool same_behaviour() const;
  std::size_t device_differences() const;
};

// Compares two checked sides of `type`, the words from `texts`.
Comparison compare_sides(const Side& a, const Side& b, ProductType type, const TextTable& texts);

// The window's caption a group belongs to ("Set Communication", "KNX Set Access", the Modbus
// window's caption and tab: "Set Modbus Access, Modbus Read").
std::string group_caption(Group group, ProductType type, const TextTable& texts);

// One line: "KNX Set Access 1/2/3 (row 3): Priority: Low → Normal", "KNX Set Access 1/2/9
// (row 7): only in A", "KNX Set Access 1/2/3: moved from row 3 to row 4". `name_a` and `name_b`
// name the sides.
std::string difference_text(const Difference& d, ProductType type, const TextTable& texts,
                            const std::string& name_a, const std::string& name_b);

// The rows part of a line: "row 3", "row 3 → 5", "disabled" (empty for no row).
std::string rows_text(const Difference& d, const TextTable& texts);

}  // namespace orv::compare
