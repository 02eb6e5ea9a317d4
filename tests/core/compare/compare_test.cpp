/*
 * Tests compare_sides and difference_text by building two product configurations in memory,
 * writing each as documents into a temporary folder, and checking the exact difference lines, in
 * order. Config holds three KNX rows and, for types with a Modbus master, two read requests and
 * one write request. Each test edits a copy of the configuration and compares it with the
 * original, loading the first side as a folder and the second as a folder or as the image that
 * folder compiles to. An image side carries no mnemonics or disabled rows, so some cases expect
 * other lines from an image. The last tests check that check_image, load_image_file, load_path and
 * load_folder refuse input of another type, damaged, oversized, missing or uncompilable input.
 */
#include "core/compare/compare.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/image/image_compiler.h"
#include "core/image/par_gen_block.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/parameters/par_gen_document.h"
#include "core/projects/projects.h"
#include "support/knx_rows.h"
#include "support/temp_dir.h"

namespace orv::compare {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using knx::object_row;

// Builds a request with the same fixed values on both sides of a comparison, so any difference
// comes from a test's edit. Which fields are filled follows the family and the list: TCP adds an
// address and port, a write request adds its three write flags.
ModbusRequest request(bool tcp, bool write, std::string slave, std::string address,
                      std::string position) {
  ModbusRequest q;
  if (tcp) {
    q.ip_address = "10.0.0.7";
    q.port = "502";
  }
  q.slave_id = std::move(slave);
  q.type = "Holding Register";
  q.address = std::move(address);
  q.npoint = "2";
  q.poll_time = "1000";
  q.max_error = "3";
  q.position = std::move(position);
  q.bit = "0";
  q.swap = "N";
  // Only the serial family gets a word swap; on TCP it stays empty, which is why the field cases
  // edit swap_word only for type 1.
  if (!tcp) q.swap_word = "N";
  if (write) {
    q.use_fc1516 = "N";
    q.on_change = "Y";
    q.on_cmd = "N";
  }
  q.mnemonic = "Request";
  return q;
}

// A configuration as the windows hold it.
struct Config {
  // The fixed values here appear in the expected lines: read request 1 is slave 1, address 100,
  // position 10, and the write request is slave 1, address 200, position 20. The Modbus lists stay
  // empty for a type that modbus_master_of gives no master.
  explicit Config(ProductType t) : type(t), par_gen(t) {
    knx = {object_row("1/2/3", "0", "Hall light"), object_row("1/2/4", "2", "Hall status"),
           object_row("2/0/1", "4", "Temperature")};
    // Only the third row runs on a timer, so row 2 has no poll time of its own; an edit that turns
    // its timer on is therefore reported as "Poll Time: - → 250".
    knx[2].on_timer = "Y";
    knx[2].poll_time = "500";
    if (const auto master = modbus_master_of(type)) {
      const bool tcp = *master == ModbusMaster::Tcp;
      modbus.read = {request(tcp, false, "1", "100", "10"), request(tcp, false, "2", "7", "14")};
      modbus.write = {request(tcp, true, "1", "200", "20")};
    }
  }
  ProductType type;
  ParGenValues par_gen;
  std::vector<knx::ObjectRow> knx;
  ModbusAccess modbus;

