// The Modbus master access block: exact record bytes, which requests go in and in which order,
// the conversions and their failures, and the decoders used by `orvendal-cli dump`.
#include "core/image/modbus_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Directory of the sample documents read by the two sample tests at the end of the file; the other
// tests write their documents into a temporary directory.
const fs::path kData = fs::path(ORVENDAL_TEST_DATA_DIR) / "modbus";

// The two results of one compilation: the request counts, or the error, and the block bytes as
// they were left afterwards, so that tests can check the block both on success and on failure.
struct Compiled {
  Result<ModbusBlockCounts> counts;
  Bytes block;
};

// Compiles a document held in `xml` for `type`, in a block prefilled with 0xAA to show that the
// compilation sets every byte.
Compiled compile(const std::string& xml, ProductType type) {
  // The document is always written as doc.xml, which is why every expected failure message below
  // starts with "doc.xml: ".
  test::TempDir dir;
  const fs::path path = dir.write("doc.xml", xml);
  // Because 0xAA is never a valid fill value here, any byte still 0xAA afterwards would show a
  // part of the block the compiler did not write.
  Bytes block(kModbusBlockSize, 0xAA);
  auto counts = compile_modbus_block(path, type, block);
  return {std::move(counts), std::move(block)};
}

// Copies record `index` out of the block. Records are kModbusRecordSize bytes and follow each
// other with no gap, so record 2 covers bytes 64 to 95.
Bytes record(const Bytes& block, std::size_t index) {
  return Bytes(block.begin() + static_cast<std::ptrdiff_t>(index * kModbusRecordSize),
               block.begin() + static_cast<std::ptrdiff_t>((index + 1) * kModbusRecordSize));
}

// True when every byte from offset `from` to the end is zero; with the default 0 it checks the
// whole block.
bool all_zero(const Bytes& bytes, std::size_t from = 0) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(),
                     [](uint8_t b) { return b == 0; });
}

// Wraps rows in the RTU document layout: one Modbus_Read list and one Modbus_Write list, followed
// by an XML comment after the root element that the parser has to accept.
std::string rtu_doc(const std::string& reads, const std::string& writes) {
  return "<EtherNetIP_to_Modbus><Modbus_Read>" + reads + "</Modbus_Read><Modbus_Write>" + writes +
         "</Modbus_Write></EtherNetIP_to_Modbus><!--SW_VERSION = 1.306-->";
}

// Same as rtu_doc with the TCP root element. The failure cases below use a root named R and still
// reach the Modbus_Read check, so parsing does not depend on the root name.
std::string tcp_doc(const std::string& reads, const std::string& writes) {
  return "<PROFINET_Master_to_Modbus_TCP_Master><Modbus_Read>" + reads +
         "</Modbus_Read><Modbus_Write>" + writes +
         "</Modbus_Write></PROFINET_Master_to_Modbus_TCP_Master>";
}

// One enabled read request used by several tests: 10 holding registers from address 100, polled
// every 1000, MaxError 5, stored at position 20, with Swap set.
const std::string kHoldingRead =
    "<row Enable='Y' Slave_ID='1' Type='Holding Register' Address='100' NPoint='10'"
    " PollTime='1000' MaxError='5' Position='20' Bit='' Swap='Y' Swap_Word='N' Mnemonic=''/>";

TEST(ModbusRtuBlock, HoldingRegisterReadRecordBytes) {
  auto c = compile(rtu_doc(kHoldingRead, ""), 1);
  ASSERT_TRUE(c.counts.ok()) << c.counts.error().message;
  EXPECT_EQ(c.counts->request_count, 1u);
  // Layout traced from these bytes, with every field little-endian: position 20 at bytes 0-1,
  // start bit at 2-3, poll time 1000 (0x03E8) at 4-7, slave at 8, function code 3 at 9, address
  // 100 at 10-11, quantity 10 at 12-13, bytes 14-23 zero for RTU, MaxError 5 at 24-27, bytes 28-29
  // zero, byte count 20 (10 registers × 2) at 30 and flags 0x04 (Swap) at 31.
  const Bytes expected = {0x14, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x01, 0x03, 0x64,
                          0x00, 0x0A, 0x00, 0,    0,    0,    0,    0,    0,    0,    0,
                          0,    0,    0x05, 0x00, 0x00, 0x00, 0,    0,    0x14, 0x04};
  EXPECT_EQ(record(c.block, 0), expected);
  // Only one request is included, so every record after record 0 must be zero-filled. The size
  // check shows the block is 1024 records of 32 bytes.
  EXPECT_TRUE(all_zero(c.block, kModbusRecordSize));
  EXPECT_EQ(c.block.size(), 32768u);
}

