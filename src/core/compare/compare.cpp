/*
 * Builds the comparison that the header declares. Each side becomes a checked device image: a
 * folder is compiled first and also keeps its documents' rows. compare_sides then walks the
 * general parameter record, the KNX table and each Modbus list, in that order. It pairs objects
 * and requests by key and appends Difference entries through a Builder, which stamps each entry
 * with its group. check_image must pass before parts_of and the table decoders run, because they
 * cut spans at the layout's offsets. difference_text and rows_text later turn each Difference into
 * one line in the TextTable's words.
 */
#include "core/compare/compare.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <system_error>
#include <utility>

#include "core/decompile/decompile.h"
#include "core/formats/formats.h"
#include "core/image/image_compiler.h"
#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "core/image/par_gen_block.h"
#include "core/parameters/par_gen_document.h"
#include "core/parameters/par_gen_view.h"
#include "core/projects/projects.h"
#include "core/text/window_captions.h"
#include "core/update/updater_params.h"
#include "core/util/atomic_write.h"

namespace orv::compare {
namespace {

namespace fs = std::filesystem;
namespace f = par_gen_field;

// Texts of the comparison's lines.
constexpr int kRowText = 1650;                    // "row "
constexpr int kOnlyInText = 1651;                 // "only in "
constexpr int kMovedFromText = 1652;              // "moved from row "
constexpr int kMovedToText = 1653;                // " to row "
constexpr int kDisabledText = 1654;               // "disabled row"
constexpr int kSlaveText = 1655;                  // "slave "
constexpr int kAddressText = 1656;                // ", address "
constexpr const char* kArrow = " \xE2\x86\x92 ";  // " → "

// Formats a value as uppercase hex with a 0x prefix, e.g. 255 gives "0xFF"; 16 bytes hold any
// 32-bit value in this form.
std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// ---- the sides --------------------------------------------------------------------------------

struct ImageParts {
  // Offsets of the type's blocks within the image; parts_of relies on the image already having the
  // layout's length.
  ImageLayout layout;
  std::span<const uint8_t> record;  // the general parameter record
  // Read from the record's Knx_Write_Objects field; it is the number of KNX table records that are
  // decoded.
  uint32_t knx_count = 0;
  // Zero when the layout has no Modbus block, so no requests are decoded for such a type.
  uint32_t request_count = 0;
};

// Splits a checked image into its general parameter record and the two counts that bound how many
// table records are decoded.
ImageParts parts_of(std::span<const uint8_t> image, ProductType type) {
  ImageParts p;
  p.layout = image_layout(type);
  p.record = image.subspan(p.layout.par_gen_block, Par_Gen_Record_Size);
  p.knx_count = get_u32(p.record, f::Knx_Write_Objects);
  p.request_count = p.layout.has_modbus_block ? get_u32(p.record, f::Request_Count) : 0;
  return p;
}

// The product type's name in messages: "product type 4".
std::string type_name(ProductType type) {
  return "product type " + std::to_string(type);
}

// Loads the folder's KNX document and, for a type with a Modbus master, the RTU or TCP access
// document. has_documents stays true only if every loaded document was read whole. The rows are
// kept even when a document is partial, but compare_sides then skips mnemonics and disabled rows.
Side folder_documents(Side side, const fs::path& folder, ProductType type) {
  const DocumentPaths paths = Set_Files(folder);
  const knx::LoadResult knx = knx::load_document(paths.knx_access);
  side.has_documents = knx.read_whole();
  side.knx_rows = knx.rows;
  if (const auto master = modbus_master_of(type)) {
    const fs::path doc = *master == ModbusMaster::Rtu ? paths.modbus_rtu : paths.modbus_tcp;
    ModbusAccessLoad modbus = load_modbus_access(doc, *master);
    if (!modbus.read_whole()) side.has_documents = false;
    side.modbus = std::move(modbus.rows);
  }
  return side;
}

// ---- pairing ----------------------------------------------------------------------------------

// One object or request of a side: its row (from 1), its key and its record. Its cells in the
// windows' words are made only where its record differs from the other side's.
template <class Record, class Row>
struct Item {
  // Row number counted from 1: the table index plus one for KNX, and the position within its read
  // or write list for Modbus.
  int row = 0;
  // Pairing key, in the same words a window row would show, e.g. a KNX destination address.
  std::string key;
  Record record;
  bool write = false;    // Modbus: a request of the write list
  std::string mnemonic;  // from the folder's documents; empty without
};

struct Pairing {
  // Index pairs (into a, into b) of items treated as the same object or request.
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  std::vector<std::size_t> only_a;
  std::vector<std::size_t> only_b;
};

// Pairs the items of the same key: first those whose records are equal, then the rest in row
// order. Items left over are on one side only.
template <class T>
Pairing pair_items(const std::vector<T>& a, const std::vector<T>& b) {
  // Both maps hold string_views into the items' keys, so a and b must outlive this function's
  // loops.
  std::map<std::string_view, std::vector<std::size_t>> by_key;
  for (std::size_t j = 0; j < b.size(); ++j)
    by_key[b[j].key].push_back(j);
  std::vector<bool> a_used(a.size(), false);
  std::vector<bool> b_used(b.size(), false);
  Pairing p;
  std::map<std::string_view, std::vector<std::size_t>> a_by_key;
  for (std::size_t i = 0; i < a.size(); ++i)
    a_by_key[a[i].key].push_back(i);
  // Keys are visited in map order, so pairs come out sorted by key rather than by row.
  for (const auto& [key, as] : a_by_key) {
    const auto it = by_key.find(key);
    if (it == by_key.end()) continue;
    const std::vector<std::size_t>& bs = it->second;
    // First pass: each a item takes the first unused b item of its key whose record is identical.
    // This way an unchanged object is reported as moved or equal rather than as changed.
    for (std::size_t i : as) {
      for (std::size_t j : bs) {
        if (!b_used[j] && a[i].record == b[j].record) {
          p.pairs.emplace_back(i, j);
          a_used[i] = b_used[j] = true;
          break;
        }
      }
    }
    // Second pass: leftover a items of the key take the leftover b items in row order. Example: a
    // has key K with records R1 (i0) and R2 (i1), and b has only R2 (j0). The first pass pairs i1
    // with j0. Here next skips j0 and reaches the end, so i0 ends up in only_a.
    std::size_t next = 0;
    for (std::size_t i : as) {
      if (a_used[i]) continue;
      while (next < bs.size() && b_used[bs[next]])
        ++next;
      // No b item of this key is left, so the remaining a items of the key stay unpaired.
      if (next == bs.size()) break;
      p.pairs.emplace_back(i, bs[next]);
      a_used[i] = b_used[bs[next]] = true;
    }
  }
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!a_used[i]) p.only_a.push_back(i);
  for (std::size_t j = 0; j < b.size(); ++j)
    if (!b_used[j]) p.only_b.push_back(j);
  return p;
}

// ---- KNX objects -------------------------------------------------------------------------------

using KnxItem = Item<KnxObjectRecord, knx::ObjectRow>;

// The KNX columns compared, in the window's order (Dest/Group is the key).
constexpr int kKnxFields[] = {knx::ColSourceAddress,
                              knx::ColApci,
                              knx::ColPriority,
                              knx::ColFormat,
                              knx::ColMultiplicationFactor,
                              knx::ColExtended,
                              knx::ColReTest,
                              knx::ColOnCommand,
                              knx::ColOnChange,
                              knx::ColOnTimer,
                              knx::ColPollTime,
                              knx::ColPosition,
                              knx::ColBitMode,
                              knx::ColLength,
                              knx::ColTimeOut};

// Display text of a KNX cell. An empty multiplication factor shows as "1" and any other empty cell
// as "-". So an empty factor and an explicit "1" compare equal.
std::string shown(const std::string& cell, int column) {
  if (cell.empty()) return column == knx::ColMultiplicationFactor ? "1" : "-";
  return cell;
}

// Decodes the first knx_count records of the KNX table into items keyed by their formatted
// destination address. The group flag in each record selects group or individual address form.
std::vector<KnxItem> knx_items(const Side& side, ProductType type) {
  const ImageParts p = parts_of(side.image, type);
  const auto table =
      std::span<const uint8_t>(side.image).subspan(p.layout.knx_table, kKnxTableSize);
  std::vector<KnxItem> items;
  for (const DecodedKnxRecord& d : decode_knx_table(table, p.knx_count)) {
    KnxItem item;
    // Table index 0 becomes row 1, matching the N column's numbering.
    item.row = static_cast<int>(d.index) + 1;
    item.record = d.record;
    item.key = Format_KNX_Address(d.record.Destination_Address,
                                  (d.record.Flags & kKnxFlagGroupDestination) != 0);
    items.push_back(std::move(item));
  }
  if (side.has_documents) {
    // The enabled rows of the table are the records, in order.
    std::size_t n = 0;
    // The n-th enabled document row gives the n-th record's mnemonic. Rows after the table's end
    // marker are ignored. Enabled rows beyond the decoded records are dropped.
    for (const knx::ObjectRow& row : side.knx_rows) {
      if (knx::ends_table(row)) break;
      if (!knx::is_enabled(row)) continue;
      if (n < items.size()) items[n].mnemonic = row.mnemonic;
      ++n;
    }
  }
  return items;
}

// The disabled rows of a folder's table: the row after which each lies, its address and mnemonic.
struct DisabledRow {
  // Number of enabled rows before this disabled one, e.g. enabled, disabled, enabled gives 1 for
  // the disabled row.
  int after = 0;
  std::string key;
  std::string mnemonic;
};

// Collects the folder's disabled KNX rows up to the end marker, keyed by their trimmed destination
// address so they can be matched with the other side.
std::vector<DisabledRow> knx_disabled(const Side& side) {
  std::vector<DisabledRow> out;
  int n = 0;
  for (const knx::ObjectRow& row : side.knx_rows) {
    if (knx::ends_table(row)) break;
    if (knx::is_enabled(row)) {
      ++n;
      continue;
    }
    out.push_back({n, std::string(trim(row.destination_address)), row.mnemonic});
  }
  return out;
}

// ---- Modbus requests ---------------------------------------------------------------------------

using ModbusItem = Item<ModbusRecord, ModbusRequest>;

std::string request_key(const ModbusRequest& q, ModbusMaster master, const TextTable& texts) {
  std::string key;
  if (master == ModbusMaster::Tcp) key = std::string(trim(q.ip_address)) + " ";
  key += texts.text(kSlaveText) + std::string(trim(q.slave_id)) + texts.text(kAddressText) +
         std::string(trim(q.address));
  return key;
}

// The same key of a record, as its row in the window would give it.
std::string request_key(const ModbusRecord& r, ModbusMaster master, const TextTable& texts) {
  std::string key;
  if (master == ModbusMaster::Tcp) {
    const uint32_t ip = r.ip_address;
    key = std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
          std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF) + " ";
  }
  key += texts.text(kSlaveText) + std::to_string(r.slave) + texts.text(kAddressText) +
         std::to_string(r.address);
  return key;
}

