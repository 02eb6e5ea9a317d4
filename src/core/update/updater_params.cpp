/*
 * Builds the updater's parameter sets for each product type from the kTypeValues table, writes
 * them as an XML file, and reads such a file back with full validation. The builders put together
 * a header (title, device address, protection codes) and firmware and configuration operations
 * chosen by UpdateInputs; product type 25 has its own builder. updater_parameters_xml writes every
 * field in a fixed order, and read_updater_parameters reads the same layout back through
 * FileReader. That reader keeps each value as text but first checks it with
 * parse_parameter_number, parse_byte_list or parse_device_address. The same helpers are used by
 * the update session. Every error names the file and the element path.
 */
#include "core/update/updater_params.h"

#include <algorithm>
#include <cstdio>
#include <pugixml.hpp>

#include "core/util/atomic_write.h"
#include "core/util/xml.h"

namespace orv {
namespace {

// One row per product type of the family.
constexpr UpdaterTypeValues kTypeValues[] = {
    {1, "Arvelon - CFG-K01 Ethernet Update", "FWK-01.sim", "0x5A000"},
    {1001, "TS-GW-01 Ethernet Update", "FWK-01.sim", "0x5A000"},
    {2, "Arvelon - CFG-K02 Ethernet Update", "FWK-02.sim", "0x62000"},
    {3, "Arvelon - CFG-K03 Ethernet Update", "FWK-03.sim", "0x5A000"},
    {1003, "TS-GW-03 Ethernet Update", "FWK-03.sim", "0x5A000"},
    {4, "Arvelon - CFG-K04 Ethernet Update", "FWK-04.sim", "0x62000"},
    {5, "Arvelon - CFG-K05 Ethernet Update", "FWK-05.sim", "0x5A000"},
    {6, "Arvelon - CFG-K06 Ethernet Update", "FWK-06.sim", "0x54000"},
    {7, "Arvelon - Ethernet Update", "FWK-15.sim", "0x62000"},
    {8, "Arvelon - Ethernet Update", "FWK-15.sim", "0x62000"},
    {9, "Arvelon - CFG-K09 Ethernet Update", "FWK-09.sim", "0x5A000"},
    {10, "Arvelon - CFG-K10 Ethernet Update", "FWK-10.sim", "0x50800"},
    {1010, "TS-GW-10 Ethernet Update", "FWK-10.sim", "0x50800"},
    {11, "Arvelon - CFG-K11 Ethernet Update", "FWK-11.sim", "0x62000"},
    {1011, "TS-GW-11 Ethernet Update", "FWK-11.sim", "0x62000"},
    {12, "Arvelon - CFG-K12 Ethernet Update", "FWK-12.sim", "0x62000"},
    {1012, "TS-GW-12 Ethernet Update", "FWK-12.sim", "0x62000"},
    {13, "Arvelon - CFG-K13 Ethernet Update", "FWK-13.sim", "0x62000"},
    {14, "Arvelon - CFG-K14 Ethernet Update", "FWK-14.sim", "0x68000"},
    {1014, "TS-GW-14 Ethernet Update", "FWK-14.sim", "0x62000"},
    {15, "Arvelon - CFG-K15 Ethernet Update", "FWK-15.sim", "0x62000"},
    {25, "Arvelon - CFG-K25 Ethernet Update", "FWK-25.sim", "0x07000"},
};

// Produces the "1"/"0" text that the parameter file uses for booleans.
const char* flag(bool on) {
  return on ? "1" : "0";
}

// Paths go into the file as UTF-8 with the platform's separator.
std::string utf8(const std::filesystem::path& p) {
  const auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

// Holds for 10 and 1010 only. These types get a second configuration operation and an extra
// protection code.
bool is_mbus(ProductType type) {
  return type == 10 || type == 1010;
}

// Version, the ports and Address_Protection are left at UpdaterParameters' defaults. Only the
// new-boot builder overrides Address_Protection.
UpdaterParameters header_for(const UpdaterTypeValues& row, const UpdateInputs& in) {
  UpdaterParameters p;
  p.Title = std::string(row.title);
  p.IP_Address_Dev = in.ip_address;
  p.Protections = protection_codes(row.type);
  return p;
}

// The firmware file name comes from the product row and is taken from the master folder.
UpdaterOperation firmware_operation(const UpdaterTypeValues& row, const UpdateInputs& in) {
  UpdaterOperation op;
  op.Ope_FileName = utf8(in.master_folder / std::string(row.firmware));
  op.Ope_Start_Address = "0x8000";
  op.Ope_Bank_Type = "1";
  op.Ope_Read_Back = flag(in.choices.read_firmware);
  op.Ope_Write_CSS = "1";
  op.Ope_Address_CSS = "0x78100";
  op.Ope_Command_CSS = "0x0B";
  // A configuration operation follows: the application starts after it, not now.
  op.Ope_GoToApp_After = flag(!in.choices.configuration);
  return op;
}

// Always starts the application afterwards. Callers that chain a second configuration operation
// set Ope_GoToApp_After back to "0".
UpdaterOperation configuration_operation(const std::filesystem::path& file, std::string_view start,
                                         const UpdateInputs& in) {
  UpdaterOperation op;
  op.Ope_FileName = utf8(file);
  op.Ope_Start_Address = std::string(start);
  op.Ope_Bank_Type = "2";
  op.Ope_Read_Back = flag(in.choices.read_configuration);
  op.Ope_Write_CSS = "0";
  op.Ope_Address_CSS = "0x50100";
  op.Ope_Command_CSS = "0x0B";
  op.Ope_GoToApp_After = "1";
  return op;
}

// Also sets internal_data, which makes the writer emit the four internal-data elements.
void set_internal_data(UpdaterOperation& op, const char* write, const char* address,
                       const char* command, const char* data) {
  op.internal_data = true;
  op.Ope_Write_Internal_Data = write;
  op.Ope_WID_Address = address;
  op.Ope_WID_Command = command;
  op.Ope_WID_Data = data;
}

Error no_builder(ProductType type, const char* which) {
  return make_error("No updater parameter file for product type " + std::to_string(type) + " (" +
                    which + ")");
}

// ---- reading
// -------------------------------------------------------------------------------------

std::string trim(std::string_view s) {
  // Cuts blanks, tabs, CR and LF at both ends. For example, "  12 \n" gives "12", and a string of
  // blanks gives "".
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}

// Checks single elements of a parameter file. Each error message names the file path and the
// element path, for example Ethernet_Update/Operations/Operation[2]/Ope_Port.
class FileReader {
 public:
  explicit FileReader(std::filesystem::path path) : path_(std::move(path)) {}

  Error incomplete(const std::string& where) const {
    return make_error("The updater parameter file \"" + utf8(path_) + "\" is incomplete: " + where +
                      " is missing.");
  }
  Error unusable(const std::string& where, const std::string& value, const std::string& why) const {
    return make_error("The updater parameter file \"" + utf8(path_) +
                      "\" holds a value the updater cannot use: " + where + " \"" + value + "\" " +
                      why + ".");
  }
  Error nested(const std::string& where) const {
    return make_error("The updater parameter file \"" + utf8(path_) + "\" is malformed: " + where +
                      " holds elements instead of a text.");
  }

  // The text of the first child element `name` of `parent`.
  Result<std::string> text(pugi::xml_node parent, const char* name,
                           const std::string& where) const {
    // A missing element counts as incomplete. An element with child elements counts as malformed.
    // An element with no text yields "", which the callers below then judge.
    const auto node = parent.child(name);
    const std::string full = where + "/" + name;
    if (!node) return incomplete(full);
    if (node.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; })) {
      return nested(full);
    }
    return std::string(node.text().get());
  }

