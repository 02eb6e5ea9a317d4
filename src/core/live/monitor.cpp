/*
 * Keeps one RowState per plan object up to date from two threads: poll_loop() runs poll_once()
 * every period, and the tunnel calls on_telegram(). Rows and statistics change only under mutex_,
 * while the poller is used only under modbus_mutex_, which write() shares; events are gathered
 * under the lock and handed to the sink after it is released, so a sink may call rows() or
 * stats(). Every change of a row takes the next value of the atomic generation counter, and a row
 * whose two valid payloads differ records since when, so disagrees() can mark it once that
 * outlasts a period. stop() wakes and joins the poll thread before stopping the tunnel and closing
 * the connection.
 */
#include "core/live/monitor.h"

#include <algorithm>

namespace orv::live {
namespace {

// The payload with its short-form flag, as decode_payload takes it.
twin::Payload payload_of(const knxnet::GroupTelegram& t) {
  return {t.payload, t.short_form};
}

}  // namespace

const char* side_name(Side s) {
  return s == Side::Modbus ? "modbus" : "knx";
}

Monitor::Monitor(Plan plan, MonitorOptions options, Sink sink)
    : plan_(std::move(plan)), options_(std::move(options)), sink_(std::move(sink)) {
  // Periods under 10 ms are raised to 10, which also bounds how hard the gateway is polled.
  options_.period_ms = std::max(options_.period_ms, 10);
  rows_.resize(plan_.objects.size());
  // A multimap: several rows may share one group address, and a telegram to it updates every one
  // of them.
  for (std::size_t i = 0; i < plan_.objects.size(); ++i)
    by_address_.emplace(plan_.objects[i].object.record.Destination_Address, i);
  stats_.gateway_state = options_.modbus ? "connecting" : "no gateway";
  stats_.knx_state = options_.knx ? "connecting" : "no KNXnet/IP server";
  // Each request the poller logs becomes a Request event, published on the thread that made it:
  // the poll thread or a write() caller.
  if (options_.modbus)
    poller_ = std::make_unique<ModbusPoller>(*options_.modbus, [this](const RequestLog& r) {
      Event e;
      e.kind = Event::Kind::Request;
      e.time = r.time;
      e.request = r;
      publish(e);
    });
}

Monitor::~Monitor() {
  stop();
}

void Monitor::publish(const Event& e) {
  if (sink_) sink_(e);
}

// The poll thread starts before the tunnel, so when the tunnel fails its Error is returned while
// polling goes on; the tunnel's state callback updates knx_state under mutex_ and publishes a
// Connection event.
Status Monitor::start() {
  if (poller_) {
    poll_thread_ = std::thread([this] { poll_loop(); });
  }
  if (options_.knx) {
    link_ = knxnet::make_tunnel(
        *options_.knx, [this](const knxnet::GroupTelegram& t) { on_telegram(t); },
        [this](const std::string& text) {
          {
            std::lock_guard lock(mutex_);
            stats_.knx_state = text;
          }
          publish_connection(Side::Knx, text);
        });
    if (auto error = link_->start()) {
      std::lock_guard lock(mutex_);
      stats_.knx_state = error->message;
      return error;
    }
  }
  return std::nullopt;
}

void Monitor::stop() {
  {
    // Set under stop_mutex_ so the poll loop cannot miss the notification between its check of
    // stopping_ and its wait.
    std::lock_guard lock(stop_mutex_);
    stopping_ = true;
  }
  stop_cv_.notify_all();
  if (poll_thread_.joinable()) poll_thread_.join();
  if (link_) link_->stop();
  // The poller is closed under modbus_mutex_ because a write() on another thread may still be
  // using it.
  std::lock_guard lock(modbus_mutex_);
  if (poller_) poller_->close();
}

void Monitor::poll_loop() {
  const auto period = std::chrono::milliseconds(options_.period_ms);
  auto next = std::chrono::steady_clock::now();
  // stop_mutex_ is released during poll_once(), so stop() waits at most for the running refresh to
  // end.
  std::unique_lock lock(stop_mutex_);
  while (!stopping_) {
    lock.unlock();
    poll_once();
    lock.lock();
    // The timetable holds: a refresh that took longer than a period skips the ticks it missed.
    next += period;
    const auto now = std::chrono::steady_clock::now();
    // Example with a 500 ms period started at 0: a refresh ending at 1320 leaves next at 500; 820
    // / 500 is 1 whole period, so next becomes 1500, the first tick still ahead.
    if (next <= now) next += (now - next) / period * period + period;
    stop_cv_.wait_until(lock, next, [this] { return stopping_; });
  }
}

// A Connection event goes out only when answering or the text changes, so a gateway failing the
// same way every period is reported once.
void Monitor::set_gateway_state(bool answering, const std::string& state) {
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    changed = stats_.gateway_answering != answering || stats_.gateway_state != state;
    stats_.gateway_answering = answering;
    stats_.gateway_state = state;
  }
  if (!changed) return;
  publish_connection(Side::Modbus, state);
}

