// The live view's communication console: every Modbus request and answer, every telegram and
// every change of a connection, kept as lines that can be saved as CSV or, the telegrams, as an
// ETS telegram log (`CommunicationLog` in the namespace http://knx.org/xml/telegrams/01).
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "core/knxnet/frames.h"
#include "core/live/monitor.h"

namespace orv::live {

struct ConsoleLine {
  SystemTime time;
  std::string kind;     // "modbus", "knx", "connection"
  std::string text;     // "read 0+125: 0000 ...", "GroupValueWrite 1.1.5 → 1/2/3: 0C 33"
  std::string decoded;  // the value, where a row's datapoint type says it
  std::optional<double> round_trip_ms;
  bool error = false;  // a time-out, an exception, a refused connection
  std::optional<knxnet::GroupTelegram> telegram;
};

// The line of an event (Value events of the Modbus side are not console lines: nothing).
std::optional<ConsoleLine> console_line(const Event& e, const Plan& plan);

// "2026-12-13T23:45:50.371Z"
std::string time_text(SystemTime t);

// A CSV file: header "Time,Kind,Text,Decoded,Round trip ms", one record a line, CR LF.
std::string console_csv(const std::deque<ConsoleLine>& lines);
// The telegrams as an ETS telegram log, each as its cEMI L_Data.ind in RawData.
std::string ets_telegram_log(const std::deque<ConsoleLine>& lines);

}  // namespace orv::live