  // Writes the three documents under dir/name, choosing the Modbus file name by the family. The
  // folder side and the image side are both made from this folder, so they start from the same
  // documents.
  fs::path write(const TempDir& dir, const std::string& name) const {
    dir.write(name + "/" + kParGenFile, par_gen_xml(par_gen));
    dir.write(name + "/" + kKnxAccessFile, knx::document_text(knx, knx::window_setup(type)));
    if (const auto master = modbus_master_of(type)) {
      dir.write(name + "/" + (*master == ModbusMaster::Rtu ? kModbusRtuFile : kModbusTcpFile),
                modbus_access_xml(modbus, type));
    }
    return dir.path() / name;
  }
};

// A load failure is recorded without ending the test, and an empty Side is returned so the
// remaining cases still run.
Side folder(const Config& c, const TempDir& dir, const std::string& name) {
  auto side = load_folder(c.write(dir, name), c.type);
  if (!side) ADD_FAILURE() << side.error().message;
  return side ? *side : Side{};
}

// The same configuration as an image: what the folder compiles to, without its documents.
Side image(const Config& c, const TempDir& dir, const std::string& name) {
  auto compiled = compile_image(c.write(dir, name), c.type, '.');
  EXPECT_TRUE(compiled) << compiled.error().message;
  // Only the compiled bytes reach image_side; nothing from the documents goes with them, so this
  // side cannot hold mnemonics.
  auto side = image_side(compiled->bytes, name, SideKind::Image, c.type);
  EXPECT_TRUE(side) << side.error().message;
  return *side;
}

// Side A is always a folder; B is a folder or an image depending on `folders`. Both sides go into
// one temporary directory under "a" and "b", and the directory is removed when the function
// returns.
Comparison compare(const Config& a, const Config& b, bool folders = true) {
  TempDir dir;
  const TextTable texts;
  const Side sa = folder(a, dir, "a");
  const Side sb = folders ? folder(b, dir, "b") : image(b, dir, "b");
  return compare_sides(sa, sb, a.type, texts);
}

// Each difference is rendered with the labels "A" and "B" in the order compare_sides produced, so
// every expectation below checks the order as well as the text.
std::vector<std::string> lines(const Comparison& c) {
  const TextTable texts;
  std::vector<std::string> out;
  for (const Difference& d : c.differences)
    out.push_back(difference_text(d, c.type, texts, "A", "B"));
  return out;
}

// Each product type, including 1001 and 1003, must match itself both as two folders and as a
// folder against its own image.
TEST(Compare, SameConfigurationHasNoDifference) {
  for (ProductType type : {1, 2, 3, 4, 1001, 1003}) {
    const Config c(type);
    const Comparison folders = compare(c, c);
    // The streamed message is evaluated only when the expectation fails, so front() is called only
    // when at least one line exists.
    EXPECT_TRUE(folders.differences.empty()) << type << ": " << lines(folders).front();
    EXPECT_TRUE(compare(c, c, false).differences.empty()) << type;
  }
}

// Every field of a KNX object: one edit of row 2 ("1/2/4") and the difference it must give.
struct KnxCase {
  const char* name;
  std::function<void(knx::ObjectRow&)> edit;
  // An empty list means the edit must not count as a difference at all.
  std::vector<std::string> expected;  // the lines, in order
  // Against an image, when it differs: an image holds no mnemonic.
  std::optional<std::vector<std::string>> from_image = std::nullopt;
};

// Every case edits row 2 of a type 4 configuration. The destination address identifies an object,
// so editing it turns one object into two one-sided ones instead of a field change. Spellings that
// compile to the same bytes, such as "write" or blanks around the source address, give no line,
// while a leading blank before "Write" compiles as Read.
TEST(Compare, EachKnxFieldInTheWindowsWords) {
  const std::vector<KnxCase> cases = {
      {"source address",
       [](auto& r) { r.source_address = "1.1.9"; },
       {"KNX Set Access 1/2/4 (row 2): Source Add: 1.1.1 → 1.1.9"}},
      {"APCI",
       [](auto& r) { r.apci = "Read"; },
       {"KNX Set Access 1/2/4 (row 2): APCI: Write → Read"}},
      {"APCI as a number",
       [](auto& r) { r.apci = "300"; },
       {"KNX Set Access 1/2/4 (row 2): APCI: Write → 300"}},
      {"priority",
       [](auto& r) { r.priority = "Normal"; },
       {"KNX Set Access 1/2/4 (row 2): Priority: Low → Normal"}},
      {"format",
       [](auto& r) { r.format = "Swap16"; },
       {"KNX Set Access 1/2/4 (row 2): Format: None → Swap16"}},
      {"multiplication factor",
       [](auto& r) { r.multiplication_factor = "0,5"; },
       {"KNX Set Access 1/2/4 (row 2): Mul. Factor: 1 → 0.5"}},
      {"extended",
       [](auto& r) { r.extended = "Y"; },
       {"KNX Set Access 1/2/4 (row 2): Extended: N → Y"}},
      {"retest", [](auto& r) { r.retest = "Y"; }, {"KNX Set Access 1/2/4 (row 2): ReTest: N → Y"}},
      {"on command",
       [](auto& r) { r.on_command = "Y"; },
       {"KNX Set Access 1/2/4 (row 2): OnCMD: N → Y"}},
      {"on change",
       [](auto& r) { r.on_change = "N"; },
       {"KNX Set Access 1/2/4 (row 2): OnChange: Y → N"}},
      {"on timer with its poll time",
       [](auto& r) {
         // The timer switch and its poll time give two lines, the switch first.
         r.on_timer = "Y";
         r.poll_time = "250";
       },
       {"KNX Set Access 1/2/4 (row 2): OnTimer: N → Y",
        "KNX Set Access 1/2/4 (row 2): Poll Time: - → 250"}},
      {"poll time without the timer: the gateway does not see it",
       [](auto& r) { r.poll_time = "250"; },
       {}},
      {"position",
       [](auto& r) { r.position = "14"; },
       {"KNX Set Access 1/2/4 (row 2): Position: 2 → 14"}},
      {"bit mode",
       [](auto& r) {
         // Bit mode 3 with length 1 changes two fields, so two lines are expected, one for the bit
         // mode and one for the length.
         r.bit_mode = "3";
         r.length = "1";
       },
       {"KNX Set Access 1/2/4 (row 2): Bit Mode: No → 3",
        "KNX Set Access 1/2/4 (row 2): Length: 2 → 1"}},
      {"length", [](auto& r) { r.length = "4"; }, {"KNX Set Access 1/2/4 (row 2): Length: 2 → 4"}},
      {"time-out",
       [](auto& r) { r.timeout = "100"; },
       {"KNX Set Access 1/2/4 (row 2): TimeOut: 0 → 100"}},
      {"an individual destination is another object",
       [](auto& r) { r.destination_address = "1.1.4"; },
       {"KNX Set Access 1/2/4 (row 2, \"Hall status\"): only in A",
        "KNX Set Access 1.1.4 (row 2, \"Hall status\"): only in B"},
       std::vector<std::string>{"KNX Set Access 1/2/4 (row 2, \"Hall status\"): only in A",
                                "KNX Set Access 1.1.4 (row 2): only in B"}},
      {"spelling the image does not keep",
       [](auto& r) {
         // Each value here is another spelling of the value row 2 already holds, so neither side
         // sees a change.
         r.apci = "write";
         r.source_address = " 1.1.1 ";
         r.priority = "Low";
       },
       {}},
      {"a blank before the APCI is no Write for the compiler",
       [](auto& r) { r.apci = " Write"; },
       {"KNX Set Access 1/2/4 (row 2): APCI: Write → Read"}},
  };
  for (const KnxCase& k : cases) {
    const Config a(4);
    Config b(4);
    // Index 1 is row 2, the "1/2/4" object that every expected line names.
    k.edit(b.knx[1]);
    const Comparison c = compare(a, b);
    EXPECT_EQ(lines(c), k.expected) << k.name;
    // In every case here, same_behaviour holds exactly when no line is expected.
    EXPECT_EQ(c.same_behaviour(), k.expected.empty()) << k.name;
    // From an image the same lines (no documents on that side).
    EXPECT_EQ(lines(compare(a, b, false)), k.from_image.value_or(k.expected))
        << k.name << " (image)";
  }
}

TEST(Compare, GeneralParametersByBoxAndLabel) {
  struct Case {
    ProductType type;
    std::function<void(ParGenValues&)> edit;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {4,
       [](auto& v) { v.set_text("KNX_ID_DEV", "1.1.7"); },
       {"Set Communication, KNX, ID Device: 1.1.200 → 1.1.7"}},
      {4,
       [](auto& v) { v.set_text("Modbus_TCP_Slave_IP4", "6"); },
       {"Set Communication, Modbus TCP Slave, IP ADDRESS: 192.168.0.5 → 192.168.0.6"}},
      {4,
       [](auto& v) { v.set_text("Modbus_TCP_Slave_SM3", "0"); },
       {"Set Communication, Modbus TCP Slave, SUBNET Mask: 255.255.255.0 → 255.255.0.0"}},
      {4,
       [](auto& v) { v.set_checked("Modbus_TCP_Slave_EN_GAT", true); },
       {"Set Communication, Modbus TCP Slave, GATEWAY: off → 192.168.0.1"}},
      {4, [](auto& v) { v.set_text("Modbus_TCP_Slave_GAT1", "10"); }, {}},
      {4,
       [](auto& v) { v.set_text("Modbus_TCP_Slave_Port", "1502"); },
       {"Set Communication, Modbus TCP Slave, Port: 502 → 1502"}},
      {4,
       [](auto& v) {
         // Switching the diagnostic on and setting its register gives a single line, "off → 40",
         // instead of one line per field.
         v.set_checked("Modbus_TCP_Slave_EN_DIAGNOSTIC", true);
         v.set_text("Modbus_TCP_Slave_DIAGNOSTIC_REG", "40");
       },
       {"Set Communication, Modbus TCP Slave, Diagnostic: off → 40"}},
      {4,
       [](auto& v) { v.set_checked("Modbus_TCP_Slave_Read_Input_Register", true); },
       {"Set Communication, Modbus TCP Slave, Read with Input Register / Status Function: N → Y"}},
      {1,
       [](auto& v) { v.set_list_index("ModbusM_BAUDRATE", 3); },
       {"Set Communication, Modbus Master, Baudrate: 115200 → 9600"}},
      {1,
       [](auto& v) { v.set_list_index("ModbusM_Type", 1); },
       {"Set Communication, Modbus Master, Modbys Type: RTU → Ascii"}},
      {2,
       [](auto& v) { v.set_text("MODBUS_SLAVE_IDDEVICE", "11"); },
       {"Set Communication, Modbus Slave, ID Device: 10 → 11"}},
      {2,
       [](auto& v) { v.set_list_index("MODBUS_SLAVE_PARITY", 2); },
       {"Set Communication, Modbus Slave, Parity: NONE → EVEN"}},
      {3,
       [](auto& v) { v.set_text("Modbus_TCP_Master_Cyclic", "250"); },
       {"Set Communication, Modbus TCP Master, Cyclic Delay (ms): 100 → 250"}},
      {3,
       [](auto& v) { v.set_text("Modbus_TCP_Master_IP1", "10"); },
       {"Set Communication, Modbus TCP Master, IP ADDRESS: 192.168.0.5 → 10.168.0.5"}},
  };
  for (const Case& k : cases) {
    const Config a(k.type);
    Config b(k.type);
    k.edit(b.par_gen);
    // The type and the count of expected lines in the message tell which case failed.
    EXPECT_EQ(lines(compare(a, b)), k.expected) << k.type << " " << k.expected.size();
  }
}

// Every field of a Modbus request, for both families and both lists.
TEST(Compare, EachModbusFieldInTheWindowsWords) {
  struct Case {
    ProductType type;
    bool write;
    // A pointer to a string member of ModbusRequest, so one table can edit any field of either
    // list.
    std::string ModbusRequest::*cell;
    std::string value;
    std::string expected;
  };
  using R = ModbusRequest;
  // The prefixes show how a request is named: serial requests by slave and address, TCP requests
  // also by IP address and under another window title. Every prefix says row 1 because each edit
  // hits the first request of its list.
  const std::string rtu_read = "Set Modbus Access, Modbus Read slave 1, address 100 (row 1): ";
  const std::string rtu_write = "Set Modbus Access, Modbus Write slave 1, address 200 (row 1): ";
  const std::string tcp_read =
      "Set Modbus TCP Master Access, Modbus Read 10.0.0.7 slave 1, address 100 (row 1): ";
  const std::string tcp_write =
      "Set Modbus TCP Master Access, Modbus Write 10.0.0.7 slave 1, address 200 (row 1): ";
  const std::vector<Case> cases = {
      {1, false, &R::type, "Input Register", rtu_read + "Type: Holding Register → Input Register"},
      {1, false, &R::npoint, "4", rtu_read + "NPoint: 2 → 4"},
      {1, false, &R::poll_time, "500", rtu_read + "Poll Time: 1000 → 500"},
      {1, false, &R::max_error, "9", rtu_read + "Max Error: 3 → 9"},
      {1, false, &R::position, "30", rtu_read + "Position: 10 → 30"},
      {1, false, &R::swap, "Y", rtu_read + "Swap: N → Y"},
      {1, false, &R::swap_word, "Y", rtu_read + "Swap Word: N → Y"},
      {1, true, &R::npoint, "1", rtu_write + "NPoint: 2 → 1"},
      {1, true, &R::on_change, "N", rtu_write + "On Change: Y → N"},
      {1, true, &R::on_cmd, "Y", rtu_write + "On CMD: N → Y"},
      {1, true, &R::type, "Coil Status", rtu_write + "Type: Holding Register → Coil Status"},
      {3, false, &R::port, "1502", tcp_read + "Port: 502 → 1502"},
      {3, false, &R::bit, "3", tcp_read + "Start Bit: 0 → 3"},
      {3, false, &R::swap, "Y", tcp_read + "Swap: N → Y"},
      {3, true, &R::poll_time, "2000", tcp_write + "Poll Time: 1000 → 2000"},
      {3, true, &R::max_error, "0", tcp_write + "Max Error: 3 → 0"},
      {3, true, &R::position, "40", tcp_write + "Position: 20 → 40"},
  };
  for (const Case& k : cases) {
    const Config a(k.type);
    Config b(k.type);
    (k.write ? b.modbus.write : b.modbus.read)[0].*k.cell = k.value;
    const auto got = lines(compare(a, b));
    // Asserting a single line first makes the front() below valid.
    ASSERT_EQ(got.size(), 1u) << k.expected << (got.empty() ? "" : " / " + got.front());
    EXPECT_EQ(got.front(), k.expected);
  }
}

// Both sides first get a one-point write request, so that the FC 15/16 flag is the only field that
// differs between them, and the expected line shows it is reported.
TEST(Compare, UseFc1516OfOnePointWrite) {
  const Config a(3);
  Config b(3);
  for (Config* c : {const_cast<Config*>(&a), &b})
    c->modbus.write[0].npoint = "1";
  b.modbus.write[0].use_fc1516 = "Y";
  EXPECT_EQ(lines(compare(a, b)),
            std::vector<std::string>{"Set Modbus TCP Master Access, Modbus Write 10.0.0.7 slave "
                                     "1, address 200 (row 1): Use FC 15/16: N → Y"});
}

// Objects are matched by destination address, not by row, so swapping two rows only gives "moved"
// lines and leaves same_behaviour true.
TEST(Compare, MovedRowsAreNoChangeOfTheDevice) {
  const Config a(4);
  Config b(4);
  std::swap(b.knx[0], b.knx[1]);
  const Comparison c = compare(a, b);
  EXPECT_EQ(lines(c),
            (std::vector<std::string>{"KNX Set Access 1/2/3: moved from row 1 to row 2",
                                      "KNX Set Access 1/2/4: moved from row 2 to row 1"}));
  EXPECT_TRUE(c.same_behaviour());
}

// The expected order is moves first, then objects only in A, then objects only in B.
// device_differences counts the two one-sided objects and not the two moves.
TEST(Compare, ObjectsOnOneSide) {
  const Config a(4);
  Config b(4);
  b.knx.erase(b.knx.begin());  // 1/2/3 gone, the others one row up
  b.knx.push_back(object_row("5/5/5", "40", "New"));
  const Comparison c = compare(a, b);
  EXPECT_EQ(lines(c), (std::vector<std::string>{
                          "KNX Set Access 1/2/4: moved from row 2 to row 1",
                          "KNX Set Access 2/0/1: moved from row 3 to row 2",
                          "KNX Set Access 1/2/3 (row 1, \"Hall light\"): only in A",
                          "KNX Set Access 5/5/5 (row 3, \"New\"): only in B",
                      }));
  EXPECT_FALSE(c.same_behaviour());
  EXPECT_EQ(c.device_differences(), 2u);

  // A request of the Modbus master on one side.
  const Config m(1);
  Config n(1);
  // Dropping the last read request leaves slave 2, address 7 only in A, named by its row and
  // mnemonic.
  n.modbus.read.pop_back();
  EXPECT_EQ(
      lines(compare(m, n)),
      std::vector<std::string>{
          "Set Modbus Access, Modbus Read slave 2, address 7 (row 2, \"Request\"): only in A"});
}

// Two rows share destination 1/2/3, so the match is decided by content. The row that is equal on
// both sides pairs first and is reported as moved; the edited row pairs with what remains and is
// reported as "row 2 → 1" with its priority change.
TEST(Compare, TwoObjectsOfOneAddressPairTheEqualOnesFirst) {
  Config a(4);
  a.knx[1].destination_address = "1/2/3";
  Config b = a;
  std::swap(b.knx[0], b.knx[1]);
  b.knx[0].priority = "Urgent";  // was row 2, now row 1
  // Row 1 of A is row 2 of B unchanged; row 2 of A is row 1 of B with another priority.
  EXPECT_EQ(lines(compare(a, b)),
            (std::vector<std::string>{"KNX Set Access 1/2/3: moved from row 1 to row 2",
                                      "KNX Set Access 1/2/3 (row 2 → 1): Priority: Low → Urgent"}));
}

// Disabled rows take no row number: after the spare is inserted, B's enabled rows are still 1/2/3
// and 1/2/4 in rows 1 and 2, so no move is reported. Disabling 2/0/1 makes it one-sided in both
// directions. device_differences is 1, the enabled 2/0/1 missing from B; the mnemonic change and
// the disabled rows do not count.
TEST(Compare, MnemonicsAndDisabledRowsOnlyBetweenFolders) {
  const Config a(4);
  Config b(4);
  b.knx[0].mnemonic = "Hall ceiling";
  knx::ObjectRow spare = object_row("7/7/7", "60", "Spare");
  spare.enable = "N";
  b.knx.insert(b.knx.begin() + 1, spare);
  b.knx[3].enable = "N";  // 2/0/1: now disabled
  const Comparison c = compare(a, b);
  EXPECT_EQ(lines(c), (std::vector<std::string>{
                          "KNX Set Access 1/2/3 (row 1): Mnemonic: Hall light → Hall ceiling",
                          "KNX Set Access 2/0/1 (row 3, \"Temperature\"): only in A",
                          "KNX Set Access 7/7/7 (disabled row, \"Spare\"): only in B",
                          "KNX Set Access 2/0/1 (disabled row, \"Temperature\"): only in B",
                      }));
  EXPECT_EQ(c.device_differences(), 1u);
  // Against an image neither mnemonics nor disabled rows can be compared.
  EXPECT_EQ(lines(compare(a, b, false)),
            std::vector<std::string>{"KNX Set Access 2/0/1 (row 3, \"Temperature\"): only in A"});
}

// A truthy Status from check_image carries a refusal message. Images of types 1 to 4 read as
// another type of the same length are refused by their content, while 4 read as 3 is refused first
// by its length. Each image must also pass when checked as the type it was made for.
TEST(Compare, ImagesThatAreNotOfTheTypeAreRefused) {
  TempDir dir;
  struct Case {
    const char* name;
    ProductType made;
    ProductType read;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"type 2 read as 4", 2, 4, "not an image of product type 4"},
      {"type 4 read as 2", 4, 2, "not an image of product type 2"},
      {"type 1 read as 3", 1, 3, "not an image of product type 3"},
      {"type 3 read as 1", 3, 1, "not an image of product type 1"},
      {"type 4 read as 3 (another length)", 4, 3, "the image holds 26624 bytes"},
  };
  for (const Case& k : cases) {
    Config c(k.made);
    c.par_gen.set_text("KNX_ID_DEV", "1.1.5");
    auto compiled = compile_image(c.write(dir, k.name), k.made, '.');
    ASSERT_TRUE(compiled);
    const Status st = check_image(compiled->bytes, k.read);
    ASSERT_TRUE(st) << k.name;
    EXPECT_NE(st->message.find(k.reason), std::string::npos) << k.name << ": " << st->message;
    EXPECT_FALSE(check_image(compiled->bytes, k.made)) << k.name;
  }
}

