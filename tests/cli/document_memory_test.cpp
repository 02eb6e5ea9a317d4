// The region orvendal-cli reads its documents into, and the program reading the largest
// documents through it.
#include "cli/document_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/image_commands_support.h"
#include "core/image/image_compiler.h"
#include "core/projects/projects.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using cli::DocumentRegion;

TEST(DocumentRegion, HandsOutAlignedBlocksFrontToBackWhileTheyFit) {
  alignas(DocumentRegion::kAlignment) std::byte memory[256];
  DocumentRegion region({memory, sizeof memory});
  void* a = region.allocate(1);
  void* b = region.allocate(100);
  EXPECT_EQ(a, memory);
  EXPECT_EQ(b, memory + DocumentRegion::kAlignment);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % DocumentRegion::kAlignment, 0u);
  EXPECT_EQ(region.allocate(256), nullptr);  // more than is left: the caller asks malloc
  EXPECT_EQ(region.allocate(static_cast<std::size_t>(-1)), nullptr);
  EXPECT_TRUE(region.owns(b));
  EXPECT_FALSE(region.owns(memory + sizeof memory));
  EXPECT_FALSE(region.owns(nullptr));
  int elsewhere = 0;
  EXPECT_FALSE(region.deallocate(&elsewhere));  // not ours: the caller frees it
  EXPECT_FALSE(region.deallocate(nullptr));
}

TEST(DocumentRegion, StartsOverOnlyWhenEverythingCameBack) {
  alignas(DocumentRegion::kAlignment) std::byte memory[256];
  DocumentRegion region({memory, sizeof memory});
  void* a = region.allocate(64);
  void* b = region.allocate(64);
  EXPECT_TRUE(region.deallocate(a));
  // b is still in use: nothing before the end of what was handed out is given again.
  void* c = region.allocate(16);
  EXPECT_EQ(c, memory + 128);
  EXPECT_TRUE(region.deallocate(b));
  EXPECT_NE(region.used(), 0u);
  EXPECT_TRUE(region.deallocate(c));
  EXPECT_EQ(region.used(), 0u);
  EXPECT_EQ(region.allocate(8), memory);
}

TEST(DocumentRegion, EmptyRegionGivesNothing) {
  DocumentRegion region;
  EXPECT_EQ(region.allocate(1), nullptr);
  EXPECT_FALSE(region.owns(nullptr));
}

// The built program reads each document through its region, the largest ones one after the
// other (type 3: the KNX objects, then the Modbus requests in the same memory), and writes the
// image this process compiles with ordinary memory.
TEST(DocumentRegion, TheProgramWritesTheImageOfTheLargestDocuments) {
  const fs::path data(ORVENDAL_TEST_DATA_DIR);
  for (const ProductType type : {4, 3}) {
    SCOPED_TRACE(type);
    test::TempDir dir;
    const fs::path folder = dir.path() / "largest";
    fs::create_directory(folder);
    const DocumentPaths paths = Set_Files(folder);
    fs::copy_file(data / "knx" / "large_1024.xml", paths.knx_access);
    if (type == 3) fs::copy_file(data / "modbus" / "tcp_full.xml", paths.modbus_tcp);

    const auto expected = compile_image(folder, type, '.');
    ASSERT_TRUE(expected.ok()) << expected.error().message;
    ASSERT_EQ(expected->summary.knx_objects, 1024u);
    const fs::path file = dir.path() / "bank.bin";
    const auto run = test::program("compile '" + folder.string() + "' --product-type " +
                                   std::to_string(type) + " -o '" + file.string() + "'");
    ASSERT_EQ(run.code, 0);
    EXPECT_EQ(dir.read("bank.bin"), std::string(expected->bytes.begin(), expected->bytes.end()));
  }
}

}  // namespace
}  // namespace orv