void Monitor::publish_connection(Side side, const std::string& text) {
  Event e;
  e.kind = Event::Kind::Connection;
  e.time = std::chrono::system_clock::now();
  e.side = side;
  e.text = text;
  publish(e);
}

// Only two valid values whose payload bytes differ count; the start time is kept while they keep
// differing and cleared as soon as either side is missing, invalid or equal.
void Monitor::update_disagreement(RowState& r, SteadyTime now) {
  const bool differ = r.modbus.present && r.knx.present && r.modbus.value.valid &&
                      r.knx.value.valid &&
                      r.modbus.value.payload.bytes != r.knx.value.payload.bytes;
  if (!differ)
    r.disagree_since.reset();
  else if (!r.disagree_since)
    r.disagree_since = now;
}

// Strictly longer than one period, so a difference the next refresh settles is not marked.
bool Monitor::disagrees(const RowState& row, SteadyTime now) const {
  return row.disagree_since &&
         now - *row.disagree_since > std::chrono::milliseconds(options_.period_ms);
}

void Monitor::poll_once() {
  // No object has registers, so the poller is never touched.
  if (plan_.register_count == 0) {
    set_gateway_state(false, "no object to read");
    return;
  }
  // The block in requests of at most max_per_request registers. A request that fails ends the
  // refresh (the next one starts on a fresh connection); the next refresh begins with it, so that
  // a gateway that drops answers still has every part of the area read in turn.
  const auto step = static_cast<std::size_t>(std::clamp(options_.modbus->max_per_request, 1, 125));
  // Example: 300 registers in steps of 125 give 3 parts; if part 1 failed last time this refresh
  // reads parts 1, 2 and 0. After a full success next_part_ stays as it was.
  const std::size_t parts = (plan_.register_count + step - 1) / step;
  std::vector<uint16_t> registers(plan_.register_count);
  // Which registers this refresh really read; registers of failed or unreached parts stay zero and
  // must not be decoded.
  std::vector<char> fresh(plan_.register_count, 0);
  std::optional<Error> failure;
  ModbusCounters counters;
  {
    std::lock_guard lock(modbus_mutex_);
    for (std::size_t k = 0; k < parts && !failure; ++k) {
      const std::size_t part = (next_part_ + k) % parts;
      const std::size_t offset = part * step;
      const std::size_t n = std::min(step, plan_.register_count - offset);
      auto read = poller_->read(plan_.first_register + offset, n);
      if (!read) {
        failure = read.error();
        next_part_ = part;
        break;
      }
      std::copy(read->begin(), read->end(),
                registers.begin() + static_cast<std::ptrdiff_t>(offset));
      std::fill_n(fresh.begin() + static_cast<std::ptrdiff_t>(offset), n, char{1});
    }
    // Copied under modbus_mutex_ and stored under mutex_, so the two locks are never held
    // together.
    counters = poller_->counters();
  }
  {
    std::lock_guard lock(mutex_);
    ++stats_.polls;
    if (!failure) ++stats_.good_polls;
    stats_.modbus = counters;
  }
  if (failure)
    set_gateway_state(false, "not answering: " + failure->message);
  else
    set_gateway_state(true, "answering");
  const std::vector<uint8_t> area = area_of_registers(registers, options_.order);
  // area[0] is byte first_register * 2 of the whole area, so an object's first_byte is shifted by
  // `base`.
  const std::size_t base = plan_.first_register * 2;
  const auto now = std::chrono::steady_clock::now();
  const auto wall = std::chrono::system_clock::now();
  std::vector<Event> events;
  {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < plan_.objects.size(); ++i) {
      const LiveObject& o = plan_.objects[i];
      const std::size_t r0 = o.first_register - plan_.first_register;
      // An object that reaches into a part not read this time is skipped whole rather than decoded
      // from partly stale bytes.
      if (!std::all_of(fresh.begin() + static_cast<std::ptrdiff_t>(r0),
                       fresh.begin() + static_cast<std::ptrdiff_t>(r0 + o.register_count),
                       [](char f) { return f != 0; }))
        continue;  // not read this time: the last value stays, and ages
      RowState& r = rows_[i];
      const auto bytes = std::span(area).subspan(o.object.first_byte - base, o.object.byte_count);
      r.modbus.read = now;
      // Unchanged bytes refresh only the read time and the disagreement: no decode, no change
      // count, no new generation, no event.
      if (r.modbus.present &&
          std::equal(bytes.begin(), bytes.end(), r.modbus.raw.begin(), r.modbus.raw.end())) {
        update_disagreement(r, now);
        continue;
      }
      r.modbus.present = true;
      r.modbus.raw.assign(bytes.begin(), bytes.end());
      r.modbus.value = decode_area(o, bytes);
      r.modbus.changed = wall;
      ++r.modbus.changes;
      update_disagreement(r, now);
      r.generation = ++generation_;
      if (sink_) {
        Event e;
        e.kind = Event::Kind::Value;
        e.time = wall;
        e.side = Side::Modbus;
        e.object = i;
        e.raw = r.modbus.raw;
        e.value = r.modbus.value;
        events.push_back(std::move(e));
      }
    }
  }
  for (const Event& e : events)
    publish(e);
}