  // Returns the text as written, not the parsed number, so the file's spelling ("0x8000" or
  // "32768") is kept. `max` bounds the value, for example 255 for one-byte fields.
  Result<std::string> number(pugi::xml_node parent, const char* name, const std::string& where,
                             uint32_t max) const {
    auto t = text(parent, name, where);
    if (!t) return t;
    const auto v = parse_parameter_number(*t);
    if (!v) return unusable(where + "/" + name, *t, "is not a number");
    if (*v > max) return unusable(where + "/" + name, *t, "is out of range");
    return t;
  }

  Result<std::string> port(pugi::xml_node parent, const char* name, const std::string& where,
                           bool may_be_empty) const {
    auto t = text(parent, name, where);
    if (!t) return t;
    if (may_be_empty && trim(*t).empty()) return t;
    const auto v = parse_parameter_number(*t);
    // Accepts 1 to 65535. Blank text passes only when may_be_empty is set, as for the secondary
    // ports.
    if (!v || *v == 0 || *v > 65535) return unusable(where + "/" + name, *t, "is not a port");
    return t;
  }

  Result<std::string> flag01(pugi::xml_node parent, const char* name, const std::string& where,
                             bool may_be_empty) const {
    auto t = text(parent, name, where);
    if (!t) return t;
    const auto v = trim(*t);
    // Compares the trimmed text but returns the original, so " 1 " is accepted and kept with its
    // blanks. The session compares with "1" exactly.
    if (v == "0" || v == "1" || (may_be_empty && v.empty())) return t;
    return unusable(where + "/" + name, *t,
                    may_be_empty ? "is not empty, \"0\" or \"1\"" : "is not \"0\" or \"1\"");
  }

