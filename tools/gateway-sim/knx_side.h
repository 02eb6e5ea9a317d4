// The simulated gateway's KNX side: a KNXnet/IP tunnel to a server (knxd, a KNX IP interface or
// router) that carries the configuration's telegrams. The tunnel has its own thread; a sender
// thread of this side sends what the configuration hands it, in order, so that the twin's loop
// never waits for an acknowledge; telegrams from the bus wait in a queue that wakes the loop
// through a pipe. `--knx-drop` loses telegrams in both directions on purpose.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/knxnet/group_link.h"
#include "core/twin/twin.h"

namespace orv::sim {

struct KnxOptions {
  knxnet::LinkOptions link;
  double drop = 0.0;  // probability that a telegram is lost, either way
  uint64_t seed = 1;
  bool verbose = false;
};

class KnxSide {
 public:
  using Log = std::function<void(const std::string&)>;
  KnxSide(KnxOptions options, Log log);
  ~KnxSide();
  KnxSide(const KnxSide&) = delete;
  KnxSide& operator=(const KnxSide&) = delete;

  // Starts the tunnel's and the sender's threads. A server that does not answer yet is tried again
  // every two seconds; the twin runs meanwhile.
  void start();
  void stop();

  // Queues a telegram of the configuration for the bus.
  void send(const twin::Telegram& t);
  // Readable when telegrams from the bus are waiting; `take` empties the queue.
  int wake_fd() const { return wake_[0]; }
  std::vector<knxnet::GroupTelegram> take();

  bool connected() const;
  // Whether a telegram could not be sent (or was lost on purpose) since the start.
  bool lost() const { return lost_; }

 private:
  void sender();
  bool chance();

  KnxOptions options_;
  Log log_;
  std::unique_ptr<knxnet::GroupLink> link_;
  std::atomic<bool> link_started_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> lost_{false};
  int wake_[2] = {-1, -1};

  std::mutex mu_;  // guards everything below
  std::condition_variable cv_;
  std::deque<twin::Telegram> outgoing_;
  std::vector<knxnet::GroupTelegram> incoming_;
  std::mt19937_64 rng_;
  std::thread thread_;
};

}  // namespace orv::sim
