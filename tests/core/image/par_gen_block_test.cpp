/*
 * Checks the general parameter record through its byte accessors: the defaults Init_Par_Gen sets,
 * how Read_Par_Gen fills the record from a parsed ParGen.xml for each product type, how
 * Conv_KNX_ID turns an individual address into a number, how Write_Par_Gen copies the record and
 * its sum into an image buffer, and how decode_par_gen_record names the fields. Most tests build a
 * document from el elements, read it through type4, which takes any product type despite its name,
 * and compare bytes at fixed record offsets through u8, u16, u32 and octets.
 */
#include "core/image/par_gen_block.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

namespace f = par_gen_field;

// Parses the text under the file name ParGen.xml and records a failure, without stopping the test,
// when parsing does not succeed.
ParGenDocument doc(const std::string& xml) {
  auto d = parse_par_gen_document(xml, "ParGen.xml");
  EXPECT_TRUE(d.ok());
  return *d;
}

// A type-4 record read from a document whose root holds `inner`.
ParGenRecord type4(const std::string& inner, ProductType type = 4) {
  ParGenRecord r;
  // The root element is always Par_Gen; tests of other product types pass theirs as the second
  // argument.
  Read_Par_Gen(r, doc("<Par_Gen>" + inner + "</Par_Gen>"), type);
  return r;
}

// Builds the element with its text as given, so a test can put blanks, signs or an empty string
// inside it.
std::string el(const std::string& name, const std::string& text) {
  return "<" + name + ">" + text + "</" + name + ">";
}

// Renders four bytes from offset as dotted decimal, lowest address first, the order in which the
// record holds IP addresses, masks and gateways.
std::string octets(const ParGenRecord& r, std::size_t offset) {
  return std::to_string(r.u8(offset)) + "." + std::to_string(r.u8(offset + 1)) + "." +
         std::to_string(r.u8(offset + 2)) + "." + std::to_string(r.u8(offset + 3));
}

// A fresh record already carries the Init_Par_Gen defaults, with the KNX table addresses at 444
// and 448 still zero; Read_Par_Gen fills those, which is why this sum is lower than after a read.
TEST(ParGenRecordTest, DefaultsOfInitParGen) {
  ParGenRecord r;
  EXPECT_EQ(r.u32(0), 125000u);
  EXPECT_EQ(r.u32(12), 9600u);
  EXPECT_EQ(r.u16(16), 8u);
  EXPECT_EQ(octets(r, 40), "192.168.2.205");
  EXPECT_EQ(octets(r, 44), "255.255.255.0");
  EXPECT_EQ(octets(r, 48), "255.255.255.255");
  EXPECT_EQ(r.u16(52), 10000u);
  EXPECT_EQ(r.u16(54), 10001u);
  EXPECT_EQ(r.u16(56), 10001u);
  EXPECT_EQ(r.u32(60), 9600u);
  EXPECT_EQ(r.u16(64), 8u);
  EXPECT_EQ(r.u8(97), 0u);
  EXPECT_EQ(r.u32(384), 0u);
  EXPECT_EQ(r.u32(404), 38400u);
  EXPECT_EQ(r.u8(431), 1u);
  for (std::size_t i = 436; i < 444; ++i)
    EXPECT_EQ(r.u8(i), 8u) << i;
  EXPECT_EQ(r.u32(444), 0u);
  EXPECT_EQ(r.u32(448), 0u);
  EXPECT_EQ(r.u16(460), 3671u);
  EXPECT_EQ(r.u16(462), 0u);
  EXPECT_EQ(r.u16(468), 50000u);
  EXPECT_EQ(r.u16(470), 50001u);
  EXPECT_EQ(r.u16(472), 50002u);
  EXPECT_EQ(r.u16(478), 512u);
  // Without the reader's fixed table addresses the bytes add up to 4392 - 2 x (0x20 + 0x06).
  EXPECT_EQ(r.sum(), 4316u);
}

// Every byte is set to 0xAB first, so equality with a fresh record shows that Init_Par_Gen
// rewrites all of them and a record reused for another compilation keeps nothing of the last one.
TEST(ParGenRecordTest, InitParGenForgetsAnEarlierCompilation) {
  ParGenRecord r;
  for (std::size_t i = 0; i < Par_Gen_Record_Size; ++i)
    r.set_u8(i, 0xAB);
  r.Init_Par_Gen();
  EXPECT_EQ(r.bytes(), ParGenRecord().bytes());
}