// The function code comes from Type. For coils the byte count is the number of bytes needed to
// hold NPoint bits, so 10 bits round up to 2 bytes.
TEST(ModbusRtuBlock, CoilReadTakesItsStartBitAndCountsBytesOfBits) {
  auto c = compile(rtu_doc("<row Slave_ID='2' Type='Coil Status' Address='0' NPoint='10'"
                           " PollTime='1' MaxError='0' Position='0' Bit='3' Mnemonic=''/>",
                           ""),
                   1);
  ASSERT_TRUE(c.counts.ok()) << c.counts.error().message;
  const ModbusRecord r = decode_modbus_rtu_block(c.block)[0].record;
  EXPECT_EQ(r.function_code, 1);
  EXPECT_EQ(r.start_bit, 3);
  EXPECT_EQ(r.byte_count, 2);
}

// Function codes by list, Type, NPoint and UseFC1516.
TEST(ModbusBlocks, FunctionCodes) {
  // Each case feeds the classifier directly, without a document, and gives the code it expects.
  // The name is printed when a case fails.
  struct Case {
    const char* name;
    ModbusMaster master;
    ModbusList list;
    const char* type;
    int npoint;
    bool fc1516;
    int code;
  };
  constexpr auto Rtu = ModbusMaster::Rtu;
  constexpr auto Tcp = ModbusMaster::Tcp;
  constexpr auto Read = ModbusList::Read;
  constexpr auto Write = ModbusList::Write;
  // The rules the cases pin down. Type is trimmed and compared without case. A write of one point
  // uses 5 (coil) or 6 (register), and UseFC1516 or two or more points switch it to 15 or 16. An
  // unknown type reads with 4 and writes as a register on RTU, but gives 0 on TCP even when FC
  // 15/16 is requested.
  const Case cases[] = {
      {"read coil status", Rtu, Read, "Coil Status", 1, false, 1},
      {"read input status", Rtu, Read, "Input Status", 1, false, 2},
      {"read holding register", Tcp, Read, "Holding Register", 1, false, 3},
      {"read input register", Tcp, Read, "Input Register", 1, false, 4},
      {"read type trimmed and upper-cased", Rtu, Read, "  holding register ", 1, false, 3},
      {"rtu read of another type is 4", Rtu, Read, "Something", 1, false, 4},
      {"tcp read of another type is 0", Tcp, Read, "Something", 1, false, 0},
      {"write one coil", Rtu, Write, "Coil Status", 1, false, 5},
      {"write one coil with FC 15/16", Rtu, Write, "Coil Status", 1, true, 15},
      {"write two coils", Tcp, Write, "Coil Status", 2, false, 15},
      {"write one register", Tcp, Write, "Holding Register", 1, false, 6},
      {"write one register with FC 15/16", Rtu, Write, "Holding Register", 1, true, 16},
      {"write two registers", Rtu, Write, "Holding Register", 2, false, 16},
      {"rtu write of another type is a register write", Rtu, Write, "Input Status", 1, false, 6},
      {"tcp write of another type is 0", Tcp, Write, "Input Status", 1, false, 0},
      {"tcp write of another type is 0 with FC 15/16", Tcp, Write, "", 3, true, 0},
  };
  // The loop checks every case instead of stopping at the first mismatch, so one run reports all
  // wrong codes.
  for (const Case& c : cases) {
    EXPECT_EQ(modbus_function_code(c.master, c.list, c.type, c.npoint, c.fc1516), c.code) << c.name;
  }
}

