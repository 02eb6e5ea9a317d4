// Processing instructions, DOCTYPEs, comments and declarations in the documents: the windows'
// loaders and the compiler treat them alike. The document's first node is the root whatever it
// is, an element whose content is anything but one text counts as missing, and between the rows of
// a table they are no rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/image/image_compiler.h"
#include "core/image/par_gen_block.h"
#include "core/knx/knx_access.h"
#include "core/modbus/modbus_access.h"
#include "core/parameters/par_gen_document.h"
#include "core/projects/projects.h"
#include "support/modbus_rows.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

// Compiles a configuration folder holding only `file` with `text`.
Result<CompiledImage> compile_with(const std::string& file, const std::string& text,
                                   ProductType type) {
  // Each call gets its own temporary folder, so the compiled configuration holds this one document
  // and every other document the type reads is absent. The decimal separator is always '.'.
  test::TempDir dir;
  dir.write(file, text);
  return compile_image(dir.path(), type, '.');
}

// Reads back the general parameter record from a compiled image. It takes the 2044 bytes at type
// 4's par-gen offset, decodes them as a type 4 record and returns the text of
// knx_individual_address. The type 4 layout is fixed here, so it only fits images compiled as type
// 4, as every caller in this file does. "?" marks a record without that field, which no expected
// value equals.
std::string compiled_knx_id(const CompiledImage& image) {
  const auto block = std::span(image.bytes).subspan(image_layout(4).par_gen_block, 2044);
  for (const ParGenField& f : decode_par_gen_record(block, 4)) {
    if (f.name == "knx_individual_address") return f.text;
  }
  return "?";
}

