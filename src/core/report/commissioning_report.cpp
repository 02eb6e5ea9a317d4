/*
 * Assembles the commissioning report of one configuration folder as a Document of blocks.
 * build_report first loads everything it needs: the compiled image and its SHA-256, the area
 * tables, the datapoint types, and the optional monitor and update logs. It returns the first
 * error before building any block. It then appends, in a fixed order, the head, the general
 * parameters box by box, the enabled KNX objects, the Modbus requests when the type has a master,
 * the data area maps and findings, the last update, and the object test. The N numbering from
 * enabled_objects is shared by the KNX table and the test table.
 */
#include "core/report/commissioning_report.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "core/area/area_documents.h"
#include "core/area/data_area.h"
#include "core/dpt/datapoints_file.h"
#include "core/formats/formats.h"
#include "core/image/image_compiler.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/parameters/par_gen_document.h"
#include "core/parameters/par_gen_view.h"
#include "core/projects/projects.h"
#include "core/report/report_inputs.h"

namespace orv::report {
namespace {

namespace fs = std::filesystem;

// The report's own texts.
enum ReportText : int {
  kTitle = 1657,           // "Commissioning report"
  kConfiguration = 1658,   // "Configuration"
  kProduct = 1659,         // "Product"
  kVersion = 1660,         // "Version"
  kEngineer = 1661,        // "Engineer"
  kSite = 1662,            // "Site"
  kDate = 1663,            // "Date"
  kParameters = 1664,      // "Communication parameters"
  kKnxObjects = 1665,      // "KNX objects"
  kDatapointType = 1666,   // "Datapoint type"
  kModbusRequests = 1667,  // "Modbus requests"
  kFindings = 1668,        // "Findings"
  kNoFindings = 1669,      // "No findings."
  kLastUpdate = 1670,      // "Last update"
  kGateway = 1671,         // "Gateway"
  kResult = 1672,          // "Result"
  kDuration = 1673,        // "Duration"
  kReason = 1674,          // "Reason"
  kTest = 1675,            // "Test of the objects on both sides"
  kModbusSide = 1676,      // "Modbus side"
  kKnxSide = 1677,         // "KNX side"
  kPass = 1678,            // "pass"
  kFail = 1679,            // "fail"
  kNotSeen = 1680,         // "not seen"
  kPage = 1681,            // "Page "
  kOf = 1682,              // " of "
  kFingerprint = 1683,     // "Image SHA-256: "
  kPassed = 1684,          // "Objects that passed: "
  kUnreadLines = 1695,     // " lines of the log could not be read; the first: "
  kTime = 1696,            // "Time"
  kDataArea = 1700,        // "Data Area"
  kTo = 1845,              // " to "
  kFree = 1846,            // "Free"
};

// Trims the blanks around a text; phrases such as kPage, kOf, kTo, kFingerprint, kPassed and
// kUnreadLines are used untrimmed elsewhere because their blanks join them to the numbers beside
// them.
std::string t(const TextTable& texts, int n) {
  return std::string(trim(texts.text(n)));
}

// The KNX columns the report prints beside N and the datapoint type.
constexpr int kKnxColumns[] = {knx::ColDestinationAddress,
                               knx::ColSourceAddress,
                               knx::ColApci,
                               knx::ColPriority,
                               knx::ColFormat,
                               knx::ColOnCommand,
                               knx::ColOnChange,
                               knx::ColPollTime,
                               knx::ColPosition,
                               knx::ColBitMode,
                               knx::ColLength,
                               knx::ColTimeOut,
                               knx::ColMnemonic};

// Defaults to a top-level heading; callers pass Subheading for parameter boxes, areas and request
// lists.
Block heading(std::string text, Block::Kind kind = Block::Kind::Heading) {
  Block b;
  b.kind = kind;
  b.text = std::move(text);
  return b;
}

Block lines(std::vector<std::string> l) {
  Block b;
  b.kind = Block::Kind::Lines;
  b.lines = std::move(l);
  return b;
}

// The enabled objects of the table, with their N.
struct Enabled {
  int n;
  const knx::ObjectRow* row;
};

// N counts enabled rows only and stops at the row that ends the table. For rows enabled, disabled,
// enabled, the first gets N 1 and the third gets N 2.
std::vector<Enabled> enabled_objects(const std::vector<knx::ObjectRow>& rows) {
  std::vector<Enabled> out;
  int n = 0;
  for (const knx::ObjectRow& r : rows) {
    if (knx::ends_table(r)) break;
    if (knx::is_enabled(r)) out.push_back({++n, &r});
  }
  return out;
}

// Yields an empty cell for a blank, non-group or invalid address, or when the datapoint table has
// no type for the encoded address.
std::string datapoint_of(const dpt::DatapointTable& d, const std::string& destination) {
  const std::string_view dest = trim(destination);
  if (dest.empty() || !Is_Group_Address(dest) || Check_KNX_Address(dest, true, true) != 0) {
    return {};
  }
  const auto it = d.types.find(Encode_KNX_Address(dest, true));
  return it == d.types.end() ? std::string() : dpt::type_text(it->second);
}

Block knx_table(const std::vector<Enabled>& objects, const dpt::DatapointTable& datapoints,
                const TextTable& texts) {
  Block b;
  b.kind = Block::Kind::Table;
  // The headers are N, then the listed columns, with the datapoint type inserted right after the
  // destination address; the last header (mnemonic) is the stretch column.
  b.table.headers.push_back(t(texts, knx::kHeaderTexts[knx::ColNumber]));
  for (int c : kKnxColumns) {
    b.table.headers.push_back(t(texts, knx::kHeaderTexts[static_cast<std::size_t>(c)]));
    if (c == knx::ColDestinationAddress) b.table.headers.push_back(t(texts, kDatapointType));
  }
  b.table.stretch_column = static_cast<int>(b.table.headers.size()) - 1;
  for (const Enabled& o : objects) {
    std::vector<std::string> cells{std::to_string(o.n)};
    for (int c : kKnxColumns) {
      std::string v(trim(o.row->cell(c)));
      // The poll time is printed only for rows whose on_timer is "Y".
      if (c == knx::ColPollTime && !equals_upper(trim(o.row->on_timer), "Y")) v.clear();
      cells.push_back(std::move(v));
      if (c == knx::ColDestinationAddress) {
        // The raw destination address is passed because datapoint_of trims it itself.
        cells.push_back(datapoint_of(datapoints, o.row->destination_address));
      }
    }
    b.table.rows.push_back(std::move(cells));
  }
  return b;
}

Block modbus_table(const std::vector<ModbusRequest>& rows, ModbusMaster master, ModbusList list,
                   const TextTable& texts) {
  const ModbusTableLayout& layout = modbus_layout(master, list);
  Block b;
  b.kind = Block::Kind::Table;
  b.table.headers.push_back(t(texts, layout.number_header_text));
  std::vector<const ModbusColumn*> columns;
  for (const ModbusColumn& c : layout.columns) {
    // The Enable column is left out because only enabled rows are printed.
    if (c.attribute == "Enable") continue;
    columns.push_back(&c);
    b.table.headers.push_back(t(texts, c.header_text));
  }
  b.table.stretch_column = static_cast<int>(b.table.headers.size()) - 1;
  // Unlike the KNX table, N here is the request's position i+1, counting disabled rows. Rows past
  // modbus_table_length are not printed.
  const std::size_t length = modbus_table_length(rows, master);
  for (std::size_t i = 0; i < length; ++i) {
    if (!equals_upper(trim(rows[i].enable), "Y")) continue;
    std::vector<std::string> cells{std::to_string(i + 1)};
    for (const ModbusColumn* c : columns)
      cells.emplace_back(trim(rows[i].*(c->cell)));
    b.table.rows.push_back(std::move(cells));
  }
  return b;
}

// Texts 287 and 288 name the areas for a TCP master, 236 and 237 for any other type. The Modbus
// request subheadings use the same names.
std::string area_name(area::Table table, ProductType type, const TextTable& texts) {
  const bool tcp = modbus_master_of(type) == ModbusMaster::Tcp;
  switch (table) {
    case area::Table::Knx:
      return "KNX";
    case area::Table::Read:
      return t(texts, tcp ? 287 : 236);
    case area::Table::Write:
      return t(texts, tcp ? 288 : 237);
  }
  // Reached only for a value outside the three enumerators.
  return {};
}

void area_blocks(const area::DataArea& model, ProductType type, const TextTable& texts,
                 std::vector<Block>& out) {
  for (const area::Area& a : model.areas) {
    Block b;
    b.kind = Block::Kind::Map;
    b.map.name = area_name(a.table, type, texts);
    b.map.bytes = a.bytes;
    for (const area::Item& item : model.items) {
      if (item.ref.table != a.table) continue;
      // Each area's ranges come from the items of the same table.
      b.map.ranges.push_back({item.bits.first, item.bits.last, item.ref.row, item.bit_mode});
    }
    for (const area::BitRange& r : model.warned_bits(a.table))
      b.map.warned.push_back({r.first, r.last, 0, false});
    // The lines in use and one more; a long free rest is named rather than drawn.
    int64_t last_bit = -1;
    for (const MapRange& r : b.map.ranges)
      last_bit = std::max(last_bit, r.last_bit);
    const int line_bytes = 32;
    // With 32-byte lines, a last bit of 300 gives 300/8 = 37 and (37+32)/32 = 2 used lines, so 96
    // bytes are shown. With no ranges, last_bit -1 gives -1/8 = 0, that is 1 line and 64 bytes
    // shown.
    const int used_lines = static_cast<int>((last_bit / 8 + line_bytes) / line_bytes);
    b.map.shown_bytes = std::min(a.bytes, (used_lines + 1) * line_bytes);
    if (b.map.shown_bytes < a.bytes) {
      // A 512-byte area with 96 bytes shown adds "Free 96 to 511".
      b.map.free_note = t(texts, kFree) + " " + std::to_string(b.map.shown_bytes) +
                        texts.text(kTo) + std::to_string(a.bytes - 1);
    }
    out.push_back(heading(b.map.name, Block::Kind::Subheading));
    out.push_back(std::move(b));
  }
  out.push_back(heading(t(texts, kFindings), Block::Kind::Subheading));
  std::vector<std::string> findings;
  for (const area::Finding& f : model.findings)
    findings.push_back((f.warning() ? "Warning: " : "") + area::finding_text(f));
  if (findings.empty()) findings.push_back(t(texts, kNoFindings));
  out.push_back(lines(std::move(findings)));
}

// One decimal: 12.34 seconds becomes "12.3 s".
std::string seconds_text(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

}  // namespace

// The local date as YYYY-MM-DD; ten characters and the NUL fit the 16-byte buffer. localtime_r is
// the POSIX function.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
  return buf;
}

Result<Document> build_report(const ReportOptions& o, const TextTable& texts) {
  auto compiled = compile_image(o.folder, o.type, '.');
  if (!compiled) {
    Error e = compiled.error();
    // The folder path is put in front of the compiler's message, so the report's error names the
    // configuration.
    e.message = o.folder.string() + ": " + e.message;
    return e;
  }
  // The digest of the compiled bytes appears both in the head pairs and in the footer.
  auto digest = sha256_hex(compiled->bytes);
  if (!digest) return digest.error();
  const DocumentPaths paths = Set_Files(o.folder);
  auto tables = area::load_area_tables(paths, o.type);
  if (!tables) return tables.error();
  auto datapoints = dpt::load_datapoints(o.folder);
  if (!datapoints) return datapoints.error();
  std::optional<MonitorLog> monitor;
  if (o.live_log) {
    auto log = read_monitor_log(*o.live_log);
    if (!log) return log.error();
    monitor = std::move(*log);
  }
  std::optional<UpdateRecord> update;
  if (o.update_log) {
    auto last = last_update(*o.update_log, o.folder);
    if (!last) return last.error();
    update = std::move(*last);
  }

  const ProductInfo& info = product(o.type);
  // The last component of the normalized absolute path. A path ending in a separator, such as
  // "PROJECTS/Plant/", has an empty filename, so the parent's filename "Plant" is used.
  std::string name = fs::absolute(o.folder).lexically_normal().filename().string();
  if (name.empty())
    name = fs::absolute(o.folder).lexically_normal().parent_path().filename().string();

  Document d;
  d.page = o.page;
  d.title = t(texts, kTitle);
  d.subtitle = name;
  d.page_word = texts.text(kPage);
  d.of_word = texts.text(kOf);
  d.foot_left = o.date + "  " + name;
  d.foot_middle = texts.text(kFingerprint) + *digest;

  Block head;
  head.kind = Block::Kind::Pairs;
  head.pairs = {{t(texts, kConfiguration), name},
                {t(texts, kProduct), std::string(info.sw_code) + " " + std::string(info.sw_desc) +
                                         " (" + std::to_string(o.type) + ")"},
                {t(texts, kVersion), std::string(info.version)}};
  // Engineer and site are printed only when given; date and fingerprint are always printed.
  if (!o.engineer.empty()) head.pairs.push_back({t(texts, kEngineer), o.engineer});
  if (!o.site.empty()) head.pairs.push_back({t(texts, kSite), o.site});
  head.pairs.push_back({t(texts, kDate), o.date});
  head.pairs.push_back({t(texts, kFingerprint), *digest});
  d.blocks.push_back(std::move(head));

  // Communication parameters, box by box.
  d.blocks.push_back(heading(t(texts, kParameters)));
  const ParGenLoad par_gen = load_par_gen_window(paths.par_gen, o.type);
  // Each box of the window becomes a subheading followed by its label and value pairs.
  for (const ParGenViewBox& box : par_gen_view(par_gen.values, texts)) {
    d.blocks.push_back(heading(box.title, Block::Kind::Subheading));
    Block pairs;
    pairs.kind = Block::Kind::Pairs;
    for (const ParGenViewRow& row : box.rows)
      pairs.pairs.push_back({row.label, row.value});
    d.blocks.push_back(std::move(pairs));
  }

  // Computed once so the KNX table and the object test number the objects alike.
  const std::vector<Enabled> objects = enabled_objects(tables->knx);
  d.blocks.push_back(heading(t(texts, kKnxObjects)));
  d.blocks.push_back(knx_table(objects, datapoints->table, texts));
  // Warnings from loading the datapoint file follow the KNX table.
  if (!datapoints->warnings.empty()) d.blocks.push_back(lines(datapoints->warnings));

  // The Modbus section appears only for a type with a master, with the read list before the write
  // list.
  if (tables->master) {
    d.blocks.push_back(heading(t(texts, kModbusRequests)));
    for (const ModbusList list : {ModbusList::Read, ModbusList::Write}) {
      const auto& rows = list == ModbusList::Read ? tables->modbus.read : tables->modbus.write;
      d.blocks.push_back(
          heading(area_name(list == ModbusList::Read ? area::Table::Read : area::Table::Write,
                            o.type, texts),
                  Block::Kind::Subheading));
      d.blocks.push_back(modbus_table(rows, *tables->master, list, texts));
    }
  }

  d.blocks.push_back(heading(t(texts, kDataArea)));
  area_blocks(area::build_data_area(tables->sources()), o.type, texts, d.blocks);

  if (update) {
    d.blocks.push_back(heading(t(texts, kLastUpdate)));
    Block pairs;
    pairs.kind = Block::Kind::Pairs;
    // Time, duration and reason are added only when the update record holds them.
    if (!update->time.empty()) pairs.pairs.push_back({t(texts, kTime), update->time});
    pairs.pairs.push_back({t(texts, kGateway), update->address});
    pairs.pairs.push_back({t(texts, kResult), update->result});
    if (update->seconds)
      pairs.pairs.push_back({t(texts, kDuration), seconds_text(*update->seconds)});
    if (!update->reason.empty()) pairs.pairs.push_back({t(texts, kReason), update->reason});
    d.blocks.push_back(std::move(pairs));
  }

  if (monitor) {
    d.blocks.push_back(heading(t(texts, kTest)));
    Block b;
    b.kind = Block::Kind::Table;
    b.table.headers = {t(texts, knx::kHeaderTexts[knx::ColNumber]),
                       t(texts, knx::kHeaderTexts[knx::ColDestinationAddress]),
                       t(texts, knx::kHeaderTexts[knx::ColMnemonic]),
                       t(texts, kModbusSide),
                       t(texts, kKnxSide),
                       t(texts, kResult)};
    // Column 2, the mnemonic, takes the spare width.
    b.table.stretch_column = 2;
    std::size_t passed = 0;
    for (const Enabled& o_ : objects) {
      // Each side: the lines that name the row, else those of its group address.
      ObjectSeen seen;
      const ObjectSeen* by_row = nullptr;
      const ObjectSeen* by_address = nullptr;
      // Monitor lines are matched by N and, separately, by the encoded group address.
      if (const auto it = monitor->by_row.find(o_.n); it != monitor->by_row.end()) {
        by_row = &it->second;
      }
      const std::string_view dest = trim(o_.row->destination_address);
      if (Is_Group_Address(dest) && Check_KNX_Address(dest, true, true) == 0) {
        const auto g = monitor->by_group_address.find(Encode_KNX_Address(dest, true));
        if (g != monitor->by_group_address.end()) by_address = &g->second;
      }
      // For each side, the lines naming the row win only if that side has a count; otherwise the
      // address's lines are used. So a row seen only on Modbus takes its KNX side from its group
      // address.
      for (Seen ObjectSeen::*side : {&ObjectSeen::modbus, &ObjectSeen::knx}) {
        if (by_row != nullptr && (by_row->*side).count != 0) {
          seen.*side = by_row->*side;
        } else if (by_address != nullptr) {
          seen.*side = by_address->*side;
        }
      }
      const bool pass = passes(seen);
      if (pass) ++passed;
      const auto side = [&texts](const Seen& s) {
        // A side with a count of 0 shows "not seen" instead of its text.
        return s.count == 0 ? t(texts, kNotSeen) : s.text;
      };
      b.table.rows.push_back({std::to_string(o_.n), std::string(trim(o_.row->destination_address)),
                              o_.row->mnemonic, side(seen.modbus), side(seen.knx),
                              t(texts, pass ? kPass : kFail)});
      // One mark per row, in the same order as the rows.
      b.table.marks.push_back(pass ? Mark::Pass : Mark::Fail);
    }
    // Reads, for example, "Objects that passed: 3 of 5", reusing the kOf phrase from the page
    // footer.
    d.blocks.push_back(lines({texts.text(kPassed) + std::to_string(passed) + texts.text(kOf) +
                              std::to_string(objects.size())}));
    d.blocks.push_back(std::move(b));
    // The count of unread log lines is printed, with the first such line, only when any were
    // skipped.
    if (monitor->skipped != 0) {
      d.blocks.push_back(lines(
          {std::to_string(monitor->skipped) + texts.text(kUnreadLines) + monitor->first_skip}));
    }
  }
  return d;
}

}  // namespace orv::report