// The four write rows cover every flag. The expected values show OnChange as 0x01, Swap as 0x04,
// Swap_Word as 0x08 and OnCMD as 0x10. Row 3, for example, sets OnChange, OnCMD and Swap_Word:
// 0x01 + 0x10 + 0x08 = 0x19.
TEST(ModbusRtuBlock, WriteFunctionCodesAndFlagsInTheBlock) {
  const std::string writes =
      "<row Slave_ID='1' Type='Coil Status' Address='0' NPoint='1' PollTime='0' OnChange='Y'"
      " MaxError='0' Position='0' Bit='2' Mnemonic=''/>"
      "<row Slave_ID='1' Type='Coil Status' Address='0' NPoint='1' UseFC1516='Y' PollTime='0'"
      " OnChange='N' OnCMD='Y' MaxError='0' Position='0' Bit='0' Swap='Y' Mnemonic=''/>"
      "<row Slave_ID='1' Type='Holding Register' Address='0' NPoint='1' PollTime='0'"
      " OnChange='Y' OnCMD='Y' MaxError='0' Position='0' Bit='x' Swap_Word='Y' Mnemonic=''/>"
      "<row Slave_ID='1' Type='Holding Register' Address='0' NPoint='2' PollTime='0'"
      " OnChange='y' OnCMD='N' MaxError='0' Position='0' Swap='Y' Swap_Word='Y' Mnemonic=''/>";
  auto c = compile(rtu_doc("", writes), 1);
  ASSERT_TRUE(c.counts.ok()) << c.counts.error().message;
  // Passing the count decodes exactly the included requests rather than guessing the end from
  // trailing zero records.
  auto records = decode_modbus_rtu_block(c.block, c.counts->request_count);
  ASSERT_EQ(records.size(), 4u);
  struct Want {
    uint8_t code, start_bit, byte_count, flags;
  };
  // Byte counts follow from NPoint: one coil takes 1 byte, one register 2 bytes, two registers 4
  // bytes.
  const Want want[] = {
      {5, 2, 1, 0x01},
      {15, 0, 1, 0x14},
      // Register requests do not read Bit (here "x") in the RTU document.
      {6, 0, 2, 0x19},
      // "y" is not "Y": only the exact check-box text sets a flag.
      {16, 0, 4, 0x0C},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(records[i].record.function_code, want[i].code);
    EXPECT_EQ(records[i].record.start_bit, want[i].start_bit);
    EXPECT_EQ(records[i].record.byte_count, want[i].byte_count);
    EXPECT_EQ(records[i].record.flags, want[i].flags);
  }
}

// A row with Enable "N" or an empty Enable is left out without checking its other attributes,
// which is why those rows can omit Address and the rest. Enable " y " is trimmed and compared
// without case, so it counts as enabled, and a row with no Enable at all is included.
TEST(ModbusRtuBlock, IncludedRequestsFillRecordsFromZeroReadsFirst) {
  const std::string reads =
      "<row Enable='N' Slave_ID='9' Type='Holding Register' Mnemonic=''/>"  // skipped: no checks
      "<row Enable=' y ' Slave_ID='2' Type='Input Register' Address='1' NPoint='1' PollTime='1'"
      " MaxError='0' Position='0' Mnemonic=''/>"
      "<row Enable='' Slave_ID='7' Mnemonic=''/>";  // not "Y": skipped
  const std::string writes =
      "<row Slave_ID='3' Type='Holding Register' Address='2' NPoint='1' PollTime='0'"
      " OnChange='N' MaxError='0' Position='4' Mnemonic=''/>";  // Enable absent: included
  // Product type 1001 is accepted for an RTU document just like 1 (see
  // ProductTypeMustMatchTheFamily).
  auto c = compile(rtu_doc(reads, writes), 1001);
  ASSERT_TRUE(c.counts.ok()) << c.counts.error().message;
  // Only two of the four rows are included. Included reads take records from 0 upward, and the
  // included write follows directly at record 1, with no slot kept for the skipped rows.
  EXPECT_EQ(c.counts->request_count, 2u);
  auto records = decode_modbus_rtu_block(c.block);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].record.slave, 2);
  EXPECT_EQ(records[0].record.function_code, 4);
  EXPECT_EQ(records[1].index, 1u);
  EXPECT_EQ(records[1].record.slave, 3);
  EXPECT_EQ(records[1].record.position, 4);
  // Nothing is written past the two used records.
  EXPECT_TRUE(all_zero(c.block, 2 * kModbusRecordSize));
}

