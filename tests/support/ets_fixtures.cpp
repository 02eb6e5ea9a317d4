/*
 * Builds in memory the zip archives that the project tests open. zip_bytes turns a list of named
 * entries into archive bytes, encrypting any entry that asks for it. project_bytes uses zip_bytes
 * to assemble a whole project archive, and nests a second, encrypted archive when the fixture is
 * protected. installation_xml and generated_installation supply the installation document that
 * goes inside. libzip failures are thrown as std::runtime_error.
 */
#include "support/ets_fixtures.h"

#include <zip.h>

#include <cstdio>
#include <stdexcept>

#include "core/ets/group_addresses.h"

namespace orv::test {

std::string zip_bytes(const std::vector<ZipEntry>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (out == nullptr) throw std::runtime_error("zip_source_buffer_create failed");
  // zip_close frees the archive's reference to its source. This extra reference keeps the buffer
  // alive so its bytes can still be read afterwards, and zip_source_free below releases it.
  zip_source_keep(out);
  zip_t* z = zip_open_from_source(out, ZIP_TRUNCATE, &error);
  if (z == nullptr) throw std::runtime_error("zip_open_from_source failed");
  for (const ZipEntry& e : entries) {
    // With a freep of 0, libzip neither copies nor frees the entry's data. So `entries` must stay
    // alive until zip_close, which is where the data is actually read and written.
    zip_source_t* s = zip_source_buffer(z, e.bytes.data(), e.bytes.size(), 0);
    const zip_int64_t index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_UTF_8);
    if (index < 0) throw std::runtime_error(std::string("zip_file_add: ") + zip_strerror(z));
    const auto i = static_cast<zip_uint64_t>(index);
    if (e.protection != Protection::None) {
      // Any protection other than Aes is ZipCrypto, which is traditional PKWARE encryption. The
      // password is used as given, so the caller decides whether it is the typed one or the
      // derived one.
      const zip_uint16_t method =
          e.protection == Protection::Aes ? ZIP_EM_AES_256 : ZIP_EM_TRAD_PKWARE;
      if (zip_file_set_encryption(z, i, method, e.password.c_str()) != 0)
        throw std::runtime_error(std::string("zip_file_set_encryption: ") + zip_strerror(z));
    }
  }
  if (zip_close(z) != 0) throw std::runtime_error(std::string("zip_close: ") + zip_strerror(z));
  std::string bytes;
  if (zip_source_open(out) != 0) throw std::runtime_error("zip_source_open failed");
  char chunk[65536];
  // Reads the finished archive in 64 KiB chunks until zip_source_read returns 0 at the end, or a
  // negative value on error.
  for (;;) {
    const zip_int64_t n = zip_source_read(out, chunk, sizeof chunk);
    if (n <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  zip_source_close(out);
  zip_source_free(out);
  return bytes;
}

// The outer archive always holds the master file, a placeholder manufacturer file and the
// signature, all unencrypted. Only the project part differs between plain and protected fixtures.
std::string project_bytes(const ProjectFixture& f) {
  const std::string master =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX "
      "xmlns=\"http://knx.org/xml/project/" +
      std::to_string(f.schema) + "\" CreatedBy=\"ETS\" />\r\n";
  const std::string project =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KNX "
      "xmlns=\"http://knx.org/xml/project/" +
      std::to_string(f.schema) +
      "\">\r\n  <Project Id=\"P-0A1B\">\r\n    <ProjectInformation "
      "Name=\"Fixture\" GroupAddressStyle=\"" +
      f.style + "\" />\r\n  </Project>\r\n</KNX>\r\n";
  const std::string project_name = f.ets4_names ? "Project.xml" : "project.xml";
  std::vector<ZipEntry> outer;
  outer.push_back({"knx_master.xml", master, Protection::None, ""});
  outer.push_back({"M-0083/M-0083_A-0011-12-3456.xml", "<KNX />", Protection::None, ""});
  if (f.protection == Protection::None) {
    outer.push_back({"P-0A1B/" + project_name, project, Protection::None, ""});
    outer.push_back({"P-0A1B/0.xml", f.installation_xml, Protection::None, ""});
  } else {
    // AES entries take the password that ets::derived_project_password makes of the typed one.
    // ZipCrypto entries take the typed password itself.
    const std::string password =
        f.protection == Protection::Aes ? ets::derived_project_password(f.password) : f.password;
    // The inner archive keeps both documents at its root, without the P-0A1B/ folder the plain
    // layout uses. The inner archive is stored unencrypted in the outer one.
    const std::string inner = zip_bytes({{project_name, project, f.protection, password},
                                         {"0.xml", f.installation_xml, f.protection, password}});
    outer.push_back({"P-0A1B.zip", inner, Protection::None, ""});
  }
  outer.push_back({"P-0A1B.signature", "signature", Protection::None, ""});
  return zip_bytes(outer);
}

// The namespace number here is fixed at 20, whatever ProjectFixture.schema holds. The empty
// Topology line is the exact text that generated_installation replaces.
std::string installation_xml(const std::string& ranges_xml) {
  return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<KNX xmlns=\"http://knx.org/xml/project/20\">\r\n"
         "  <Project Id=\"P-0A1B\">\r\n"
         "    <Installations>\r\n"
         "      <Installation Name=\"\" InstallationId=\"0\">\r\n"
         "        <Topology />\r\n"
         "        <GroupAddresses>\r\n"
         "          <GroupRanges>\r\n" +
         ranges_xml +
         "          </GroupRanges>\r\n"
         "        </GroupAddresses>\r\n"
         "      </Installation>\r\n"
         "    </Installations>\r\n"
         "  </Project>\r\n"
         "</KNX>\r\n";
}

// Example: with count 20, three devices are made, linking GA-1 to 8, GA-9 to 16 and GA-17 to 20.
// Main range 0, floor 0 then holds addresses 1 to 20. A count of 0 makes no device and no range.
std::string generated_installation(int count) {
  static const char* const kTypes[] = {"DPST-1-1", "DPST-5-1", "DPST-9-1", "DPST-14-56"};
  std::string devices =
      "        <Topology>\r\n          <Area Id=\"P-0A1B-0_A-1\" Address=\"1\">\r\n"
      "            <Line Id=\"P-0A1B-0_L-1\" Address=\"1\">\r\n";
  // One device per started group of eight addresses. Device addresses wrap as d % 255 + 1, which
  // keeps them between 1 and 255.
  for (int d = 0; d * 8 < count; ++d) {
    devices += "              <DeviceInstance Id=\"P-0A1B-0_DI-" + std::to_string(d + 1) +
               "\" ProductRefId=\"M-0083_H-1-1_P-1\" Address=\"" + std::to_string(d % 255 + 1) +
               "\" Name=\"Actuator " + std::to_string(d + 1) +
               "\">\r\n"
               "                <ComObjectInstanceRefs>\r\n";
    for (int k = 0; k < 8 && d * 8 + k < count; ++k) {
      devices += "                  <ComObjectInstanceRef RefId=\"M-0083_A-1-1_O-" +
                 std::to_string(k) + "_R-" + std::to_string(k) + "\" Links=\"GA-" +
                 std::to_string(d * 8 + k + 1) + "\" />\r\n";
    }
    devices += "                </ComObjectInstanceRefs>\r\n              </DeviceInstance>\r\n";
  }
  devices += "            </Line>\r\n          </Area>\r\n        </Topology>\r\n";

  std::string ranges;
  int made = 0;
  // Each address is (main << 11) | (middle << 8) | sub, so a main range spans 2048 values and a
  // floor spans 256. sub starts at 1, so each floor holds 255 addresses and at most 32 * 8 * 255 =
  // 65280 are made.
  for (int main = 0; made < count && main < 32; ++main) {
    ranges += "            <GroupRange Id=\"P-0A1B-0_GR-M" + std::to_string(main) +
              "\" RangeStart=\"" + std::to_string(main << 11) + "\" RangeEnd=\"" +
              std::to_string((main << 11) + 2047) + "\" Name=\"Building part " +
              std::to_string(main) + "\">\r\n";
    for (int middle = 0; made < count && middle < 8; ++middle) {
      const int base = (main << 11) | (middle << 8);
      ranges += "              <GroupRange Id=\"P-0A1B-0_GR-" + std::to_string(main) + "-" +
                std::to_string(middle) + "\" RangeStart=\"" + std::to_string(base) +
                "\" RangeEnd=\"" + std::to_string(base + 255) + "\" Name=\"Floor " +
                std::to_string(middle) + "\">\r\n";
      for (int sub = 1; made < count && sub < 256; ++sub) {
        ++made;
        // Example: the 256th address is the first of floor 1, at (0 << 11) | (1 << 8) | 1 = 257.
        // Types cycle on made % 4, so address 1 gets DPST-5-1 and address 4 gets DPST-1-1.
        ranges += "                <GroupAddress Id=\"P-0A1B-0_GA-" + std::to_string(made) +
                  "\" Address=\"" + std::to_string(base | sub) + "\" Name=\"Room " +
                  std::to_string(sub) + " channel " + std::to_string(made) +
                  "\" Description=\"generated\" DatapointType=\"" + kTypes[made % 4] +
                  "\" Puid=\"" + std::to_string(made) + "\" />\r\n";
      }
      ranges += "              </GroupRange>\r\n";
    }
    ranges += "            </GroupRange>\r\n";
  }
  std::string xml = installation_xml(ranges);
  // The devices go before the group addresses, as in a real project.
  const std::string topology = "        <Topology />\r\n";
  // find always succeeds: installation_xml emits this exact line before the ranges, and the
  // generated ranges contain no such line.
  xml.replace(xml.find(topology), topology.size(), devices);
  return xml;
}

}  // namespace orv::test