TEST(DocumentNodes, ParGenElementText) {
  struct Case {
    const char* name;
    std::string xml;
    const char* knx_id;  // what the window shows and the image holds
  };
  auto with_id = [](const std::string& inside) {
    return "<Par_Gen><KNX_ID_DEV>" + inside + "</KNX_ID_DEV></Par_Gen>";
  };
  // Processing instructions among the children of Par_Gen or after the root are skipped. One whose
  // target reads KNX_ID_DEV is not taken for the element, so those cases keep 2.2.2.
  const Case cases[] = {
      {"plain", with_id("2.2.2"), "2.2.2"},
      {"a processing instruction before the root: the root", "<?orv x?>" + with_id("2.2.2"),
       "1.1.200"},
      {"a DOCTYPE before the root: the root", "<!DOCTYPE Par_Gen>" + with_id("2.2.2"), "1.1.200"},
      {"a declaration and a processing instruction",
       "<?xml version=\"1.0\"?><?orv x?>" + with_id("2.2.2"), "1.1.200"},
      {"a processing instruction before the value: missing", with_id("<?orv x?>2.2.2"), "1.1.200"},
      {"a processing instruction after the value: missing", with_id("2.2.2<?orv x?>"), "1.1.200"},
      {"a processing instruction as the whole value: missing, not empty", with_id("<?orv?>"),
       "1.1.200"},
      {"a processing instruction between the elements",
       "<Par_Gen><?orv x?><KNX_ID_DEV>2.2.2</KNX_ID_DEV><?orv y?></Par_Gen>", "2.2.2"},
      {"a processing instruction named like the element",
       "<Par_Gen><?KNX_ID_DEV 3.3.3?><KNX_ID_DEV>2.2.2</KNX_ID_DEV></Par_Gen>", "2.2.2"},
      {"a processing instruction after the root", with_id("2.2.2") + "<?orv x?>", "2.2.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // The loader reads the file as product type 4, like the compile below.
    const auto values = load_par_gen(dir.write("ParGen.xml", c.xml), 4);
    ASSERT_TRUE(values.ok()) << values.error().message;
    EXPECT_EQ(values->text("KNX_ID_DEV"), c.knx_id);

    const auto image = compile_with("ParGen.xml", c.xml, 4);
    ASSERT_TRUE(image.ok()) << image.error().message;
    EXPECT_EQ(compiled_knx_id(*image), c.knx_id);
  }
}

// Both the KNX window's loader and the compiler read KNX_SetAccess.xml. Unlike ParGen.xml, any
// node other than the root element in first place makes both refuse the whole document, and the
// reason must appear in each message.
TEST(DocumentNodes, KnxObjects) {
  const std::string row =
      "<row Enable='Y' Source_Address='1.1.1' Destination_Address='1/2/3' APCI='Write'"
      " Priority='Low' Format='None' MultiplicationFactor='' Extended='N' ReTest='N'"
      " On_Command='N' On_Change='N' On_Timer='N' Poll_Time='0' Position='10' Bit_Mode='No'"
      " Length='2' TimeOut='0' Mnemonic='m'/>";
  // Wraps the objects in KNX_in_Write with an empty KNX_in_Read, so every counted object comes
  // from the write list.
  auto document = [&row](const std::string& objects) {
    return "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>" + objects +
           "</KNX_in_Write></BACnet_to_KNX>";
  };
  struct Case {
    const char* name;
    std::string xml;
    int objects;          // loaded and compiled; -1: both readers refuse the document
    const char* because;  // in both messages when refused
  };
  // In the inside-an-object case, dropping the row's last two characters removes its '/>'. The row
  // then gets a closing tag with a processing instruction as its only content, and it still counts
  // as one object.
  const Case cases[] = {
      {"plain", document(row + row), 2, ""},
      {"a processing instruction before the root", "<?orv x?>" + document(row), -1,
       "its first node, a processing instruction, stands where the root element belongs"},
      {"a DOCTYPE before the root", "<!DOCTYPE BACnet_to_KNX>" + document(row), -1, "a DOCTYPE"},
      {"a comment before the root", "<!-- by hand -->" + document(row), -1, "a comment"},
      {"a declaration before the root", "<?xml version=\"1.0\"?>" + document(row), -1,
       "an XML declaration"},
      {"processing instructions between the objects are no objects",
       document("<?orv x?>" + row + "<?orv y?>" + row), 2, ""},
      {"a processing instruction inside an object",
       document(row.substr(0, row.size() - 2) + "><?orv x?></row>"), 1, ""},
      {"a processing instruction named like the list",
       "<BACnet_to_KNX><?KNX_in_Write x?><KNX_in_Write>" + row + "</KNX_in_Write></BACnet_to_KNX>",
       1, ""},
      {"a processing instruction after the root", document(row) + "<?orv x?>", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const knx::LoadResult load = knx::load_document_bytes(c.xml, "KNX_SetAccess.xml");
    const auto image = compile_with("KNX_SetAccess.xml", c.xml, 4);
    if (c.objects < 0) {
      ASSERT_TRUE(load.error);
      EXPECT_NE(load.error->message.find(c.because), std::string::npos) << load.error->message;
      EXPECT_TRUE(load.rows.empty());
      ASSERT_FALSE(image.ok());
      EXPECT_NE(image.error().message.find(c.because), std::string::npos) << image.error().message;
    } else {
      EXPECT_FALSE(load.error) << load.error->message;
      EXPECT_EQ(load.rows.size(), static_cast<std::size_t>(c.objects));
      ASSERT_TRUE(image.ok()) << image.error().message;
      EXPECT_EQ(image->summary.knx_objects, static_cast<uint32_t>(c.objects));
    }
  }
}

// Type 1 compiles ModbusM_SetAccess.xml, which the loader reads here as an RTU master. Cases
// rooted at <R> load and compile, so the root element's name is not what either reader checks
// here.
TEST(DocumentNodes, ModbusRequests) {
  const std::string& read_row = test::kModbusRtuReadRow;
  const std::string& write_row = test::kModbusRtuWriteRow;
  const std::string lists =
      "<Modbus_Read>" + read_row + "</Modbus_Read><Modbus_Write>" + write_row + "</Modbus_Write>";
  const std::string document = "<EtherNetIP_to_Modbus>" + lists + "</EtherNetIP_to_Modbus>";
  struct Case {
    const char* name;
    std::string xml;
    bool refused;  // by both readers, the tables empty
    const char* because;
  };
  const Case cases[] = {
      {"plain", document, false, ""},
      {"a processing instruction before the root", "<?orv x?>" + document, true,
       "first node, a processing instruction, stands where the root element belongs"},
      {"a DOCTYPE before the root", "<!DOCTYPE EtherNetIP_to_Modbus>" + document, true,
       "a DOCTYPE"},
      {"processing instructions between the requests are no requests",
       "<R><Modbus_Read><?orv x?>" + read_row + "<?orv y?></Modbus_Read><Modbus_Write>" +
           write_row + "</Modbus_Write></R>",
       false, ""},
      {"a processing instruction named like a list",
       "<R><?Modbus_Read x?><?Modbus_Write y?>" + lists + "</R>", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ModbusAccessLoad load =
        load_modbus_access_buffer(c.xml, ModbusMaster::Rtu, "ModbusM_SetAccess.xml");
    const auto image = compile_with("ModbusM_SetAccess.xml", c.xml, 1);
    if (c.refused) {
      ASSERT_TRUE(load.error);
      EXPECT_NE(load.error->message.find(c.because), std::string::npos) << load.error->message;
      EXPECT_TRUE(load.rows.read.empty());
      EXPECT_TRUE(load.rows.write.empty());
      ASSERT_FALSE(image.ok());
      EXPECT_NE(image.error().message.find(c.because), std::string::npos) << image.error().message;
    } else {
      EXPECT_FALSE(load.error) << load.error->message;
      EXPECT_EQ(load.rows.read.size(), 1u);
      EXPECT_EQ(load.rows.write.size(), 1u);
      ASSERT_TRUE(image.ok()) << image.error().message;
      // One read and one write request give the summary its count of 2 in every accepted case.
      EXPECT_EQ(image->summary.modbus_requests, 2u);
    }
  }
}

}  // namespace
}  // namespace orv
