// The writer the crash-safety test kills. It saves a configuration's documents and its device
// image with the program's own save functions, switching between two states A and B:
//
//   crash_writer prepare DIR   writes the two states into DIR/a and DIR/b (documents and image)
//   crash_writer loop DIR      writes B, A, B, A, ... into DIR/target for ever; prints "ready"
//                              on stdout once it has compiled both images and begins writing
//   crash_writer once DIR      writes B into DIR/target once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/image/image_compiler.h"
#include "core/knx/knx_access.h"
#include "core/parameters/par_gen_document.h"
#include "core/projects/projects.h"

namespace fs = std::filesystem;

namespace {

struct State {
  orv::ParGenValues par_gen{4};
  std::vector<orv::knx::ObjectRow> knx;
};

// A: the defaults and three objects. B: other values and 300 objects, a much longer document.
State make_state(bool b) {
  State s;
  s.par_gen.set_text("Modbus_TCP_Slave_IP4", b ? "77" : "5");
  s.par_gen.set_text("KNX_ID_DEV", b ? "1.2.3" : "15.15.255");
  const int count = b ? 300 : 3;
  for (int i = 0; i < count; ++i) {
    orv::knx::ObjectRow r;
    r.source_address = "1.1." + std::to_string(i % 255 + 1);
    r.destination_address = std::to_string(i / 256 + 1) + "/0/" + std::to_string(i % 256);
    r.apci = i % 2 ? "Write" : "Read";
    r.priority = "Low";
    r.format = "None";
    r.extended = r.retest = r.on_command = r.on_change = r.on_timer = "N";
    r.position = std::to_string(i);
    r.bit_mode = "No";
    r.length = "1";
    r.timeout = "0";
    r.mnemonic = (b ? "state B object " : "state A object ") + std::to_string(i);
    s.knx.push_back(r);
  }
  return s;
}

bool save(const State& s, const fs::path& dir, const orv::ImageCompiler* image) {
  const orv::DocumentPaths paths = orv::Set_Files(dir);
  if (auto e = orv::save_par_gen(paths.par_gen, s.par_gen)) {
    std::fprintf(stderr, "crash_writer: %s\n", e->message.c_str());
    return false;
  }
  if (auto e = orv::knx::save_document(paths.knx_access, s.knx, orv::knx::window_setup(4))) {
    std::fprintf(stderr, "crash_writer: %s\n", e->message.c_str());
    return false;
  }
  if (image) {
    if (auto e = image->Save_Bin(dir)) {
      std::fprintf(stderr, "crash_writer: %s\n", e->message.c_str());
      return false;
    }
  }
  return true;
}

bool compile(orv::ImageCompiler& compiler, const fs::path& dir) {
  auto summary = compiler.Compile_Bin(dir, 4, '.');
  if (!summary) std::fprintf(stderr, "crash_writer: %s\n", summary.error().message.c_str());
  return summary.ok();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crash_writer prepare|loop|once DIR\n");
    return 2;
  }
  const std::string mode = argv[1];
  const fs::path dir = argv[2];
  const State states[2] = {make_state(false), make_state(true)};

  if (mode == "prepare") {
    orv::ImageCompiler compiler;
    for (int i = 0; i < 2; ++i) {
      const fs::path folder = dir / (i ? "b" : "a");
      fs::create_directories(folder);
      if (!save(states[i], folder, nullptr) || !compile(compiler, folder) ||
          !save(states[i], folder, &compiler)) {
        return 1;
      }
    }
    return 0;
  }

  orv::ImageCompiler images[2];
  if (!compile(images[0], dir / "a") || !compile(images[1], dir / "b")) return 1;
  const fs::path target = dir / "target";
  if (mode == "once") return save(states[1], target, &images[1]) ? 0 : 1;
  if (mode != "loop") return 2;

  const char ready[] = "ready\n";
  if (::write(STDOUT_FILENO, ready, sizeof ready - 1) < 0) return 1;
  for (unsigned long i = 1;; ++i) {
    if (!save(states[i % 2], target, &images[i % 2])) return 1;
  }
}
