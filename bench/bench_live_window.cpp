// The Live window under the heaviest load it is made for: 1024 objects whose every byte changes at
// every poll, polled at 10 Hz (the window's own refresh rate). A thread of this process writes new
// values into all of the twin's registers ten times a second; the window polls the twin, fills
// its table, flashes the changed bytes in the Data Area view and paints (offscreen) for a few
// seconds. Printed after the run:
//
//   the CPU time of the window's thread, against the wall-clock time      (target: at most 0.2)
//
// The twin runs in a thread of this process on 127.0.0.72, with the image of a copy of the test
// configuration whose KNX document holds 1024 one-byte objects.
#include <benchmark/benchmark.h>
#include <modbus.h>
#include <time.h>

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/image/image_compiler.h"
#include "core/knx/knx_access.h"
#include "core/projects/projects.h"
#include "gui/app_context.h"
#include "gui/live_window.h"
#include "gui/services.h"
#include "gui/widgets/data_area_view.h"
#include "twin_thread.h"

namespace {

using namespace orv;
using namespace orv::gui;
namespace fs = std::filesystem;

constexpr const char* kHost = "127.0.0.72";
constexpr uint32_t kHostAddress = 0x7F000048;
constexpr uint16_t kPort = 15621;
constexpr int kObjects = 1024;
constexpr int kSeconds = 4;

std::atomic<bool> g_stop{false};

class SilentPrompter : public Prompter {
 public:
  void error(QWidget*, const QString&) override { ++boxes; }
  bool question(QWidget*, const QString&) override { return false; }
  void information(QWidget*, const QString&) override { ++boxes; }
  int boxes = 0;
};

knx::ObjectRow object(int n) {
  knx::ObjectRow o;
  o.enable = "Y";
  o.source_address = "1.1.77";
  o.destination_address = "5/" + std::to_string(n / 256) + "/" + std::to_string(n % 256);
  o.apci = "Write";
  o.priority = "Low";
  o.format = "None";
  o.extended = "N";
  o.retest = "N";
  o.on_command = "N";
  o.on_change = "Y";
  o.on_timer = "N";
  o.position = std::to_string(n);
  o.bit_mode = "No";
  o.length = "1";
  o.timeout = "0";
  o.mnemonic = "Object " + std::to_string(n + 1);
  return o;
}

// Every register of the area gets a new value ten times a second (function code 16).
void changer(int registers) {
  modbus_t* ctx = modbus_new_tcp(kHost, kPort);
  for (int i = 0; i < 100 && modbus_connect(ctx) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<uint16_t> values(static_cast<std::size_t>(registers));
  uint16_t round = 0;
  while (!g_stop) {
    ++round;
    for (auto& v : values)
      v = static_cast<uint16_t>(round * 0x0101u);
    for (int done = 0; done < registers;) {
      const int n = std::min(registers - done, MODBUS_MAX_WRITE_REGISTERS);
      modbus_write_registers(ctx, done, n, values.data() + done);
      done += n;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  modbus_close(ctx);
  modbus_free(ctx);
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void wait_ms(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);

  // The test configuration, its KNX document replaced by 1024 objects, compiled.
  QTemporaryDir dir;
  const fs::path conf = fs::path(dir.path().toStdString()) / "live";
  fs::copy(fs::path(ORVENDAL_TEST_DATA_DIR) / ".." / "e2e" / "data" / "twin", conf);
  SilentPrompter prompter;
  AppContext ctx;
  ctx.product_type = 4;
  ctx.Conf_Folder = conf;
  ctx.files = Set_Files(conf);
  ctx.decimal_separator = '.';
  ctx.settings.Conf_Name = "live";
  ctx.services.prompter = &prompter;
  std::vector<knx::ObjectRow> rows;
  for (int n = 0; n < kObjects; ++n)
    rows.push_back(object(n));
  if (save_document(ctx.files.knx_access, rows, knx::window_setup(4))) {
    std::fprintf(stderr, "the KNX document could not be written\n");
    return 1;
  }
  auto image = compile_image(conf, 4, '.');
  if (!image) {
    std::fprintf(stderr, "the configuration does not compile: %s\n", image.error().message.c_str());
    return 1;
  }

  sim::TwinOptions twin_options;
  twin_options.address = kHostAddress;
  twin_options.modbus_port = kPort;
  const bench::TwinThread twin(twin_options, image->bytes, 20);
  if (!twin.ready()) {
    std::fprintf(stderr, "the twin does not run the image\n");
    return 1;
  }
  std::thread change(changer, kObjects / 2);

  TFLive window(ctx);
  window.period_ms = 100;
  window.show();
  window.E_Address->setText(kHost);
  window.E_Port->setText(QString::number(kPort));
  window.Btn_ConnectClick();
  wait_ms(1000);  // connected, the table filled once

  const double cpu0 = thread_cpu_seconds();
  const auto wall0 = std::chrono::steady_clock::now();
  wait_ms(kSeconds * 1000);
  const double cpu = thread_cpu_seconds() - cpu0;
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  const QString state = window.L_Gateway_State->text();
  const std::size_t lit = window.DataArea_View->flashing_bytes().size();
  window.disconnect_all();
  g_stop = true;
  change.join();

  const double ratio = cpu / wall;
  std::printf("window thread: %.3f s of CPU in %.3f s; %zu bytes lit at the end; %s\n", cpu, wall,
              lit, state.toStdString().c_str());
  std::printf("ratio %-34s = %.2f (target <= 0.2)%s\n", "window thread CPU/wall", ratio,
              ratio <= 0.2 ? "" : "  MISSED");
  if (prompter.boxes != 0) std::printf("(%d message boxes were shown)\n", prompter.boxes);
  benchmark::Shutdown();
  return 0;
}