// Decodes the image's Modbus block with the master's decoder and keeps only the requests of the
// asked list. It returns an empty list for a type without a Modbus master.
std::vector<ModbusItem> modbus_items(const Side& side, ProductType type, ModbusList list,
                                     const TextTable& texts) {
  std::vector<ModbusItem> items;
  const auto master = modbus_master_of(type);
  if (!master) return items;
  const ImageParts p = parts_of(side.image, type);
  const auto block =
      std::span<const uint8_t>(side.image).subspan(p.layout.modbus_block, kModbusBlockSize);
  const auto records = *master == ModbusMaster::Rtu
                           ? decode_modbus_rtu_block(block, p.request_count)
                           : decode_modbus_tcp_block(block, p.request_count);
  const bool want_write = list == ModbusList::Write;
  for (const DecodedModbusRecord& d : records) {
    // Function code 0 counts as a read request, so empty records never land in the write list.
    const bool write =
        !is_modbus_read_function(d.record.function_code) && d.record.function_code != 0;
    if (write != want_write) continue;
    ModbusItem item;
    // Rows are numbered within the chosen list, so the first write request is row 1 of the write
    // list.
    item.row = static_cast<int>(items.size()) + 1;
    item.record = d.record;
    item.write = write;
    item.key = request_key(d.record, *master, texts);
    items.push_back(std::move(item));
  }
  if (side.has_documents) {
    const auto& rows = want_write ? side.modbus.write : side.modbus.read;
    // Only rows within the table length count. A row is enabled when its trimmed Enable cell is
    // "Y" in any case. The n-th enabled row gives the n-th item's mnemonic, as for KNX.
    const std::size_t length = modbus_table_length(rows, *master);
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
      if (!equals_upper(trim(rows[i].enable), "Y")) continue;
      if (n < items.size()) items[n].mnemonic = rows[i].mnemonic;
      ++n;
    }
  }
  return items;
}