// Numbers wider than their field are cut to their low bits instead of being refused, as long as
// they parse. Position "$10005" is read as hex 0x10005, and its low 16 bits are 5.
TEST(ModbusRtuBlock, WideValuesKeepTheirLowBits) {
  auto c = compile(rtu_doc("<row Slave_ID='300' Type='Holding Register' Address='70000'"
                           " NPoint='200' PollTime='4294967297' MaxError='-1'"
                           " Position='$10005' Mnemonic=''/>",
                           ""),
                   1);
  ASSERT_TRUE(c.counts.ok()) << c.counts.error().message;
  const ModbusRecord r = decode_modbus_rtu_block(c.block)[0].record;
  // Slave 300 keeps its low byte, 44.
  EXPECT_EQ(r.slave, 300 & 0xFF);
  // Address 70000 keeps its low 16 bits: 70000 − 65536 = 4464.
  EXPECT_EQ(r.address, 70000 & 0xFFFF);
  EXPECT_EQ(r.quantity, 200);
  // 200 registers need 400 bytes, but the one-byte field keeps only 400 − 256 = 144.
  EXPECT_EQ(r.byte_count, 400 & 0xFF);
  EXPECT_EQ(r.poll_time, 1u);  // 2^32 + 1
  // MaxError −1 is stored as its 32-bit two's complement.
  EXPECT_EQ(r.max_error, 0xFFFFFFFFu);
  EXPECT_EQ(r.position, 5);
}

// In TCP records the bytes that stay zero in RTU records carry the port at 14-15 and the IPv4
// address at 16-19.
TEST(ModbusTcpBlock, AddressAndDefaultPortBytes) {
  auto c = compile(tcp_doc("<row IP_Address='192.168.1.125' Slave_ID='1' Type='Holding Register'"
                           " Address='100' NPoint='10' PollTime='1000' Position='20' Bit='0'"
                           " Swap='Y' Swap_Word='Y' Mnemonic=''/>",
                           ""),
                   3);
  ASSERT_TRUE(c.counts.ok()) << c.counts.error().message;
  const Bytes expected = {0x14, 0x00, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x01, 0x03, 0x64,
                          0x00, 0x0A, 0x00, 0xF6, 0x01, 0x7D, 0x01, 0xA8, 0xC0, 0,    0,
                          0,    0,    0x00, 0x00, 0x00, 0x00, 0,    0,    0x14, 0x04};
  // Port 502 (absent), 192.168.1.125, MaxError 0 (absent); Swap_Word is no TCP flag.
  EXPECT_EQ(record(c.block, 0), expected);
}

