// The device image as "Update Device" compiles it: layout per product type, exact bytes of the
// empty image, the object and request counts in the general parameter record, failures that
// leave nothing saved, and Save_Bin.
#include "core/image/image_compiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const fs::path kConfigs = fs::path(ORVENDAL_TEST_DATA_DIR) / "configs";

// A copy of a fixture configuration in a temporary folder (compiling writes bin/ into it).
fs::path copy_config(const test::TempDir& dir, const std::string& name) {
  const fs::path to = dir.path() / name;
  fs::create_directories(to);
  // A name with no fixture, or an empty name, still yields an existing, empty folder.
  if (!name.empty() && fs::exists(kConfigs / name)) {
    fs::copy(kConfigs / name, to, fs::copy_options::recursive);
  }
  return to;
}

// Reports a failed compilation as a test failure but still returns. It gives an empty vector, so
// the caller's size assertion fails instead of reading a missing image.
Bytes compile_ok(const fs::path& folder, ProductType type, char separator = '.') {
  auto r = compile_image(folder, type, separator);
  EXPECT_TRUE(r.ok()) << r.error().message;
  return r.ok() ? r->bytes : Bytes{};
}

// There is no bounds check: offset + count must stay within b.
Bytes slice(const Bytes& b, std::size_t offset, std::size_t count) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(offset),
               b.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Bytes of a KNX record slot that no object fills; the same pattern as initial_record in the KNX
// table test.
const Bytes kUnusedKnxRecord = {0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F};

// Types 4 and 2 share the short layout. The 1024 KNX records of 24 bytes fill 0 to 24576, the
// 2044-byte general record follows, and its 4-byte sum ends the image at 24576 + 2044 + 4 = 26624.
// The Modbus types put their block first, the KNX table at 32768 and the general record at 57344,
// ending at 57344 + 2048 = 59392. Any other type, including 0 and negatives, has length 0.
TEST(ImageLayoutTest, LengthsAndOffsetsPerType) {
  EXPECT_EQ(image_length(4), 26624u);
  EXPECT_EQ(image_length(2), 26624u);
  for (ProductType t : {1, 1001, 3, 1003}) {
    const ImageLayout l = image_layout(t);
    EXPECT_EQ(l.length, 59392u) << t;
    EXPECT_TRUE(l.has_modbus_block);
    EXPECT_EQ(l.knx_table, 32768u);
    EXPECT_EQ(l.par_gen_block, 57344u);
  }
  EXPECT_EQ(image_layout(4).par_gen_block, 24576u);
  EXPECT_FALSE(image_layout(4).has_modbus_block);
  for (ProductType t : {5, 7, 8, 10, 14, 0, -1, 1004})
    EXPECT_EQ(image_length(t), 0u) << t;
}

TEST(ImageCompilerTest, EmptyConfigurationOfType4) {
  test::TempDir dir;
  const Bytes image = compile_ok(copy_config(dir, "empty"), 4);
  ASSERT_EQ(image.size(), 26624u);
  for (std::size_t i = 0; i < 1024; ++i) {
    ASSERT_EQ(slice(image, i * 24, 24), kUnusedKnxRecord) << "record " << i;
  }
  // The expected record comes from Read_Par_Gen over an empty ParGenDocument with type 4, so the
  // empty configuration must compile to exactly the default record.
  ParGenRecord expected;
  Read_Par_Gen(expected, ParGenDocument{}, 4);
  const Bytes record(expected.bytes().begin(), expected.bytes().end());
  EXPECT_EQ(slice(image, 24576, 2044), record);
  EXPECT_EQ(slice(image, 26620, 4), (Bytes{0x28, 0x11, 0x00, 0x00}));
}

TEST(ImageCompilerTest, RootOnlyParGenEndsWithB512) {
  test::TempDir dir;
  const Bytes image = compile_ok(copy_config(dir, "root_only"), 4);
  ASSERT_EQ(image.size(), 26624u);
  // Its last four bytes differ from those of the empty configuration, so this fixture's record is
  // not the default one.
  EXPECT_EQ(slice(image, 26620, 4), (Bytes{0xB5, 0x12, 0x00, 0x00}));
  EXPECT_EQ(slice(image, 24576 + 40, 4), (Bytes{192, 168, 0, 5}));
  EXPECT_EQ(slice(image, 24576 + 54, 4), (Bytes{0xF6, 0x01, 0xF6, 0x01}));
  EXPECT_EQ(slice(image, 24576 + 462, 2), (Bytes{0xC8, 0x11}));
}

