// The simulated gateway's application: the configuration it holds, run as a type 4 gateway runs
// it. The Modbus TCP slave (libmodbus) serves the data area as holding registers; the telegrams
// the configuration sends go to the KNX side. One thread: the owner polls the sockets this
// server names and hands it what is readable.
#pragma once

#include <modbus.h>
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/twin/twin.h"
#include "core/util/result.h"

namespace orv::sim {

struct TwinOptions {
  uint32_t address = 0x7F000001;        // host byte order
  std::optional<uint16_t> modbus_port;  // instead of the general parameters' slave port
  double modbus_drop = 0.0;             // probability that an answer is not sent
  unsigned modbus_delay_ms = 0;         // every answer this much later
  twin::RegisterOrder order = twin::RegisterOrder::HighFirst;
  uint64_t seed = 1;
  bool verbose = false;
};

class TwinServer {
 public:
  using Log = std::function<void(const std::string&)>;
  // Where the configuration's telegrams go (nothing when there is no KNX side).
  using SendTelegram = std::function<void(const twin::Telegram&)>;

  TwinServer(TwinOptions options, Log log);
  ~TwinServer();
  TwinServer(const TwinServer&) = delete;
  TwinServer& operator=(const TwinServer&) = delete;

  // Runs the configuration of `image` from now on, with a fresh data area; the Modbus slave
  // listens on its port. An image without a configuration stops what ran and says why in the log
  // (running() is then false); the error is a configuration the slave cannot serve (its port
  // taken or 0).
  Status run_image(std::span<const uint8_t> image);
  bool running() const { return twin_ != nullptr; }
  twin::Twin* twin() { return twin_.get(); }

  // The KNX side: a descriptor that is readable when values from the bus wait, what takes them
  // (GroupValueWrite and GroupValueResponse only), the state of the connection for the status
  // word, and where the configuration's telegrams go.
  struct BusValue {
    uint16_t destination = 0;
    twin::Payload payload;
  };
  struct Bus {
    int fd = -1;
    std::function<std::vector<BusValue>()> take;
    std::function<bool()> connected;
    std::function<bool()> lost;
    SendTelegram send;
  };
  void attach_bus(Bus bus) {
    bus_ = std::move(bus);
    send_ = bus_.send;
  }

  // The sockets to poll, appended to `fds`; then `handle` with the same range after poll.
  void add_poll_fds(std::vector<pollfd>& fds) const;
  void handle(std::span<const pollfd> fds);
  // The next moment something is due (a poll period, a delayed answer), if any.
  std::optional<twin::Clock::time_point> next_deadline() const;
  // What is due by now: timers and delayed answers.
  void tick();

  // A group value from the bus (GroupValueWrite or GroupValueResponse).
  void on_group_value(uint16_t destination, const twin::Payload& payload);

  void stop();

 private:
  struct Pending {
    twin::Clock::time_point due;
    int fd;
    std::vector<uint8_t> query;
  };
  void accept_client();
  void receive(int fd);
  void answer(int fd, std::span<const uint8_t> query);
  void close_client(int fd);
  void send_telegrams(const std::vector<twin::Telegram>& telegrams);
  void note_refusals(uint64_t before);

  TwinOptions options_;
  Log log_;
  SendTelegram send_;
  Bus bus_;
  std::unique_ptr<twin::Twin> twin_;
  modbus_t* ctx_ = nullptr;
  modbus_mapping_t* mapping_ = nullptr;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> clients_;
  std::deque<Pending> pending_;
  std::vector<uint16_t> registers_;  // the registers of the request being answered
  std::mt19937_64 rng_;
  unsigned long answered_ = 0, dropped_ = 0;
};

}  // namespace orv::sim