// Runs on the tunnel's thread, and from write() on the caller's thread after a GroupValueWrite is
// sent.
void Monitor::on_telegram(const knxnet::GroupTelegram& t) {
  const auto wall = std::chrono::system_clock::now();
  const auto now = std::chrono::steady_clock::now();
  const auto [lo, hi] = by_address_.equal_range(t.destination);
  std::vector<Event> events;
  {
    std::lock_guard lock(mutex_);
    // An address no row uses is counted here and published once below as a Telegram event.
    if (lo == hi) ++stats_.other_telegrams;
    for (auto it = lo; it != hi; ++it) {
      const LiveObject& o = plan_.objects[it->second];
      RowState& r = rows_[it->second];
      r.knx.any_telegram = true;
      r.knx.time = wall;
      r.knx.received = now;
      r.knx.source = t.source;
      r.knx.apci = t.apci;
      ++r.knx.telegrams;
      Event e;
      e.kind = Event::Kind::Value;
      e.time = wall;
      e.side = Side::Knx;
      e.object = it->second;
      e.telegram = t;
      e.raw = t.payload;
      // A read request carries no value: the row's telegram details change, but the last KNX value
      // stays.
      if (t.apci != knxnet::Apci::Read) {
        r.knx.present = true;
        r.knx.value = decode_payload(o, payload_of(t));
        e.value = r.knx.value;
      }
      update_disagreement(r, now);
      r.generation = ++generation_;
      events.push_back(std::move(e));
    }
  }
  if (lo == hi) {
    Event e;
    e.kind = Event::Kind::Telegram;
    e.time = wall;
    e.side = Side::Knx;
    e.telegram = t;
    e.raw = t.payload;
    events.push_back(std::move(e));
  }
  for (const Event& e : events)
    publish(e);
}

std::vector<RowState> Monitor::rows() const {
  std::lock_guard lock(mutex_);
  return rows_;
}

MonitorStats Monitor::stats() const {
  std::lock_guard lock(mutex_);
  MonitorStats s = stats_;
  if (link_) {
    s.knx_connected = link_->connected();
    s.link = link_->stats();
  }
  return s;
}

Status Monitor::write_modbus(const LiveObject& o, const twin::Payload& payload) {
  // Read, change and write happen under one lock, so no poll can use the connection between them.
  std::lock_guard lock(modbus_mutex_);
  // The registers around the object hold other objects' bytes: read them, change only the
  // object's own, write them back in one request.
  auto current = poller_->read(o.first_register, o.register_count);
  if (!current) return current.error();
  std::vector<uint8_t> bytes = area_of_registers(*current, options_.order);
  // Example: an object at first_byte 25 whose first register is 12 starts at offset 25 - 24 = 1 in
  // its registers' bytes; only byte_count bytes from there are replaced.
  const std::size_t offset = o.object.first_byte - o.first_register * 2;
  const auto own = std::span(bytes).subspan(offset, o.object.byte_count);
  const twin::ToArea to = twin::payload_to_area(o.object, payload, own);
  // A value the Format refuses ends the write before anything is sent.
  if (to.refusal != twin::Refusal::None)
    return make_error(std::string("the value is refused by the object's Format: ") +
                      twin::refusal_text(to.refusal));
  std::copy(to.bytes.begin(), to.bytes.end(), own.begin());
  const std::vector<uint16_t> registers = registers_of_area(bytes, options_.order);
  return poller_->write(o.first_register, registers);
}

Status Monitor::write(std::size_t object, Side side, std::string_view text) {
  if (object >= plan_.objects.size()) return make_error("no such object");
  const LiveObject& o = plan_.objects[object];
  // The text is encoded before the side is checked, so a value the type refuses is reported even
  // when that side is not configured.
  auto payload = encode_value(o, text);
  if (!payload) return payload.error();
  if (side == Side::Modbus) {
    if (!poller_) return make_error("no gateway address is given");
    return write_modbus(o, *payload);
  }
  if (!link_) return make_error("no KNXnet/IP server is given");
  knxnet::GroupTelegram t = knxnet::group_telegram(
      o.object.record.Destination_Address, knxnet::Apci::Write, payload->bytes, payload_bits(o));
  t.source = 0;  // the tunnel's own address
  if (auto error = link_->send(t)) return error;
  // The server does not send a tunnel's own telegram back to it: the bus has it now.
  t.source = link_->individual_address();
  // Fed back so the row shows the written value, credited to the tunnel's own individual address.
  on_telegram(t);
  return std::nullopt;
}

}  // namespace orv::live
