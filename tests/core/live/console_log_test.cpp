// The communication console saved: CSV with its quoting, and the telegrams as an ETS telegram log.
#include "core/live/console_log.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

namespace orv::live {
namespace {

// The timestamp is milliseconds since the epoch, so the trailing 123 shows as .123 in both the CSV
// and the telegram log.
ConsoleLine telegram_line() {
  ConsoleLine l;
  l.time = SystemTime{} + std::chrono::milliseconds(1'765'670'400'123);
  l.kind = "knx";
  knxnet::GroupTelegram t;
  t.source = 0x1105;       // 1.1.5
  t.destination = 0x0803;  // 1/0/3
  t.apci = knxnet::Apci::Write;
  t.priority = knxnet::Priority::Low;
  t.payload = {0x0C, 0x33};
  l.telegram = t;
  l.text = knxnet::telegram_text(t);
  l.decoded = "row 1: 21.5 °C";
  return l;
}

TEST(ConsoleLog, CsvQuotesWhatNeedsIt) {
  ConsoleLine request;
  request.time = SystemTime{};
  request.kind = "modbus";
  request.text = "read 0+2: exception: Illegal data address, \"2\"";
  request.round_trip_ms = 1.25;
  request.error = true;
  const std::string csv = console_csv({request, telegram_line()});
  // Rows end in CRLF, and the first row is the header.
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "Time,Kind,Text,Decoded,Round trip ms");
  // The text holds a comma and quotes, so it is quoted with its inner quotes doubled. Decoded
  // stays empty, and 1.25 ms prints with three decimals as 1.250.
  EXPECT_NE(csv.find("1970-01-01T00:00:00.000Z,modbus,\"read 0+2: exception: Illegal data "
                     "address, \"\"2\"\"\",,1.250\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("2025-12-14T00:00:00.123Z,knx,"), std::string::npos) << csv;
}

TEST(ConsoleLog, EtsTelegramLogHoldsTheTelegramsOnly) {
  ConsoleLine request;
  request.kind = "modbus";
  request.text = "read 0+1: 0000";
  // Only the line carrying a telegram becomes a Telegram element; the modbus line is left out.
  const std::string xml = ets_telegram_log({request, telegram_line()});
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(xml.c_str()));
  const auto root = doc.child("CommunicationLog");
  EXPECT_STREQ(root.attribute("xmlns").value(), "http://knx.org/xml/telegrams/01");
  ASSERT_EQ(std::distance(root.children("Telegram").begin(), root.children("Telegram").end()), 1);
  const auto t = root.child("Telegram");
  EXPECT_STREQ(t.attribute("Timestamp").value(), "2025-12-14T00:00:00.123Z");
  EXPECT_STREQ(t.attribute("Service").value(), "L_Data.ind");
  // L_Data.ind, no additional info, low priority, 1.1.5 -> 1/0/3, 3 bytes: write 0C 33.
  const std::string raw = t.attribute("RawData").value();
  EXPECT_EQ(raw.substr(0, 4), "2900");
  EXPECT_NE(raw.find("11050803"), std::string::npos) << raw;
  // The data length 03, then TPCI 00, the write bits 80 and the value 0C 33.
  EXPECT_EQ(raw.substr(raw.size() - 10), "0300800C33") << raw;
}

}  // namespace
}  // namespace orv::live