TEST(ParGenRecordTest, StoresOutsideTheRecordAreIgnored) {
  ParGenRecord r;
  const auto before = r.bytes();
  // Each store reaches past the record's last byte; the record stays unchanged, so a store that
  // only partly fits is dropped whole, and a read past the end gives 0.
  r.set_u32(2042, 0xFFFFFFFF);
  r.set_u16(2043, 0xFFFF);
  r.set_u8(2044, 0xFF);
  EXPECT_EQ(r.bytes(), before);
  EXPECT_EQ(r.u32(2042), 0u);
}

// With an empty document the record keeps the Init_Par_Gen defaults, yet 0x62000 still goes into
// both table addresses; their bytes 0x00, 0x20, 0x06, 0x00 twice add the 76 that takes the sum
// from 4316 to 4392.
TEST(ReadParGenType4, MissingDocumentKeepsDefaultsAndSetsTheTableAddresses) {
  ParGenRecord r;
  Read_Par_Gen(r, ParGenDocument{}, 4);
  EXPECT_EQ(r.u32(444), 0x62000u);
  EXPECT_EQ(r.u32(448), 0x62000u);
  EXPECT_EQ(octets(r, 40), "192.168.2.205");
  EXPECT_EQ(octets(r, 48), "255.255.255.255");
  EXPECT_EQ(r.u16(54), 10001u);
  EXPECT_EQ(r.u16(462), 0u);
  EXPECT_EQ(r.u8(97), 0u);
  EXPECT_EQ(r.sum(), 4392u);  // 0x1128: the block ends with 28 11 00 00
}

TEST(ReadParGenType4, RootOnlyDocument) {
  const ParGenRecord r = type4("");
  EXPECT_EQ(octets(r, 40), "192.168.0.5");
  EXPECT_EQ(octets(r, 44), "255.255.255.0");
  EXPECT_EQ(octets(r, 48), "255.255.255.255");
  EXPECT_EQ(r.u16(54), 502u);
  EXPECT_EQ(r.u16(56), 502u);
  EXPECT_EQ(r.u16(462), 0x11C8u);
  EXPECT_EQ(r.u32(384), 0u);
  EXPECT_EQ(r.u8(97), 0u);
  EXPECT_EQ(r.u32(444), 0x62000u);
  EXPECT_EQ(r.u32(448), 0x62000u);
  // Traced from 4392: the address loses 2 + 205 and gains 0 + 5 (minus 202), each port goes from
  // 0x2711 (bytes adding to 56) to 0x01F6 (247), plus 382 for both, and 0xC8 + 0x11 adds 217,
  // giving 4789.
  EXPECT_EQ(r.sum(), 4789u);  // 0x12B5
}

TEST(ReadParGenType4, TheFirstNodeIsTheRoot) {
  ParGenRecord r;
  // The comment before Par_Gen is taken as the root, so the real root and its port element are
  // never read and the result equals the root-only document's.
  Read_Par_Gen(r, doc("<!--c--><Par_Gen>" + el("Modbus_TCP_Slave_Port", "7") + "</Par_Gen>"), 4);
  EXPECT_EQ(r.u16(54), 502u);  // every element missing: the element defaults
  EXPECT_EQ(r.sum(), 4789u);
}

// One gateway case: its test name, the text of Modbus_TCP_Slave_EN_GAT and the gateway expected at
// offset 48.
struct GatewayCase {
  const char* name;
  const char* en_gat;  // nullptr: element absent
  const char* expected;
};

class ReadParGenGateway : public testing::TestWithParam<GatewayCase> {};

