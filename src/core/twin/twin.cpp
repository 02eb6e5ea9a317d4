/*
 * Runs a configuration's data area between a Modbus side and a KNX side. Register writes change
 * the area byte by byte and produce write telegrams for objects whose bytes changed. Incoming
 * group values pass through each object's Format into the area. due, driven by the caller's clock,
 * gives the periodic read or write telegrams: next_poll_ holds one deadline per object and
 * earliest_ their minimum, so due can return at once when nothing is due yet. Conversions that
 * fail are counted in refused_ and described in last_refusal_; both feed the status word that the
 * diagnostic register shows.
 */
#include "core/twin/twin.h"

#include <algorithm>

#include "core/formats/formats.h"

namespace orv::twin {
namespace {

// An object polls only when it has a positive Poll_Time, an APCI of Read or Write, and a group
// destination.
bool polls(const TwinObject& o) {
  return o.record.Poll_Time > 0 && (o.write || o.read) && o.group;
}

}  // namespace

Twin::Twin(Configuration configuration, RegisterOrder order, Clock::time_point start)
    : configuration_(std::move(configuration)), order_(order), area_(kAreaBytes, 0) {
  next_poll_.reserve(configuration_.objects.size());
  for (const TwinObject& o : configuration_.objects) {
    // The first poll is one period after start. Objects that do not poll get max(), which keeps
    // them out of due.
    next_poll_.push_back(polls(o) ? start + std::chrono::milliseconds(o.record.Poll_Time)
                                  : Clock::time_point::max());
    earliest_ = std::min(earliest_, next_poll_.back());
  }
}

bool Twin::read_registers(std::size_t first, std::size_t count, std::vector<uint16_t>& out) const {
  // Written as count > kAreaRegisters - first so that first + count cannot overflow.
  if (first > kAreaRegisters || count > kAreaRegisters - first) return false;
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t r = first + i;
    out[i] = configuration_.diagnostic == r ? status() : register_value(area_, r, order_);
  }
  return true;
}

bool Twin::write_registers(std::size_t first, std::span<const uint16_t> values,
                           std::vector<Telegram>& out) {
  if (first > kAreaRegisters || values.size() > kAreaRegisters - first) return false;
  const std::size_t byte_begin = 2 * first;
  // Clamped to kAreaBytes so the snapshot stays inside the area.
  const std::size_t byte_end = std::min(2 * (first + values.size()), kAreaBytes);
  // A snapshot of the bytes the request covers, compared after writing to see which objects really
  // changed. Rewriting a register with its current value therefore sends nothing.
  const std::vector<uint8_t> before(area_.begin() + static_cast<std::ptrdiff_t>(byte_begin),
                                    area_.begin() + static_cast<std::ptrdiff_t>(byte_end));
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (configuration_.diagnostic == first + i) continue;
    set_register(area_, first + i, values[i], order_);
  }
  // One telegram per object whose bytes the whole request changed.
  for (const TwinObject& o : configuration_.objects) {
    if (!o.write || !o.group || !(o.record.Flags & kKnxFlagOnChange)) continue;
    // This is the overlap of the object's bytes with the written bytes. For example, an object at
    // bytes 10..13 and a write of registers 6..7 (bytes 12..15) compare bytes 12..13 only.
    const std::size_t lo = std::max(o.first_byte, byte_begin);
    const std::size_t hi = std::min(o.first_byte + o.byte_count, byte_end);
    if (lo >= hi) continue;
    if (std::equal(area_.begin() + static_cast<std::ptrdiff_t>(lo),
                   area_.begin() + static_cast<std::ptrdiff_t>(hi),
                   before.begin() + static_cast<std::ptrdiff_t>(lo - byte_begin))) {
      continue;
    }
    if (o.bit_mode) {  // only its own bits count
      bool changed = false;
      for (std::size_t i = 0; i < o.record.Length && !changed; ++i) {
        const std::size_t a = o.first_bit + i;
        // Bits outside the written bytes cannot have changed.
        if (a / 8 < byte_begin || a / 8 >= byte_end) continue;
        changed = ((static_cast<unsigned>(area_[a / 8] ^ before[a / 8 - byte_begin]) >> (a % 8)) &
                   1u) != 0;
      }
      if (!changed) continue;
    }
    if (auto t = value_telegram(o, Telegram::Kind::Write)) out.push_back(std::move(*t));
  }
  return true;
}

