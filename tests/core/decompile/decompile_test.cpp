#include "core/decompile/decompile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/image/image_compiler.h"
#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "core/image/par_gen_block.h"
#include "core/modbus/modbus_check.h"
#include "core/parameters/par_gen_checks.h"
#include "core/projects/projects.h"
#include "core/text/text_table.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Random configurations as a user makes them in the windows: every value in its window's range,
// written in the spellings the windows accept ("write", "0x10", blanks around an address),
// disabled rows and mnemonics included.
class Generator {
 public:
  // Seeding a std::mt19937 makes every draw sequence, and so every generated configuration,
  // reproducible from the seed.
  explicit Generator(unsigned seed) : rng_(seed) {}

  // Both bounds are included, so num(0, 7) gives any of eight values.
  int num(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // True for about `percent` out of 100 draws: chance(0) is never true and chance(100) is always
  // true.
  bool chance(int percent) { return num(1, 100) <= percent; }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    // `items` must not be empty, since the index range is 0 to size minus 1.
    return items[static_cast<std::size_t>(num(0, static_cast<int>(items.size()) - 1))];
  }

  // A number as the user may type it.
  std::string number(int v) {
    // About 15% of non-negative values come out in hexadecimal, as "0x" with upper-case digits or
    // "$" with lower case; 255 becomes "0xFF" or "$ff". Negative values are always decimal.
    if (v >= 0 && chance(15)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, chance(50) ? "0x%X" : "$%x", static_cast<unsigned>(v));
      return buf;
    }
    return std::to_string(v);
  }
  std::string yn() { return chance(50) ? "Y" : "N"; }

  ParGenValues par_gen(ProductType type) {
    ParGenValues v(type);
    // One ID in five gets a leading blank, a spelling the windows accept.
    v.set_text("KNX_ID_DEV", (chance(20) ? " " : "") + std::to_string(num(1, 15)) + "." +
                                 std::to_string(num(0, 15)) + "." + std::to_string(num(0, 255)));
    // Sets the four octets of IP address, subnet mask and gateway under the prefix p, each octet
    // in 0 to 255 and possibly in hexadecimal, then enables the gateway 60% of the time.
    auto octets = [&](const std::string& p) {
      for (int i = 1; i <= 4; ++i) {
        for (const char* part : {"IP", "SM", "GAT"}) {
          v.set_text(std::string(p).append(part).append(std::to_string(i)), number(num(0, 255)));
        }
      }
      v.set_checked(p + "EN_GAT", chance(60));
    };
    switch (base_type(type)) {
      case 1:
        v.set_list_index("ModbusM_SERIAL", num(0, 1));
        v.set_list_index("ModbusM_BAUDRATE", num(0, 7));
        v.set_list_index("ModbusM_PARITY", num(0, 2));
        // The stop bits are drawn only when the parity index is 0 and are otherwise forced to 0;
        // the data bits below depend in the same way on the Type index.
        v.set_list_index("ModbusM_STOPBITS", v.list_index("ModbusM_PARITY") == 0 ? num(0, 1) : 0);
        v.set_list_index("ModbusM_Type", num(0, 1));
        v.set_list_index("ModbusM_DATABITS", v.list_index("ModbusM_Type") == 1 ? num(0, 1) : 1);
        v.set_text("ModbusM_TIMEOUT", number(num(0, 100000)));
        v.set_text("ModbusM_CYCLIC", number(num(0, 10000)));
        octets("Modbus_TCP_Slave_");
        break;
      case 2:
        v.set_list_index("MODBUS_SLAVE_SERIAL", num(0, 1));
        v.set_list_index("MODBUS_SLAVE_BAUDRATE", num(0, 7));
        v.set_list_index("MODBUS_SLAVE_PARITY", num(0, 2));
        v.set_list_index("MODBUS_SLAVE_STOPBITS",
                         v.list_index("MODBUS_SLAVE_PARITY") == 0 ? num(0, 1) : 0);
        v.set_text("MODBUS_SLAVE_IDDEVICE", number(num(1, 247)));
        v.set_checked("MODBUS_SLAVE_EN_DIAGNOSTIC", chance(50));
        v.set_text("MODBUS_SLAVE_DIAGNOSTIC_REG", number(num(0, 1438)));
        octets("Modbus_TCP_Slave_");
        break;
      case 3:
        v.set_text("Modbus_TCP_Master_TimeOut", number(num(0, 100000)));
        v.set_text("Modbus_TCP_Master_Cyclic", number(num(0, 10000)));
        octets("Modbus_TCP_Master_");
        break;
      case 4: {
        int port = num(0, 65535);
        // A drawn port of 10000 is replaced by 502, so 10000 is never written as the port.
        if (port == 10000) port = 502;
        v.set_text("Modbus_TCP_Slave_Port", number(port));
        v.set_checked("Modbus_TCP_Slave_EN_DIAGNOSTIC", chance(50));
        v.set_text("Modbus_TCP_Slave_DIAGNOSTIC_REG", number(num(0, 1438)));
        v.set_checked("Modbus_TCP_Slave_Read_Input_Register", chance(50));
        octets("Modbus_TCP_Slave_");
        break;
      }
      default:
        break;
    }
    return v;
  }

  // `max_num_byte` bounds where the object's data may lie. Values are spelled in the variants the
  // windows take (" y", "write", upper-case formats, commas as decimal marks), and the poll time
  // is filled even with the timer off.
  knx::ObjectRow object(int max_num_byte) {
    knx::ObjectRow r;
    r.enable = chance(85) ? (chance(90) ? "Y" : " y") : "N";
    r.source_address = std::to_string(num(0, 15)) + "." + std::to_string(num(0, 15)) + "." +
                       std::to_string(num(0, 255));
    if (chance(70)) {
      r.destination_address = std::to_string(num(0, 31)) + "/" + std::to_string(num(0, 7)) + "/" +
                              std::to_string(num(0, 255));
    } else {
      r.destination_address = std::to_string(num(0, 15)) + "." + std::to_string(num(0, 15)) + "." +
                              std::to_string(num(0, 255));
    }
    r.apci = pick<std::string>({"Read", "Write", "write", "READ", std::to_string(num(0, 1023))});
    r.priority = pick<std::string>({"System", "Urgent", "Normal", "Low"});
    r.format = std::string(knx::kFormatChoices[static_cast<std::size_t>(num(0, 7))]);
    if (chance(20)) {
      for (char& c : r.format)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    r.multiplication_factor =
        pick<std::string>({"", "", "1", "0.5", "2,5", "-3.25", "1e3", "0.1", "100"});
    r.extended = yn();
    r.retest = yn();
    r.on_command = yn();
    r.on_change = yn();
    r.on_timer = yn();
    r.poll_time = r.on_timer == "Y" ? number(num(1, 100000000)) : (chance(50) ? "" : "500");
    const bool bits = chance(30);
    const bool extended = r.extended == "Y";
    if (bits) {
      const int bit = num(0, 7);
      r.bit_mode = std::to_string(bit);
      const int length = num(1, extended ? 255 : 112);
      r.length = number(length);
      // The bytes a bit-mode object spans, rounded up: bit 5 with length 12 gives (5 + 12 + 7) / 8
      // = 3, so the position is drawn from 0 to max_num_byte minus 3.
      const int size = (bit + length + 7) / 8;
      r.position = std::to_string(num(0, max_num_byte - size));
    } else {
      r.bit_mode = chance(80) ? "No" : "no";
      const int length = num(1, extended ? 255 : 14);
      r.length = number(length);
      r.position = std::to_string(num(0, max_num_byte - length));
    }
    r.timeout = number(num(0, 100000000));
    r.mnemonic = chance(50) ? "" : "object \"" + std::to_string(num(0, 999)) + "\" <&>";
    return r;
  }

  // Draws a request whose type comes from the family's and list's own items. The point limits and
  // positions below keep its data inside the exchange area.
  ModbusRequest request(ModbusMaster master, ModbusList list) {
    const bool read = list == ModbusList::Read;
    const bool tcp = master == ModbusMaster::Tcp;
    ModbusRequest q;
    q.enable = chance(85) ? "Y" : "N";
    if (tcp) {
      q.ip_address = std::to_string(num(0, 255)) + "." + std::to_string(num(0, 255)) + "." +
                     std::to_string(num(0, 255)) + "." + std::to_string(num(0, 255));
      q.port = number(num(0, 65535));
    }
    q.slave_id = number(num(1, 247));
    const auto& types = modbus_layout(master, list).type_items;
    q.type =
        std::string(types[static_cast<std::size_t>(num(0, static_cast<int>(types.size()) - 1))]);
    // Whether the type counts in bits is decided before the upper-casing below, so a spelling such
    // as "COIL STATUS" keeps the bit limits.
    const bool bits = q.type == "Coil Status" || (read && q.type == "Input Status");
    if (chance(15)) {
      for (char& c : q.type)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    q.address = number(num(0, 65535));
    // The point limit depends on the list and on whether the type counts bits: 2000 or 125 for
    // reads, 1968 or 123 for writes.
    const int max_points = read ? (bits ? 2000 : 125) : (bits ? 1968 : 123);
    const int npoint = chance(30) ? 1 : num(1, max_points);
    q.npoint = number(npoint);
    q.poll_time = number(num(read ? 1 : 0, 100000000));
    q.max_error = number(num(0, 100000000));
    if (bits) {
      const int bit = num(0, 7);
      q.bit = std::to_string(bit);
      // Bit data uses about one byte per eight points: 2000 points from bit 7 give (2000 + 7 - 1)
      // / 8 = 250, so the position is at most 1188. Registers take two bytes each, so 125
      // registers allow at most 1439 - 250 = 1189.
      q.position = std::to_string(num(0, 1438 - (npoint + bit - 1) / 8));
    } else {
      q.bit = tcp ? pick<std::string>({"", "0", "3"}) : pick<std::string>({"", "0", "5"});
      q.position = std::to_string(num(0, 1439 - 2 * npoint));
    }
    q.swap = yn();
    if (!tcp) q.swap_word = yn();
    if (!read) {
      q.use_fc1516 = yn();
      q.on_change = yn();
      q.on_cmd = yn();
    }
    q.mnemonic = chance(50) ? "" : "meter " + std::to_string(num(0, 99));
    return q;
  }

 private:
  std::mt19937 rng_;
};

// Writes a generated configuration of `type` that passes every window's check into `folder`.
void write_generated(Generator& g, ProductType type, const fs::path& folder) {
  const TextTable texts;
  ParGenValues values = g.par_gen(type);
  // Draws again until check_par_gen, stopping at the first failure, finds nothing, so the saved
  // general parameters are always accepted.
  while (!check_par_gen(values, texts, CheckMode::FirstFailure).empty())
    values = g.par_gen(type);
  // Now and then a folder without ParGen.xml, as a new configuration is before its first OK.
  if (!g.chance(10)) {
    ASSERT_FALSE(save_par_gen(Set_Files(folder).par_gen, values));
  }

  const knx::WindowSetup setup = knx::window_setup(type);
  std::vector<knx::ObjectRow> rows;
  // One configuration in ten has 300 to 1024 drawn objects, the rest 0 to 40. Each row is checked
  // on its own and dropped if it fails, so fewer rows than drawn can be saved.
  const int objects = g.chance(10) ? g.num(300, 1024) : g.num(0, 40);
  for (int i = 0; i < objects; ++i) {
    knx::ObjectRow r = g.object(setup.Max_Num_Byte);
    std::vector<knx::ObjectRow> one{r};
    if (knx::Controllo_dati(one, setup, '.', texts).empty()) rows.push_back(r);
  }
  ASSERT_FALSE(knx::save_document(Set_Files(folder).knx_access, rows, setup));

  if (const auto master = modbus_master_of(type)) {
    ModbusAccess access;
    for (ModbusList list : {ModbusList::Read, ModbusList::Write}) {
      auto& table = list == ModbusList::Read ? access.read : access.write;
      const int n = g.num(0, 30);
      for (int i = 0; i < n; ++i) {
        const ModbusRequest q = g.request(*master, list);
        // Each request is checked with its 1-based row number in its list and kept only if the
        // check returns nothing.
        if (!check_modbus_request(q, i + 1, *master, list, texts)) table.push_back(q);
      }
    }
    // The lists are checked again as a whole before saving, in case the kept requests conflict
    // with one another.
    ASSERT_TRUE(check_modbus_access(access, type, texts, CheckMode::FirstFailure).empty());
    const DocumentPaths paths = Set_Files(folder);
    ASSERT_FALSE(save_modbus_access(
        *master == ModbusMaster::Rtu ? paths.modbus_rtu : paths.modbus_tcp, access, type));
  }
}

// Returns an empty vector on failure, so a caller's size check fails instead of reading missing
// bytes.
std::vector<uint8_t> compiled(const fs::path& folder, ProductType type) {
  auto image = compile_image(folder, type, '.');
  EXPECT_TRUE(image) << (image ? "" : image.error().message);
  return image ? image->bytes : std::vector<uint8_t>{};
}

class DecompileProperty : public ::testing::TestWithParam<ProductType> {};

TEST_P(DecompileProperty, CompileDecompileCompileGivesTheSameBytes) {
  const ProductType type = GetParam();
  for (unsigned seed = 1; seed <= 25; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The type is added to the seed so that each type gets its own draws for the same seed number.
    Generator g(seed * 7919u + static_cast<unsigned>(type));
    TempDir first;
    write_generated(g, type, first.path());
    // write_generated cannot end this test by itself, so a fatal failure inside it is checked
    // here.
    if (HasFatalFailure()) return;
    const auto image = compiled(first.path(), type);
    ASSERT_EQ(image.size(), image_length(type));

    auto config = decompile_image(image, type);
    ASSERT_TRUE(config) << config.error().message;
    EXPECT_TRUE(config->doubts.empty());
    TempDir second;
    ASSERT_FALSE(write_decompiled(*config, second.path() / "back", false));
    const auto again = compiled(second.path() / "back", type);
    ASSERT_EQ(again.size(), image.size());
    // On a mismatch the loop stops at the first differing byte and names it with
    // describe_image_byte.
    if (again != image) {
      for (std::size_t i = 0; i < image.size(); ++i) {
        ASSERT_EQ(again[i], image[i]) << describe_image_byte(type, i);
      }
    }
  }
}

// Each instance is named after its type, such as type_1001.
INSTANTIATE_TEST_SUITE_P(Types, DecompileProperty, ::testing::Values(4, 2, 1, 3, 1001, 1003),
                         [](const auto& p) { return "type_" + std::to_string(p.param); });

// ---- what the documents hold ---------------------------------------------------------------

TEST(DecompileDocuments, ValuesComeBackInOneSpellingWithNumberedMnemonics) {
  TempDir dir;
  dir.write("ParGen.xml",
            "<Par_Gen><KNX_ID_DEV>1.2.3</KNX_ID_DEV><Modbus_TCP_Slave_Port>0x1F6</"
            "Modbus_TCP_Slave_Port><Modbus_TCP_Slave_EN_DIAGNOSTIC>1</"
            "Modbus_TCP_Slave_EN_DIAGNOSTIC><Modbus_TCP_Slave_DIAGNOSTIC_REG>7</"
            "Modbus_TCP_Slave_DIAGNOSTIC_REG></Par_Gen>");
  dir.write("KNX_SetAccess.xml",
            "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
            "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/2/3\" "
            "APCI=\"write\" Priority=\"Low\" Format=\"Swap16\" MultiplicationFactor=\"0,5\" "
            "Extended=\"N\" ReTest=\"Y\" On_Command=\"N\" On_Change=\"Y\" On_Timer=\"Y\" "
            "Poll_Time=\"0x10\" Position=\"3\" Bit_Mode=\"5\" Length=\"2\" TimeOut=\"9\" "
            "Mnemonic=\"kitchen\"/>"
            "<row Enable=\"N\" Source_Address=\"1.1.2\" Destination_Address=\"1/2/4\" "
            "APCI=\"Read\" Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" "
            "Extended=\"N\" ReTest=\"N\" On_Command=\"N\" On_Change=\"N\" On_Timer=\"N\" "
            "Poll_Time=\"\" Position=\"0\" Bit_Mode=\"No\" Length=\"1\" TimeOut=\"0\" "
            "Mnemonic=\"off\"/>"
            "</KNX_in_Write></BACnet_to_KNX>");
  const auto image = compiled(dir.path(), 4);
  auto config = decompile_image(image, 4);
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->par_gen.text("KNX_ID_DEV"), "1.2.3");
  EXPECT_EQ(config->par_gen.text("Modbus_TCP_Slave_Port"), "502");
  EXPECT_EQ(config->par_gen.text("Modbus_TCP_Slave_EN_DIAGNOSTIC"), "1");
  EXPECT_EQ(config->par_gen.text("Modbus_TCP_Slave_DIAGNOSTIC_REG"), "7");
  ASSERT_EQ(config->knx_rows.size(), 1u);  // the disabled row is not in the image
  const knx::ObjectRow& r = config->knx_rows[0];
  EXPECT_EQ(r.apci, "Write");
  EXPECT_EQ(r.multiplication_factor, "0.5");
  EXPECT_EQ(r.poll_time, "16");
  EXPECT_EQ(r.position, "3");
  EXPECT_EQ(r.bit_mode, "5");
  EXPECT_EQ(r.mnemonic, "Object 1");
  // Type 4 has no Modbus master, so there is no Modbus part and no Modbus file name.
  EXPECT_FALSE(config->modbus);
  const auto docs = decompiled_documents(*config);
  EXPECT_NE(docs.knx_access.find("Mnemonic=\"Object 1\""), std::string::npos);
  EXPECT_TRUE(docs.modbus_file.empty());
}