TEST(ImageCompilerTest, Type4ObjectsAndParametersGoIn) {
  test::TempDir dir;
  const Bytes image = compile_ok(copy_config(dir, "type4_custom"), 4);
  ASSERT_EQ(image.size(), 26624u);
  // p is the general record's offset in the type 4 layout; the offsets below are within that
  // record.
  const std::size_t p = 24576;
  EXPECT_EQ(get_u32(image, p + 452), 0u);  // KNX in Read
  EXPECT_EQ(get_u32(image, p + 456), 2u);  // KNX in Write: the disabled object uses no record
  EXPECT_EQ(slice(image, p + 40, 12), (Bytes{10, 1, 2, 3, 255, 255, 0, 0, 10, 1, 0, 254}));
  EXPECT_EQ(get_u16(image, p + 54), 1502u);
  EXPECT_EQ(get_u16(image, p + 56), 1502u);
  EXPECT_EQ(get_u32(image, p + 384), 101u);
  EXPECT_EQ(image[p + 97], 0x40);
  // The spaces around 2.3.45 are dropped, and the address packs as 2 << 12 | 3 << 8 | 45 = 0x232D.
  EXPECT_EQ(get_u16(image, p + 462), 0x232Du);  // " 2.3.45 "
  // The u32 right after the 2044-byte record is its additive sum, here at 24576 + 2044 = 26620.
  EXPECT_EQ(get_u32(image, p + 2044), additive_sum(slice(image, p, 2044)));

  const KnxObjectRecord first = decode_knx_record(std::span<const uint8_t, 24>(image.data(), 24));
  EXPECT_EQ(first.Flags, 0x0020);
  EXPECT_EQ(first.APCI, 0x0080);
  EXPECT_EQ(first.Priority, 3);
  EXPECT_EQ(first.Source_Address, 0x1101);
  // 1/2/3 packs as 1 << 11 | 2 << 8 | 3 = 0x0A03, while the individual source 1.1.1 packs as 1 <<
  // 12 | 1 << 8 | 1 = 0x1101.
  EXPECT_EQ(first.Destination_Address, 0x0A03);
  EXPECT_EQ(first.Position, 10);
  EXPECT_EQ(first.Length, 2);
  const KnxObjectRecord second =
      decode_knx_record(std::span<const uint8_t, 24>(image.data() + 24, 24));
  EXPECT_EQ(second.Source_Address, 0x1103);  // the third object of the document
  EXPECT_EQ(second.Flags, 0x3000 | 0x0040 | 0x0020 | 0x0010 | 0x0002 | 0x0001);
  EXPECT_EQ(second.Position, 35);
  EXPECT_EQ(second.Poll_Time, 500u);
  EXPECT_EQ(second.TimeOut, 2000u);
  EXPECT_FLOAT_EQ(second.MultiplicationFactor, 0.5f);
  // Only two objects are enabled, so the third slot at 48 keeps the unused pattern.
  EXPECT_EQ(slice(image, 48, 24), kUnusedKnxRecord);
}

TEST(ImageCompilerTest, Type2LayoutAndReader) {
  test::TempDir dir;
  const Bytes image = compile_ok(copy_config(dir, "type2_custom"), 2);
  ASSERT_EQ(image.size(), 26624u);
  EXPECT_EQ(slice(image, 0, 24), kUnusedKnxRecord);
  EXPECT_EQ(get_u32(image, 24576 + 24), 33u);
  EXPECT_EQ(get_u32(image, 24576 + 400), 38400u);
  EXPECT_EQ(get_u32(image, 24576 + 384), 1439u);
  EXPECT_EQ(get_u32(image, 24576 + 72), 0u);
  EXPECT_EQ(get_u32(image, 26620), additive_sum(slice(image, 24576, 2044)));
}

