/*
 * Turns monitor events into console lines and writes lists of those lines out as CSV or as an XML
 * telegram log. console_line picks a kind, text and error flag per event kind. console_csv and
 * ets_telegram_log both stamp each line with time_text. The log keeps only lines that carry a
 * telegram and rebuilds each one's cEMI message from it.
 */
#include "core/live/console_log.h"

#include <cstdio>
#include <ctime>
#include <pugixml.hpp>
#include <sstream>

namespace orv::live {
namespace {

// Quotes a field only when it holds a comma, a quote, CR or LF, doubling each quote inside, so a"b
// becomes "a""b" while plain text passes unchanged.
std::string csv_field(const std::string& s) {
  if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// Upper-cases the lowercase digits that hex() writes, so bytes 0C 33 give "0C33" instead of
// "0c33".
std::string upper_hex(std::span<const uint8_t> bytes) {
  std::string s = hex(bytes);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// Splits milliseconds since the epoch into whole seconds for gmtime_r, which gives UTC, and a
// remainder for the fraction: 1500 ms gives "1970-01-01T00:00:01.500Z".
std::string time_text(SystemTime t) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch());
  const auto secs = static_cast<std::time_t>(ms.count() / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms.count() % 1000));
  return buf;
}

std::optional<ConsoleLine> console_line(const Event& e, const Plan& plan) {
  ConsoleLine l;
  l.time = e.time;
  switch (e.kind) {
    case Event::Kind::Request:
      l.kind = "modbus";
      l.text = e.request.request + ": " + e.request.answer;
      l.round_trip_ms = e.request.round_trip_ms;
      l.error = !e.request.ok;
      return l;
    case Event::Kind::Connection:
      l.kind = "connection";
      l.text = std::string(side_name(e.side)) + ": " + e.text;
      // A connection line counts as an error only when its text contains "not answering".
      l.error = e.text.find("not answering") != std::string::npos;
      return l;
    case Event::Kind::Telegram:
      l.kind = "knx";
      l.text = knxnet::telegram_text(e.telegram);
      l.telegram = e.telegram;
      return l;
    case Event::Kind::Value:
      if (e.side == Side::Modbus) return std::nullopt;
      l.kind = "knx";
      l.text = knxnet::telegram_text(e.telegram);
      l.telegram = e.telegram;
      // Only non-read telegrams carry a value, and the object index is checked against the plan
      // before its row is used.
      if (e.telegram.apci != knxnet::Apci::Read && e.object < plan.objects.size())
        l.decoded = "row " + std::to_string(plan.objects[e.object].row) + ": " + e.value.text;
      return l;
  }
  // Reached only for a kind outside the cases above.
  return std::nullopt;
}

std::string console_csv(const std::deque<ConsoleLine>& lines) {
  std::string out = "Time,Kind,Text,Decoded,Round trip ms\r\n";
  for (const ConsoleLine& l : lines) {
    char rtt[32] = "";
    // The round-trip column stays empty when there is no time, otherwise three decimals.
    if (l.round_trip_ms) std::snprintf(rtt, sizeof rtt, "%.3f", *l.round_trip_ms);
    out += time_text(l.time) + "," + csv_field(l.kind) + "," + csv_field(l.text) + "," +
           csv_field(l.decoded) + "," + rtt + "\r\n";
  }
  return out;
}

std::string ets_telegram_log(const std::deque<ConsoleLine>& lines) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  auto root = doc.append_child("CommunicationLog");
  root.append_attribute("xmlns") = "http://knx.org/xml/telegrams/01";
  for (const ConsoleLine& l : lines) {
    // Modbus and connection lines carry no telegram and are left out of the log.
    if (!l.telegram) continue;
    // The cEMI message of the telegram: the routing indication's frame after its 6-byte header.
    const std::vector<uint8_t> frame = knxnet::write_frame(
        knxnet::RoutingIndication{knxnet::cemi_of(*l.telegram, knxnet::kLDataInd)});
    auto t = root.append_child("Telegram");
    t.append_attribute("Timestamp") = time_text(l.time).c_str();
    t.append_attribute("Service") = "L_Data.ind";
    t.append_attribute("FrameFormat") = "CommonEmi";
    t.append_attribute("RawData") = upper_hex(std::span(frame).subspan(6)).c_str();
  }
  std::ostringstream s;
  doc.save(s, "  ", pugi::format_default, pugi::encoding_utf8);
  return s.str();
}

}  // namespace orv::live