TEST_P(ReadParGenGateway, EnGatKeepsOrClearsTheGateway) {
  const GatewayCase& c = GetParam();
  std::string inner = el("Modbus_TCP_Slave_GAT1", "10") + el("Modbus_TCP_Slave_GAT2", "0") +
                      el("Modbus_TCP_Slave_GAT3", "0") + el("Modbus_TCP_Slave_GAT4", "1");
  if (c.en_gat) inner += el("Modbus_TCP_Slave_EN_GAT", c.en_gat);
  EXPECT_EQ(octets(type4(inner), 48), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadParGenGateway,
                         testing::Values(GatewayCase{"one_keeps", "1", "10.0.0.1"},
                                         GatewayCase{"zero_clears", "0", "255.255.255.255"},
                                         GatewayCase{"empty_clears", "", "255.255.255.255"},
                                         GatewayCase{"true_clears", "true", "255.255.255.255"},
                                         GatewayCase{"blank_one_clears", " 1", "255.255.255.255"},
                                         GatewayCase{"absent_clears", nullptr, "255.255.255.255"}),
                         [](const testing::TestParamInfo<GatewayCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// One field case: a test name, the elements inside the root, and the offset and width in bytes of
// the value expected.
struct FieldCase {
  const char* name;
  std::string inner;
  std::size_t offset;
  int width;
  uint32_t expected;
};

class ReadParGenType4Field : public testing::TestWithParam<FieldCase> {};

TEST_P(ReadParGenType4Field, StoresTheConvertedValue) {
  const FieldCase& c = GetParam();
  const ParGenRecord r = type4(c.inner);
  // Width 1 reads a byte, 2 a 16-bit value and any other width a 32-bit value.
  const uint32_t got = c.width == 1   ? r.u8(c.offset)
                       : c.width == 2 ? r.u16(c.offset)
                                      : r.u32(c.offset);
  EXPECT_EQ(got, c.expected);
}

// Switches diagnostics on for the cases that read the diagnostic register.
const std::string kDiagOn = el("Modbus_TCP_Slave_EN_DIAGNOSTIC", "1");

// Worked values: the register is stored plus one only while diagnostics are on (0 gives 1, 1438
// gives 1439, text counts as 0 and gives 1, -1 wraps to 0); ports and octets keep their low bits
// (65536 gives 0, 300 - 256 gives 44, -1 gives 255); hex 0x1F6 reads as 502; text that is no
// number falls back to the element default; " 2.3.45 " gives 2 << 12 | 3 << 8 | 45 = 0x232D.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadParGenType4Field,
    testing::Values(
        FieldCase{"diagnostic_register_0", kDiagOn + el("Modbus_TCP_Slave_DIAGNOSTIC_REG", "0"),
                  384, 4, 1},
        FieldCase{"diagnostic_register_1438",
                  kDiagOn + el("Modbus_TCP_Slave_DIAGNOSTIC_REG", "1438"), 384, 4, 1439},
        FieldCase{"diagnostic_off_ignores_register",
                  el("Modbus_TCP_Slave_EN_DIAGNOSTIC", "0") +
                      el("Modbus_TCP_Slave_DIAGNOSTIC_REG", "1438"),
                  384, 4, 0},
        FieldCase{"diagnostic_register_missing", kDiagOn, 384, 4, 0},
        FieldCase{"diagnostic_register_text", kDiagOn + el("Modbus_TCP_Slave_DIAGNOSTIC_REG", "x"),
                  384, 4, 1},
        FieldCase{"diagnostic_register_wraps",
                  kDiagOn + el("Modbus_TCP_Slave_DIAGNOSTIC_REG", "-1"), 384, 4, 0},
        FieldCase{"read_input_0_sets_bit", el("Modbus_TCP_Slave_Read_Input_Register", "0"), 97, 1,
                  0x40},
        FieldCase{"read_input_1_clear", el("Modbus_TCP_Slave_Read_Input_Register", "1"), 97, 1, 0},
        FieldCase{"port_65536_keeps_low_bits", el("Modbus_TCP_Slave_Port", "65536"), 54, 2, 0},
        FieldCase{"port_copy_65536", el("Modbus_TCP_Slave_Port", "65536"), 56, 2, 0},
        FieldCase{"port_hex", el("Modbus_TCP_Slave_Port", "0x1F6"), 54, 2, 502},
        FieldCase{"port_text_gives_default", el("Modbus_TCP_Slave_Port", "abc"), 56, 2, 502},
        FieldCase{"port_empty_gives_default", el("Modbus_TCP_Slave_Port", ""), 54, 2, 502},
        FieldCase{"octet_300_keeps_low_bits", el("Modbus_TCP_Slave_IP1", "300"), 40, 1, 44},
        FieldCase{"octet_negative", el("Modbus_TCP_Slave_SM4", "-1"), 47, 1, 255},
        FieldCase{"octet_text_gives_default", el("Modbus_TCP_Slave_IP4", "five"), 43, 1, 5},
        FieldCase{"knx_id_untrimmed_edges", el("KNX_ID_DEV", " 2.3.45 "), 462, 2, 0x232D},
        FieldCase{"knx_type_is_discarded", el("KNX_TYPE", "1"), 462, 2, 0x11C8}),
    [](const testing::TestParamInfo<FieldCase>& param_info) {
      return std::string(param_info.param.name);
    });

// Only the low 16 bits are compared: 1.1.200 gives 1 << 12 | 1 << 8 | 200 = 0x11C8, 16.0.0 gives
// 0x10000 whose low bits are 0, blanks around parts are accepted, and text, an empty string, a
// part that is no number or four parts all give 0x1114.
TEST(ConvKnxId, Cases) {
  struct Case {
    const char* text;
    uint32_t low16;
  };
  for (const Case& c : {Case{"1.1.200", 0x11C8}, Case{"15.15.255", 0xFFFF}, Case{"2.3", 0x2103},
                        Case{"4660", 0x1234}, Case{"abc", 0x1114}, Case{"1.1.x", 0x1114},
                        Case{"", 0x1114}, Case{" 1 . 2 . 3 ", 0x1203}, Case{"16.0.0", 0x0000},
                        Case{"1.1.2.3", 0x1114}, Case{"99999999999.1.1", 0x1101}}) {
    SCOPED_TRACE(c.text);
    // The wrap check after the loop matches adding the shifted parts: 0x7FFFFFFF shifted by 12, by
    // 8 and not at all keeps 0xF000, 0xFF00 and 0xFFFF, which sum to 0x2EEFF, low bits 0xEEFF.
    EXPECT_EQ(Conv_KNX_ID(c.text) & 0xFFFF, c.low16);
  }
  // No range check and no overflow: parts that do not fit 16 bits just wrap.
  EXPECT_EQ(Conv_KNX_ID("2147483647.2147483647.2147483647") & 0xFFFF, 0xEEFFu);
}

// Type 1 reads the ModbusM_* serial master elements; KNX_ID_DEV and the Modbus_TCP_Slave address
// and gateway elements are read as for type 4, the slave port is not.
TEST(ReadParGenType1, ModbusRtuMasterFields) {
  const ParGenRecord r = type4(
      el("KNX_ID_DEV", "1.2.3") + el("ModbusM_SERIAL", "0") + el("ModbusM_BAUDRATE", "3") +
          el("ModbusM_PARITY", "2") + el("ModbusM_DATABITS", "0") + el("ModbusM_STOPBITS", "1") +
          el("ModbusM_TIMEOUT", "2500") + el("ModbusM_CYCLIC", "250") + el("ModbusM_Type", "1") +
          el("Modbus_TCP_Slave_IP3", "1") + el("Modbus_TCP_Slave_EN_GAT", "1"),
      1);
  EXPECT_EQ(r.u16(462), 0x1203u);
  // ModbusM_SERIAL 0 stores 1, while 1 or a missing element stores 0.
  EXPECT_EQ(r.u8(97), 1u);
  // Baud index 3 gives 9600; the next test shows index 7 giving 115200 and index 9 falling back to
  // 9600.
  EXPECT_EQ(r.u32(400), 9600u);
  EXPECT_EQ(r.u8(424), 2u);
  // Data bits index 0 stores 7; index 1, also used for a missing element or text, stores 8.
  EXPECT_EQ(r.u8(436), 7u);
  EXPECT_EQ(r.u8(430), 2u);
  EXPECT_EQ(r.u32(32), 2500u);
  EXPECT_EQ(r.u32(36), 250u);
  // ModbusM_Type 1 stores 2; a missing element or non-integer text stores 0.
  EXPECT_EQ(r.u32(1520), 2u);
  // For this Modbus master type 0x5A000 goes to offset 196, besides 0x62000 at 444.
  EXPECT_EQ(r.u32(196), 0x5A000u);
  EXPECT_EQ(r.u32(444), 0x62000u);
  EXPECT_EQ(octets(r, 40), "192.168.1.5");
  EXPECT_EQ(octets(r, 48), "192.168.0.1");
  EXPECT_EQ(r.u16(54), 10001u);  // the slave port is type 4's
}

TEST(ReadParGenType1, DefaultsAndOddValues) {
  // Product type 1001 is read as type 1 is.
  ParGenRecord r = type4("", 1001);
  EXPECT_EQ(r.u8(97), 0u);         // serial missing: 0
  EXPECT_EQ(r.u32(400), 115200u);  // baud missing: index 7
  EXPECT_EQ(r.u8(424), 0u);
  EXPECT_EQ(r.u8(436), 8u);
  EXPECT_EQ(r.u8(430), 0u);
  EXPECT_EQ(r.u32(32), 1000u);
  EXPECT_EQ(r.u32(36), 100u);
  EXPECT_EQ(r.u32(1520), 0u);
  EXPECT_EQ(r.u32(196), 0x5A000u);

  r = type4(el("ModbusM_BAUDRATE", "9") + el("ModbusM_SERIAL", "1") + el("ModbusM_DATABITS", "x") +
                el("ModbusM_Type", "Ascii") + el("ModbusM_STOPBITS", "3"),
            1);
  EXPECT_EQ(r.u32(400), 9600u);  // any other index
  EXPECT_EQ(r.u8(97), 0u);
  EXPECT_EQ(r.u8(436), 8u);  // not an integer: default index 1
  EXPECT_EQ(r.u32(1520), 0u);
  EXPECT_EQ(r.u8(430), 3u);

  ParGenRecord missing;
  // Without a document only the fixed address at 196 is written; the baud rate keeps the record
  // default 0 instead of the element default 115200.
  Read_Par_Gen(missing, ParGenDocument{}, 1);
  EXPECT_EQ(missing.u32(196), 0x5A000u);
  EXPECT_EQ(missing.u32(400), 0u);  // no document: the record's default
}

// Type 2 reads the MODBUS_SLAVE_* elements: baud index 5 gives 38400, the device id goes to 24 (10
// when missing), the diagnostic register is stored plus one, and MODBUS_SLAVE_SERIAL is inverted
// as ModbusM_SERIAL is.
TEST(ReadParGenType2, ModbusRtuSlaveFields) {
  const ParGenRecord r =
      type4(el("MODBUS_SLAVE_SERIAL", "1") + el("MODBUS_SLAVE_BAUDRATE", "5") +
                el("MODBUS_SLAVE_PARITY", "1") + el("MODBUS_SLAVE_STOPBITS", "0") +
                el("MODBUS_SLAVE_IDDEVICE", "33") + el("MODBUS_SLAVE_EN_DIAGNOSTIC", "1") +
                el("MODBUS_SLAVE_DIAGNOSTIC_REG", "1438") + el("Modbus_TCP_Slave_EN_GAT", "1"),
            2);
  EXPECT_EQ(r.u8(97), 0u);
  EXPECT_EQ(r.u32(400), 38400u);
  EXPECT_EQ(r.u8(424), 1u);
  EXPECT_EQ(r.u8(430), 0u);
  EXPECT_EQ(r.u32(24), 33u);
  EXPECT_EQ(r.u32(384), 1439u);
  EXPECT_EQ(r.u8(436), 8u);
  EXPECT_EQ(octets(r, 48), "192.168.0.1");
  EXPECT_EQ(r.u32(196), 0u);  // no Modbus master block
  EXPECT_EQ(type4("", 2).u32(24), 10u);
  EXPECT_EQ(type4(el("MODBUS_SLAVE_SERIAL", "0"), 2).u8(97), 1u);
}

// Types 3 and 1003 take address, mask and gateway from the Modbus_TCP_Master_* elements and put
// timeout and cycle time at 32 and 36 as type 1 does.
TEST(ReadParGenType3, ModbusTcpMasterFields) {
  const ParGenRecord r =
      type4(el("Modbus_TCP_Master_TimeOut", "3000") + el("Modbus_TCP_Master_Cyclic", "50") +
                el("Modbus_TCP_Master_IP1", "172") + el("Modbus_TCP_Master_IP2", "16") +
                el("Modbus_TCP_Master_SM3", "0") + el("Modbus_TCP_Master_GAT4", "9") +
                el("Modbus_TCP_Master_EN_GAT", "1") + el("Modbus_TCP_Slave_IP1", "1"),
            1003);
  EXPECT_EQ(r.u32(32), 3000u);
  EXPECT_EQ(r.u32(36), 50u);
  EXPECT_EQ(octets(r, 40), "172.16.0.5");
  EXPECT_EQ(octets(r, 44), "255.255.0.0");
  EXPECT_EQ(octets(r, 48), "192.168.0.9");
  EXPECT_EQ(r.u32(196), 0x5A000u);
  EXPECT_EQ(r.u8(97), 0u);
  // Modbus_TCP_Master_EN_GAT 0 clears the gateway as Modbus_TCP_Slave_EN_GAT 0 does for type 4.
  EXPECT_EQ(octets(type4(el("Modbus_TCP_Master_EN_GAT", "0"), 3), 48), "255.255.255.255");
}

// The block is the record's bytes at the offset followed by their byte sum in four little-endian
// bytes, so 24576 plus the 2044-byte record puts the sum at 26620.
TEST(WriteParGen, CopiesTheRecordAndAppendsItsSum) {
  ParGenRecord r;
  Read_Par_Gen(r, ParGenDocument{}, 4);
  ImageBuffer buffer;
  ASSERT_TRUE(r.Write_Par_Gen(buffer, 24576));
  const auto bytes = buffer.bytes();
  for (std::size_t i = 0; i < Par_Gen_Record_Size; ++i)
    ASSERT_EQ(bytes[24576 + i], r.bytes()[i]);
  EXPECT_EQ(bytes[26620], 0x28);
  EXPECT_EQ(bytes[26621], 0x11);
  EXPECT_EQ(bytes[26622], 0x00);
  EXPECT_EQ(bytes[26623], 0x00);
  EXPECT_EQ(bytes[26624], 0x00);  // nothing past the block

  // One record byte raised by one raises the sum by one.
  r.set_u8(1000, r.u8(1000) + 1);
  ASSERT_TRUE(r.Write_Par_Gen(buffer, 24576));
  EXPECT_EQ(get_u32(buffer.bytes(), 26620), 4393u);
}

TEST(WriteParGen, RefusesABlockPastTheBuffer) {
  ParGenRecord r;
  ImageBuffer buffer;
  // The last offset accepted is the one whose block ends exactly at the buffer's end.
  EXPECT_TRUE(r.Write_Par_Gen(buffer, Image_Buffer_Size - Par_Gen_Block_Size));
  ImageBuffer clean;
  EXPECT_FALSE(r.Write_Par_Gen(clean, Image_Buffer_Size - Par_Gen_Block_Size + 1));
  // An offset where offset plus block size would wrap around is refused too.
  EXPECT_FALSE(r.Write_Par_Gen(clean, static_cast<std::size_t>(-1)));
  // A refused write leaves every byte of the buffer zero.
  for (uint8_t b : clean.bytes())
    ASSERT_EQ(b, 0);
}

TEST(DecodeParGenRecord, NamesTheFieldsOfTheType) {
  const ParGenRecord r = type4(el("KNX_ID_DEV", "1.1.200"));
  // Decoding takes raw bytes and a product type and gives each field a name, a value and a text:
  // KNX addresses in dotted form, table addresses in hex.
  const auto fields = decode_par_gen_record(r.bytes(), 4);
  auto find = [&](const std::string& name) -> const ParGenField* {
    for (const auto& f : fields) {
      if (f.name == name) return &f;
    }
    return nullptr;
  };
  ASSERT_NE(find("ip_address"), nullptr);
  EXPECT_EQ(find("ip_address")->text, "192.168.0.5");
  EXPECT_EQ(find("knx_individual_address")->text, "1.1.200");
  EXPECT_EQ(find("knx_individual_address")->value, 0x11C8u);
  EXPECT_EQ(find("knx_table_address")->text, "0x62000");
  EXPECT_EQ(find("slave_port")->value, 502u);
  EXPECT_EQ(find("request_count"), nullptr);  // Modbus master types only
  // The same bytes decoded as type 1 also list the Modbus master request count.
  const auto t1 = decode_par_gen_record(r.bytes(), 1);
  bool has_requests = false;
  for (const auto& f : t1)
    has_requests |= f.name == "request_count";
  EXPECT_TRUE(has_requests);
}

}  // namespace
}  // namespace orv