// On TCP, register requests treat Bit as optional and use 0 when it is missing or blank, but still
// refuse text that is not a number. Coil and input-status requests require a number.
TEST(ModbusTcpBlock, StartBitOfEveryRequest) {
  struct Case {
    const char* name;
    const char* type;
    const char* bit;  // nullptr: absent
    bool ok;
    uint16_t start_bit;
  };
  const Case cases[] = {
      {"register with a start bit keeps it", "Holding Register", "5", true, 5},
      {"register with an empty start bit compiles with 0", "Input Register", "", true, 0},
      {"register with a blank start bit compiles with 0", "Holding Register", "  ", true, 0},
      {"register without start bit compiles with 0", "Holding Register", nullptr, true, 0},
      {"register with a start bit that is no number stops", "Holding Register", "x", false, 0},
      {"coil with a start bit", "Coil Status", "7", true, 7},
      {"coil with an empty start bit stops", "Coil Status", "", false, 0},
      {"input status without start bit stops", "Input Status", nullptr, false, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Builds one read row with every other attribute present, so only Bit decides whether
    // compilation succeeds.
    std::string row = std::string("<row IP_Address='10.0.0.1' Port='502' Slave_ID='1' Type='") +
                      k.type + "' Address='0' NPoint='1' PollTime='1' MaxError='0' Position='0'";
    if (k.bit) row += std::string(" Bit='") + k.bit + "'";
    row += " Mnemonic=''/>";
    auto c = compile(tcp_doc(row, ""), 1003);
    // Checks success or failure first, and shows the error message if the result is not the
    // expected one.
    ASSERT_EQ(c.counts.ok(), k.ok) << (c.counts.ok() ? "" : c.counts.error().message);
    if (k.ok) {
      EXPECT_EQ(decode_modbus_tcp_block(c.block)[0].record.start_bit, k.start_bit);
    } else {
      EXPECT_NE(c.counts.error().message.find("Bit"), std::string::npos)
          << c.counts.error().message;
      // A failed compilation leaves the whole block zeroed, not half-written.
      EXPECT_TRUE(all_zero(c.block));
    }
  }
}

// One coil write with every field set. Nine coils need 2 bytes, and the flags combine OnChange
// 0x01, Swap 0x04 and OnCMD 0x10 into 0x15.
TEST(ModbusTcpBlock, WriteRecordFields) {
  auto c = compile(tcp_doc("",
                           "<row IP_Address='10.1.2.3' Port='1502' Slave_ID='17'"
                           " Type='Coil Status' Address='40' NPoint='9' PollTime='250'"
                           " OnChange='Y' OnCMD='Y' MaxError='3' Position='6' Bit='1'"
                           " Swap='Y' Mnemonic=''/>"),
                   3);
  ASSERT_TRUE(c.counts.ok()) << c.counts.error().message;
  ModbusRecord want;
  want.position = 6;
  want.start_bit = 1;
  want.poll_time = 250;
  want.slave = 17;
  want.function_code = 15;
  want.address = 40;
  want.quantity = 9;
  want.port = 1502;
  want.ip_address = 0x0A010203;
  want.max_error = 3;
  want.byte_count = 2;
  want.flags = 0x15;
  EXPECT_EQ(decode_modbus_tcp_block(c.block)[0].record, want);
  // Reserved bytes are checked on the raw record, since the decoded record has no field for them.
  EXPECT_EQ(record(c.block, 0)[20], 0);  // reserved bytes 20-23 and 28-29 stay 0
  EXPECT_EQ(record(c.block, 0)[28], 0);
}

// Each message starts with the file name, then the list and the 1-based row number of the request,
// then the attribute and its text.
TEST(ModbusBlocks, CompilationFailuresNameTheRequest) {
  struct Case {
    const char* name;
    ProductType type;
    std::string xml;
    const char* message;  // what the message must contain
  };
  const std::string rtu_read_start = "<row Slave_ID='1' Type='Holding Register' Address='0'";
  // Row numbers count every row in the list, skipped ones included: in "request without Type" the
  // disabled first row makes the failing row number 2. The cases also show that parsing does not
  // trim (Slave_ID "1 " fails), that an empty number fails, and that the allowed range depends on
  // the attribute: PollTime accepts 4294967297 elsewhere, while Address refuses 4294967296.
  const Case cases[] = {
      {"not well formed", 1, "<EtherNetIP_to_Modbus><Modbus_Read>", "doc.xml: "},
      {"no Modbus_Read", 1, "<R><Modbus_Write/></R>",
       "doc.xml: the element Modbus_Read is missing"},
      {"no Modbus_Write", 3, "<R><Modbus_Read/></R>",
       "doc.xml: the element Modbus_Write is missing"},
      {"rtu request without MaxError", 1,
       rtu_doc("",
               "<row Slave_ID='1' Type='Coil Status' Address='0' NPoint='1' PollTime='0'"
               " OnChange='N' Position='0' Bit='0' Mnemonic=''/>"),
       "doc.xml: Modbus_Write request 1: the attribute MaxError is missing"},
      {"write request without OnChange", 1,
       rtu_doc("",
               "<row Slave_ID='1' Type='Coil Status' Address='0' NPoint='1' PollTime='0'"
               " MaxError='0' Position='0' Bit='0' Mnemonic=''/>"),
       "doc.xml: Modbus_Write request 1: the attribute OnChange is missing"},
      {"request without Type", 1,
       rtu_doc("<row Enable='N'/><row Slave_ID='1' Address='0' NPoint='1' PollTime='1'"
               " MaxError='0' Position='0' Mnemonic=''/>",
               ""),
       "doc.xml: Modbus_Read request 2: the attribute Type is missing"},
      {"address that is no number", 1,
       rtu_doc("<row Slave_ID='1' Type='Holding Register' Address='12a' NPoint='1'"
               " PollTime='1' MaxError='0' Position='0' Mnemonic=''/>",
               ""),
       "doc.xml: Modbus_Read request 1: the attribute Address holds \"12a\", which is not a whole "
       "number"},
      {"slave id with a trailing blank", 1,
       rtu_doc("<row Slave_ID='1 ' Type='Holding Register' Address='0' NPoint='1'"
               " PollTime='1' MaxError='0' Position='0' Mnemonic=''/>",
               ""),
       "the attribute Slave_ID holds \"1 \", which is not a whole number"},
      {"empty poll time", 1,
       rtu_doc(rtu_read_start + " NPoint='1' PollTime='' MaxError='0' Position='0'/>", ""),
       "the attribute PollTime holds \"\", which is not a whole number"},
      {"poll time beyond 64 bits", 1,
       rtu_doc(rtu_read_start +
                   " NPoint='1' PollTime='99999999999999999999' MaxError='0' Position='0'/>",
               ""),
       "the attribute PollTime holds"},
      {"address beyond 32 bits", 1,
       rtu_doc("<row Slave_ID='1' Type='Holding Register' Address='4294967296' NPoint='1'"
               " PollTime='1' MaxError='0' Position='0'/>",
               ""),
       "the attribute Address holds"},
      {"rtu coil with a start bit that is no number", 1,
       rtu_doc("<row Slave_ID='1' Type='Coil Status' Address='0' NPoint='1' PollTime='1'"
               " MaxError='0' Position='0' Bit='x'/>",
               ""),
       "the attribute Bit holds \"x\""},
      {"tcp request without IP address", 3,
       tcp_doc("<row Slave_ID='1' Type='Holding Register' Address='0' NPoint='1' PollTime='1'"
               " Position='0'/>",
               ""),
       "doc.xml: Modbus_Read request 1: the attribute IP_Address is missing"},
      {"tcp address with three parts", 3,
       tcp_doc("<row IP_Address='192.168.1' Slave_ID='1' Type='Holding Register' Address='0'"
               " NPoint='1' PollTime='1' Position='0'/>",
               ""),
       "the attribute IP_Address holds \"192.168.1\", which is not an IPv4 address"},
      {"tcp address with a word", 3,
       tcp_doc("<row IP_Address='10.0.0.x' Slave_ID='1' Type='Holding Register' Address='0'"
               " NPoint='1' PollTime='1' Position='0'/>",
               ""),
       "which is not an IPv4 address"},
      {"tcp port that is no number", 3,
       tcp_doc("<row IP_Address='10.0.0.1' Port='' Slave_ID='1' Type='Holding Register'"
               " Address='0' NPoint='1' PollTime='1' Position='0'/>",
               ""),
       "the attribute Port holds \"\", which is not a whole number"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case runs in its own temporary directory with a block prefilled with 0xAA.
    auto c = compile(k.xml, k.type);
    ASSERT_FALSE(c.counts.ok());
    EXPECT_NE(c.counts.error().message.find(k.message), std::string::npos)
        << c.counts.error().message;
    // Even errors found in the first list leave every byte zero, so the whole block is cleared
    // whatever the failure.
    EXPECT_TRUE(all_zero(c.block));
  }
}

// A missing document is not an error: it compiles to zero requests and a zeroed block.
TEST(ModbusBlocks, MissingDocumentGivesAnEmptyBlock) {
  test::TempDir dir;
  Bytes block(kModbusBlockSize, 0xAA);
  auto counts = compile_modbus_rtu_block(dir.path() / "ModbusM_SetAccess.xml", 1, block);
  ASSERT_TRUE(counts.ok());
  EXPECT_EQ(counts->request_count, 0u);
  EXPECT_TRUE(all_zero(block));
  EXPECT_TRUE(decode_modbus_rtu_block(block).empty());
}

// The block is the first kModbusBlockSize bytes of the span passed in.
TEST(ModbusBlocks, NeverWritesOutsideTheBlock) {
  test::TempDir dir;
  const fs::path path = dir.write("doc.xml", rtu_doc(kHoldingRead, ""));
  // A longer span: only its first 32768 bytes are the block.
  Bytes big(kModbusBlockSize + 64, 0xAA);
  // The 64 extra bytes must keep their 0xAA fill.
  ASSERT_TRUE(compile_modbus_rtu_block(path, 1, big).ok());
  EXPECT_TRUE(
      std::all_of(big.begin() + kModbusBlockSize, big.end(), [](uint8_t b) { return b == 0xAA; }));
  // A span too short for the block: refused, untouched.
  Bytes small(kModbusBlockSize - 1, 0xAA);
  // Unlike a failed document, a span that is too short is rejected before anything is written, so
  // its bytes stay 0xAA rather than being zeroed.
  auto refused = compile_modbus_rtu_block(path, 1, small);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0xAA; }));
}

