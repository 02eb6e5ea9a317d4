// The KNXnet/IP frame reader on datagrams from anyone:
//  - it never reads past the datagram (the sanitizers watch) and refuses what does not add up;
//  - a frame it reads is written back to bytes it reads again to the same frame;
//  - the group telegram of a cEMI message makes a cEMI message that gives the same telegram.
#include <cstdint>
#include <cstdio>
#include <span>
#include <variant>

#include "core/knxnet/frames.h"

namespace {

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_knxnet: %s\n", what);
  __builtin_trap();
}

void telegram_round_trip(const orv::knxnet::Cemi& cemi) {
  auto t = orv::knxnet::telegram_of(cemi);
  if (!t) return;
  auto again = orv::knxnet::telegram_of(orv::knxnet::cemi_of(*t, cemi.code));
  check(again.has_value(), "the telegram's own cEMI message gives no telegram");
  check(*again == *t, "the telegram changed through its cEMI message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> datagram(data, size);
  auto frame = orv::knxnet::read_frame(datagram);
  if (!frame) return 0;
  const auto bytes = orv::knxnet::write_frame(*frame);
  auto again = orv::knxnet::read_frame(bytes);
  check(again.ok(), "a frame read does not read back once written");
  check(orv::knxnet::write_frame(*again) == bytes, "a frame changed when written and read again");
  if (auto* r = std::get_if<orv::knxnet::TunnellingRequest>(&*frame)) telegram_round_trip(r->cemi);
  if (auto* r = std::get_if<orv::knxnet::RoutingIndication>(&*frame)) telegram_round_trip(r->cemi);
  return 0;
}
