// What the update session takes from the rest of the core: the operations the command-line tool
// carries out are those the updater reads from the file the configurator writes, and the
// configuration area a read-back asks for.
#include "core/update/update_session.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/update/updater_params.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

TEST(UpdateOperations, InMemoryTheSameAsTheFileTheUpdaterReads) {
  const UpdateChoices choices[] = {{}, {false, false, true, true}, {true, false, false, false}};
  for (ProductType type : {1, 2, 3, 4, 1001, 1003, 10, 25}) {
    for (const UpdateChoices& c : choices) {
      SCOPED_TRACE("type " + std::to_string(type));
      UpdateInputs in;
      in.product_type = type;
      in.ip_address = " 127.0.0.40 ";
      in.choices = c;
      in.master_folder = fs::path("/opt/orv/MASTER");
      in.conf_folder = fs::path("/opt/orv/PROJECTS/site a");
      test::TempDir program;
      ASSERT_FALSE(write_updater_parameter_file(in, program.path()));
      const auto from_file = read_updater_parameters(updater_parameter_path(program.path()));
      ASSERT_TRUE(from_file) << from_file.error().message;
      const auto in_memory = updater_parameters_for(in);
      ASSERT_TRUE(in_memory) << in_memory.error().message;
      EXPECT_EQ(*in_memory, *from_file);
    }
  }
}

TEST(ConfigurationArea, AddressAndLengthOfTheType) {
  struct Case {
    ProductType type;
    uint32_t start;
    uint32_t length;
  };
  const Case cases[] = {{4, 0x62000, 26624}, {2, 0x62000, 26624},    {1, 0x5A000, 59392},
                        {3, 0x5A000, 59392}, {1001, 0x5A000, 59392}, {1003, 0x5A000, 59392}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto area = updater::configuration_area(c.type);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->start, c.start);
    EXPECT_EQ(area->length, c.length);
  }
  // Types without an image here have no area to read.
  EXPECT_FALSE(updater::configuration_area(10));
  EXPECT_FALSE(updater::configuration_area(7777));
}

}  // namespace
}  // namespace orv