// Disabled requests of one list, keyed by the document overload of request_key, so the key matches
// one built from an image record.
std::vector<DisabledRow> modbus_disabled(const Side& side, ModbusMaster master, ModbusList list,
                                         const TextTable& texts) {
  std::vector<DisabledRow> out;
  const auto& rows = list == ModbusList::Write ? side.modbus.write : side.modbus.read;
  const std::size_t length = modbus_table_length(rows, master);
  int n = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (equals_upper(trim(rows[i].enable), "Y")) {
      ++n;
      continue;
    }
    out.push_back({n, request_key(rows[i], master, texts), rows[i].mnemonic});
  }
  return out;
}

// ---- building the list
// ---------------------------------------------------------------------------

class Builder {
 public:
  // Keeps a reference to the output vector, so a Builder must not outlive the Comparison it fills.
  // Every entry it adds carries its group.
  Builder(Group group, std::vector<Difference>& out) : group_(group), out_(out) {}

  // Records one differing field of a paired item. Passing device as false marks a difference the
  // gateway does not act on, such as a mnemonic.
  void changed(const std::string& where, int row_a, int row_b, std::string field, std::string a,
               std::string b, bool device = true) {
    Difference d = start(Kind::Changed, where);
    d.row_a = row_a;
    d.row_b = row_b;
    d.field = std::move(field);
    d.a = std::move(a);
    d.b = std::move(b);
    d.device = device;
    out_.push_back(std::move(d));
  }