 private:
  std::filesystem::path path_;
};

// Evaluates expr once. On failure it returns the error from the enclosing function, otherwise it
// moves the value into target. The do/while(0) makes it a single statement, safe inside if/else.
#define ORV_TAKE(target, expr)  \
  do {                          \
    auto r_ = (expr);           \
    if (!r_) return r_.error(); \
    (target) = std::move(*r_);  \
  } while (0)

// Checks the elements in the order the writer emits them, and the first problem is returned. A
// blank Ope_IP_Address is allowed and means the file's device address.
Result<UpdaterOperation> read_operation(const FileReader& f, pugi::xml_node node,
                                        const std::string& where) {
  UpdaterOperation op;
  ORV_TAKE(op.Ope_Protection_Enabled, f.flag01(node, "Ope_Protection_Enabled", where, true));
  ORV_TAKE(op.Ope_GoToBoot_Before, f.flag01(node, "Ope_GoToBoot_Before", where, false));
  ORV_TAKE(op.Ope_GoToApp_Before, f.flag01(node, "Ope_GoToApp_Before", where, false));
  ORV_TAKE(op.Ope_IP_Address, f.text(node, "Ope_IP_Address", where));
  if (!trim(op.Ope_IP_Address).empty() && !parse_device_address(op.Ope_IP_Address)) {
    return f.unusable(where + "/Ope_IP_Address", op.Ope_IP_Address, "is not an IPv4 address");
  }
  ORV_TAKE(op.Ope_Port, f.port(node, "Ope_Port", where, false));
  ORV_TAKE(op.Ope_Port_Sec, f.port(node, "Ope_Port_Sec", where, true));
  ORV_TAKE(op.Ope_Erase_Memory, f.flag01(node, "Ope_Erase_Memory", where, false));
  ORV_TAKE(op.Ope_FileName, f.text(node, "Ope_FileName", where));
  if (trim(op.Ope_FileName).empty()) {
    return f.unusable(where + "/Ope_FileName", op.Ope_FileName, "names no file");
  }
  ORV_TAKE(op.Ope_Start_Address, f.number(node, "Ope_Start_Address", where, 0xFFFFFFFFu));
  ORV_TAKE(op.Ope_Memory_Type, f.number(node, "Ope_Memory_Type", where, 255));
  ORV_TAKE(op.Ope_Bank_Type, f.number(node, "Ope_Bank_Type", where, 255));
  ORV_TAKE(op.Ope_Read_Back, f.flag01(node, "Ope_Read_Back", where, false));
  ORV_TAKE(op.Ope_Write_CSS, f.flag01(node, "Ope_Write_CSS", where, false));
  ORV_TAKE(op.Ope_Address_CSS, f.number(node, "Ope_Address_CSS", where, 0xFFFFFFFFu));
  ORV_TAKE(op.Ope_Command_CSS, f.number(node, "Ope_Command_CSS", where, 255));
  // The internal-data elements come as a group of four, or not at all.
  if (node.child("Ope_Write_Internal_Data") || node.child("Ope_WID_Address") ||
      node.child("Ope_WID_Command") || node.child("Ope_WID_Data")) {
    // The presence of any one of the four elements makes all four required. The data must hold 1
    // to 64 byte values.
    op.internal_data = true;
    ORV_TAKE(op.Ope_Write_Internal_Data, f.flag01(node, "Ope_Write_Internal_Data", where, false));
    ORV_TAKE(op.Ope_WID_Address, f.number(node, "Ope_WID_Address", where, 0xFFFFFFFFu));
    ORV_TAKE(op.Ope_WID_Command, f.number(node, "Ope_WID_Command", where, 255));
    ORV_TAKE(op.Ope_WID_Data, f.text(node, "Ope_WID_Data", where));
    const auto bytes = parse_byte_list(op.Ope_WID_Data);
    if (!bytes || bytes->empty() || bytes->size() > 64) {
      return f.unusable(where + "/Ope_WID_Data", op.Ope_WID_Data,
                        "is not a list of 1 to 64 byte values");
    }
  }
  ORV_TAKE(op.Ope_GoToApp_After, f.flag01(node, "Ope_GoToApp_After", where, false));
  return op;
}

}  // namespace