// A type 3 folder with one TCP read and one TCP write request; each comes back in its own list,
// with its type in the window's spelling and a numbered mnemonic.
TEST(DecompileDocuments, ModbusRequestsGoToTheirListsWithTheirFunctionCodes) {
  TempDir dir;
  dir.write("ModbusTCPM_SetAccess.xml",
            "<r><Modbus_Read>"
            "<row Enable=\"Y\" IP_Address=\"10.0.0.9\" Port=\"503\" Slave_ID=\"1\" "
            "Type=\"input status\" Address=\"4\" NPoint=\"9\" PollTime=\"100\" MaxError=\"2\" "
            "Position=\"0\" Bit=\"3\" Swap=\"N\" Mnemonic=\"a\"/>"
            "</Modbus_Read><Modbus_Write>"
            "<row Enable=\"Y\" IP_Address=\"10.0.0.9\" Port=\"502\" Slave_ID=\"2\" "
            "Type=\"Holding Register\" Address=\"8\" NPoint=\"1\" UseFC1516=\"Y\" PollTime=\"0\" "
            "OnChange=\"Y\" OnCMD=\"N\" MaxError=\"0\" Position=\"10\" Bit=\"\" Swap=\"Y\" "
            "Mnemonic=\"b\"/>"
            "</Modbus_Write></r>");
  const auto image = compiled(dir.path(), 3);
  auto config = decompile_image(image, 3);
  ASSERT_TRUE(config) << config.error().message;
  ASSERT_TRUE(config->modbus);
  ASSERT_EQ(config->modbus->read.size(), 1u);
  ASSERT_EQ(config->modbus->write.size(), 1u);
  EXPECT_EQ(config->modbus->read[0].type, "Input Status");
  EXPECT_EQ(config->modbus->read[0].port, "503");
  EXPECT_EQ(config->modbus->read[0].mnemonic, "Request 1");
  EXPECT_EQ(config->modbus->write[0].use_fc1516, "Y");  // function 16 for a single register
  EXPECT_EQ(config->modbus->write[0].on_change, "Y");
  EXPECT_EQ(decompiled_documents(*config).modbus_file, "ModbusTCPM_SetAccess.xml");
}

