/*
 * Parses and builds KNXnet/IP frames, the cEMI messages they carry and the group telegrams inside
 * those, and renders them as text for logs. read_frame first checks the 6-byte header and the
 * total length. It then dispatches on the service code to a parser for that service, built on the
 * bounds-checked Reader, with read_hpai and read_cemi handling the shared blocks; the done lambda
 * refuses any frame that is cut short or has bytes left over. write_frame mirrors this by visiting
 * the Frame variant, appending the body after a placeholder header and patching service and length
 * at the end. cemi_of and telegram_of convert between GroupTelegram and the cEMI TPDU bytes, in
 * short and long form.
 */
#include "core/knxnet/frames.h"

#include <algorithm>

#include <cstdio>

namespace orv::knxnet {
namespace {

// Header length byte: read_frame accepts only this value and write_frame always puts it first.
constexpr uint8_t kHeaderSize = 6;
constexpr uint8_t kVersion10 = 0x10;
// HPAI block length: a length byte, a protocol byte, four address bytes and a two-byte port.
constexpr uint8_t kHpaiSize = 8;
constexpr uint8_t kUdp = 0x01;
constexpr uint8_t kTunnelConnection = 0x04;
// Layer byte of the connection request's CRI; write_frame sends it, and read_frame skips it
// without checking.
constexpr uint8_t kTunnelLinkLayer = 0x02;

// Reads fields in order from a span, failing (never reading past the end) when bytes are short.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> b) : b_(b) {}
  // Failure is sticky: after the first short read every later read fails too, returning 0 or an
  // empty span, so a caller may read several fields and test ok() once.
  bool ok() const { return ok_; }
  size_t left() const { return b_.size() - pos_; }
  uint8_t u8() {
    if (!ok_ || pos_ + 1 > b_.size()) return fail8();
    return b_[pos_++];
  }
  uint16_t u16() {
    if (!ok_ || pos_ + 2 > b_.size()) return fail8();
    // Big-endian: bytes 0x0E, 0x57 give 0x0E57, which is 3671.
    const auto v = static_cast<uint16_t>((b_[pos_] << 8) | b_[pos_ + 1]);
    pos_ += 2;
    return v;
  }
  std::span<const uint8_t> bytes(size_t n) {
    if (!ok_ || pos_ + n > b_.size()) {
      ok_ = false;
      return {};
    }
    auto s = b_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  // Consumes every remaining byte, which satisfies done's check that nothing is left over.
  std::span<const uint8_t> rest() { return bytes(left()); }

 private:
  uint8_t fail8() {
    ok_ = false;
    return 0;
  }
  std::span<const uint8_t> b_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// High byte first, the inverse of Reader::u16.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

// Always appends 8 bytes: the length, protocol UDP, the four address bytes as stored, and the
// big-endian port.
void put_hpai(std::vector<uint8_t>& out, const Endpoint& e) {
  out.push_back(kHpaiSize);
  out.push_back(kUdp);
  out.insert(out.end(), e.ip.begin(), e.ip.end());
  put16(out, e.port);
}

// Both header bytes are read before any check, so a frame too short to hold them is reported as
// length 0 (the failed read's value) rather than as a cut block.
Result<Endpoint> read_hpai(Reader& r) {
  const uint8_t len = r.u8();
  const uint8_t protocol = r.u8();
  if (!r.ok() || len != kHpaiSize)
    return make_error("an address block of length " + std::to_string(len) + ", not 8");
  if (protocol != kUdp)
    return make_error("an address block of protocol " + std::to_string(protocol) + ", not UDP");
  Endpoint e;
  // Address and port are read together and checked once; e.ip is filled only after the check
  // succeeds.
  auto ip = r.bytes(4);
  e.port = r.u16();
  if (!r.ok()) return make_error("a cut address block");
  std::copy(ip.begin(), ip.end(), e.ip.begin());
  return e;
}

Error short_frame(const char* what) {
  return make_error(std::string("a cut ") + what);
}

// Reads the message code and the length of the additional information, and accepts only the three
// L_Data codes. It then walks the additional information's entries, reads the control fields and
// addresses, and requires the trailing length byte to match the bytes that remain.
Result<Cemi> read_cemi(Reader& r) {
  Cemi c;
  c.code = r.u8();
  const uint8_t info_len = r.u8();
  if (!r.ok()) return short_frame("cEMI message");
  if (c.code != kLDataReq && c.code != kLDataCon && c.code != kLDataInd)
    return make_error("a cEMI message of code " + std::to_string(c.code) + ", not L_Data");
  auto info = r.bytes(info_len);
  if (!r.ok()) return make_error("cEMI additional information longer than the frame");
  // The additional information is a list of type, length, data: its lengths must add up.
  for (size_t i = 0; i < info.size();) {
    // Example: info 04 02 AA BB passes (0+2+2 = 4 ≤ 4, i becomes 4, loop ends); info 04 05 AA
    // fails because 0+2+5 > 3.
    if (i + 2 > info.size() || i + 2 + info[i + 1] > info.size())
      return make_error("cEMI additional information whose lengths disagree");
    i += 2u + info[i + 1];
  }
  c.additional_info.assign(info.begin(), info.end());
  c.control1 = r.u8();
  c.control2 = r.u8();
  c.source = r.u16();
  c.destination = r.u16();
  const uint8_t npdu_len = r.u8();
  if (!r.ok()) return short_frame("cEMI message");
  // The length counts the APDU's bytes after the TPCI byte.
  if (r.left() != static_cast<size_t>(npdu_len) + 1)
    return make_error("a cEMI data length of " + std::to_string(npdu_len) + " for " +
                      std::to_string(r.left()) + " bytes of data");
  // Example: length byte 1 with 2 bytes left passes (2 == 1+1), and tpdu takes both: the TPCI byte
  // and the APCI byte.
  auto tpdu = r.rest();
  c.tpdu.assign(tpdu.begin(), tpdu.end());
  return c;
}

// Inverse of read_cemi: the same field order, with the additional information's size written as a
// single byte.
void put_cemi(std::vector<uint8_t>& out, const Cemi& c) {
  out.push_back(c.code);
  out.push_back(static_cast<uint8_t>(c.additional_info.size()));
  out.insert(out.end(), c.additional_info.begin(), c.additional_info.end());
  out.push_back(c.control1);
  out.push_back(c.control2);
  put16(out, c.source);
  put16(out, c.destination);
  // The length counts the TPDU bytes after the TPCI byte. An empty tpdu is written as length 0
  // plus one zero byte, so the result still satisfies read_cemi's rule of left == length + 1.
  out.push_back(static_cast<uint8_t>(c.tpdu.empty() ? 0 : c.tpdu.size() - 1));
  if (c.tpdu.empty()) out.push_back(0);
  out.insert(out.end(), c.tpdu.begin(), c.tpdu.end());
}

// The connection header of the tunnelling frames: length 4, channel, sequence, status.
bool read_connection_header(Reader& r, uint8_t& channel, uint8_t& sequence, uint8_t& status) {
  // All four bytes are read before the length is checked; a header of any length other than 4 is
  // refused, not skipped.
  const uint8_t len = r.u8();
  channel = r.u8();
  sequence = r.u8();
  status = r.u8();
  return r.ok() && len == 4;
}

}  // namespace

// Codes not named below keep the fallback name: 0x30 gives "error (0x30)". The hex code is always
// appended.
std::string status_text(uint8_t status) {
  const char* name = "error";
  switch (status) {
    case kNoError:
      name = "no error";
      break;
    case kConnectionIdError:
      name = "connection id error";
      break;
    case kConnectionTypeError:
      name = "connection type not supported";
      break;
    case kNoMoreConnections:
      name = "no more connections";
      break;
    case kDataConnectionError:
      name = "data connection error";
      break;
    case kKnxConnectionError:
      name = "KNX connection error";
      break;
    case kTunnellingLayerError:
      name = "tunnelling layer not supported";
      break;
    default:
      break;
  }
  // Room for "0x", two digits and the terminator.
  std::array<char, 8> hex{};
  std::snprintf(hex.data(), hex.size(), "0x%02X", status);
  return std::string(name) + " (" + hex.data() + ")";
}

std::string endpoint_text(const Endpoint& e) {
  return std::to_string(e.ip[0]) + "." + std::to_string(e.ip[1]) + "." + std::to_string(e.ip[2]) +
         "." + std::to_string(e.ip[3]) + ":" + std::to_string(e.port);
}

// 5/3/8 bits: 0x0A03 gives 0x0A03>>11 = 1, (0x0A03>>8)&7 = 2, 0x0A03&0xFF = 3, so "1/2/3".
std::string group_address_text(uint16_t a) {
  return std::to_string(a >> 11) + "/" + std::to_string((a >> 8) & 7) + "/" +
         std::to_string(a & 0xFF);
}

// 4/4/8 bits: 0x1101 gives 1, 1 and 1, so "1.1.1".
std::string individual_address_text(uint16_t a) {
  return std::to_string(a >> 12) + "." + std::to_string((a >> 8) & 15) + "." +
         std::to_string(a & 0xFF);
}

std::string telegram_text(const GroupTelegram& t) {
  // Indexed by the Apci value, so the order must stay Read, Response, Write (0, 1, 2).
  static constexpr const char* kNames[] = {"GroupValueRead", "GroupValueResponse",
                                           "GroupValueWrite"};
  std::string s = std::string(kNames[static_cast<int>(t.apci)]) + " " +
                  individual_address_text(t.source) + " → " + group_address_text(t.destination);
  // A read prints no colon; a write or response with an empty payload prints a bare colon.
  if (t.apci != Apci::Read) {
    s += ":";
    for (const uint8_t b : t.payload) {
      // Room for a space, two hex digits and the terminator.
      std::array<char, 4> hex{};
      std::snprintf(hex.data(), hex.size(), " %02X", b);
      s += hex.data();
    }
  }
  return s;
}

GroupTelegram group_telegram(uint16_t destination, Apci apci, std::span<const uint8_t> payload,
                             int bits) {
  GroupTelegram t;
  t.destination = destination;
  t.apci = apci;
  // Only a write or response of 1 to 6 bits takes the short form; bits of 0 or less, or 7 and
  // more, give the long form. The payload is copied whole, but in short form cemi_of sends only
  // the low 6 bits of its first byte.
  t.short_form = apci != Apci::Read && bits > 0 && bits <= 6;
  t.payload.assign(payload.begin(), payload.end());
  return t;
}

// Splits the 4-bit APCI across the TPDU's two bytes: the top two bits go into the first byte
// (whose TPCI bits stay 0 for T_Data_Group), and the low two bits go into the top of the second.
// Example: a short Write of value 1 gives 2>>2 = 0 and ((2&3)<<6) | 1 = 0x81, so tpdu 00 81. A
// long Write of 0C 33 gives 00 80 0C 33.
Cemi cemi_of(const GroupTelegram& t, uint8_t code) {
  Cemi c;
  c.code = code;
  // Standard frame, not repeated, broadcast, the priority; group destination, hop count 6.
  c.control1 = static_cast<uint8_t>(0xB0 | (static_cast<uint8_t>(t.priority) << 2));
  // The top bit set is what group_destination() tests.
  c.control2 = 0xE0;
  c.source = t.source;
  c.destination = t.destination;
  const auto apci = static_cast<uint8_t>(t.apci);
  auto second = static_cast<uint8_t>((apci & 3) << 6);
  // A read never carries payload bytes or value bits.
  const bool long_form = t.apci != Apci::Read && !t.short_form;
  if (t.apci != Apci::Read && t.short_form) {
    second = static_cast<uint8_t>(second | (t.payload.empty() ? 0 : (t.payload[0] & 0x3F)));
  }
  // Sized once and filled in place: GCC 12 at -O3 takes a growing insert after two push_backs
  // for a write past the end (-Warray-bounds).
  c.tpdu.assign(2 + (long_form ? t.payload.size() : 0), 0);
  c.tpdu[0] = static_cast<uint8_t>(apci >> 2);  // T_Data_Group, the APCI's top bits
  c.tpdu[1] = second;
  if (long_form) std::copy(t.payload.begin(), t.payload.end(), c.tpdu.begin() + 2);
  return c;
}

// Inverse of cemi_of. Example: tpdu 00 81 gives apci (0<<2) | (0x81>>6) = 2, a Write; the size of
// 2 makes it short form with payload 0x01.
std::optional<GroupTelegram> telegram_of(const Cemi& c) {
  if (!c.group_destination() || c.tpdu.size() < 2) return std::nullopt;
  // T_Data_Group: TPCI 000000xx (no numbered, no control telegram).
  if ((c.tpdu[0] & 0xFC) != 0) return std::nullopt;
  const int apci = ((c.tpdu[0] & 3) << 2) | (c.tpdu[1] >> 6);
  // Values above 2 are other application services, not group value services.
  if (apci > 2) return std::nullopt;
  GroupTelegram t;
  t.source = c.source;
  t.destination = c.destination;
  t.apci = static_cast<Apci>(apci);
  // Bits 3..2 of control1: 0xBC gives 3, Low.
  t.priority = static_cast<Priority>((c.control1 >> 2) & 3);
  if (t.apci == Apci::Read) {
    if (c.tpdu.size() != 2) return std::nullopt;
  } else if (c.tpdu.size() == 2) {
    t.short_form = true;
    t.payload.push_back(c.tpdu[1] & 0x3F);
  } else {
    t.payload.assign(c.tpdu.begin() + 2, c.tpdu.end());
  }
  return t;
}

Result<Frame> read_frame(std::span<const uint8_t> datagram) {
  // Refused before any parsing; Socket::receive reads up to kMaxFrameSize + 1 bytes, so an
  // oversized datagram arrives here too long.
  if (datagram.size() > kMaxFrameSize)
    return make_error("a datagram of " + std::to_string(datagram.size()) + " bytes, more than " +
                      std::to_string(kMaxFrameSize));
  Reader r(datagram);
  const uint8_t header_len = r.u8();
  const uint8_t version = r.u8();
  const uint16_t service = r.u16();
  const uint16_t total = r.u16();
  if (!r.ok()) return short_frame("header");
  if (header_len != kHeaderSize || version != kVersion10)
    return make_error("no KNXnet/IP 1.0 header");
  // The total must equal the datagram's size exactly, so trailing padding is refused as well.
  if (total != datagram.size())
    return make_error("a total length of " + std::to_string(total) + " in a datagram of " +
                      std::to_string(datagram.size()) + " bytes");

  // Parsers that do not test ok() themselves rely on this: a short read anywhere, or bytes left
  // over, refuses the frame.
  auto done = [&](Frame f) -> Result<Frame> {
    if (!r.ok()) return short_frame("frame");
    if (r.left() != 0) return make_error("bytes after the end of the frame");
    return f;
  };
  switch (service) {
    case kConnectRequest: {
      ConnectRequest f;
      auto control = read_hpai(r);
      if (!control) return control.error();
      auto data = read_hpai(r);
      if (!data) return data.error();
      f.control = *control;
      f.data = *data;
      // CRI layout: its length, its type, then length − 2 bytes that are skipped. A length below 2
      // cannot even hold those first two bytes.
      const uint8_t cri_len = r.u8();
      const uint8_t type = r.u8();
      if (!r.ok() || cri_len < 2) return short_frame("connection request");
      r.bytes(static_cast<size_t>(cri_len) - 2);
      if (type != kTunnelConnection) return make_error("a connection request of another type");
      return done(f);
    }
    case kConnectResponse: {
      ConnectResponse f;
      f.channel = r.u8();
      f.status = r.u8();
      if (!r.ok()) return short_frame("connection response");
      // A refusal may stop after the status byte; anything that does follow is consumed and
      // ignored.
      if (f.status != kNoError) {
        r.rest();  // a refusal may end after the status
        return done(f);
      }
      auto data = read_hpai(r);
      if (!data) return data.error();
      f.data = *data;
      const uint8_t crd_len = r.u8();
      const uint8_t type = r.u8();
      // The CRD must be exactly 4 bytes: length, type and the two-byte individual address.
      if (!r.ok() || crd_len != 4 || type != kTunnelConnection)
        return make_error("a connection response without a tunnel's address");
      f.individual_address = r.u16();
      return done(f);
    }
    case kConnectionStateRequest:
    case kDisconnectRequest: {
      // A body too short to hold these bytes shows up as read_hpai's length error, since the
      // failed reads leave the reader failed.
      const uint8_t channel = r.u8();
      r.u8();
      auto control = read_hpai(r);
      if (!control) return control.error();
      if (service == kDisconnectRequest) return done(DisconnectRequest{channel, *control});
      return done(ConnectionStateRequest{channel, *control});
    }
    case kConnectionStateResponse:
    case kDisconnectResponse: {
      // No checks here: a short body is reported through done.
      const uint8_t channel = r.u8();
      const uint8_t status = r.u8();
      if (service == kDisconnectResponse) return done(DisconnectResponse{channel, status});
      return done(ConnectionStateResponse{channel, status});
    }
    case kTunnellingRequest: {
      TunnellingRequest f;
      // The request's fourth header byte is reserved and discarded; write_frame sends 0 in its
      // place.
      uint8_t reserved = 0;
      if (!read_connection_header(r, f.channel, f.sequence, reserved))
        return make_error("a tunnelling request whose connection header is not 4 bytes");
      auto cemi = read_cemi(r);
      if (!cemi) return cemi.error();
      f.cemi = std::move(*cemi);
      return done(std::move(f));
    }
    case kTunnellingAck: {
      TunnellingAck f;
      if (!read_connection_header(r, f.channel, f.sequence, f.status))
        return make_error("a tunnelling acknowledge whose connection header is not 4 bytes");
      return done(f);
    }
    case kRoutingIndication: {
      auto cemi = read_cemi(r);
      if (!cemi) return cemi.error();
      return done(RoutingIndication{std::move(*cemi)});
    }
    default: {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "0x%04X", service);
      return make_error(std::string("a frame of service ") + hex.data());
    }
  }
}

// Starts with the header, with service and length as zeros, and patches both once the body is
// known. Example: a ConnectionStateResponse gives 06 10 02 08 00 08, then channel and status.
std::vector<uint8_t> write_frame(const Frame& frame) {
  std::vector<uint8_t> out = {kHeaderSize, kVersion10, 0, 0, 0, 0};
  uint16_t service = 0;
  std::visit(
      [&](const auto& f) {
        using F = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<F, ConnectRequest>) {
          service = kConnectRequest;
          put_hpai(out, f.control);
          put_hpai(out, f.data);
          // CRI: length 4, tunnel connection, link layer, a reserved zero.
          out.insert(out.end(), {4, kTunnelConnection, kTunnelLinkLayer, 0});
        } else if constexpr (std::is_same_v<F, ConnectResponse>) {
          service = kConnectResponse;
          out.push_back(f.channel);
          out.push_back(f.status);
          // A refusal ends after the status byte, which read_frame accepts.
          if (f.status == kNoError) {
            put_hpai(out, f.data);
            out.insert(out.end(), {4, kTunnelConnection});
            put16(out, f.individual_address);
          }
        } else if constexpr (std::is_same_v<F, ConnectionStateRequest> ||
                             std::is_same_v<F, DisconnectRequest>) {
          service =
              std::is_same_v<F, DisconnectRequest> ? kDisconnectRequest : kConnectionStateRequest;
          out.push_back(f.channel);
          out.push_back(0);
          put_hpai(out, f.control);
        } else if constexpr (std::is_same_v<F, ConnectionStateResponse> ||
                             std::is_same_v<F, DisconnectResponse>) {
          service = std::is_same_v<F, DisconnectResponse> ? kDisconnectResponse
                                                          : kConnectionStateResponse;
          out.push_back(f.channel);
          out.push_back(f.status);
        } else if constexpr (std::is_same_v<F, TunnellingRequest>) {
          service = kTunnellingRequest;
          out.insert(out.end(), {4, f.channel, f.sequence, 0});
          put_cemi(out, f.cemi);
        } else if constexpr (std::is_same_v<F, TunnellingAck>) {
          service = kTunnellingAck;
          out.insert(out.end(), {4, f.channel, f.sequence, f.status});
        } else {
          // The only alternative of Frame the branches above leave.
          service = kRoutingIndication;
          put_cemi(out, f.cemi);
        }
      },
      frame);
  out[2] = static_cast<uint8_t>(service >> 8);
  out[3] = static_cast<uint8_t>(service);
  // The total length counts the header's own six bytes.
  out[4] = static_cast<uint8_t>(out.size() >> 8);
  out[5] = static_cast<uint8_t>(out.size());
  return out;
}

}  // namespace orv::knxnet