// Linear search returning the first matching row, or nullptr for an unknown type.
const UpdaterTypeValues* updater_type_values(ProductType type) {
  for (const auto& row : kTypeValues) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

std::vector<std::string> protection_codes(ProductType type) {
  char code[16];
  // Takes the low byte of base_type(type) behind "0x1". For example, a base type of 4 gives
  // "0x104".
  std::snprintf(code, sizeof code, "0x1%02X", static_cast<unsigned>(base_type(type)) & 0xFFu);
  std::vector<std::string> codes{code};
  // The extra code is tried after the first, in the order kept by check_protection.
  if (is_mbus(type)) codes.emplace_back("0x20A");
  return codes;
}

// Joins the parts with dots as given. parse_device_address is what checks them.
std::string join_ip_octets(std::string_view ip1, std::string_view ip2, std::string_view ip3,
                           std::string_view ip4) {
  std::string out;
  out.append(ip1).append(".").append(ip2).append(".").append(ip3).append(".").append(ip4);
  return out;
}

Result<UpdaterParameters> build_updater_parameters(const UpdateInputs& in) {
  const auto* row = updater_type_values(in.product_type);
  // Type 25 is refused here because it has its own builder. With neither choice set, the result
  // holds no operations.
  if (!row || in.product_type == 25) return no_builder(in.product_type, "Compile_XML_Parameter");
  UpdaterParameters p = header_for(*row, in);
  if (in.choices.firmware) p.Operations.push_back(firmware_operation(*row, in));
  if (in.choices.configuration) {
    const auto bin = in.conf_folder / "bin";
    const bool mbus = is_mbus(in.product_type);
    // For types 10 and 1010, bank2.bin goes to the row's configuration start without starting the
    // application, and bank1.bin follows at 0x68000 with internal data and the application start.
    auto conf =
        configuration_operation(bin / (mbus ? "bank2.bin" : "bank.bin"), row->conf_start, in);
    if (mbus) conf.Ope_GoToApp_After = "0";
    p.Operations.push_back(conf);
    if (mbus) {
      auto meters = configuration_operation(bin / "bank1.bin", "0x68000", in);
      set_internal_data(meters, "1", "0x78200", "0x0B", "0x01, 0x00, 0x00, 0x00");
      p.Operations.push_back(meters);
    }
  }
  return p;
}

// Only type 25. Its row is known to exist in kTypeValues, so the lookup is not checked.
Result<UpdaterParameters> build_updater_parameters_new_boot(const UpdateInputs& in) {
  if (in.product_type != 25) {
    return no_builder(in.product_type, "Compile_XML_Parameter_New_Boot");
  }
  const auto* row = updater_type_values(25);
  UpdaterParameters p = header_for(*row, in);
  p.Address_Protection = kAddressProtectionNewBoot;
  // Gives both operations the same CSS address and command, and an internal-data group whose write
  // flag is "0", so the session skips that request.
  auto with_internal_data = [](UpdaterOperation op) {
    op.Ope_Address_CSS = "0x07A00";
    op.Ope_Command_CSS = "0x02";
    set_internal_data(op, "0", "0x07810", "0x02", "0x00, 0x00, 0x00, 0x01");
    return op;
  };
  if (in.choices.firmware) p.Operations.push_back(with_internal_data(firmware_operation(*row, in)));
  if (in.choices.configuration) {
    const auto bin = in.conf_folder / "bin";
    auto first = with_internal_data(configuration_operation(bin / "bank1.bin", "0x07000", in));
    // bank1.bin is written first without starting the application. bank2.bin then ends the
    // sequence and starts it.
    first.Ope_GoToApp_After = "0";
    p.Operations.push_back(first);
    p.Operations.push_back(
        with_internal_data(configuration_operation(bin / "bank2.bin", "0x80000", in)));
  }
  return p;
}

std::string updater_parameters_xml(const UpdaterParameters& params) {
  pugi::xml_document doc;
  auto root = doc.append_child("Ethernet_Update");
  // An empty value still produces the element, with no text, so the reader's text() finds it and
  // reads "" instead of calling the file incomplete.
  auto add = [](pugi::xml_node parent, const char* name, const std::string& value) {
    auto e = parent.append_child(name);
    if (!value.empty()) e.text().set(value.c_str());
  };
  add(root, "Version", params.Version);
  add(root, "Title", params.Title);
  add(root, "IP_Address_Dev", params.IP_Address_Dev);
  add(root, "Application_Port", params.Application_Port);
  add(root, "Boot_Port", params.Boot_Port);
  add(root, "Boot_Port_Sec", params.Boot_Port_Sec);
  add(root, "Address_Protection", params.Address_Protection);
  auto protections = root.append_child("Protections");
  for (const auto& code : params.Protections)
    add(protections, "Protection", code);
  auto operations = root.append_child("Operations");
  for (const auto& op : params.Operations) {
    auto o = operations.append_child("Operation");
    add(o, "Ope_Protection_Enabled", op.Ope_Protection_Enabled);
    add(o, "Ope_GoToBoot_Before", op.Ope_GoToBoot_Before);
    add(o, "Ope_GoToApp_Before", op.Ope_GoToApp_Before);
    add(o, "Ope_IP_Address", op.Ope_IP_Address);
    add(o, "Ope_Port", op.Ope_Port);
    add(o, "Ope_Port_Sec", op.Ope_Port_Sec);
    add(o, "Ope_Erase_Memory", op.Ope_Erase_Memory);
    add(o, "Ope_FileName", op.Ope_FileName);
    add(o, "Ope_Start_Address", op.Ope_Start_Address);
    add(o, "Ope_Memory_Type", op.Ope_Memory_Type);
    add(o, "Ope_Bank_Type", op.Ope_Bank_Type);
    add(o, "Ope_Read_Back", op.Ope_Read_Back);
    add(o, "Ope_Write_CSS", op.Ope_Write_CSS);
    add(o, "Ope_Address_CSS", op.Ope_Address_CSS);
    add(o, "Ope_Command_CSS", op.Ope_Command_CSS);
    // Written only for operations that carry the group, matching the reader's all-four-or-none
    // rule.
    if (op.internal_data) {
      add(o, "Ope_Write_Internal_Data", op.Ope_Write_Internal_Data);
      add(o, "Ope_WID_Address", op.Ope_WID_Address);
      add(o, "Ope_WID_Command", op.Ope_WID_Command);
      add(o, "Ope_WID_Data", op.Ope_WID_Data);
    }
    add(o, "Ope_GoToApp_After", op.Ope_GoToApp_After);
  }
  return xml_to_string(doc);
}

std::filesystem::path updater_parameter_path(const std::filesystem::path& program_folder) {
  return program_folder / kUpdaterParameterFile;
}

namespace {
// A build error is passed on, and nothing is written. write_file_atomic then writes the XML to the
// fixed file name in program_folder.
Status save(const Result<UpdaterParameters>& built, const std::filesystem::path& program_folder) {
  if (!built) return built.error();
  const auto text = updater_parameters_xml(*built);
  return write_file_atomic(updater_parameter_path(program_folder), text);
}
}  // namespace

Status Compile_XML_Parameter(const UpdateInputs& in, const std::filesystem::path& program_folder) {
  return save(build_updater_parameters(in), program_folder);
}

Status Compile_XML_Parameter_New_Boot(const UpdateInputs& in,
                                      const std::filesystem::path& program_folder) {
  return save(build_updater_parameters_new_boot(in), program_folder);
}

// Chooses the builder by product type, so type 25 gets the new-boot layout without the caller
// knowing it.
Result<UpdaterParameters> updater_parameters_for(const UpdateInputs& in) {
  return in.product_type == 25 ? build_updater_parameters_new_boot(in)
                               : build_updater_parameters(in);
}

Status write_updater_parameter_file(const UpdateInputs& in,
                                    const std::filesystem::path& program_folder) {
  return save(updater_parameters_for(in), program_folder);
}

// Adds ".exe" only when built for Windows.
std::filesystem::path updater_program_path(const std::filesystem::path& program_folder,
                                           ProductType type) {
  std::string name(updater_name(type));
#ifdef _WIN32
  name += ".exe";
#endif
  return program_folder / name;
}

// Missing file, unreadable XML, no element and a wrong root element each get their own message
// before any field is checked.
Result<UpdaterParameters> read_updater_parameters(const std::filesystem::path& path) {
  const std::string shown = "The updater parameter file \"" + utf8(path) + "\"";
  pugi::xml_document doc;
  const auto load = load_xml_file(doc, path);
  if (!load.exists) return make_error(shown + " does not exist.");
  if (!load.ok) return make_error(shown + " cannot be read: " + load.message);
  const auto root = first_element(doc);
  if (!root) return make_error(shown + " holds no element.");
  if (std::string_view(root.name()) != "Ethernet_Update") {
    return make_error(shown + " is not an updater parameter file: its root element is \"" +
                      root.name() + "\", not \"Ethernet_Update\".");
  }
  const FileReader f(path);
  const std::string top = "Ethernet_Update";
  UpdaterParameters p;
  ORV_TAKE(p.Version, f.text(root, "Version", top));
  ORV_TAKE(p.Title, f.text(root, "Title", top));
  ORV_TAKE(p.IP_Address_Dev, f.text(root, "IP_Address_Dev", top));
  if (!parse_device_address(p.IP_Address_Dev)) {
    return f.unusable(top + "/IP_Address_Dev", p.IP_Address_Dev, "is not an IPv4 address");
  }
  ORV_TAKE(p.Application_Port, f.port(root, "Application_Port", top, false));
  ORV_TAKE(p.Boot_Port, f.port(root, "Boot_Port", top, false));
  ORV_TAKE(p.Boot_Port_Sec, f.port(root, "Boot_Port_Sec", top, true));
  // The header fields are checked in file order, and the first problem ends the read.
  ORV_TAKE(p.Address_Protection, f.number(root, "Address_Protection", top, 0xFFFFFFFFu));

  const auto protections = root.child("Protections");
  if (!protections) return f.incomplete(top + "/Protections");
  // Each code must be a number up to 0xFFFF. It is stored untrimmed, and parse_parameter_number
  // trims it when used. At least one code is required.
  for (auto n = protections.child("Protection"); n; n = n.next_sibling("Protection")) {
    if (n.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; })) {
      return f.nested(top + "/Protections/Protection");
    }
    const std::string text = n.text().get();
    const auto v = parse_parameter_number(text);
    if (!v || *v > 0xFFFF) {
      return f.unusable(top + "/Protections/Protection", text, "is not a protection code");
    }
    p.Protections.push_back(text);
  }
  if (p.Protections.empty()) return f.incomplete(top + "/Protections/Protection");

  const auto operations = root.child("Operations");
  // The Operations element is required, but it may hold no Operation at all. run() then reports
  // that there is nothing to do.
  if (!operations) return f.incomplete(top + "/Operations");
  int index = 0;
  for (auto n = operations.child("Operation"); n; n = n.next_sibling("Operation")) {
    ++index;
    // Operation numbers in messages start at 1, matching the session's "Operation 1".
    const std::string where = top + "/Operations/Operation[" + std::to_string(index) + "]";
    auto op = read_operation(f, n, where);
    if (!op) return op.error();
    p.Operations.push_back(std::move(*op));
  }
  return p;
}