// ---- images that no valid configuration makes ------------------------------------------------

std::vector<uint8_t> sample_image(ProductType type) {
  TempDir dir;
  dir.write("KNX_SetAccess.xml",
            "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>"
            "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/2/3\" "
            "APCI=\"Write\" Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" "
            "Extended=\"N\" ReTest=\"N\" On_Command=\"N\" On_Change=\"Y\" On_Timer=\"N\" "
            "Poll_Time=\"\" Position=\"0\" Bit_Mode=\"No\" Length=\"2\" TimeOut=\"0\" "
            "Mnemonic=\"\"/></KNX_in_Write></BACnet_to_KNX>");
  if (type == 1) {
    dir.write("ModbusM_SetAccess.xml",
              "<r><Modbus_Read/><Modbus_Write>"
              "<row Enable=\"Y\" Slave_ID=\"2\" Type=\"Coil Status\" Address=\"8\" NPoint=\"3\" "
              "UseFC1516=\"N\" PollTime=\"0\" OnChange=\"Y\" OnCMD=\"N\" MaxError=\"0\" "
              "Position=\"10\" Bit=\"0\" Swap=\"N\" Swap_Word=\"N\" Mnemonic=\"\"/>"
              "</Modbus_Write></r>");
  }
  return compiled(dir.path(), type);
}