// The product type has to belong to the compiler's family: 3 fails for RTU, 1 fails for TCP, and
// the general entry point refuses 4. The tests use 1 and 1001 for RTU documents and 3 and 1003 for
// TCP ones.
TEST(ModbusBlocks, ProductTypeMustMatchTheFamily) {
  test::TempDir dir;
  const fs::path path = dir.write("doc.xml", rtu_doc(kHoldingRead, ""));
  Bytes block(kModbusBlockSize);
  EXPECT_FALSE(compile_modbus_rtu_block(path, 3, block).ok());
  EXPECT_FALSE(compile_modbus_tcp_block(path, 1, block).ok());
  EXPECT_FALSE(compile_modbus_block(path, 4, block).ok());
  EXPECT_TRUE(compile_modbus_rtu_block(path, 1001, block).ok());
}

// Builds `count` read rows whose Address is their index, which makes each record easy to identify
// after decoding.
std::string many_reads(int count) {
  std::string rows;
  for (int i = 0; i < count; ++i) {
    rows += "<row Slave_ID='1' Type='Holding Register' Address='" + std::to_string(i) +
            "' NPoint='1' PollTime='1' MaxError='0' Position='0' Mnemonic=''/>";
  }
  return rows;
}

// The trailing row with Enable "N" is not counted, so a block that is exactly full still compiles.
TEST(ModbusBlocks, AtMost1024IncludedRequests) {
  // 600 + 424 = 1024 fill the block exactly; the last record sits at 32736.
  std::string writes;
  for (int i = 0; i < 424; ++i) {
    writes += "<row Slave_ID='2' Type='Holding Register' Address='" + std::to_string(i) +
              "' NPoint='1' PollTime='0' OnChange='N' MaxError='0' Position='0'/>";
  }
  auto c = compile(rtu_doc(many_reads(600), writes + "<row Enable='N'/>"), 1);
  ASSERT_TRUE(c.counts.ok()) << c.counts.error().message;
  EXPECT_EQ(c.counts->request_count, 1024u);
  // The last record is the last write row, Address 423.
  EXPECT_EQ(decode_modbus_rtu_block(c.block, 1024).back().record.address, 423);

  // Appends a copy of the first write row, making 1025 included requests. The error names it as
  // write request 425, which is where the 1024-record limit is crossed.
  auto over =
      compile(rtu_doc(many_reads(600), writes + writes.substr(0, writes.find("/>") + 2)), 1);
  ASSERT_FALSE(over.counts.ok());
  EXPECT_NE(over.counts.error().message.find("Modbus_Write request 425"), std::string::npos)
      << over.counts.error().message;
  EXPECT_TRUE(all_zero(over.block));
}