TEST(ImageCompilerTest, Type1ModbusRtuBlockFirst) {
  // Products 1 and 1001 compile the same fixture and must pass the same checks.
  for (ProductType type : {1, 1001}) {
    SCOPED_TRACE(type);
    test::TempDir dir;
    const Bytes image = compile_ok(copy_config(dir, "type1_custom"), type);
    ASSERT_EQ(image.size(), 59392u);
    // The read request of the example: bytes 14 00 00 00 E8 03 00 00 01 03 64 00 0A 00 ...
    Bytes expected = {0x14, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x01, 0x03, 0x64,
                      0x00, 0x0A, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,
                      0,    0,    0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x14, 0x04};
    // Each Modbus request takes a 32-byte record packed from offset 0: the read request first, the
    // write request at 32, and zeros from 64 on.
    EXPECT_EQ(slice(image, 0, 32), expected);
    EXPECT_EQ(image[32 + 9], 5);  // the write request: one coil
    EXPECT_EQ(slice(image, 64, 32), Bytes(32, 0));
    EXPECT_EQ(slice(image, 32768, 24), kUnusedKnxRecord);
    const std::size_t p = 57344;
    EXPECT_EQ(get_u32(image, p + 72), 2u);
    EXPECT_EQ(get_u32(image, p + 196), 0x5A000u);
    EXPECT_EQ(get_u32(image, p + 444), 0x62000u);
    EXPECT_EQ(get_u32(image, p + 1520), 2u);
    EXPECT_EQ(image[p + 436], 7);
    // The general record of the Modbus layout also ends with its additive sum, at 57344 + 2044 =
    // 59388.
    EXPECT_EQ(get_u32(image, p + 2044), additive_sum(slice(image, p, 2044)));
  }
}

TEST(ImageCompilerTest, Type3ModbusTcpBlockFirst) {
  test::TempDir dir;
  const Bytes image = compile_ok(copy_config(dir, "type3_custom"), 3);
  ASSERT_EQ(image.size(), 59392u);
  EXPECT_EQ(slice(image, 14, 2), (Bytes{0xF6, 0x01}));              // no Port: 502
  // The address is stored as the little-endian u32 0xC0A8017D, so its bytes run opposite to the
  // dotted order. The par-gen IP bytes at p + 40 keep the dotted order.
  EXPECT_EQ(slice(image, 16, 4), (Bytes{0x7D, 0x01, 0xA8, 0xC0}));  // 192.168.1.125
  EXPECT_EQ(get_u16(image, 2), 0u);  // register request with an empty Start Bit compiles with 0
  EXPECT_EQ(slice(image, 32, 32), Bytes(32, 0));  // the disabled request uses no record
  const std::size_t p = 57344;
  EXPECT_EQ(get_u32(image, p + 72), 1u);
  EXPECT_EQ(slice(image, p + 40, 12), (Bytes{172, 16, 0, 9, 255, 255, 0, 0, 172, 16, 0, 1}));
  EXPECT_EQ(get_u16(image, p + 462), 0xFFFFu);
}

// With no requests the whole 32768-byte Modbus block is zero, not the KNX unused pattern. The
// value at 196 stays 0x5A000 as in the custom type 1 image, so it does not follow the requests.
TEST(ImageCompilerTest, EmptyModbusTypesHaveZeroBlocks) {
  test::TempDir dir;
  const fs::path folder = copy_config(dir, "empty");
  for (ProductType type : {1, 3}) {
    const Bytes image = compile_ok(folder, type);
    ASSERT_EQ(image.size(), 59392u);
    EXPECT_EQ(slice(image, 0, 32768), Bytes(32768, 0));
    EXPECT_EQ(get_u32(image, 57344 + 72), 0u);
    EXPECT_EQ(get_u32(image, 57344 + 196), 0x5A000u);
  }
}

// One compiler used twice with the ',' separator must not carry anything from the first run into
// the second.
TEST(ImageCompilerTest, CompilingTwiceGivesTheSameImage) {
  test::TempDir dir;
  const fs::path folder = copy_config(dir, "type4_custom");
  ImageCompiler compiler;
  ASSERT_TRUE(compiler.Compile_Bin(folder, 4, ',').ok());
  const Bytes first(compiler.image().begin(), compiler.image().end());
  ASSERT_TRUE(compiler.Compile_Bin(folder, 4, ',').ok());
  const Bytes second(compiler.image().begin(), compiler.image().end());
  EXPECT_EQ(first, second);
}

