/*
 * Loads and saves the read and write request tables of the two Modbus master families as XML
 * through pugixml. Four static layouts drive all the work. Each layout lists its columns in grid
 * order, which is also attribute order, and each column points at the ModbusRequest string it
 * fills, so loading and saving share one description instead of per-field code. Loading parses a
 * file or a buffer, takes the first node as the root, and reads the read list before the write
 * list. It stops at the first request that lacks a required attribute, and it counts requests
 * beyond kModbusMaxRequests instead of keeping them. Saving writes the family's root, a version
 * comment, and then each list up to modbus_table_length.
 */
#include "core/modbus/modbus_access.h"

#include <algorithm>
#include <array>

#include "core/formats/formats.h"
#include "core/projects/projects.h"
#include "core/util/xml.h"

namespace orv {
namespace {

using R = ModbusRequest;
using K = ModbusCellKind;

// A column whose if_absent is this value stops the loading with an error when its attribute is
// missing. A column with a text instead takes that text.
constexpr std::optional<std::string_view> kStops = std::nullopt;

// The second field is the header text number and the fourth is the fallback for a missing
// attribute. Here Enable falls back to "Y" and Swap and Swap_Word fall back to "N"; every other
// RTU read column stops the load.
constexpr ModbusColumn kRtuReadColumns[] = {
    {"Enable", 342, K::CheckBox, "Y", &R::enable},
    {"Slave_ID", 239, K::Text, kStops, &R::slave_id},
    {"Type", 240, K::TypeList, kStops, &R::type},
    {"Address", 241, K::Text, kStops, &R::address},
    {"NPoint", 242, K::Text, kStops, &R::npoint},
    {"PollTime", 243, K::Text, kStops, &R::poll_time},
    {"MaxError", 244, K::Text, kStops, &R::max_error},
    {"Position", 245, K::PositionList, kStops, &R::position},
    {"Bit", 246, K::BitList, kStops, &R::bit},
    {"Swap", 247, K::CheckBox, "N", &R::swap},
    {"Swap_Word", 1803, K::CheckBox, "N", &R::swap_word},
    {"Mnemonic", 248, K::Text, kStops, &R::mnemonic},
};

// Write tables add UseFC1516, OnChange and OnCMD. OnChange has no fallback, so a write request
// without it stops the loading, while UseFC1516 and OnCMD become "N".
constexpr ModbusColumn kRtuWriteColumns[] = {
    {"Enable", 343, K::CheckBox, "Y", &R::enable},
    {"Slave_ID", 250, K::Text, kStops, &R::slave_id},
    {"Type", 251, K::TypeList, kStops, &R::type},
    {"Address", 252, K::Text, kStops, &R::address},
    {"NPoint", 253, K::Text, kStops, &R::npoint},
    {"UseFC1516", 985, K::CheckBox, "N", &R::use_fc1516},
    {"PollTime", 254, K::Text, kStops, &R::poll_time},
    {"OnChange", 255, K::CheckBox, kStops, &R::on_change},
    {"OnCMD", 969, K::CheckBox, "N", &R::on_cmd},
    {"MaxError", 256, K::Text, kStops, &R::max_error},
    {"Position", 257, K::PositionList, kStops, &R::position},
    {"Bit", 258, K::BitList, kStops, &R::bit},
    {"Swap", 259, K::CheckBox, "N", &R::swap},
    {"Swap_Word", 1804, K::CheckBox, "N", &R::swap_word},
    {"Mnemonic", 260, K::Text, kStops, &R::mnemonic},
};

// TCP tables put IP_Address and Port before Slave_ID and have no Swap_Word column, so swap_word
// stays empty and is never written for TCP.
constexpr ModbusColumn kTcpReadColumns[] = {
    {"Enable", 344, K::CheckBox, "Y", &R::enable},
    {"IP_Address", 290, K::Text, kStops, &R::ip_address},
    {"Port", 291, K::Text, kStops, &R::port},
    {"Slave_ID", 292, K::Text, kStops, &R::slave_id},
    {"Type", 293, K::TypeList, kStops, &R::type},
    {"Address", 294, K::Text, kStops, &R::address},
    {"NPoint", 295, K::Text, kStops, &R::npoint},
    {"PollTime", 296, K::Text, kStops, &R::poll_time},
    {"MaxError", 297, K::Text, kStops, &R::max_error},
    {"Position", 298, K::PositionList, kStops, &R::position},
    {"Bit", 299, K::BitList, kStops, &R::bit},
    {"Swap", 858, K::CheckBox, "N", &R::swap},
    {"Mnemonic", 300, K::Text, kStops, &R::mnemonic},
};

// This is the largest table at 16 columns, exactly kMaxColumns.
constexpr ModbusColumn kTcpWriteColumns[] = {
    {"Enable", 345, K::CheckBox, "Y", &R::enable},
    {"IP_Address", 302, K::Text, kStops, &R::ip_address},
    {"Port", 303, K::Text, kStops, &R::port},
    {"Slave_ID", 304, K::Text, kStops, &R::slave_id},
    {"Type", 305, K::TypeList, kStops, &R::type},
    {"Address", 306, K::Text, kStops, &R::address},
    {"NPoint", 307, K::Text, kStops, &R::npoint},
    {"UseFC1516", 1800, K::CheckBox, "N", &R::use_fc1516},
    {"PollTime", 308, K::Text, kStops, &R::poll_time},
    {"OnChange", 309, K::CheckBox, kStops, &R::on_change},
    {"OnCMD", 970, K::CheckBox, "N", &R::on_cmd},
    {"MaxError", 310, K::Text, kStops, &R::max_error},
    {"Position", 311, K::PositionList, kStops, &R::position},
    {"Bit", 312, K::BitList, kStops, &R::bit},
    {"Swap", 859, K::CheckBox, "N", &R::swap},
    {"Mnemonic", 313, K::Text, kStops, &R::mnemonic},
};

// The read tables offer all four Modbus data kinds as Type; the write tables offer only coils and
// holding registers.
constexpr std::string_view kReadTypes[] = {"Coil Status", "Input Status", "Holding Register",
                                           "Input Register"};
constexpr std::string_view kWriteTypes[] = {"Coil Status", "Holding Register"};

// Indexed [master][list], with Rtu and Read at 0; modbus_layout and columns_by_name use the same
// order. The key is Slave_ID for RTU and IP_Address for TCP, and a blank cell in it ends a table.
const ModbusTableLayout kLayouts[2][2] = {
    {
        {ModbusMaster::Rtu, ModbusList::Read, kModbusReadElement, 238, kRtuReadColumns, kReadTypes,
         &R::slave_id},
        {ModbusMaster::Rtu, ModbusList::Write, kModbusWriteElement, 249, kRtuWriteColumns,
         kWriteTypes, &R::slave_id},
    },
    {
        {ModbusMaster::Tcp, ModbusList::Read, kModbusReadElement, 289, kTcpReadColumns, kReadTypes,
         &R::ip_address},
        {ModbusMaster::Tcp, ModbusList::Write, kModbusWriteElement, 301, kTcpWriteColumns,
         kWriteTypes, &R::ip_address},
    },
};

// The most columns a table has.
constexpr std::size_t kMaxColumns = 16;

// A table's columns by attribute name, for reading the rows in one pass.
template <std::size_t N>
constexpr AttributeColumns columns_of(const ModbusColumn (&columns)[N]) {
  // read_list collects attributes into a fixed array of kMaxColumns slots, so a longer table must
  // fail to compile rather than overrun that array.
  static_assert(N <= kMaxColumns);
  std::array<std::string_view, N> names{};
  for (std::size_t c = 0; c < N; ++c)
    names[c] = columns[c].attribute;
  // Name c is column c of the table; read_list relies on this when it indexes attrs by column.
  return AttributeColumns(names);
}

// Built at compile time in the same [master][list] order as kLayouts, so columns_by_name returns
// the lookup that matches modbus_layout.
constexpr AttributeColumns kColumnsByName[2][2] = {
    {columns_of(kRtuReadColumns), columns_of(kRtuWriteColumns)},
    {columns_of(kTcpReadColumns), columns_of(kTcpWriteColumns)},
};

const AttributeColumns& columns_by_name(const ModbusTableLayout& layout) {
  return kColumnsByName[layout.master == ModbusMaster::Rtu ? 0 : 1]
                       [layout.list == ModbusList::Read ? 0 : 1];
}

// Fills `out` from the element children of `list`. Returns false when a request lacks an
// attribute without default (the error is then set).
bool read_list(const pugi::xml_node& list, const ModbusTableLayout& layout, const std::string& name,
               std::vector<ModbusRequest>& out, int& not_loaded, Status& error) {
  const AttributeColumns& by_name = columns_by_name(layout);
  const std::size_t columns = layout.columns.size();
  // Slot c holds the attribute of column c for the current row; the loop below treats an empty
  // slot as an absent attribute.
  std::array<pugi::xml_attribute, kMaxColumns> attrs;

  // No more than kModbusMaxRequests requests are kept, so one reservation covers any list.
  out.reserve(kModbusMaxRequests);
  int number = 0;
  for (pugi::xml_node row = list.first_child(); row; row = row.next_sibling()) {
    // Comments, text and other non-element nodes neither count nor load. Any element, whatever its
    // name, is one request.
    if (row.type() != pugi::node_element) continue;
    ++number;
    // number counts every element and the loop runs to the end, so the count is complete. With 600
    // elements, the first 512 load and not_loaded grows by 88.
    if (number > kModbusMaxRequests) {
      ++not_loaded;
      continue;
    }
    by_name.read(row, attrs);
    // The new request starts from ModbusRequest's defaults (Enable "Y", the rest empty). Cells of
    // columns this table lacks keep those defaults.
    ModbusRequest& request = out.emplace_back();
    for (std::size_t c = 0; c < columns; ++c) {
      const ModbusColumn& column = layout.columns[c];
      if (const pugi::xml_attribute a = attrs[c]) {
        // The attribute text is kept untrimmed, exactly as stored.
        request.*column.cell = a.value();
      } else if (column.if_absent) {
        request.*column.cell = *column.if_absent;
      } else {
        // Error.row is the request's 1-based element number and suffix is the missing attribute's
        // name. The half-filled request is popped, so out holds only the complete requests before
        // it.
        const std::string attribute(column.attribute);
        Error e;
        e.row = number;
        e.suffix = attribute;
        e.message = name + ": request " + std::to_string(number) + " of " +
                    std::string(layout.element) + " has no attribute " + attribute;
        error = std::move(e);
        out.pop_back();
        return false;
      }
    }
  }
  return true;
}

ModbusAccessLoad read_document(const pugi::xml_document& doc, ModbusMaster master,
                               const std::string& name) {
  ModbusAccessLoad load;
  // The document's first node is the root, whatever it is. One that is no element holds neither
  // list: the tables stay empty, and the loading says why, so that nothing is saved over the
  // document unnoticed.
  const pugi::xml_node root = doc.first_child();
  if (root.type() != pugi::node_element) {
    load.error = make_error(name + ": the document's first node, " + std::string(node_kind(root)) +
                            ", stands where the root element belongs");
    return load;
  }
  const ModbusTableLayout& read = modbus_layout(master, ModbusList::Read);
  const ModbusTableLayout& write = modbus_layout(master, ModbusList::Write);
  // When a read request fails, this returns before the write list is read. The write table stays
  // empty and load.error names the read request.
  if (!read_list(child_element(root, read.element), read, name, load.rows.read,
                 load.read_not_loaded, load.error)) {
    return load;
  }
  // The result needs no test: any failure is already in load.error and nothing follows.
  read_list(child_element(root, write.element), write, name, load.rows.write, load.write_not_loaded,
            load.error);
  return load;
}

void write_list(pugi::xml_node parent, const ModbusTableLayout& layout,
                const std::vector<ModbusRequest>& rows) {
  // The list element is appended even when no row counts, so a saved document always holds both
  // lists.
  pugi::xml_node list = parent.append_child(std::string(layout.element).c_str());
  // Only rows before the first blank key are written, and filled rows after it are dropped.
  // Example: rows with Slave_ID "1", " ", "3" write only the first.
  const std::size_t n = modbus_table_length(rows, layout.master);
  for (std::size_t i = 0; i < n; ++i) {
    pugi::xml_node row = list.append_child(std::string(kModbusRowElement).c_str());
    // Every column is written, blanks included, so reloading the saved document finds every
    // attribute and needs no fallback.
    for (const ModbusColumn& column : layout.columns) {
      row.append_attribute(std::string(column.attribute).c_str())
          .set_value((rows[i].*column.cell).c_str());
    }
  }
}

}  // namespace

std::optional<ModbusMaster> modbus_master_of(ProductType type) {
  switch (type) {
    case 1:
    case 1001:
      return ModbusMaster::Rtu;
    case 3:
    case 1003:
      return ModbusMaster::Tcp;
    default:
      return std::nullopt;
  }
}

const ModbusTableLayout& modbus_layout(ModbusMaster master, ModbusList list) {
  // Any master other than Rtu selects the TCP row of kLayouts.
  return kLayouts[master == ModbusMaster::Rtu ? 0 : 1][list == ModbusList::Read ? 0 : 1];
}

std::size_t modbus_table_length(std::span<const ModbusRequest> rows, ModbusMaster master) {
  // The key comes from the read layout; both lists of a family share it.
  const auto key = modbus_layout(master, ModbusList::Read).key;
  const std::size_t limit = std::min<std::size_t>(rows.size(), kModbusMaxRequests);
  for (std::size_t i = 0; i < limit; ++i) {
    // A cell of only blanks ends the table just as an empty one does.
    if (trim(rows[i].*key).empty()) return i;
  }
  // With no blank key, all rows count, capped at kModbusMaxRequests.
  return limit;
}

ModbusAccessLoad load_modbus_access(const std::filesystem::path& path, ModbusMaster master) {
  pugi::xml_document doc;
  const XmlLoad loaded = load_xml_file(doc, path, kDocumentParseOptions);
  // A missing file is not an error: the tables are empty, the counts are zero and error is unset.
  if (!loaded.exists) return {};
  if (!loaded.ok) {
    ModbusAccessLoad load;
    load.error = make_error(loaded.message);
    return load;
  }
  // Messages name only the file name, not the whole path.
  return read_document(doc, master, path.filename().string());
}

ModbusAccessLoad load_modbus_access_buffer(std::string_view bytes, ModbusMaster master,
                                           const std::string& name) {
  pugi::xml_document doc;
  // A buffer always exists, so only the parse result is tested.
  const XmlLoad loaded = load_xml_buffer(doc, bytes, name, kDocumentParseOptions);
  if (!loaded.ok) {
    ModbusAccessLoad load;
    load.error = make_error(loaded.message);
    return load;
  }
  return read_document(doc, master, name);
}

std::string modbus_not_loaded_message(const ModbusAccessLoad& load, ModbusMaster master,
                                      const TextTable& texts) {
  // The tab captions of the two lists: "Modbus Read", "Modbus Write".
  const int read_tab = master == ModbusMaster::Rtu ? 236 : 287;
  std::string out;
  auto add = [&](int tab, int count) {
    // A list with nothing left out adds no line, so a complete load yields the empty text.
    if (count <= 0) return;
    if (!out.empty()) out += "\n";
    // A count of 1 takes texts 1855 and 1857, and larger counts take 1856 and 1858. Example: 88
    // yields the caption, ": 88", text 1856, "512" and text 1858.
    const bool one = count == 1;
    out += texts.text(tab) + ": " + std::to_string(count) + texts.text(one ? 1855 : 1856) +
           std::to_string(kModbusMaxRequests) + texts.text(one ? 1857 : 1858);
  };
  add(read_tab, load.read_not_loaded);
  // The write tab's caption is the text numbered right after the read tab's.
  add(read_tab + 1, load.write_not_loaded);
  return out;
}

pugi::xml_document build_modbus_access(const ModbusAccess& access, ProductType type) {
  pugi::xml_document doc;
  // A type with no Modbus master is written in the RTU form. save_modbus_access refuses such types
  // before building, but modbus_access_xml does not.
  const ModbusMaster master = modbus_master_of(type).value_or(ModbusMaster::Rtu);
  const std::string_view root_name = master == ModbusMaster::Rtu ? kModbusRtuRoot : kModbusTcpRoot;
  pugi::xml_node root = doc.append_child(std::string(root_name).c_str());
  // The comment is appended to the document after the root, as its sibling. It therefore comes
  // second, and read_document still finds the root first.
  doc.append_child(pugi::node_comment).set_value(version_comment(type).c_str());
  write_list(root, modbus_layout(master, ModbusList::Read), access.read);
  write_list(root, modbus_layout(master, ModbusList::Write), access.write);
  return doc;
}

std::string modbus_access_xml(const ModbusAccess& access, ProductType type) {
  return xml_to_string(build_modbus_access(access, type));
}

Status save_modbus_access(const std::filesystem::path& path, const ModbusAccess& access,
                          ProductType type) {
  // This is tested before building, since build_modbus_access would otherwise fall back to RTU for
  // this type.
  if (!modbus_master_of(type)) {
    return make_error("product type " + std::to_string(type) + " has no Modbus master requests");
  }
  return save_xml_file(build_modbus_access(access, type), path);
}

}  // namespace orv