  // The row and mnemonic go into the fields of the side that holds the item. Row -1 stands for a
  // disabled row.
  void one_sided(Kind kind, const std::string& where, int row, bool device,
                 std::string mnemonic = {}) {
    Difference d = start(kind, where);
    (kind == Kind::OnlyA ? d.row_a : d.row_b) = row;
    d.device = device;
    (kind == Kind::OnlyA ? d.a : d.b) = std::move(mnemonic);
    out_.push_back(std::move(d));
  }

  // Moved entries never count as device differences, since the record is identical.
  void moved(const std::string& where, int row_a, int row_b) {
    Difference d = start(Kind::Moved, where);
    d.row_a = row_a;
    d.row_b = row_b;
    d.device = false;
    out_.push_back(std::move(d));
  }

 private:
  Difference start(Kind kind, const std::string& where) const {
    Difference d;
    d.kind = kind;
    d.group = group_;
    d.where = where;
    return d;
  }

  Group group_;
  std::vector<Difference>& out_;
};

// The fields of a table: the column header and how to read the value of a row.
template <class Row>
struct FieldList {
  // Column header plus a function turning a window row into the text compared and shown.
  struct Field {
    std::string header;
    std::function<std::string(const Row&)> value;
  };
  std::vector<Field> list;
  std::string mnemonic_header;
};