// Each full sample fills all 1024 records. Record 512 being the first write means the reads take
// records 0 to 511.
TEST(ModbusBlocks, FullSampleDocumentsFillTheBlock) {
  struct Full {
    const char* file;
    ProductType type;
  };
  for (const Full f : {Full{"rtu_full.xml", 1}, Full{"tcp_full.xml", 3}}) {
    SCOPED_TRACE(f.file);
    Bytes block(kModbusBlockSize);
    // compile_modbus_block picks the RTU or TCP compiler from the product type.
    auto counts = compile_modbus_block(kData / f.file, f.type, block);
    ASSERT_TRUE(counts.ok()) << counts.error().message;
    EXPECT_EQ(counts->request_count, 1024u);
    auto records = f.type == 1 ? decode_modbus_rtu_block(block) : decode_modbus_tcp_block(block);
    ASSERT_EQ(records.size(), 1024u);
    // Write request 1 of the document ("Coil Status", one point, OnCMD "Y") is record 512.
    EXPECT_EQ(records[512].record.function_code, 5);
    EXPECT_EQ(records[512].record.flags, kModbusFlagOnCmd);
  }
}

// The same block is reused for both samples, which works because a compilation writes every byte
// of it.
TEST(ModbusBlocks, SampleDocuments) {
  Bytes block(kModbusBlockSize);
  auto rtu = compile_modbus_block(kData / "rtu_sample.xml", 1, block);
  ASSERT_TRUE(rtu.ok()) << rtu.error().message;
  ASSERT_EQ(rtu->request_count, 4u);
  auto r = decode_modbus_rtu_block(block, rtu->request_count);
  EXPECT_EQ(r[0].record.function_code, 3);
  EXPECT_EQ(r[1].record.function_code, 1);
  EXPECT_EQ(r[1].record.start_bit, 3);
  EXPECT_EQ(r[2].record.function_code, 5);
  EXPECT_EQ(r[3].record.function_code, 16);
  EXPECT_EQ(r[3].record.flags, kModbusFlagOnCmd | kModbusFlagSwapWord);

  // The TCP sample overwrites the RTU result completely; the decoded counts and codes come only
  // from this document.
  auto tcp = compile_modbus_block(kData / "tcp_sample.xml", 3, block);
  ASSERT_TRUE(tcp.ok()) << tcp.error().message;
  ASSERT_EQ(tcp->request_count, 4u);
  auto t = decode_modbus_tcp_block(block, tcp->request_count);
  EXPECT_EQ(t[1].record.port, 1502);
  EXPECT_EQ(t[1].record.function_code, 2);
  EXPECT_EQ(t[2].record.function_code, 15);
  EXPECT_EQ(t[3].record.function_code, 6);
}