// Sets the general parameter block's sum to what its bytes add up to.
void reseal(std::vector<uint8_t>& image, ProductType type) {
  const ImageLayout l = image_layout(type);
  const std::span<uint8_t> block(image.data() + l.par_gen_block, Par_Gen_Block_Size);
  put_u32(block, Par_Gen_Record_Size, additive_sum(block.first(Par_Gen_Record_Size)));
}

struct Damage {
  const char* name;
  ProductType type;
  void (*apply)(std::vector<uint8_t>&);
  // Whether the general parameter block's sum is recomputed after the damage is applied.
  bool reseal;
  const char* reason;  // in the refusal and among the forced doubts
};

// Each entry damages the sample image of its type in one way, and its reason text must appear both
// in the refusal and among the forced doubts.
const Damage kDamages[] = {
    {"one byte short", 4, [](std::vector<uint8_t>& i) { i.pop_back(); }, false,
     "the image holds 26623 bytes; an image of product type 4 holds 26624"},
    {"a type 1 image read as type 4", 4, [](std::vector<uint8_t>& i) { i.resize(59392, 0); }, false,
     "holds 59392 bytes"},
    {"sum wrong", 4, [](std::vector<uint8_t>& i) { i[24576 + 40] ^= 1; }, false,
     "the general parameter block's sum is"},
    {"unknown flag bit in a KNX record", 4, [](std::vector<uint8_t>& i) { i[10] |= 0x04; }, false,
     "KNX object record 1 (Flags)"},
    {"a used record after the counted ones", 4, [](std::vector<uint8_t>& i) { i[24 + 9] = 5; },
     false, "KNX object record 2 (Length)"},
    {"more objects counted than the table holds", 4,
     [](std::vector<uint8_t>& i) { put_u32(std::span<uint8_t>(i), 24576 + 456, 5000); }, true,
     "counts 5000 KNX objects"},
    {"a fixed field changed", 4,
     [](std::vector<uint8_t>& i) { put_u32(std::span<uint8_t>(i), 24576 + 12, 19200); }, true,
     "general parameter block (fixed_12)"},
    {"a priority no window offers", 4, [](std::vector<uint8_t>& i) { i[8] = 7; }, false,
     "KNX object record 1 (Priority)"},
    {"function 5 for three coils", 1, [](std::vector<uint8_t>& i) { i[9] = 5; }, false,
     "Modbus request record 1 (function code)"},
    {"a read request after a write request", 1,
     [](std::vector<uint8_t>& i) {
       // Copies the first 32-byte request record into the second slot and changes two of its
       // bytes, making it the read request the reason refers to. Then 2 is written into type 1's
       // general parameter block, which is resealed afterwards.
       std::copy_n(i.begin(), 32, i.begin() + 32);
       i[32 + 9] = 3;
       i[32 + 30] = 6;
       put_u32(std::span<uint8_t>(i), 32768 + 24576 + 72, 2);
     },
     true, "reads after a write request"},
};

