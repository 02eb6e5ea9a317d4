// The commissioning report of a configuration folder, as a document a renderer lays out: the
// configuration's name, product type and version, the communication parameters grouped as the Set
// Communication window groups them, the KNX objects with their datapoint types (and, on the Modbus
// master types, the requests), the data-area map with its findings, the last update from an
// update log and, from a live monitor's log, the test of each object on both sides. Every page's
// foot carries the date, the page number and the SHA-256 of the image the folder compiles to.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/product/product.h"
#include "core/report/report_document.h"
#include "core/text/text_table.h"
#include "core/util/result.h"

namespace orv::report {

struct ReportOptions {
  std::filesystem::path folder;
  ProductType type = 4;
  std::string engineer;
  std::string site;
  std::string date;  // as printed, "2026-12-13"
  std::optional<std::filesystem::path> live_log;
  std::optional<std::filesystem::path> update_log;
  PageSize page = PageSize::A4;
};

// Fails when the folder does not compile (the compiler's reason), or a log given cannot be read.
Result<Document> build_report(const ReportOptions& options, const TextTable& texts);

// Today's date in the local time zone, "2026-12-13".
std::string today();

}  // namespace orv::report
