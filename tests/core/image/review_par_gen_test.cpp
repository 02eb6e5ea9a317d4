// The general parameter block of a type-4 image byte for byte, against a list of its non-zero
// bytes written out by hand (not derived from the code under test), and what its sum covers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/image/image_compiler.h"
#include "core/image/knx_table.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A run of bytes placed at an offset of the 2044-byte record; the runs together list every
// non-zero byte expected.
struct Run {
  std::size_t offset;  // in the record
  Bytes bytes;
};

// The 2044 bytes: zero except the runs.
Bytes record_of(const std::vector<Run>& runs) {
  // Runs are copied in list order, so a later run at the same offset overwrites an earlier one.
  Bytes r(2044, 0);
  for (const Run& run : runs) {
    for (std::size_t i = 0; i < run.bytes.size(); ++i)
      r[run.offset + i] = run.bytes[i];
  }
  return r;
}

// The record of a configuration without ParGen.xml nor KNX_SetAccess.xml.
const std::vector<Run> kNoDocuments = {
    {0, {0x48, 0xE8, 0x01, 0x00}},    // 125000
    {12, {0x80, 0x25, 0x00, 0x00}},   // 9600
    {16, {0x08, 0x00}},               // 8
    {40, {192, 168, 2, 205}},         // IP address
    {44, {255, 255, 255, 0}},         // subnet mask
    {48, {255, 255, 255, 255}},       // no default gateway
    {52, {0x10, 0x27}},               // 10000
    {54, {0x11, 0x27, 0x11, 0x27}},   // 10001 twice
    {60, {0x80, 0x25, 0x00, 0x00}},   // 9600
    {64, {0x08, 0x00}},               // 8
    {404, {0x00, 0x96, 0x00, 0x00}},  // 38400
    {431, {0x01}},
    {436, {8, 8, 8, 8, 8, 8, 8, 8}},
    {444, {0x00, 0x20, 0x06, 0x00, 0x00, 0x20, 0x06, 0x00}},  // 0x62000 twice
    {460, {0x57, 0x0E}},                                      // 3671
    {468, {0x50, 0xC3, 0x51, 0xC3, 0x52, 0xC3}},              // 50000, 50001, 50002
    {478, {0x00, 0x02}},                                      // 512
};

// Appends runs after the base list; as record_of applies them in order, each added run replaces
// the default bytes it overlaps, as 502 twice at 54 replaces 10001 twice.
std::vector<Run> with(std::vector<Run> runs, const std::vector<Run>& more) {
  runs.insert(runs.end(), more.begin(), more.end());
  return runs;
}

// ParGen.xml with every element at the value the window writes; against the root-only document
// only Read_Input_Register 0 differs, setting 0x40 at 97 and adding 64 to the sum (0x12B5 to
// 0x12F5), while KNX_TYPE and the trailing comment change nothing.
const char* const kWindowDefaults =
    "<Par_Gen><KNX_TYPE>0</KNX_TYPE><KNX_ID_DEV>1.1.200</KNX_ID_DEV>"
    "<Modbus_TCP_Slave_Port>502</Modbus_TCP_Slave_Port>"
    "<Modbus_TCP_Slave_EN_DIAGNOSTIC>0</Modbus_TCP_Slave_EN_DIAGNOSTIC>"
    "<Modbus_TCP_Slave_DIAGNOSTIC_REG>0</Modbus_TCP_Slave_DIAGNOSTIC_REG>"
    "<Modbus_TCP_Slave_Read_Input_Register>0</Modbus_TCP_Slave_Read_Input_Register>"
    "<Modbus_TCP_Slave_IP1>192</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_IP2>168</"
    "Modbus_TCP_Slave_IP2>"
    "<Modbus_TCP_Slave_IP3>0</Modbus_TCP_Slave_IP3><Modbus_TCP_Slave_IP4>5</Modbus_TCP_Slave_IP4>"
    "<Modbus_TCP_Slave_SM1>255</Modbus_TCP_Slave_SM1><Modbus_TCP_Slave_SM2>255</"
    "Modbus_TCP_Slave_SM2>"
    "<Modbus_TCP_Slave_SM3>255</Modbus_TCP_Slave_SM3><Modbus_TCP_Slave_SM4>0</Modbus_TCP_Slave_SM4>"
    "<Modbus_TCP_Slave_GAT1>192</Modbus_TCP_Slave_GAT1>"
    "<Modbus_TCP_Slave_GAT2>168</Modbus_TCP_Slave_GAT2>"
    "<Modbus_TCP_Slave_GAT3>0</Modbus_TCP_Slave_GAT3><Modbus_TCP_Slave_GAT4>1</"
    "Modbus_TCP_Slave_GAT4>"
    "<Modbus_TCP_Slave_EN_GAT>0</Modbus_TCP_Slave_EN_GAT></Par_Gen><!--SW_VERSION = 1.204-->";

