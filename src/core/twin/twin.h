// A running configuration: the data area and its objects, with the two doors a gateway has, the
// Modbus registers and the group telegrams. No sockets and no clock of its own: the caller brings
// requests, telegrams and the time, and sends what comes back. The simulator and the live monitor
// share it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/twin/twin_rules.h"

namespace orv::twin {

using Clock = std::chrono::steady_clock;

// A group telegram the twin sends.
struct Telegram {
  enum class Kind { Read, Response, Write };
  Kind kind = Kind::Write;
  uint16_t source = 0;       // the object's Source Address
  uint16_t destination = 0;  // its destination (group address)
  uint8_t priority = 1;      // 0 system, 1 normal, 2 urgent, 3 low
  Payload payload;           // empty for a Read
  std::size_t object = 0;    // record number of the object that sends it
  bool operator==(const Telegram&) const = default;
};

class Twin {
 public:
  explicit Twin(Configuration configuration, RegisterOrder order = RegisterOrder::HighFirst,
                Clock::time_point start = Clock::now());

  const Configuration& configuration() const { return configuration_; }
  std::span<const uint8_t> area() const { return area_; }
  RegisterOrder register_order() const { return order_; }

  // ---- Modbus: holding registers from 0 ----
  // The registers [first, first + count) into `out`; false (exception 2) when one lies beyond the
  // area. The diagnostic register reads as the status word.
  bool read_registers(std::size_t first, std::size_t count, std::vector<uint16_t>& out) const;
  // Writes the registers (the diagnostic register keeps its status word); false, and nothing
  // written, when one lies beyond the area. Each APCI Write object with On_Change whose bytes the
  // request changed gives one GroupValueWrite in `out`, after the whole request is written.
  bool write_registers(std::size_t first, std::span<const uint16_t> values,
                       std::vector<Telegram>& out);

  // ---- KNX ----
  // A GroupValueWrite or GroupValueResponse on `destination`: every object on that group address
  // takes the payload through its Format. Nothing goes back to the bus. Returns the number of
  // objects whose bytes were written.
  std::size_t on_group_value(uint16_t destination, const Payload& payload);

  // The telegrams whose Poll_Time has come by `now` (GroupValueWrite of the current value for APCI
  // Write objects, GroupValueRead for APCI Read objects); the next period is counted from the
  // previous one, so a late call does not shift the timetable.
  std::vector<Telegram> due(Clock::time_point now);
  // When `due` next has something, or nothing when no object polls.
  std::optional<Clock::time_point> next_due() const;

  // ---- status ----
  void set_knx_connected(bool connected) { knx_connected_ = connected; }
  void note_knx_lost() { knx_lost_ = true; }
  uint16_t status() const;
  uint64_t refused() const { return refused_; }
  // Why the last value was refused ("object 3 (1/2/3): the value does not fit"), empty if none.
  const std::string& last_refusal() const { return last_refusal_; }

 private:
  std::span<uint8_t> bytes_of(const TwinObject& o) {
    return std::span(area_).subspan(o.first_byte, o.byte_count);
  }
  std::span<const uint8_t> bytes_of(const TwinObject& o) const {
    return std::span(area_).subspan(o.first_byte, o.byte_count);
  }
  std::optional<Telegram> value_telegram(const TwinObject& o, Telegram::Kind kind);
  void refuse(const TwinObject& o, Refusal r);

  Configuration configuration_;
  RegisterOrder order_;
  std::vector<uint8_t> area_;
  std::vector<Clock::time_point> next_poll_;  // per object; max() when it does not poll
  Clock::time_point earliest_ = Clock::time_point::max();  // the smallest of next_poll_
  bool knx_connected_ = false;
  bool knx_lost_ = false;
  uint64_t refused_ = 0;
  std::string last_refusal_;
};

}  // namespace orv::twin