TEST(ImageCompilerTest, NothingOfAnEarlierCompilationSurvives) {
  test::TempDir dir;
  const fs::path custom = copy_config(dir, "type1_custom");
  const fs::path empty = copy_config(dir, "empty");
  ImageCompiler compiler;
  ASSERT_TRUE(compiler.Compile_Bin(custom, 1, '.').ok());
  // Compiling the empty fixture after the custom one on the same compiler must match a fresh
  // compile of the empty fixture byte for byte.
  ASSERT_TRUE(compiler.Compile_Bin(empty, 1, '.').ok());
  const Bytes reused(compiler.image().begin(), compiler.image().end());
  EXPECT_EQ(reused, compile_ok(empty, 1));

  // Deleting ParGen.xml returns every general parameter to its default.
  ASSERT_TRUE(compiler.Compile_Bin(custom, 1, '.').ok());
  fs::remove(custom / "ParGen.xml");
  // The Modbus document goes too, so the fixture's requests do not remain in the comparison.
  fs::remove(custom / "ModbusM_SetAccess.xml");
  ASSERT_TRUE(compiler.Compile_Bin(custom, 1, '.').ok());
  EXPECT_EQ(Bytes(compiler.image().begin(), compiler.image().end()), compile_ok(empty, 1));
}

TEST(ImageCompilerTest, MalformedParGenFailsAndNothingCanBeSaved) {
  test::TempDir dir;
  const fs::path folder = copy_config(dir, "malformed_pargen");
  ImageCompiler compiler;
  auto r = compiler.Compile_Bin(folder, 4, '.');
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message.find("ParGen.xml"), std::string::npos) << r.error().message;
  // A failed Compile_Bin leaves no image, so Save_Bin returns an error Status and creates no bin
  // folder.
  EXPECT_TRUE(compiler.image().empty());
  EXPECT_TRUE(compiler.Save_Bin(folder).has_value());
  EXPECT_FALSE(fs::exists(folder / "bin"));
}

TEST(ImageCompilerTest, KnxAndModbusErrorsStopTheCompilation) {
  test::TempDir dir;
  const fs::path folder = copy_config(dir, "empty");
  // A KNX document without KNX_in_Write is refused, and so is a truncated Modbus TCP document for
  // type 3.
  dir.write("empty/KNX_SetAccess.xml", "<BACnet_to_KNX><KNX_in_Read/></BACnet_to_KNX>");
  EXPECT_FALSE(compile_image(folder, 4, '.').ok());
  fs::remove(folder / "KNX_SetAccess.xml");
  dir.write("empty/ModbusTCPM_SetAccess.xml", "<a><Modbus_Read>");
  EXPECT_FALSE(compile_image(folder, 3, '.').ok());
  EXPECT_TRUE(compile_image(folder, 4, '.').ok());  // type 4 does not read that document
}

// Builds count enabled objects in KNX_in_Write. The destination's last part is i % 256, so it
// stays within 0 to 255 for any count.
std::string knx_objects(int count, const char* bit_mode = "No", const char* length = "1") {
  std::string xml = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
  for (int i = 0; i < count; ++i) {
    xml += "<row Enable=\"Y\" Source_Address=\"1.1.1\" Destination_Address=\"1/1/" +
           std::to_string(i % 256) +
           "\" APCI=\"Write\" Priority=\"Low\" Format=\"None\" MultiplicationFactor=\"\" "
           "Extended=\"Y\" ReTest=\"N\" On_Command=\"N\" On_Change=\"N\" On_Timer=\"N\" "
           "Poll_Time=\"\" Position=\"0\" Bit_Mode=\"" +
           std::string(bit_mode) + "\" Length=\"" + length + "\" TimeOut=\"0\" Mnemonic=\"m\"/>";
  }
  return xml + "</KNX_in_Write></BACnet_to_KNX>";
}

