// The document readers, the windows' checks and writers, and the image compiler on arbitrary
// XML. The input is one selector byte, then up to three documents separated by kSeparator:
// ParGen.xml, KNX_SetAccess.xml and the Modbus master document (an absent part is an absent
// file). They are written into a configuration folder and read the way the program reads them.
//
// Never a crash; never a byte written outside the KNX object table or the Modbus request block
// (guard bytes around each block); never more than 1024 records; records past the counts keep
// their initial content; the image has the product type's length and a matching sum; a compiler
// that lives for the whole run keeps nothing of an earlier input; a window's document, saved
// and loaded again, gives back the rows it saved.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/image_compiler.h"
#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "core/image/par_gen_block.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/modbus/modbus_check.h"
#include "core/parameters/par_gen_checks.h"
#include "core/parameters/par_gen_document.h"
#include "core/projects/projects.h"
#include "core/text/text_table.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSeparator = "\n--next--\n";
constexpr orv::ProductType kImageTypes[] = {1, 2, 3, 4, 1001, 1003};
// The KNX Access window also serves types whose image this code base does not compile.
constexpr orv::ProductType kWindowTypes[] = {1, 2, 3, 4, 8, 10, 11, 12, 13, 1011};
constexpr std::size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_documents: %s\n", what);
  __builtin_trap();
}

const fs::path& folder() {
  static const fs::path dir = [] {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const fs::path d = base / ("orv-fuzz-documents-" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(folder(), ec);
    });
    return d;
  }();
  return dir;
}

// The documents are only the input here: a plain write, without the flushes of the program's.
void put(const fs::path& file, const std::string_view* part) {
  std::error_code ec;
  fs::remove(file, ec);
  if (!part) return;
  std::ofstream out(file, std::ios::binary);
  out.write(part->data(), static_cast<std::streamsize>(part->size()));
  check(static_cast<bool>(out), "cannot write a document");
}

// A block of `size` bytes with guard bytes on both sides.
struct Guarded {
  explicit Guarded(std::size_t length) : bytes(length + 2 * kGuard, kGuardByte), size(length) {}
  void reset() { std::fill(bytes.begin(), bytes.end(), kGuardByte); }
  std::span<uint8_t> inner() { return std::span<uint8_t>(bytes).subspan(kGuard, size); }
  bool guards_intact() const {
    return std::all_of(bytes.begin(), bytes.begin() + kGuard,
                       [](uint8_t b) { return b == kGuardByte; }) &&
           std::all_of(bytes.end() - kGuard, bytes.end(),
                       [](uint8_t b) { return b == kGuardByte; });
  }
  std::vector<uint8_t> bytes;
  std::size_t size;
};

void check_knx_window(const orv::DocumentPaths& paths, orv::ProductType type, char separator,
                      const orv::TextTable& texts) {
  orv::knx::LoadResult load = orv::knx::load_document(paths.knx_access);
  check(load.rows.size() <= static_cast<std::size_t>(orv::knx::kRowCount), "KNX rows > 1024");
  const orv::knx::WindowSetup setup =
      orv::knx::window_setup(type, orv::knx::read_general_values(paths.par_gen, type));
  const std::vector<orv::knx::ObjectRow> table = orv::knx::window_table(load.rows);
  const auto failures =
      orv::knx::Controllo_dati(table, setup, separator, texts, orv::CheckMode::Every);
  for (const orv::Error& e : failures)
    check(e.row >= 1 && e.row <= 1024, "KNX error row");
  const auto first =
      orv::knx::Controllo_dati(table, setup, separator, texts, orv::CheckMode::FirstFailure);
  check(first.size() == std::min<std::size_t>(failures.size(), 1), "first failure");
  if (!failures.empty()) check(first[0].message == failures[0].message, "first failure");

  // Saved and loaded again: the rows up to the end of the table, as saved.
  const std::string saved = orv::knx::document_text(table, setup);
  const orv::knx::LoadResult again = orv::knx::load_document_bytes(saved, "saved");
  check(!again.error, "the saved KNX document does not load");
  std::size_t kept = 0;
  while (kept < table.size() && !orv::knx::ends_table(table[kept]))
    ++kept;
  check(again.rows.size() == kept, "the saved KNX document holds other rows");
  if (setup.mul_factor_visible && !setup.dmx_mode_one()) {
    for (std::size_t i = 0; i < kept; ++i) {
      orv::knx::ObjectRow expected = table[i];
      expected.number.clear();
      check(again.rows[i] == expected, "a saved KNX row loads differently");
    }
  }
}

