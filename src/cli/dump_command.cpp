// orvendal-cli dump: what a device image tells the gateway: the general parameter fields by name,
// whether the sum that closes their block matches, every used KNX object record and every used
// Modbus request record.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include "cli/command_args.h"
#include "cli/commands.h"
#include "core/image/image_compiler.h"
#include "core/image/knx_table.h"
#include "core/image/modbus_blocks.h"
#include "core/image/par_gen_block.h"
#include "core/util/atomic_write.h"
#include "core/util/texts.h"

namespace orv::cli {
namespace {

// The text for -h and for usage errors. Its exit statuses are the ones cmd_dump and dump_image
// return: 1 covers an unreadable file, a wrong length and a sum that does not match, and 2 is left
// to usage errors.
constexpr std::string_view kUsage =
    "usage: orvendal-cli dump FILE [--product-type N] [--json]\n"
    "\n"
    "Decodes a device image (bin/bank.bin): the general parameter fields by name, whether the\n"
    "sum closing their block matches, every used KNX object record and, for the Modbus master\n"
    "types, every used Modbus request record. Addresses are also shown in their text form.\n"
    "\n"
    "options:\n"
    "  --product-type N   1, 2, 3, 4, 1001 or 1003 (default: the build's type)\n"
    "  --json             one JSON object instead of text (field names in snake_case)\n"
    "  -h, --help         this text\n"
    "\n"
    "exit status: 0 the sum matches, 1 the file cannot be read, its length is wrong for the\n"
    "product type or the sum does not match, 2 usage error\n";

// The command's name, its usage text and its single positional argument FILE, given to
// usage_or_help and usage_error; cmd_dump reads FILE as positional[0].
constexpr CommandUsage kCommand{"dump", kUsage, "FILE"};

using Json = nlohmann::ordered_json;

// JSON text of `value`. A text that is not valid UTF-8 (a file name in another encoding) keeps
// its valid parts; each invalid byte sequence becomes U+FFFD, so the output is always valid JSON.
std::string json_text(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Everything the dump shows, decoded once for both forms.
struct Dump {
  std::string file;
  // Only a starting value: decode always overwrites it.
  ProductType type = 4;
  std::size_t length = 0;
  // Two sums: `sum` is computed by additive_sum over the record, and `stored_sum` is the u32 right
  // after the record in the image. sum_ok compares them.
  uint32_t sum = 0;
  uint32_t stored_sum = 0;
  std::vector<ParGenField> parameters;
  // One field list per used KNX record, in the order decode_knx_table yields them.
  std::vector<std::vector<KnxField>> knx_objects;
  // Empty when the product type has no Modbus master. Both forms then leave the Modbus part out
  // entirely, not even a count of zero.
  std::optional<ModbusMaster> master;
  std::vector<std::vector<ModbusRecordField>> modbus_requests;

  // The only check that sets the exit status; the dump is printed whether or not it holds.
  bool sum_ok() const { return sum == stored_sum; }
};

// Precondition: image.size() equals image_length(type). dump_image checks this before calling, so
// every subspan at a layout offset lies inside the image.
Dump decode(const std::string& file, std::span<const uint8_t> image, ProductType type) {
  const ImageLayout layout = image_layout(type);
  Dump d;
  d.file = file;
  d.type = type;
  d.length = image.size();
  // The record the sum covers. The stored sum follows directly after it, so record and sum
  // together run from par_gen_block to par_gen_block + Par_Gen_Record_Size + 4.
  const auto record = image.subspan(layout.par_gen_block, Par_Gen_Record_Size);
  d.sum = additive_sum(record);
  d.stored_sum = get_u32(image, layout.par_gen_block + Par_Gen_Record_Size);
  d.parameters = decode_par_gen_record(record, type);

  const auto table = image.subspan(layout.knx_table, kKnxTableSize);
  // The number of used KNX records is taken from the record's Knx_Write_Objects field, not from
  // the table itself.
  const uint32_t objects = get_u32(record, par_gen_field::Knx_Write_Objects);
  for (const DecodedKnxRecord& r : decode_knx_table(table, objects)) {
    d.knx_objects.push_back(knx_record_fields(r));
  }
  // The product type alone decides the master. The block is read only when the layout also has a
  // Modbus block.
  d.master = modbus_master_of(type);
  if (layout.has_modbus_block && d.master) {
    const auto block = image.subspan(layout.modbus_block, kModbusBlockSize);
    const uint32_t requests = get_u32(record, par_gen_field::Request_Count);
    // RTU and TCP records differ, so each has its own decoder; both are given the Request_Count
    // field as the number of used records.
    const auto decoded = *d.master == ModbusMaster::Rtu ? decode_modbus_rtu_block(block, requests)
                                                        : decode_modbus_tcp_block(block, requests);
    for (const DecodedModbusRecord& r : decoded) {
      // The index goes first so that every request line starts with it. Its text is empty, so
      // print_text shows the number.
      std::vector<ModbusRecordField> fields = {{"index", static_cast<uint32_t>(r.index), {}}};
      for (auto& f : modbus_record_fields(r.record, *d.master))
        fields.push_back(std::move(f));
      d.modbus_requests.push_back(std::move(fields));
    }
  }
  return d;
}

// False when the text is just the decimal form of the value: value 5 with text "5" gives false, so
// the JSON gets no `_text` key that repeats it.
bool shows_text(const ParGenField& f) {
  return f.text != std::to_string(f.value);
}

void print_text(std::ostream& out, const Dump& d) {
  out << "file: " << d.file << "\n";
  out << "product_type: " << d.type << "\n";
  out << "length: " << d.length << "\n";
  out << "sum: " << hex_text(d.sum, 8) << ", stored " << hex_text(d.stored_sum, 8) << ": "
      << (d.sum_ok() ? "matches" : "DOES NOT MATCH") << "\n";
  out << "general parameters:\n";
  for (const ParGenField& f : d.parameters) {
    out << "  " << f.name << " = " << f.text;
    // This is the only parameter shown with both its text and its number.
    if (f.name == "knx_individual_address") out << " (" << f.value << ")";
    out << "\n";
  }
  out << "KNX objects: " << d.knx_objects.size() << "\n";
  for (const auto& fields : d.knx_objects) {
    out << " ";
    for (const KnxField& f : fields) {
      out << " " << f.name << "=";
      // Text values pass through json_text, so they appear quoted and escaped: a name with spaces
      // or quotes stays one token on the line. Numbers and booleans are printed bare.
      if (f.kind == KnxField::Kind::Text) {
        out << json_text(f.value);
      } else {
        out << f.value;
      }
    }
    out << "\n";
  }
  if (d.master) {
    out << "Modbus requests: " << d.modbus_requests.size() << "\n";
    for (const auto& fields : d.modbus_requests) {
      out << " ";
      for (const ModbusRecordField& f : fields) {
        // A Modbus field without text falls back to its number.
        out << " " << f.name << "=" << (f.text.empty() ? std::to_string(f.value) : f.text);
      }
      out << "\n";
    }
  }
}

// A KNX field's number as a JSON number: an integer, or the factor's decimal text read back
// (so that the JSON shows the same digits as the text form).
Json knx_number(const std::string& text) {
  // Two tries, and each must consume the whole text. "12" becomes integer 12. For "0.5" the
  // integer parse stops at the dot (end != last), so it is read as double 0.5. Text that is
  // neither, including an empty one, stays a JSON string.
  const char* first = text.data();
  const char* last = first + text.size();
  int64_t integer = 0;
  if (const auto [end, ec] = std::from_chars(first, last, integer);
      ec == std::errc() && end == last)
    return integer;
  double real = 0;
  if (const auto [end, ec] = std::from_chars(first, last, real); ec == std::errc() && end == last)
    return real;
  return text;
}

Json knx_value(const KnxField& f) {
  switch (f.kind) {
    case KnxField::Kind::Number:
      return knx_number(f.value);
    case KnxField::Kind::Boolean:
      // Only the exact text "true" gives true; any other text gives false.
      return f.value == "true";
    case KnxField::Kind::Text:
      break;
  }
  // Text, and any kind not listed, stays a string.
  return f.value;
}

Json to_json(const Dump& d) {
  // ordered_json keeps keys in the order they are assigned, so the JSON follows the text form's
  // order.
  Json j = Json::object();
  j["file"] = d.file;
  j["product_type"] = d.type;
  j["length"] = d.length;
  // Both sums are plain JSON numbers here, not the hex text of the text form.
  j["sum"] = d.sum;
  j["stored_sum"] = d.stored_sum;
  j["sum_ok"] = d.sum_ok();
  Json& parameters = j["general_parameters"] = Json::object();
  for (const ParGenField& f : d.parameters) {
    parameters[f.name] = f.value;
    // If two parameters had the same name, the later one would overwrite the earlier key.
    if (shows_text(f)) parameters[f.name + "_text"] = f.text;
  }
  Json& objects = j["knx_objects"] = Json::array();
  for (const auto& fields : d.knx_objects) {
    Json& object = objects.emplace_back(Json::object());
    for (const KnxField& f : fields)
      object[std::string(f.name)] = knx_value(f);
  }
  if (d.master) {
    // The key is present, possibly as an empty array, exactly when there is a master.
    Json& requests = j["modbus_requests"] = Json::array();
    for (const auto& fields : d.modbus_requests) {
      Json& request = requests.emplace_back(Json::object());
      for (const ModbusRecordField& f : fields) {
        request[std::string(f.name)] = f.value;
        // A `_text` key appears only beside fields that carry a text.
        if (!f.text.empty()) request[std::string(f.name) + "_text"] = f.text;
      }
    }
  }
  return j;
}

void print_json(std::ostream& out, const Dump& d) {
  out << json_text(to_json(d), 2) << "\n";
}

}  // namespace

int cmd_dump(const std::vector<std::string>& args, Io io) {
  // --product-type takes a value; --json is a flag.
  const CommandArgs a = parse_command_args(args, {"--product-type"}, {"--json"});
  if (const auto done = usage_or_help(a, io, kCommand)) return *done;
  std::string error;
  const ProductType type = product_type_option(a, io.build_type, error);
  // product_type_option reports through `error`; a non-empty error is the failure test.
  if (!error.empty()) return usage_error(io, kCommand, error);

  const std::string& file = a.positional[0];
  auto bytes = read_file(file);
  if (!bytes) {
    // An unreadable file exits with 1, as the usage text says, not with 2.
    io.err << "orvendal-cli dump: " << bytes.error().message << "\n";
    return 1;
  }
  return dump_image(file, *bytes, type, a.has("--json"), io);
}

int dump_image(const std::string& file, std::string_view bytes, ProductType type, bool json,
               Io io) {
  const std::size_t expected = image_length(type);
  // The expected == 0 test stops a type without a known length from passing on an empty file,
  // whose size would otherwise equal 0.
  if (expected == 0 || bytes.size() != expected) {
    io.err << "orvendal-cli dump: " << file << ": " << bytes.size()
           << " bytes, but an image of product type " << type << " has " << expected << "\n";
    return 1;
  }
  // A view over the caller's bytes, not a copy; it is valid only while `bytes` is.
  const std::span<const uint8_t> image(reinterpret_cast<const uint8_t*>(bytes.data()),
                                       bytes.size());
  const Dump d = decode(file, image, type);
  // Output comes before the sum check, so an image whose sum does not match is still shown in
  // full.
  if (json) {
    print_json(io.out, d);
  } else {
    print_text(io.out, d);
  }
  if (!d.sum_ok()) {
    io.err << "orvendal-cli dump: " << file << ": the sum of the general parameters is "
           << hex_text(d.sum, 8) << " but the image holds " << hex_text(d.stored_sum, 8) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace orv::cli