// The objects or requests of one table: changes of the paired ones, the one-sided ones, the
// moved ones; then, where both sides are folders, mnemonics and disabled rows.
template <class T, class Row, class MakeCells>
void compare_items(const std::vector<T>& a, const std::vector<T>& b, bool documents, Builder& out,
                   const FieldList<Row>& fields, const MakeCells& cells) {
  // Paired items with identical records differ only by row, if at all. Otherwise each displayed
  // field that differs gives one Changed entry.
  const Pairing p = pair_items(a, b);
  for (const auto& [i, j] : p.pairs) {
    const T& x = a[i];
    const T& y = b[j];
    if (x.record == y.record) {
      if (x.row != y.row) out.moved(x.key, x.row, y.row);
    } else {
      bool named = false;
      // Both records are turned into window rows so that values compare in the windows' words, not
      // as raw bytes.
      const Row cx = cells(x);
      const Row cy = cells(y);
      for (const auto& field : fields.list) {
        std::string va = field.value(cx);
        std::string vb = field.value(cy);
        if (va == vb) continue;
        out.changed(x.key, x.row, y.row, field.header, std::move(va), std::move(vb));
        named = true;
      }
      // Bits that no cell of the window shows (only a record no configuration makes holds them).
      if (!named) out.changed(x.key, x.row, y.row, "record", "", "");
    }
    // Mnemonics come only from documents, so they are compared only when both sides are folders,
    // and never as a device change.
    if (documents && x.mnemonic != y.mnemonic) {
      out.changed(x.key, x.row, y.row, fields.mnemonic_header, x.mnemonic, y.mnemonic, false);
    }
  }
  for (std::size_t i : p.only_a)
    out.one_sided(Kind::OnlyA, a[i].key, a[i].row, true, a[i].mnemonic);
  for (std::size_t j : p.only_b)
    out.one_sided(Kind::OnlyB, b[j].key, b[j].row, true, b[j].mnemonic);
}

// Matches disabled rows greedily on key and mnemonic together, each b row used at most once. Two
// identical disabled rows on side a against one on side b leave one OnlyA entry. Unmatched rows
// are reported with row -1 and device false.
void compare_disabled(const std::vector<DisabledRow>& a, const std::vector<DisabledRow>& b,
                      Builder& out) {
  std::vector<bool> used(b.size(), false);
  for (const DisabledRow& x : a) {
    bool found = false;
    for (std::size_t j = 0; j < b.size(); ++j) {
      if (!used[j] && b[j].key == x.key && b[j].mnemonic == x.mnemonic) {
        used[j] = true;
        found = true;
        break;
      }
    }
    if (!found) out.one_sided(Kind::OnlyA, x.key, -1, false, x.mnemonic);
  }
  for (std::size_t j = 0; j < b.size(); ++j) {
    if (!used[j]) out.one_sided(Kind::OnlyB, b[j].key, -1, false, b[j].mnemonic);
  }
}

// The KNX fields: every column but N, Enable, Dest/Group (the key) and Mnemonic.
FieldList<knx::ObjectRow> knx_fields(const TextTable& texts) {
  FieldList<knx::ObjectRow> f;
  for (int column : kKnxFields) {
    // kHeaderTexts maps a column to the text number of its header; the trimmed text becomes the
    // field's label.
    const int header = knx::kHeaderTexts[static_cast<std::size_t>(column)];
    f.list.push_back({std::string(trim(texts.text(header))), [column](const knx::ObjectRow& row) {
                        return shown(row.cell(column), column);
                      }});
  }
  f.mnemonic_header = std::string(trim(texts.text(knx::kHeaderTexts[knx::ColMnemonic])));
  return f;
}

// The Modbus fields of a list: every column but Enable, the key columns and Mnemonic.
FieldList<ModbusRequest> modbus_fields(const ModbusTableLayout& layout, const TextTable& texts) {
  FieldList<ModbusRequest> f;
  // Builds one field per column of the list's layout. The Mnemonic column only supplies the header
  // used for mnemonic changes. Enable and the key columns are skipped because pairing already
  // covers them.
  for (const ModbusColumn& c : layout.columns) {
    const std::string_view a = c.attribute;
    const std::string header(trim(texts.text(c.header_text)));
    if (a == "Mnemonic") {
      f.mnemonic_header = header;
      continue;
    }
    if (a == "Enable" || a == "Slave_ID" || a == "Address" || a == "IP_Address") continue;
    // A pointer to the request's string member. An empty cell shows as "-".
    const auto cell = c.cell;
    f.list.push_back({header, [cell](const ModbusRequest& q) {
                        const std::string& v = q.*cell;
                        return v.empty() ? std::string("-") : v;
                      }});
  }
  return f;
}

}  // namespace

