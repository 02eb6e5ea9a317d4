// Lays out a commissioning report (core/report/report_document.h) on A4 or Letter pages and writes
// it as a PDF with Qt's PDF writer: headings, label-value lists, tables whose header row comes
// again on every page they continue on, the data-area map drawn as a picture, and on every page a
// foot with the date, the image's fingerprint and "Page n of m". Needs a QGuiApplication (the
// command line runs it on the offscreen platform).
#pragma once

#include <QByteArray>
#include <filesystem>

#include "core/report/report_document.h"
#include "core/util/result.h"

namespace orv::report {

// The PDF's bytes.
QByteArray render_pdf(const Document& document);

// render_pdf, written to `file` whole and atomically.
Status write_pdf(const Document& document, const std::filesystem::path& file);

// Letter where the system's locale is of a country that uses it (the United States, Canada,
// Mexico, ...), else A4.
PageSize default_page_size();

}  // namespace orv::report
