// The commissioning report of the largest configuration (1024 KNX objects, a datapoint type
// each) against Qt's PDF writer drawing the same number of pages of plain text.
//
//   PlainText   QPdfWriter and QPainter: the report's page count, 60 lines of text a page
//   Report      the report built from the folder and drawn (`orvendal-cli report` in-process)
//
// After the run the program prints Report / PlainText (target: at most 1.5). The ratio is
// printed, never asserted.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/report/commissioning_report.h"
#include "core/util/atomic_write.h"
#include "ratio_reporter.h"
#include "report/pdf_report.h"

namespace fs = std::filesystem;

namespace {

// Built once per process by the function-local static and shared by every call; the process id in
// the name keeps concurrent runs apart, and the folder is removed at exit.
const fs::path& folder() {
  static const fs::path f = [] {
    const fs::path dir =
        fs::temp_directory_path() / ("orv-bench-report-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string doc = "<BACnet_to_KNX><KNX_in_Read/><KNX_in_Write>";
    std::string datapoints = "Group address,Datapoint type\r\n";
    for (int i = 0; i < 1024; ++i) {
      // The address is main group i/256+1, middle group (i/32)%8, subgroup i%256; for example
      // i=300 gives 2/1/44. Each i gives a distinct address, because main group and subgroup
      // together recover i.
      const std::string ga = std::to_string(i / 256 + 1) + "/" + std::to_string((i / 32) % 8) +
                             "/" + std::to_string(i % 256);
      doc += "<row Enable='Y' Source_Address='1.1.1' Destination_Address='" + ga +
             "' APCI='Write' Priority='Low' Format='None' MultiplicationFactor='' Extended='N' "
             "ReTest='N' On_Command='N' On_Change='Y' On_Timer='N' Poll_Time='' Position='" +
             std::to_string(i) + "' Bit_Mode='No' Length='1' TimeOut='0' Mnemonic='Floor " +
             std::to_string(i / 64) + "/Room " + std::to_string(i) + " value'/>";
      // One CSV row per object gives each address the type 5.001, with CRLF line ends.
      datapoints += ga + ",5.001\r\n";
    }
    doc += "</KNX_in_Write></BACnet_to_KNX>";
    // A truthy result from either write counts as failure and ends the whole process.
    if (orv::write_file_atomic(dir / "KNX_SetAccess.xml", doc) ||
        orv::write_file_atomic(dir / "Datapoints.csv", datapoints)) {
      std::fprintf(stderr, "bench_report: cannot write the folder\n");
      std::exit(1);
    }
    std::atexit([] { fs::remove_all(folder()); });
    return dir;
  }();
  return f;
}

// Rebuilds the document from the folder on every call, so the Report benchmark times the build as
// well as the drawing.
orv::report::Document build() {
  orv::report::ReportOptions o;
  o.folder = folder();
  o.date = "2026-12-13";
  auto d = orv::report::build_report(o, orv::TextTable());
  if (!d) {
    std::fprintf(stderr, "bench_report: %s\n", d.error().message.c_str());
    std::exit(1);
  }
  return *d;
}

// Computed once. It counts page objects ending in a newline, and counts the bare marker only when
// none are found.
int report_pages() {
  static const int pages = [] {
    const QByteArray pdf = orv::report::render_pdf(build());
    return static_cast<int>(pdf.count("/Type /Page\n")) > 0
               ? static_cast<int>(pdf.count("/Type /Page\n"))
               : static_cast<int>(pdf.count("/Type /Page"));
  }();
  return pages;
}

// Draws exactly the report's page count, so the ratio compares work per page. The 60 lines sit 50
// device pixels apart at 300 dpi, from y=100 to y=3050, which fits an A4 page about 3508 pixels
// tall.
void PlainText(benchmark::State& state) {
  const int pages = report_pages();
  const QString line = QStringLiteral(
      "The quick brown fox jumps over the lazy dog, 1/2/3 5.001 Floor 3/Room 200 value 0123");
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter p(&writer);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(7.5);
    p.setFont(f);
    for (int page = 0; page < pages; ++page) {
      // The writer already opens on a page, so a new page is started only from the second page
      // onward.
      if (page > 0) writer.newPage();
      for (int l = 0; l < 60; ++l)
        p.drawText(QPointF(100, 100 + l * 50), line);
    }
    // Ending the painter finishes the PDF into the buffer before its bytes are kept alive.
    p.end();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(PlainText)->Unit(benchmark::kMillisecond);

void Report(benchmark::State& state) {
  for (auto _ : state) {
    const QByteArray pdf = orv::report::render_pdf(build());
    benchmark::DoNotOptimize(pdf);
  }
}
BENCHMARK(Report)->Unit(benchmark::kMillisecond);

}  // namespace

// Qt sees only the program name; the benchmark library parses the remaining arguments.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qt_argc = 1;
  QGuiApplication app(qt_argc, argv);
  orv::bench::RatioReporter reporter;
  if (!orv::bench::run_benchmarks(argc, argv, reporter)) return 1;
  // The ratio is only printed; its result is ignored and the exit status stays 0.
  reporter.report_ratio("Report", "PlainText", 1.5);
  return 0;
}