// Checks run in order: the type has an image at all, the exact length, the stored sum, the counts
// and finally the record's round trip. The first failure is returned, and std::nullopt means the
// image passed.
Status check_image(std::span<const uint8_t> image, ProductType type) {
  const ImageLayout layout = image_layout(type);
  if (layout.length == 0) return make_error(type_name(type) + " has no device image");
  if (image.size() != layout.length) {
    return make_error("the image holds " + std::to_string(image.size()) + " bytes; an image of " +
                      type_name(type) + " holds " + std::to_string(layout.length));
  }
  const ImageParts p = parts_of(image, type);
  // The sum is stored as a u32 right after the general parameter record and must equal the
  // additive sum of the record's bytes.
  const uint32_t stored = get_u32(image, layout.par_gen_block + Par_Gen_Record_Size);
  const uint32_t sum = additive_sum(p.record);
  if (stored != sum) {
    return make_error("the general parameter block's sum is " + hex(stored) +
                      " but its bytes add up to " + hex(sum));
  }
  // The counts bound how many table records are decoded, so they are checked against each table's
  // capacity.
  if (p.knx_count > kKnxRecordCount) {
    return make_error("the general parameter block counts " + std::to_string(p.knx_count) +
                      " KNX objects; the table holds " + std::to_string(kKnxRecordCount));
  }
  if (p.request_count > kModbusRecordCount) {
    return make_error("the general parameter block counts " + std::to_string(p.request_count) +
                      " Modbus requests; the block holds " + std::to_string(kModbusRecordCount));
  }
  // The record the type's compiler makes of the values the record holds must be the record: an
  // image of another product type (or no image at all) holds other fixed values.
  if (!is_record_without_par_gen(p.record, type)) {
    // The round trip turns the record's values into XML, parses that as the general parameter
    // document and recompiles it with the type's reader.
    auto document =
        parse_par_gen_document(par_gen_xml(par_gen_values_of(p.record, type)), kParGenFile);
    if (!document) return document.error();
    ParGenRecord again;
    Read_Par_Gen(again, *document, type);
    // The counts come from the image itself, since the compiler derives them from the tables
    // rather than from the document.
    again.set_knx_object_counts(get_u32(p.record, f::Knx_Read_Objects), p.knx_count);
    again.set_request_count(get_u32(p.record, f::Request_Count));
    // Reports the first byte that differs, with its offset in the whole image and its description.
    for (std::size_t i = 0; i < Par_Gen_Record_Size; ++i) {
      if (again.bytes()[i] == p.record[i]) continue;
      char buf[96];
      std::snprintf(buf, sizeof buf, " holds 0x%02X at byte %zu where %s gives 0x%02X", p.record[i],
                    layout.par_gen_block + i, type_name(type).c_str(), again.bytes()[i]);
      return make_error("not an image of " + type_name(type) + ": " +
                        describe_image_byte(type, layout.par_gen_block + i) + buf);
    }
  }
  return std::nullopt;
}

Result<Side> image_side(std::vector<uint8_t> image, std::string label, SideKind kind,
                        ProductType type) {
  // Any check error is returned with the label prefixed, so the message names the side.
  if (Status st = check_image(image, type)) {
    st->message = label + ": " + st->message;
    return *st;
  }
  Side side;
  side.kind = kind;
  side.label = std::move(label);
  side.image = std::move(image);
  return side;
}

// Compares the file size with the type's image length before reading. When the type has no image
// (length 0), the read goes ahead and image_side reports it.
Result<Side> load_image_file(const fs::path& file, ProductType type) {
  const std::size_t length = image_length(type);
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return make_error(file.string() + ": " + ec.message());
  if (length != 0 && size != length) {
    return make_error(file.string() + ": the image holds " + std::to_string(size) +
                      " bytes; an image of " + type_name(type) + " holds " +
                      std::to_string(length));
  }
  auto bytes = read_file(file);
  if (!bytes) return bytes.error();
  return image_side(std::vector<uint8_t>(bytes->begin(), bytes->end()), file.string(),
                    SideKind::Image, type);
}

