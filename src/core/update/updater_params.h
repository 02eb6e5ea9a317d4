// The updater parameter file Ethernet_Update.xml: everything the updater needs to bring firmware
// and configuration to one gateway. The configurator writes it beside the program just before it
// starts the updater; the updater reads it from its own folder. The element tree and its texts are
// fixed; the protection codes and the protection address are ours.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/product/product.h"
#include "core/util/result.h"

namespace orv {

inline constexpr const char* kUpdaterParameterFile = "Ethernet_Update.xml";

// Where the gateway keeps its protection code (types 1 to 15 and the twins).
inline constexpr const char* kAddressProtection = "0x7FFF0";
// The same for product type 25, whose memory reaches 1 MiB.
inline constexpr const char* kAddressProtectionNewBoot = "0xFFFF0";

// One `Operation` element, in the order its children are written. `internal_data` marks the
// operations that carry the four Ope_WID elements (types 10, 1010 and 25).
struct UpdaterOperation {
  std::string Ope_Protection_Enabled;
  std::string Ope_GoToBoot_Before = "0";
  std::string Ope_GoToApp_Before = "0";
  std::string Ope_IP_Address;
  std::string Ope_Port = "2008";
  std::string Ope_Port_Sec = "2007";
  std::string Ope_Erase_Memory = "0";
  std::string Ope_FileName;
  std::string Ope_Start_Address;
  std::string Ope_Memory_Type = "0";
  std::string Ope_Bank_Type;
  std::string Ope_Read_Back;
  std::string Ope_Write_CSS;
  std::string Ope_Address_CSS;
  std::string Ope_Command_CSS;
  bool internal_data = false;
  std::string Ope_Write_Internal_Data;
  std::string Ope_WID_Address;
  std::string Ope_WID_Command;
  std::string Ope_WID_Data;
  std::string Ope_GoToApp_After;

  bool operator==(const UpdaterOperation&) const = default;
};

// The whole document.
struct UpdaterParameters {
  std::string Version = "1000";
  std::string Title;
  std::string IP_Address_Dev;
  std::string Application_Port = "10000";
  std::string Boot_Port = "2008";
  std::string Boot_Port_Sec = "2007";
  std::string Address_Protection = kAddressProtection;
  std::vector<std::string> Protections;
  std::vector<UpdaterOperation> Operations;

  bool operator==(const UpdaterParameters&) const = default;
};

// What varies between product types (the table of values; one row per type of the family).
struct UpdaterTypeValues {
  ProductType type;
  std::string_view title;       // "Arvelon - CFG-K04 Ethernet Update"
  std::string_view firmware;    // file in MASTER, "FWK-04.sim"
  std::string_view conf_start;  // Ope_Start_Address of the configuration, "0x62000"
};

// The row of `type`, or nullptr for a number that is no product type.
const UpdaterTypeValues* updater_type_values(ProductType type);

// The protection codes of a type: "0x1" and the base type as two hexadecimal digits ("0x104");
// types 10 and 1010 accept "0x20A" as well.
std::vector<std::string> protection_codes(ProductType type);

// The four check boxes of the Update Device window's options page.
struct UpdateChoices {
  bool firmware = true;            // CB_Firmware
  bool read_firmware = true;       // CB_Read_Firm
  bool configuration = true;       // CB_Conf
  bool read_configuration = true;  // CB_Read_Conf
};

// Everything the parameter file is built from.
struct UpdateInputs {
  ProductType product_type = 4;
  // The texts of E_IP1 to E_IP4 joined with "." exactly as typed (see join_ip_octets).
  std::string ip_address;
  UpdateChoices choices;
  std::filesystem::path master_folder;  // Master_Folder
  std::filesystem::path conf_folder;    // Conf_Folder of the active configuration
};

// "a.b.c.d" from the four octet texts, blanks kept.
std::string join_ip_octets(std::string_view ip1, std::string_view ip2, std::string_view ip3,
                           std::string_view ip4);

// The document of types 1 to 15 and the brand twins. Fails for any other number (25 included).
Result<UpdaterParameters> build_updater_parameters(const UpdateInputs& in);
// The document of product type 25. Fails for any other type.
Result<UpdaterParameters> build_updater_parameters_new_boot(const UpdateInputs& in);

// The document of the product type's builder (25: build_updater_parameters_new_boot, else
// build_updater_parameters), in memory: what write_updater_parameter_file writes and what the
// command-line tool carries out.
Result<UpdaterParameters> updater_parameters_for(const UpdateInputs& in);

// The XML text of the document: root Ethernet_Update, values as element text, no declaration.
std::string updater_parameters_xml(const UpdaterParameters& params);

// program_folder / "Ethernet_Update.xml".
std::filesystem::path updater_parameter_path(const std::filesystem::path& program_folder);

// Builds the document of types 1 to 15 and the twins and writes it atomically to the program
// folder, replacing the file. On failure the previous file is untouched.
Status Compile_XML_Parameter(const UpdateInputs& in, const std::filesystem::path& program_folder);
// The same for product type 25.
Status Compile_XML_Parameter_New_Boot(const UpdateInputs& in,
                                      const std::filesystem::path& program_folder);
// The builder the product type uses (25: Compile_XML_Parameter_New_Boot, else
// Compile_XML_Parameter). This is what "Execute update firmware" calls.
Status write_updater_parameter_file(const UpdateInputs& in,
                                    const std::filesystem::path& program_folder);

// The updater program in the program folder: "Ethernet_Update" or, for brand builds,
// "Ethernet_Update_Quorvan", with the platform's executable suffix.
std::filesystem::path updater_program_path(const std::filesystem::path& program_folder,
                                           ProductType type);

// ---- reading (the updater) ----------------------------------------------------------------------

// Reads and checks the parameter file. A missing file, a file that is not well-formed XML, a root
// that is not Ethernet_Update, a missing element, or a value that cannot be used (a port, an
// address, a code, a 0/1 flag, the device address) gives an Error whose message names the file
// and what is wrong. Element texts are returned as written (IP_Address_Dev keeps its blanks).
Result<UpdaterParameters> read_updater_parameters(const std::filesystem::path& path);

// Numbers of the file: "0x" followed by hexadecimal digits, or decimal digits; surrounding blanks
// are ignored. nullopt when the text is no such number or does not fit in 32 bits.
std::optional<uint32_t> parse_parameter_number(std::string_view text);

// A list of numbers separated by commas ("0x01, 0x00, 0x00, 0x00"), each 0 to 255.
std::optional<std::vector<uint8_t>> parse_byte_list(std::string_view text);

// The device address: four dot-separated decimal octets 0 to 255, blanks around each ignored
// (" 192 . 168.0. 5 " gives 192.168.0.5). nullopt for anything else.
std::optional<std::array<uint8_t, 4>> parse_device_address(std::string_view text);

// "a.b.c.d" of an address.
std::string format_device_address(const std::array<uint8_t, 4>& address);

}  // namespace orv
