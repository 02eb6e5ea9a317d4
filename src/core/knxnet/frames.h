// KNXnet/IP frames as they travel in UDP datagrams: the header, the tunnelling connection's
// requests and answers, the routing indication, and the cEMI L_Data message with the group
// telegram (APDU) inside it. The reader takes a datagram from anyone: every length is checked
// against the bytes that are there, and a frame whose lengths disagree is refused, never read past
// its end.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/util/result.h"

namespace orv::knxnet {

inline constexpr uint16_t kDefaultPort = 3671;
// The routing multicast group, 224.0.23.12.
inline constexpr std::array<uint8_t, 4> kRoutingGroup = {224, 0, 23, 12};

// Service types of the header.
enum Service : uint16_t {
  kConnectRequest = 0x0205,
  kConnectResponse = 0x0206,
  kConnectionStateRequest = 0x0207,
  kConnectionStateResponse = 0x0208,
  kDisconnectRequest = 0x0209,
  kDisconnectResponse = 0x020A,
  kTunnellingRequest = 0x0420,
  kTunnellingAck = 0x0421,
  kRoutingIndication = 0x0530,
};

// Status codes of the answers.
enum StatusCode : uint8_t {
  kNoError = 0x00,
  kConnectionIdError = 0x21,  // the server holds no connection of that channel
  kConnectionTypeError = 0x22,
  kNoMoreConnections = 0x24,
  kDataConnectionError = 0x26,
  kKnxConnectionError = 0x27,
  kTunnellingLayerError = 0x29,
};

// "connection id error (0x21)"
std::string status_text(uint8_t status);

// An IPv4 address and UDP port (a host protocol address information block, HPAI).
struct Endpoint {
  std::array<uint8_t, 4> ip{};
  uint16_t port = 0;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};
std::string endpoint_text(const Endpoint& e);  // "127.0.0.1:3671"

// ---- the group telegram -------------------------------------------------------------------------

enum class Apci : uint8_t { Read = 0, Response = 1, Write = 2 };

// Priorities as the control field codes them.
enum class Priority : uint8_t { System = 0, Normal = 1, Urgent = 2, Low = 3 };

// A group telegram: who sends it, to which group, what it asks, and its payload.
struct GroupTelegram {
  uint16_t source = 0;       // individual address, area.line.device in 4.4.8 bits
  uint16_t destination = 0;  // group address, main/middle/sub in 5.3.8 bits
  Apci apci = Apci::Write;
  Priority priority = Priority::Low;
  // The payload of up to 6 bits rides in the APCI byte (the short form); `payload` is then one
  // byte holding those bits. Otherwise the payload bytes follow the APCI byte. A read has none.
  bool short_form = false;
  std::vector<uint8_t> payload;
  friend bool operator==(const GroupTelegram&, const GroupTelegram&) = default;
};

// A write or response of a payload of `bits` bits: the short form up to 6 bits.
GroupTelegram group_telegram(uint16_t destination, Apci apci, std::span<const uint8_t> payload,
                             int bits);

std::string group_address_text(uint16_t address);       // "1/2/3"
std::string individual_address_text(uint16_t address);  // "1.1.1"
// "GroupValueWrite 1.1.1 → 1/2/3: 0C 33"
std::string telegram_text(const GroupTelegram& t);

// ---- cEMI ---------------------------------------------------------------------------------------

enum CemiCode : uint8_t { kLDataReq = 0x11, kLDataCon = 0x2E, kLDataInd = 0x29 };

// A cEMI L_Data message. Additional information is kept as it came and skipped; only group
// telegrams of the standard transport layer (T_Data_Group) are read further.
struct Cemi {
  uint8_t code = kLDataReq;
  std::vector<uint8_t> additional_info;
  uint8_t control1 = 0xBC;
  uint8_t control2 = 0xE0;
  uint16_t source = 0;
  uint16_t destination = 0;
  std::vector<uint8_t> tpdu;  // the TPCI/APCI byte pair and the data after it

  bool group_destination() const { return (control2 & 0x80) != 0; }
  // Set in an L_Data.con when the telegram could not be sent.
  bool confirm_error() const { return (control1 & 0x01) != 0; }
};

// The cEMI message of a group telegram (L_Data.req unless another code is asked for).
Cemi cemi_of(const GroupTelegram& t, uint8_t code = kLDataReq);
// The group telegram a cEMI message carries, or nullopt when it carries something else
// (an individual destination, a transport layer other than T_Data_Group, an APCI other than
// read, response and write).
std::optional<GroupTelegram> telegram_of(const Cemi& c);

// ---- frames -------------------------------------------------------------------------------------

struct ConnectRequest {
  Endpoint control;
  Endpoint data;
};
struct ConnectResponse {
  uint8_t channel = 0;
  uint8_t status = 0;
  Endpoint data;
  uint16_t individual_address = 0;  // the address the server gave the tunnel
};
struct ConnectionStateRequest {
  uint8_t channel = 0;
  Endpoint control;
};
struct ConnectionStateResponse {
  uint8_t channel = 0;
  uint8_t status = 0;
};
struct DisconnectRequest {
  uint8_t channel = 0;
  Endpoint control;
};
struct DisconnectResponse {
  uint8_t channel = 0;
  uint8_t status = 0;
};
struct TunnellingRequest {
  uint8_t channel = 0;
  uint8_t sequence = 0;
  Cemi cemi;
};
struct TunnellingAck {
  uint8_t channel = 0;
  uint8_t sequence = 0;
  uint8_t status = 0;
};
struct RoutingIndication {
  Cemi cemi;
};

using Frame = std::variant<ConnectRequest, ConnectResponse, ConnectionStateRequest,
                           ConnectionStateResponse, DisconnectRequest, DisconnectResponse,
                           TunnellingRequest, TunnellingAck, RoutingIndication>;

// Largest datagram the reader looks at; a longer one is refused.
inline constexpr size_t kMaxFrameSize = 512;

// The frame of a datagram, or why it is none: a header that is not KNXnet/IP 1.0, a total
// length that is not the datagram's, a structure whose length disagrees with the bytes after it,
// a service this program does not speak.
Result<Frame> read_frame(std::span<const uint8_t> datagram);

std::vector<uint8_t> write_frame(const Frame& frame);

}  // namespace orv::knxnet