// One image case: its name, the ParGen.xml text, the runs of the expected record and the four
// little-endian sum bytes that follow the record.
struct BlockCase {
  const char* name;
  const char* par_gen;  // nullptr: no ParGen.xml
  std::vector<Run> runs;
  Bytes sum;
};

const BlockCase kBlockCases[] = {
    {"no documents", nullptr, kNoDocuments, {0x28, 0x11, 0x00, 0x00}},
    {"ParGen.xml with the root only",
     "<Par_Gen/>",
     with(kNoDocuments, {{40, {192, 168, 0, 5}},
                         {54, {0xF6, 0x01, 0xF6, 0x01}},  // 502 twice
                         {462, {0xC8, 0x11}}}),           // 1.1.200
     {0xB5, 0x12, 0x00, 0x00}},
    {"ParGen.xml as the window writes its defaults",
     kWindowDefaults,
     with(kNoDocuments, {{40, {192, 168, 0, 5}},
                         {54, {0xF6, 0x01, 0xF6, 0x01}},
                         {97, {0x40}},
                         {462, {0xC8, 0x11}}}),
     {0xF5, 0x12, 0x00, 0x00}},
    {"every type-4 field set",
     "<Par_Gen><KNX_ID_DEV>15.15.255</KNX_ID_DEV><Modbus_TCP_Slave_Port>0x1F6</"
     "Modbus_TCP_Slave_Port>"
     "<Modbus_TCP_Slave_EN_DIAGNOSTIC>1</Modbus_TCP_Slave_EN_DIAGNOSTIC>"
     "<Modbus_TCP_Slave_DIAGNOSTIC_REG>1438</Modbus_TCP_Slave_DIAGNOSTIC_REG>"
     "<Modbus_TCP_Slave_Read_Input_Register>1</Modbus_TCP_Slave_Read_Input_Register>"
     "<Modbus_TCP_Slave_IP1>300</Modbus_TCP_Slave_IP1><Modbus_TCP_Slave_SM4>-1</"
     "Modbus_TCP_Slave_SM4>"
     "<Modbus_TCP_Slave_GAT1>10</Modbus_TCP_Slave_GAT1><Modbus_TCP_Slave_GAT2>0</"
     "Modbus_TCP_Slave_GAT2>"
     "<Modbus_TCP_Slave_GAT3>0</Modbus_TCP_Slave_GAT3><Modbus_TCP_Slave_GAT4>1</"
     "Modbus_TCP_Slave_GAT4>"
     "<Modbus_TCP_Slave_EN_GAT>1</Modbus_TCP_Slave_EN_GAT></Par_Gen>",
     with(kNoDocuments, {{40, {44, 168, 0, 5}},
                         {44, {255, 255, 255, 255}},
                         {48, {10, 0, 0, 1}},
                         {54, {0xF6, 0x01, 0xF6, 0x01}},
                         {384, {0x9F, 0x05, 0x00, 0x00}},  // 1439
                         {462, {0xFF, 0xFF}}}),
     // 4392 - 350 (IP) + 255 (mask) - 1009 (gateway) + 382 (ports) + 164 (384) + 510 (462)
     {0xF8, 0x10, 0x00, 0x00}},
};

