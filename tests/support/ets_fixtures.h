// Project files of the KNX project tool, built by the tests with libzip: a plain project folder, or
// the inner archive of a protected project, encrypted with ZipCrypto (the password as typed) or
// WinZip AES-256 (the derived password). Plain C++ (no test framework): the window tests and the
// benchmark build the same archives.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace orv::test {

enum class Protection { None, ZipCrypto, Aes };

struct ZipEntry {
  std::string name;
  std::string bytes;
  Protection protection = Protection::None;
  std::string password;  // the zip password of an encrypted entry
};

// The bytes of a zip archive holding `entries` (deflated).
std::string zip_bytes(const std::vector<ZipEntry>& entries);

struct ProjectFixture {
  std::string style = "ThreeLevel";  // GroupAddressStyle of project.xml
  std::string installation_xml;      // 0.xml, whole
  int schema = 20;                   // knx_master.xml's namespace number
  Protection protection = Protection::None;
  std::string password;     // as the user types it
  bool ets4_names = false;  // "Project.xml" instead of "project.xml"
};

// A .knxproj archive.
std::string project_bytes(const ProjectFixture& fixture);

// 0.xml around `ranges_xml` (the GroupRange elements of one installation).
std::string installation_xml(const std::string& ranges_xml);

// 0.xml of a generated project: `count` addresses in three-level ranges of 256, types cycling
// through 1-bit, 1-byte, 2-byte and 4-byte ones, with the device section a real project carries
// (one device per 8 addresses, its group-object links), so that the archive is of a real size.
std::string generated_installation(int count);

}  // namespace orv::test