TEST(ImageCompilerTest, ObjectLimits) {
  test::TempDir dir;
  const fs::path folder = copy_config(dir, "empty");
  dir.write("empty/KNX_SetAccess.xml", knx_objects(1024));
  auto full = compile_image(folder, 4, '.');
  ASSERT_TRUE(full.ok()) << full.error().message;
  EXPECT_EQ(full->bytes.size(), 26624u);
  EXPECT_EQ(full->summary.knx_objects, 1024u);
  EXPECT_EQ(get_u32(full->bytes, 24576 + 456), 1024u);

  // One object more than the 1024 record slots is refused rather than cut off.
  dir.write("empty/KNX_SetAccess.xml", knx_objects(1025));
  auto over = compile_image(folder, 4, '.');
  ASSERT_FALSE(over.ok());
  EXPECT_FALSE(over.error().message.empty());

  // In bit mode a Length of 2040 is above 255, so one object is enough to fail.
  dir.write("empty/KNX_SetAccess.xml", knx_objects(1, "3", "2040"));
  auto wide = compile_image(folder, 4, '.');
  ASSERT_FALSE(wide.ok());
  EXPECT_FALSE(wide.error().message.empty());
}

TEST(ImageCompilerTest, RefusesMissingFoldersAndTypesWithoutImage) {
  test::TempDir dir;
  // A folder that does not exist fails, and so does each type without a layout, even with an
  // existing folder.
  EXPECT_FALSE(compile_image(dir.path() / "nowhere", 4, '.').ok());
  for (ProductType type : {5, 7, 8, 14, 99}) {
    EXPECT_FALSE(compile_image(dir.path(), type, '.').ok()) << type;
  }
}

TEST(SaveBin, CreatesTheBinFolderAndWritesTheImage) {
  test::TempDir dir;
  const fs::path folder = copy_config(dir, "type4_custom");
  ImageCompiler compiler;
  ASSERT_TRUE(compiler.Compile_Bin(folder, 4, '.').ok());
  // Save_Bin returns a Status that has a value only on failure. It creates bin/ and writes
  // bank.bin there.
  ASSERT_FALSE(compiler.Save_Bin(folder).has_value());
  const std::string file = dir.read("type4_custom/bin/bank.bin");
  EXPECT_EQ(Bytes(file.begin(), file.end()),
            Bytes(compiler.image().begin(), compiler.image().end()));
  // Saving again over the existing file gives the same bytes.
  ASSERT_FALSE(compiler.Save_Bin(folder).has_value());
  EXPECT_EQ(dir.read("type4_custom/bin/bank.bin"), file);
}

TEST(SaveBin, FailedCompilationLeavesThePreviousImage) {
  test::TempDir dir;
  const fs::path folder = copy_config(dir, "type4_custom");
  ImageCompiler compiler;
  ASSERT_TRUE(compiler.Compile_Bin(folder, 4, '.').ok());
  ASSERT_FALSE(compiler.Save_Bin(folder).has_value());
  const std::string before = dir.read("type4_custom/bin/bank.bin");
  // A truncated ParGen.xml makes the next compile fail. The failure drops the compiled image, so
  // Save_Bin refuses and bank.bin keeps the earlier bytes.
  dir.write("type4_custom/ParGen.xml", "<Par_Gen><KNX_ID_DEV>");
  EXPECT_FALSE(compiler.Compile_Bin(folder, 4, '.').ok());
  EXPECT_TRUE(compiler.Save_Bin(folder).has_value());
  EXPECT_EQ(dir.read("type4_custom/bin/bank.bin"), before);
}

TEST(SaveBin, ReportsAFileThatCannotBeWritten) {
  test::TempDir dir;
  const fs::path folder = copy_config(dir, "empty");
  // A plain file named bin stands where Save_Bin must create its folder. The error is reported and
  // the file is left as it was.
  dir.write("empty/bin", "a file where the folder should be");
  ImageCompiler compiler;
  ASSERT_TRUE(compiler.Compile_Bin(folder, 4, '.').ok());
  const Status s = compiler.Save_Bin(folder);
  ASSERT_TRUE(s.has_value());
  EXPECT_FALSE(s->message.empty());
  EXPECT_EQ(dir.read("empty/bin"), "a file where the folder should be");
}

}  // namespace
}  // namespace orv