TEST(ReviewParGenBlock, Type4BlockByteForByte) {
  for (const BlockCase& c : kBlockCases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    if (c.par_gen) dir.write("conf/ParGen.xml", c.par_gen);
    // The directory is created after the optional write so that the case without documents still
    // has a conf directory to compile.
    fs::create_directories(dir.path() / "conf");
    auto image = compile_image(dir.path() / "conf", 4, '.');
    ASSERT_TRUE(image.ok()) << image.error().message;
    // The image is 26624 bytes and the general parameter block fills its last 2048: the record
    // from 24576, the sum from 26620.
    ASSERT_EQ(image->bytes.size(), 26624u);
    const Bytes block(image->bytes.begin() + 24576, image->bytes.end());
    const Bytes expected = record_of(c.runs);
    for (std::size_t i = 0; i < 2044; ++i) {
      EXPECT_EQ(block[i], expected[i]) << "record offset " << i;
    }
    EXPECT_EQ(Bytes(block.begin() + 2044, block.end()), c.sum);
  }
}

TEST(ReviewParGenBlock, TheSumCoversTheRecordOnly) {
  // Two configurations with one KNX object each, differing in every field of the object: the
  // KNX tables differ, the general parameter blocks (object counts and sum included) do not.
  auto object = [](const std::string& src, const std::string& position) {
    return "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write><row Source_Address=\"" + src +
           "\" Destination_Address=\"1/2/3\" APCI=\"Write\" Priority=\"Low\" Extended=\"N\""
           " ReTest=\"N\" On_Change=\"N\" Position=\"" +
           position + "\" Bit_Mode=\"No\" Length=\"2\"/></KNX_in_Write></BACnet_to_KNX>";
  };
  test::TempDir dir;
  dir.write("a/KNX_SetAccess.xml", object("1.1.1", "10"));
  dir.write("b/KNX_SetAccess.xml", object("15.15.255", "1000"));
  auto a = compile_image(dir.path() / "a", 4, '.');
  auto b = compile_image(dir.path() / "b", 4, '.');
  ASSERT_TRUE(a.ok() && b.ok());
  // The first 24 bytes, one KNX record, hold the object's fields and so differ between a and b.
  EXPECT_NE(Bytes(a->bytes.begin(), a->bytes.begin() + 24),
            Bytes(b->bytes.begin(), b->bytes.begin() + 24));
  // From 24576 to the end record and sum are equal, so the KNX table bytes do not enter the sum.
  EXPECT_EQ(Bytes(a->bytes.begin() + 24576, a->bytes.end()),
            Bytes(b->bytes.begin() + 24576, b->bytes.end()));
  // The KNX in Write count 1 adds 1 to the sum of the configuration without documents.
  EXPECT_EQ(Bytes(a->bytes.begin() + 26620, a->bytes.end()), (Bytes{0x29, 0x11, 0x00, 0x00}));
}

TEST(ReviewParGenBlock, DeletingParGenReturnsEveryParameterToItsDefault) {
  test::TempDir dir;
  const fs::path conf = dir.path() / "conf";
  fs::create_directories(conf);
  auto empty = compile_image(conf, 4, '.');
  ASSERT_TRUE(empty.ok());
  dir.write("conf/ParGen.xml", kBlockCases[3].par_gen);
  // One compiler serves both compilations; the second must equal a fresh compilation's image, so
  // nothing read from the deleted file may survive into it.
  ImageCompiler compiler;
  ASSERT_TRUE(compiler.Compile_Bin(conf, 4, '.').ok());
  // The full document really changes the image, so the final equality is not trivial.
  ASSERT_NE(Bytes(compiler.image().begin(), compiler.image().end()), empty->bytes);
  fs::remove(conf / "ParGen.xml");
  ASSERT_TRUE(compiler.Compile_Bin(conf, 4, '.').ok());
  EXPECT_EQ(Bytes(compiler.image().begin(), compiler.image().end()), empty->bytes);
}

}  // namespace
}  // namespace orv