void check_modbus_window(const orv::DocumentPaths& paths, orv::ProductType type,
                         const orv::TextTable& texts) {
  const auto master = orv::modbus_master_of(type);
  if (!master) return;
  const fs::path& doc = *master == orv::ModbusMaster::Rtu ? paths.modbus_rtu : paths.modbus_tcp;
  const orv::ModbusAccessLoad load = orv::load_modbus_access(doc, *master);
  check(load.rows.read.size() <= 512 && load.rows.write.size() <= 512, "Modbus rows > 512");
  (void)orv::modbus_not_loaded_message(load, *master, texts);
  const auto failures = orv::check_modbus_access(load.rows, type, texts, orv::CheckMode::Every);
  const auto first = orv::check_modbus_access(load.rows, type, texts, orv::CheckMode::FirstFailure);
  check(first.size() == std::min<std::size_t>(failures.size(), 1), "first Modbus failure");

  const std::string saved = orv::modbus_access_xml(load.rows, type);
  const orv::ModbusAccessLoad again = orv::load_modbus_access_buffer(saved, *master, "saved");
  check(!again.error, "the saved Modbus document does not load");
  const std::size_t reads = orv::modbus_table_length(load.rows.read, *master);
  const std::size_t writes = orv::modbus_table_length(load.rows.write, *master);
  check(again.rows.read.size() == reads && again.rows.write.size() == writes,
        "the saved Modbus document holds other rows");
  for (std::size_t i = 0; i < reads; ++i)
    check(again.rows.read[i] == load.rows.read[i], "a saved read request loads differently");
  for (std::size_t i = 0; i < writes; ++i)
    check(again.rows.write[i] == load.rows.write[i], "a saved write request loads differently");
}

void check_par_gen_window(const orv::DocumentPaths& paths, orv::ProductType type,
                          const orv::TextTable& texts) {
  auto values = orv::load_par_gen(paths.par_gen, type);
  if (!values) return;
  const auto failures = orv::check_par_gen(*values, texts, orv::CheckMode::Every);
  const auto first = orv::Controllo_Dati(*values, texts);
  check(first.has_value() == !failures.empty(), "first ParGen failure");
  // Saved and loaded again: the same values.
  const std::string saved = orv::par_gen_xml(*values);
  auto document = orv::parse_par_gen_document(saved, "saved");
  check(document.ok(), "the saved ParGen.xml does not parse");
  check(orv::window_values(*document, type) == *values, "the saved ParGen.xml loads differently");
}