// A single flipped bit in the general parameter block makes the stored sum disagree, and the
// message reports the sum.
TEST(Compare, DamagedImagesAreRefused) {
  TempDir dir;
  auto compiled = compile_image(Config(4).write(dir, "c"), 4, '.');
  ASSERT_TRUE(compiled);
  std::vector<uint8_t> bytes = compiled->bytes;
  bytes[24576 + 40] ^= 1;
  EXPECT_NE(check_image(bytes, 4)->message.find("sum is"), std::string::npos);

  // A count beyond the table, the sum made to agree.
  bytes = compiled->bytes;
  // An object count of 2000 is written at the offset the expected message shows is read as the
  // count. The sum stored right after the record is then recomputed over the record's bytes, so
  // the sum check passes and the count check has to report.
  put_u32(bytes, 24576 + 456, 2000);
  put_u32(bytes, 24576 + Par_Gen_Record_Size,
          additive_sum(std::span<const uint8_t>(bytes).subspan(24576, Par_Gen_Record_Size)));
  EXPECT_NE(check_image(bytes, 4)->message.find("counts 2000 KNX objects"), std::string::npos);

  // A file longer than an image is not read.
  dir.write("big.bin", std::string(1 << 20, '\0'));
  auto side = load_image_file(dir.path() / "big.bin", 4);
  ASSERT_FALSE(side);
  EXPECT_NE(side.error().message.find("holds 1048576 bytes"), std::string::npos);
  EXPECT_FALSE(load_path(dir.path() / "missing", 4));
}

// The KNX document is cut off after its opening tags, so the folder cannot compile; the error
// names the folder "bad".
TEST(Compare, AFolderThatDoesNotCompileCannotBeRead) {
  TempDir dir;
  dir.write("bad/KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Write>");
  auto side = load_folder(dir.path() / "bad", 4);
  ASSERT_FALSE(side);
  EXPECT_NE(side.error().message.find("bad"), std::string::npos);
}

}  // namespace
}  // namespace orv::compare