class DecompileRefusal : public ::testing::TestWithParam<Damage> {};

// The undamaged sample must be accepted first, so that the refusal can only come from the damage.
TEST_P(DecompileRefusal, IsRefusedWithTheReasonAndForcedWithADoubt) {
  const Damage& d = GetParam();
  auto image = sample_image(d.type);
  ASSERT_FALSE(image.empty());
  ASSERT_TRUE(decompile_image(image, d.type)) << "the sample itself is sound";
  d.apply(image);
  if (d.reseal) reseal(image, d.type);

  auto refused = decompile_image(image, d.type);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find(d.reason), std::string::npos) << refused.error().message;

  // With the third argument true, the damaged image is accepted anyway, and the doubts must list
  // the same reason the refusal gave.
  auto forced = decompile_image(image, d.type, true);
  ASSERT_TRUE(forced) << forced.error().message;
  ASSERT_FALSE(forced->doubts.empty());
  std::string all;
  for (const auto& doubt : forced->doubts)
    all += doubt + "\n";
  EXPECT_NE(all.find(d.reason), std::string::npos) << all;
  // What a forced decompilation writes still compiles.
  EXPECT_TRUE(compile_documents(decompiled_documents(*forced), d.type));
}

// Test names may hold only letters, digits and underscores, so every other character of the case
// name becomes '_'.
INSTANTIATE_TEST_SUITE_P(Damages, DecompileRefusal, ::testing::ValuesIn(kDamages),
                         [](const auto& p) {
                           std::string n = p.param.name;
                           for (char& c : n) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

// Type 5 has no image layout, so even a correctly sized buffer is refused.
TEST(DecompileRefusal, ATypeWithoutImageIsRefused) {
  EXPECT_FALSE(decompile_image(std::vector<uint8_t>(26624, 0), 5));
}

// ---- the folder ------------------------------------------------------------------------------

TEST(DecompileFolder, DocumentsAreNeverOverwrittenWithoutLeave) {
  const auto image = sample_image(1);
  auto config = decompile_image(image, 1);
  ASSERT_TRUE(config) << config.error().message;
  TempDir dir;
  const fs::path folder = dir.path() / "conf";
  ASSERT_FALSE(write_decompiled(*config, folder, false));
  // The sample has no ParGen.xml, and its image the block the compiler makes without one.
  EXPECT_FALSE(config->has_par_gen);
  EXPECT_EQ(documents_in(folder),
            (std::vector<std::string>{"KNX_SetAccess.xml", "ModbusM_SetAccess.xml"}));

  dir.write("conf/KNX_SetAccess.xml", "mine");
  const Status again = write_decompiled(*config, folder, false);
  ASSERT_TRUE(again);
  EXPECT_NE(again->message.find("already holds"), std::string::npos);
  EXPECT_EQ(dir.read("conf/KNX_SetAccess.xml"), "mine");

  // A ParGen.xml the image does not give would change its general parameter block: it goes.
  dir.write("conf/ParGen.xml", "<Par_Gen><KNX_ID_DEV>1.2.3</KNX_ID_DEV></Par_Gen>");
  dir.write("conf/ModbusTCPM_SetAccess.xml", "the other family's");
  // The write may replace documents now, so the KNX file is overwritten; ParGen.xml is deleted
  // because has_par_gen is false, and the TCP master file belongs to no document this image gives,
  // so it is left as it is.
  ASSERT_FALSE(write_decompiled(*config, folder, true));
  EXPECT_NE(dir.read("conf/KNX_SetAccess.xml"), "mine");
  EXPECT_FALSE(fs::exists(folder / "ParGen.xml"));
  EXPECT_EQ(dir.read("conf/ModbusTCPM_SetAccess.xml"), "the other family's");
  EXPECT_EQ(compiled(folder, 1), image);
}

}  // namespace
}  // namespace orv