void check_image(const orv::DocumentPaths& paths, const fs::path& dir, orv::ProductType type,
                 char separator) {
  // The compiler of the program lives for the whole run.
  static orv::ImageCompiler compiler;
  auto summary = compiler.Compile_Bin(dir, type, separator);

  const orv::ImageLayout layout = orv::image_layout(type);
  static Guarded knx(orv::kKnxTableSize);
  static Guarded modbus(orv::kModbusBlockSize);
  knx.reset();
  modbus.reset();
  auto knx_counts = orv::compile_knx_table(paths.knx_access, type, separator, knx.inner());
  check(knx.guards_intact(), "a write outside the KNX object table");
  std::optional<orv::ModbusMaster> master = orv::modbus_master_of(type);
  if (master) {
    const fs::path& doc = *master == orv::ModbusMaster::Rtu ? paths.modbus_rtu : paths.modbus_tcp;
    auto counts = orv::compile_modbus_block(doc, type, modbus.inner());
    check(modbus.guards_intact(), "a write outside the Modbus request block");
    if (counts) check(counts->request_count <= 1024, "more than 1024 Modbus records");
  }

  // A second compiler that last compiled an empty configuration: whatever the one above kept
  // of the previous input would show as a difference.
  static orv::ImageCompiler other;
  static const fs::path empty = [] {
    const fs::path e = folder() / "empty";
    fs::create_directories(e);
    return e;
  }();
  check(other.Compile_Bin(empty, type, separator).ok(), "the empty configuration fails");
  auto again = other.Compile_Bin(dir, type, separator);
  check(again.ok() == summary.ok(), "a compiler answers otherwise after another input");
  if (!summary) {
    check(compiler.image().empty(), "a failed compilation keeps an image");
    return;
  }
  const auto image = compiler.image();
  check(image.size() == orv::image_length(type) && summary->length == image.size(), "length");
  const auto other_image = other.image();
  check(std::equal(image.begin(), image.end(), other_image.begin(), other_image.end()),
        "an earlier compilation survives in the image");
  check(summary->knx_objects <= 1024 && summary->modbus_requests <= 1024, "more than 1024");

  // The general parameter block: its sum and counts.
  const auto record = image.subspan(layout.par_gen_block, orv::Par_Gen_Record_Size);
  check(orv::get_u32(image, layout.par_gen_block + orv::Par_Gen_Record_Size) ==
            orv::additive_sum(record),
        "the sum does not match");
  check(orv::get_u32(record, orv::par_gen_field::Knx_Write_Objects) == summary->knx_objects,
        "KNX count");

  // The KNX object table: what the block compiler produced, nothing after the count.
  check(knx_counts.ok() && knx_counts->knx_in_write == summary->knx_objects, "KNX table count");
  const auto table = image.subspan(layout.knx_table, orv::kKnxTableSize);
  check(std::equal(table.begin(), table.end(), knx.inner().begin()), "KNX table differs");
  check(orv::decode_knx_table(table).size() <= summary->knx_objects, "a record past the count");

  if (layout.has_modbus_block) {
    const auto block = image.subspan(layout.modbus_block, orv::kModbusBlockSize);
    check(std::equal(block.begin(), block.end(), modbus.inner().begin()), "Modbus block differs");
    check(orv::get_u32(record, orv::par_gen_field::Request_Count) == summary->modbus_requests,
          "request count");
    const auto decoded = *master == orv::ModbusMaster::Rtu ? orv::decode_modbus_rtu_block(block)
                                                           : orv::decode_modbus_tcp_block(block);
    check(decoded.size() <= summary->modbus_requests, "a request record past the count");
  } else {
    check(summary->modbus_requests == 0, "requests in a type without Modbus block");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::array<std::string_view, 3> parts;
  std::size_t count = 0;
  while (count < parts.size()) {
    const std::size_t at = rest.find(kSeparator);
    parts[count++] = rest.substr(0, at);
    if (at == std::string_view::npos) break;
    rest.remove_prefix(at + kSeparator.size());
  }

  const fs::path& dir = folder();
  const orv::DocumentPaths paths = orv::Set_Files(dir);
  const orv::ProductType image_type = kImageTypes[selector % std::size(kImageTypes)];
  const orv::ProductType window_type = kWindowTypes[(selector >> 3) % std::size(kWindowTypes)];
  const char separator = (selector & 0x80) ? ',' : '.';
  put(paths.par_gen, count > 0 && !parts[0].empty() ? &parts[0] : nullptr);
  put(paths.knx_access, count > 1 ? &parts[1] : nullptr);
  const std::string_view* modbus = count > 2 ? &parts[2] : nullptr;
  put(paths.modbus_rtu,
      orv::modbus_master_of(image_type) == orv::ModbusMaster::Rtu ? modbus : nullptr);
  put(paths.modbus_tcp,
      orv::modbus_master_of(image_type) == orv::ModbusMaster::Tcp ? modbus : nullptr);

  static const orv::TextTable texts;
  check_par_gen_window(paths, image_type, texts);
  check_knx_window(paths, window_type, separator, texts);
  check_modbus_window(paths, image_type, texts);
  check_image(paths, dir, image_type, separator);
  return 0;
}
