// The KNX Access window on the largest table the gateway holds. Showing the window must not make
// the user wait however full the document is, and pressing OK must cost less than the showing:
//
//   ShowEmpty     show the window (load + fill the grid + first paint) over a document with no
//                 objects
//   Show1024      the same over a document with 1024 enabled objects
//   Validate1024  the OK check (Controllo_dati) of those 1024 enabled rows
//   UndoPaste1024 Ctrl+Z after a paste of 1024 rows over the table, with the repaint
//   CheckAll1024  the Check button: every row checked, the list of failures filled
//
// After the run the program prints Show1024 / ShowEmpty (target: at most 3),
// Validate1024 / Show1024 (target: below 1), UndoPaste1024 / Show1024 and
// CheckAll1024 / Show1024 (targets: at most 1), from the CPU time of each (the wall time of a
// machine shared with other work is noisier; everything runs on the one thread).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/knx/knx_access.h"
#include "core/projects/projects.h"
#include "gui/app_context.h"
#include "gui/knx_access_window.h"
#include "gui/services.h"
#include "gui/widgets/access_grid.h"
#include "ratio_reporter.h"

namespace {

using namespace orv;
using namespace orv::gui;

// Counts the boxes instead of showing them: a benchmark that meets one is measuring a failure.
class CountingPrompter : public Prompter {
 public:
  void error(QWidget*, const QString& text) override {
    ++boxes;
    last = text.toStdString();
  }
  bool question(QWidget*, const QString&) override {
    ++boxes;
    return false;
  }
  void information(QWidget*, const QString&) override { ++boxes; }
  int boxes = 0;
  std::string last;
};

knx::ObjectRow object(int n) {
  knx::ObjectRow o;
  o.enable = "Y";
  o.source_address = "1.1." + std::to_string(n % 255 + 1);
  o.destination_address =
      std::to_string(n % 31 + 1) + "/" + std::to_string(n % 8) + "/" + std::to_string(n % 255 + 1);
  o.apci = n % 2 == 0 ? "Write" : "Read";
  o.priority = "Low";
  o.format = "Float16 to Float32";
  o.multiplication_factor = "0.5";
  o.extended = "N";
  o.retest = "N";
  o.on_command = "N";
  o.on_change = "Y";
  o.on_timer = "Y";
  o.poll_time = "1000";
  o.position = std::to_string(n);
  o.bit_mode = "No";
  o.length = "1";
  o.timeout = "500";
  o.mnemonic = "Object number " + std::to_string(n);
  return o;
}

// One configuration folder with a KNX document of `objects` objects, and its window.
struct Fixture {
  explicit Fixture(int objects) {
    ctx.product_type = 4;
    ctx.Conf_Folder = dir.path().toStdString();
    ctx.files = Set_Files(ctx.Conf_Folder);
    ctx.decimal_separator = '.';
    ctx.services.prompter = &prompter;
    std::vector<knx::ObjectRow> rows;
    for (int n = 0; n < objects; ++n)
      rows.push_back(object(n));
    if (save_document(ctx.files.knx_access, rows, knx::window_setup(4))) std::abort();
    window = std::make_unique<TFKNXAccess>(ctx);
  }

  // Hides the window and shows it again: the loading runs, pending events are handled and the
  // whole window is painted once (into a picture: the test screen paints nowhere else).
  void show() {
    window->hide();
    window->show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window->grab());
  }

  QTemporaryDir dir;
  CountingPrompter prompter;
  AppContext ctx;
  std::unique_ptr<TFKNXAccess> window;
};

void ShowEmpty(benchmark::State& state) {
  Fixture f(0);
  for (auto _ : state)
    f.show();
  if (f.prompter.boxes != 0) state.SkipWithError("a message box was shown");
}
BENCHMARK(ShowEmpty)->Unit(benchmark::kMillisecond);

void Show1024(benchmark::State& state) {
  Fixture f(1024);
  for (auto _ : state)
    f.show();
  if (f.prompter.boxes != 0) state.SkipWithError("a message box was shown");
  if (f.window->object_rows()[1023].source_address.empty()) {
    state.SkipWithError("the objects were not loaded");
  }
}
BENCHMARK(Show1024)->Unit(benchmark::kMillisecond);

void Validate1024(benchmark::State& state) {
  Fixture f(1024);
  f.show();
  for (auto _ : state)
    benchmark::DoNotOptimize(f.window->Controllo_dati());
  if (f.prompter.boxes != 0) state.SkipWithError(f.prompter.last.c_str());
}
BENCHMARK(Validate1024)->Unit(benchmark::kMillisecond);

void UndoPaste1024(benchmark::State& state) {
  Fixture f(1024);
  f.show();
  AccessGrid* grid = f.window->ACG_KNX_in_Write;
  CellBlock block;
  for (int n = 0; n < 1024; ++n) {
    const knx::ObjectRow o = object(n + 7);
    std::vector<std::string> line;
    for (int c = 1; c < knx::kColumnCount; ++c)
      line.push_back(o.cell(c));
    block.push_back(std::move(line));
  }
  for (auto _ : state) {
    state.PauseTiming();
    grid->grid_model()->paste_block(1, 1, block);
    QCoreApplication::processEvents();
    state.ResumeTiming();
    grid->undo();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(f.window->grab());
  }
  if (f.window->object_rows()[0].position != "0") state.SkipWithError("the paste was not undone");
}
BENCHMARK(UndoPaste1024)->Unit(benchmark::kMillisecond);

void CheckAll1024(benchmark::State& state) {
  Fixture f(1024);
  f.show();
  for (auto _ : state) {
    f.window->Btn_CheckClick();
    benchmark::DoNotOptimize(f.window->LB_Errors->count());
  }
  if (f.window->LB_Errors->count() != 1) state.SkipWithError("rows failed the check");
}
BENCHMARK(CheckAll1024)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orv::bench::RatioReporter reporter;
  if (!orv::bench::run_benchmarks(argc, argv, reporter)) return 1;

  // Each ratio, its target and whether the target is a strict bound ("below 1").
  struct Target {
    const char* measured;
    const char* base;
    double limit;
    bool strict;
  };
  const Target targets[] = {{"UndoPaste1024", "Show1024", 1.0, false},
                            {"CheckAll1024", "Show1024", 1.0, false},
                            {"Show1024", "ShowEmpty", 3.0, false},
                            {"Validate1024", "Show1024", 1.0, true}};
  int status = 0;
  for (const Target& target : targets) {
    if (!reporter.report_ratio(target.measured, target.base, target.limit, target.strict)) {
      status = 2;
    }
  }
  return status;
}