std::size_t Twin::on_group_value(uint16_t destination, const Payload& payload) {
  std::size_t written = 0;
  for (const TwinObject& o : configuration_.objects) {
    if (!o.group || o.record.Destination_Address != destination) continue;
    // The object's current bytes are passed in so a bit-mode object keeps the neighbouring bits
    // that share its bytes.
    ToArea a = payload_to_area(o, payload, bytes_of(o));
    // A refused object is counted and skipped; the other objects on the same address still take
    // the payload.
    if (a.refusal != Refusal::None) {
      refuse(o, a.refusal);
      continue;
    }
    std::copy(a.bytes.begin(), a.bytes.end(), bytes_of(o).begin());
    ++written;
  }
  return written;
}

std::vector<Telegram> Twin::due(Clock::time_point now) {
  std::vector<Telegram> out;
  // Nothing can be due before earliest_, so the common case returns without scanning.
  if (now < earliest_) return out;
  // Recomputed below from every object, including the ones just advanced.
  earliest_ = Clock::time_point::max();
  for (std::size_t i = 0; i < configuration_.objects.size(); ++i) {
    const TwinObject& o = configuration_.objects[i];
    if (next_poll_[i] > now) {
      earliest_ = std::min(earliest_, next_poll_[i]);
      continue;
    }
    // For example, with a Poll_Time of 1000 ms, a deadline of 10 s and now at 13.5 s, the deadline
    // moves to 14 s and one telegram is sent, not four.
    const auto period = std::chrono::milliseconds(o.record.Poll_Time);
    // Periods missed entirely are not made up for.
    while (next_poll_[i] <= now)
      next_poll_[i] += period;
    earliest_ = std::min(earliest_, next_poll_[i]);
    // Read objects ask the bus for the value with an empty payload. Write objects send the area's
    // value, unless its conversion is refused.
    if (o.read) {
      Telegram t;
      t.kind = Telegram::Kind::Read;
      t.source = o.record.Source_Address;
      t.destination = o.record.Destination_Address;
      t.priority = o.record.Priority;
      t.object = o.index;
      out.push_back(std::move(t));
    } else if (auto t = value_telegram(o, Telegram::Kind::Write)) {
      out.push_back(std::move(*t));
    }
  }
  return out;
}

std::optional<Clock::time_point> Twin::next_due() const {
  if (earliest_ == Clock::time_point::max()) return std::nullopt;
  return earliest_;
}

uint16_t Twin::status() const {
  return status_word(true, knx_connected_, refused_, knx_lost_);
}

std::optional<Telegram> Twin::value_telegram(const TwinObject& o, Telegram::Kind kind) {
  ToBus b = area_to_payload(o, bytes_of(o));
  if (b.refusal != Refusal::None) {
    refuse(o, b.refusal);
    return std::nullopt;
  }
  Telegram t;
  t.kind = kind;
  t.source = o.record.Source_Address;
  t.destination = o.record.Destination_Address;
  t.priority = o.record.Priority;
  t.payload = std::move(b.payload);
  t.object = o.index;
  return t;
}

void Twin::refuse(const TwinObject& o, Refusal r) {
  ++refused_;
  // index is zero-based; the + 1 matches the object numbers that read_configuration uses in its
  // skipped messages.
  last_refusal_ = "object " + std::to_string(o.index + 1) + " (" +
                  Format_KNX_Address(o.record.Destination_Address, o.group) +
                  "): " + refusal_text(r);
}

}  // namespace orv::twin
