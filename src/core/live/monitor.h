// Both sides of every object of a configuration, live: a poll thread reads the gateway's
// registers every period (core/live/modbus_poller.h) and a KNXnet/IP tunnel hears the group
// telegrams (core/knxnet/group_link.h). Each object's two values are kept with their raw bytes,
// times and counters; a row whose sides disagree is marked. Values are written only on an explicit
// request (write()).
//
// The window reads rows() at its own pace; the command line prints the events. Events are handed
// to the sink on the engine's threads (the poll thread, the tunnel's thread).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/knxnet/group_link.h"
#include "core/live/live_plan.h"
#include "core/live/modbus_poller.h"

namespace orv::live {

using SystemTime = std::chrono::system_clock::time_point;
using SteadyTime = std::chrono::steady_clock::time_point;

struct ModbusSide {
  bool present = false;      // read at least once
  std::vector<uint8_t> raw;  // the object's bytes as they sit in the area
  Decoded value;             // through the Format towards the bus, then the datapoint type
  SystemTime changed;        // when `raw` last changed
  SteadyTime read;           // when it was last read (its age)
  uint64_t changes = 0;
};

struct KnxSide {
  bool present = false;  // a telegram with a value has come
  Decoded value;
  SystemTime time;  // of the last telegram (read, write or response)
  SteadyTime received;
  uint16_t source = 0;  // of the last telegram
  knxnet::Apci apci = knxnet::Apci::Write;
  bool any_telegram = false;  // a telegram (with or without a value) has come
  uint64_t telegrams = 0;
};

struct RowState {
  ModbusSide modbus;
  KnxSide knx;
  // Both sides have a value and they differ: since when. A row is marked when it lasts longer
  // than a poll period (disagrees()).
  std::optional<SteadyTime> disagree_since;
  uint64_t generation = 0;  // raised at every change of the row
};

enum class Side { Modbus, Knx };
const char* side_name(Side s);  // "modbus", "knx"

struct Event {
  enum class Kind {
    Value,       // an object's value changed on `side` (Modbus) or a telegram reached it (KNX)
    Request,     // a Modbus request and its answer
    Telegram,    // a telegram on an address the configuration does not use (counted)
    Connection,  // the gateway or the tunnel changed state
  };
  Kind kind = Kind::Value;
  SystemTime time;
  Side side = Side::Modbus;
  std::size_t object = 0;    // index into Plan::objects (Value)
  std::vector<uint8_t> raw;  // Value: area bytes (Modbus) or payload (KNX)
  Decoded value;
  knxnet::GroupTelegram telegram;  // KNX Value and Telegram
  RequestLog request;
  std::string text;  // Connection
};

struct MonitorOptions {
  std::optional<ModbusOptions> modbus;  // no gateway: only the bus
  int period_ms = 500;
  twin::RegisterOrder order = twin::RegisterOrder::HighFirst;
  std::optional<knxnet::LinkOptions> knx;  // no server: only the registers
};

struct MonitorStats {
  ModbusCounters modbus;
  uint64_t polls = 0;       // refreshes tried
  uint64_t good_polls = 0;  // refreshes that read every register
  // The gateway answered at least one request since the start.
  bool ever_answered() const { return modbus.answers > 0; }
  bool gateway_answering = false;
  std::string gateway_state;     // "answering", "not answering: ..."
  uint64_t other_telegrams = 0;  // telegrams to addresses the configuration does not use
  bool knx_connected = false;
  std::string knx_state;
  knxnet::LinkStats link;
};

class Monitor {
 public:
  using Sink = std::function<void(const Event&)>;
  Monitor(Plan plan, MonitorOptions options, Sink sink = {});
  ~Monitor();
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

  // Starts the poll thread and opens the tunnel (write() to the registers needs neither). The
  // gateway is tried at once and then every period, answering or not; a tunnel that cannot be
  // opened is an Error (the poll thread runs).
  Status start();
  // Closes the tunnel and the Modbus connection; returns when the threads have ended.
  void stop();

  const Plan& plan() const { return plan_; }
  const MonitorOptions& options() const { return options_; }
  std::vector<RowState> rows() const;
  uint64_t generation() const { return generation_.load(); }
  MonitorStats stats() const;
  // Whether the row's sides have disagreed for longer than a poll period.
  bool disagrees(const RowState& row, SteadyTime now) const;

  // Writes `text` (a value of the object's datapoint type) to the object on `side`: its
  // registers by function code 16 (the bytes around the object's own read first and kept), or a
  // GroupValueWrite from the tunnel's address. Refused values are Errors, never clamped.
  Status write(std::size_t object, Side side, std::string_view text);

 private:
  void poll_loop();
  void poll_once();
  void on_telegram(const knxnet::GroupTelegram& t);
  void publish(const Event& e);
  // A Connection event of `side`, now.
  void publish_connection(Side side, const std::string& text);
  void set_gateway_state(bool answering, const std::string& state);
  void update_disagreement(RowState& r, SteadyTime now);
  Status write_modbus(const LiveObject& o, const twin::Payload& payload);

  Plan plan_;
  MonitorOptions options_;
  Sink sink_;
  std::unique_ptr<ModbusPoller> poller_;
  std::mutex modbus_mutex_;    // the poller: the poll thread and write()
  std::size_t next_part_ = 0;  // the request a refresh starts with
  std::unique_ptr<knxnet::GroupLink> link_;
  std::multimap<uint16_t, std::size_t> by_address_;

  mutable std::mutex mutex_;  // rows_, stats_
  std::vector<RowState> rows_;
  MonitorStats stats_;
  std::atomic<uint64_t> generation_{0};

  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stopping_ = false;
  std::thread poll_thread_;
};

}  // namespace orv::live