Result<Side> load_folder(const fs::path& folder, ProductType type) {
  // The compiled bytes pass through the same checks as an image file, then the folder's documents
  // are attached.
  auto compiled = compile_image(folder, type, '.');
  if (!compiled) {
    Error e = compiled.error();
    e.message = folder.string() + ": " + e.message;
    return e;
  }
  auto side = image_side(std::move(compiled->bytes), folder.string(), SideKind::Folder, type);
  if (!side) return side;
  return folder_documents(std::move(*side), folder, type);
}

// Reads the type's configuration area (start and length) from the device at the address. The
// formatted address labels the side and prefixes any error.
Result<Side> load_gateway(const std::array<uint8_t, 4>& address, ProductType type,
                          const updater::SessionEvents& events) {
  const std::string label = format_device_address(address);
  const auto area = updater::configuration_area(type);
  if (!area) return make_error(type_name(type) + " has no configuration area");
  updater::MemoryRead read;
  read.address = address;
  read.start = area->start;
  read.length = area->length;
  auto bytes = updater::read_device_memory(read, events);
  if (!bytes) return make_error(label + ": " + bytes.error().message);
  return image_side(std::move(*bytes), label, SideKind::Gateway, type);
}

// If is_directory fails, the error code makes it return false, so the path is tried as a file and
// file_size reports the error.
Result<Side> load_path(const fs::path& path, ProductType type) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return load_folder(path, type);
  return load_image_file(path, type);
}

// True when no entry is marked device. Moves, mnemonics and disabled rows never break sameness.
bool Comparison::same_behaviour() const {
  return device_differences() == 0;
}

std::size_t Comparison::device_differences() const {
  return static_cast<std::size_t>(std::count_if(differences.begin(), differences.end(),
                                                [](const Difference& d) { return d.device; }));
}

// Fills differences group by group: Communication, then KNX, then Modbus read and write. Mnemonics
// and disabled rows are compared only when both sides loaded whole documents.
Comparison compare_sides(const Side& a, const Side& b, ProductType type, const TextTable& texts) {
  Comparison c;
  c.type = type;
  const bool documents = a.has_documents && b.has_documents;

  // General parameters, row by row of the Set Communication window.
  {
    Builder out(Group::Communication, c.differences);
    const ImageParts pa = parts_of(a.image, type);
    const ImageParts pb = parts_of(b.image, type);
    const auto va = par_gen_view(par_gen_values_of(pa.record, type), texts);
    const auto vb = par_gen_view(par_gen_values_of(pb.record, type), texts);
    bool named = false;
    // Boxes and their rows are compared by position, up to the shorter of the two lists.
    for (std::size_t i = 0; i < va.size() && i < vb.size(); ++i) {
      for (std::size_t r = 0; r < va[i].rows.size() && r < vb[i].rows.size(); ++r) {
        if (va[i].rows[r].value == vb[i].rows[r].value) continue;
        out.changed(va[i].title, 0, 0, va[i].rows[r].label, va[i].rows[r].value,
                    vb[i].rows[r].value);
        named = true;
      }
    }
    // Only when no window row differed are the raw decoded fields compared. The counts are skipped
    // because they follow from the tables, whose differences appear in the KNX and Modbus groups.
    if (!named) {
      // Fields no row of the window shows; the counts follow from the tables.
      const auto fa = decode_par_gen_record(pa.record, type);
      const auto fb = decode_par_gen_record(pb.record, type);
      for (std::size_t i = 0; i < fa.size() && i < fb.size(); ++i) {
        if (fa[i].name == "knx_read_objects" || fa[i].name == "knx_write_objects" ||
            fa[i].name == "request_count" || fa[i].value == fb[i].value) {
          continue;
        }
        out.changed(std::string(trim(texts.text(caption_text::kSetCommunication))), 0, 0,
                    fa[i].name, fa[i].text, fb[i].text);
      }
    }
  }

  {
    Builder out(Group::Knx, c.differences);
    compare_items(knx_items(a, type), knx_items(b, type), documents, out, knx_fields(texts),
                  [](const KnxItem& item) {
                    // A KNX record turns into its window row with the N column set from the item's
                    // row.
                    return knx_row_of(item.record, static_cast<std::size_t>(item.row));
                  });
    if (documents) compare_disabled(knx_disabled(a), knx_disabled(b), out);
  }

  if (const auto master = modbus_master_of(type)) {
    // Read comes before Write, and each list gets its own group, fields and disabled-row
    // comparison.
    for (const ModbusList list : {ModbusList::Read, ModbusList::Write}) {
      Builder out(list == ModbusList::Read ? Group::ModbusRead : Group::ModbusWrite, c.differences);
      const ModbusTableLayout& layout = modbus_layout(*master, list);
      const ModbusMaster m = *master;
      compare_items(modbus_items(a, type, list, texts), modbus_items(b, type, list, texts),
                    documents, out, modbus_fields(layout, texts), [m](const ModbusItem& item) {
                      return modbus_row_of(item.record, m, item.write,
                                           static_cast<std::size_t>(item.row));
                    });
      if (documents) {
        compare_disabled(modbus_disabled(a, *master, list, texts),
                         modbus_disabled(b, *master, list, texts), out);
      }
    }
  }
  return c;
}