// Reads decimal, or hexadecimal after "0x"/"0X", ignoring blanks at both ends. For example,
// "0x5A000" gives 368640. A sign, a suffix such as "12a" or a value above 0xFFFFFFFF gives
// nothing.
std::optional<uint32_t> parse_parameter_number(std::string_view text) {
  const std::string t = trim(text);
  if (t.empty()) return std::nullopt;
  int base = 10;
  std::string_view digits = t;
  // The prefix needs at least one digit after it. "0x" alone stays decimal and then fails on the
  // 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    digits = std::string_view(t).substr(2);
  }
  uint64_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checked after every digit, so the 64-bit accumulator can never overflow, however long the
    // text.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

// Splits on commas, and each item is a trimmed number up to 255. For example, "0x01, 0x00" gives
// {1, 0}. Empty text, an empty item or a trailing comma gives nothing, since "" does not parse.
std::optional<std::vector<uint8_t>> parse_byte_list(std::string_view text) {
  std::vector<uint8_t> out;
  size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    const auto item =
        text.substr(start, comma == std::string_view::npos ? text.npos : comma - start);
    const auto v = parse_parameter_number(item);
    if (!v || *v > 255) return std::nullopt;
    out.push_back(static_cast<uint8_t>(*v));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

std::optional<std::array<uint8_t, 4>> parse_device_address(std::string_view text) {
  std::array<uint8_t, 4> out{};
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const auto dot = text.find('.', start);
    // The first three parts must be followed by a dot, and the last one must not. So "1.2.3" and
    // "1.2.3.4.5" both fail.
    if ((i < 3) != (dot != std::string_view::npos)) return std::nullopt;
    const auto part = trim(text.substr(start, i < 3 ? dot - start : text.npos));
    // Each part, once trimmed, is one to three decimal digits up to 255. " 10 .0.0.1" is accepted;
    // "0010" and "256" are not.
    if (part.empty() || part.size() > 3) return std::nullopt;
    unsigned v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 255) return std::nullopt;
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    start = dot + 1;
  }
  return out;
}

// Writes plain decimal octets, the same form parse_device_address accepts.
std::string format_device_address(const std::array<uint8_t, 4>& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
         std::to_string(a[3]);
}

}  // namespace orv