// Every field set to a distinct value, so a swapped or shifted field would show up in the round
// trip.
TEST(ModbusBlocks, RecordEncodingRoundTrip) {
  ModbusRecord r;
  r.position = 0x1234;
  r.start_bit = 0x0007;
  r.poll_time = 0xA1B2C3D4;
  r.slave = 0xF7;
  r.function_code = 16;
  r.address = 0xFFFE;
  r.quantity = 0x007B;
  r.port = 0x1F90;
  r.ip_address = 0xC0A8017D;
  r.max_error = 0x05F5E100;
  r.byte_count = 0xF6;
  r.flags = 0x1D;
  std::array<uint8_t, kModbusRecordSize> bytes{};
  encode_modbus_record(r, ModbusMaster::Tcp, bytes);
  EXPECT_EQ(decode_modbus_record(bytes, ModbusMaster::Tcp), r);
  // The low byte of the address comes first and the high byte 0xC0 last.
  EXPECT_EQ(bytes[16], 0x7D);
  EXPECT_EQ(bytes[19], 0xC0);

  // The RTU record has no port or address: those bytes are reserved.
  bytes.fill(0xAA);
  // RTU encoding writes zeros over the port and address range, 14-23, even though the buffer was
  // refilled with 0xAA.
  encode_modbus_record(r, ModbusMaster::Rtu, bytes);
  EXPECT_TRUE(
      std::all_of(bytes.begin() + 14, bytes.begin() + 24, [](uint8_t b) { return b == 0; }));
  ModbusRecord rtu = r;
  rtu.port = 0;
  rtu.ip_address = 0;
  // Decoding an RTU record gives 0 for port and address, so the expected record clears those two
  // fields.
  EXPECT_EQ(decode_modbus_record(bytes, ModbusMaster::Rtu), rtu);
}

TEST(ModbusBlocks, DecodersAndNamedFields) {
  Bytes block(kModbusBlockSize);
  ModbusRecord r;
  r.slave = 1;
  r.port = 502;
  r.ip_address = 0xC0A8017D;
  r.flags = kModbusFlagSwap | kModbusFlagOnChange;
  // Fills records 0 and 2 and leaves record 1 all zero between them.
  encode_modbus_record(r, ModbusMaster::Tcp, std::span(block).first<kModbusRecordSize>());
  encode_modbus_record(r, ModbusMaster::Tcp,
                       std::span(block).subspan(2 * kModbusRecordSize).first<kModbusRecordSize>());
  // Without a count the used records run to the last record that is not all zero.
  EXPECT_EQ(decode_modbus_tcp_block(block).size(), 3u);
  // An explicit count wins over scanning for zero records, but the result never goes past the 1024
  // records of a block.
  EXPECT_EQ(decode_modbus_tcp_block(block, 1).size(), 1u);
  EXPECT_EQ(decode_modbus_tcp_block(block, 5000).size(), 1024u);
  // A short buffer decodes only the whole records it holds.
  EXPECT_EQ(decode_modbus_tcp_block(std::span(block).first(40), 5).size(), 1u);

  std::vector<std::string> names;
  std::string ip_text;
  // The fields come out in record order, followed by one entry for each flag bit; the ip_address
  // entry's text is the dotted form of the value.
  for (const auto& f : modbus_record_fields(r, ModbusMaster::Tcp)) {
    names.emplace_back(f.name);
    if (f.name == "ip_address") ip_text = f.text;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"position", "start_bit", "poll_time", "slave",
                                             "function_code", "address", "quantity", "port",
                                             "ip_address", "max_error", "byte_count", "flags",
                                             "on_change", "swap", "on_cmd"}));
  EXPECT_EQ(ip_text, "192.168.1.125");
  names.clear();
  // The RTU list drops port and ip_address and adds swap_word, which matches the flags that each
  // family uses.
  for (const auto& f : modbus_record_fields(r, ModbusMaster::Rtu))
    names.emplace_back(f.name);
  EXPECT_EQ(names, (std::vector<std::string>{"position", "start_bit", "poll_time", "slave",
                                             "function_code", "address", "quantity", "max_error",
                                             "byte_count", "flags", "on_change", "swap",
                                             "swap_word", "on_cmd"}));
}

}  // namespace
}  // namespace orv