// Caption of the window for a group. Modbus groups add the text of the read or write tab, with the
// TCP or RTU window chosen by the type's master.
std::string group_caption(Group group, ProductType type, const TextTable& texts) {
  const auto t = [&texts](int n) { return std::string(trim(texts.text(n))); };
  const bool tcp = modbus_master_of(type) == ModbusMaster::Tcp;
  switch (group) {
    case Group::Communication:
      return t(caption_text::kSetCommunication);
    case Group::Knx:
      return t(caption_text::kKnxAccess);
    case Group::ModbusRead:
      return t(tcp ? caption_text::kModbusTcpAccess : caption_text::kModbusAccess) + ", " +
             t(tcp ? 287 : 236);
    case Group::ModbusWrite:
      return t(tcp ? caption_text::kModbusTcpAccess : caption_text::kModbusAccess) + ", " +
             t(tcp ? 288 : 237);
  }
  return {};
}

// Shows -1 as the disabled text and any other row as the row text plus its number. Communication
// entries have no row. Different rows appear as "row 3 → 5", the second without the prefix.
std::string rows_text(const Difference& d, const TextTable& texts) {
  const auto row = [&texts](int n) {
    return n < 0 ? texts.text(kDisabledText) : texts.text(kRowText) + std::to_string(n);
  };
  if (d.group == Group::Communication) return {};
  if (d.kind == Kind::OnlyA) return row(d.row_a);
  if (d.kind == Kind::OnlyB) return row(d.row_b);
  if (d.row_a == d.row_b) return row(d.row_a);
  return row(d.row_a) + kArrow + std::to_string(d.row_b);
}

// Communication lines give box, label and both values. Other lines give the key, then a moved,
// one-sided or changed part. A one-sided line quotes its mnemonic when there is one and ends with
// the side's name.
std::string difference_text(const Difference& d, ProductType type, const TextTable& texts,
                            const std::string& name_a, const std::string& name_b) {
  std::string line = group_caption(d.group, type, texts);
  if (d.group == Group::Communication) {
    line += ", " + d.where + ", " + d.field + ": " + d.a + kArrow + d.b;
    return line;
  }
  line += " " + d.where;
  switch (d.kind) {
    case Kind::Moved:
      return line + ": " + texts.text(kMovedFromText) + std::to_string(d.row_a) +
             texts.text(kMovedToText) + std::to_string(d.row_b);
    case Kind::OnlyA:
    case Kind::OnlyB: {
      const std::string& mnemonic = d.kind == Kind::OnlyA ? d.a : d.b;
      line += " (" + rows_text(d, texts);
      if (!mnemonic.empty()) line += ", \"" + mnemonic + "\"";
      return line + "): " + texts.text(kOnlyInText) + (d.kind == Kind::OnlyA ? name_a : name_b);
    }
    case Kind::Changed:
      break;
  }
  line += " (" + rows_text(d, texts) + "): " + d.field;
  // A "record" change holds no values, so it ends at the field name.
  if (d.a.empty() && d.b.empty()) return line;
  return line + ": " + d.a + kArrow + d.b;
}

}  // namespace orv::compare
