// The gateway twin of the benchmarks: a TwinServer answering from a thread of the benchmark's
// process, and the image of one-byte objects most of them serve.
#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "support/twin_image.h"
#include "twin_server.h"

namespace orv::bench {

// A type 4 image of `objects` one-byte objects on group addresses 1/0/0 onward, each at its own
// byte and sent on change, whose Modbus TCP slave listens on `port`.
inline std::vector<uint8_t> one_byte_objects_image(std::size_t objects, uint16_t port) {
  std::vector<KnxObjectRecord> records;
  for (std::size_t i = 0; i < objects; ++i) {
    records.push_back(test::twin_record(static_cast<uint16_t>(0x0800 + i), static_cast<uint16_t>(i),
                                        1, kKnxFlagOnChange));
  }
  return test::twin_image(records, port);
}

// Runs `image` on a twin with `options` from a thread until destroyed. The constructor returns
// once the twin answers, or once it has failed to run the image (ready() is false then).
class TwinThread {
 public:
  TwinThread(sim::TwinOptions options, std::vector<uint8_t> image, int poll_ms = 50)
      : thread_([this, options, image = std::move(image), poll_ms] {
          sim::TwinServer server(options, [](const std::string&) {});
          if (server.run_image(image)) {
            done_ = true;
            return;
          }
          ready_ = true;
          while (!stop_) {
            std::vector<pollfd> fds;
            server.add_poll_fds(fds);
            ::poll(fds.data(), fds.size(), poll_ms);
            server.handle(fds);
            server.tick();
          }
        }) {
    for (int i = 0; i < 250 && !ready_ && !done_; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  TwinThread(const TwinThread&) = delete;
  TwinThread& operator=(const TwinThread&) = delete;
  ~TwinThread() {
    stop_ = true;
    thread_.join();
  }

  bool ready() const { return ready_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> ready_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;  // last: the thread reads the flags above
};

}  // namespace orv::bench
