/*
 * Runs the boot loader's TFTP side. on_request parses a read or write request from a boot port and
 * negotiates block size and transfer size. It then asks the backend for the file or the size of
 * the target area and opens a fresh UDP socket whose port is the transfer identifier. Each
 * accepted request becomes a Transfer that owns that socket and keeps its last packet for
 * resending. The caller polls transfer_sockets(), routes their datagrams to on_transfer_datagram()
 * and calls tick() regularly, which resends on silence, ends stalled transfers and removes
 * finished ones.
 */
#include "tftp_server.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "core/util/byte_order.h"
#include "core/util/texts.h"

namespace orv::sim {
namespace {

// Opcodes 1 to 5 come from RFC 1350, OACK 6 from RFC 2347; each is the big-endian first field of a
// packet.
enum Op : uint16_t { kRrq = 1, kWrq = 2, kData = 3, kAck = 4, kError = 5, kOack = 6 };

// Limits of the blksize option: a smaller value leaves the option unused, a larger one is cut to
// 65464.
constexpr std::size_t kMinBlock = 8;
constexpr std::size_t kMaxBlock = 65464;
// Bytes a write collects before the backend looks at its start (a firmware header is 32).
constexpr std::size_t kStartCheckBytes = 64;

std::vector<uint8_t> ack_packet(uint16_t block) {
  std::vector<uint8_t> p;
  append_be16(p, kAck);
  append_be16(p, block);
  return p;
}

std::vector<uint8_t> data_packet(uint16_t block, std::span<const uint8_t> bytes) {
  std::vector<uint8_t> p;
  p.reserve(4 + bytes.size());
  append_be16(p, kData);
  append_be16(p, block);
  p.insert(p.end(), bytes.begin(), bytes.end());
  return p;
}

// Opcode, error code, message and a closing NUL.
std::vector<uint8_t> error_packet(uint16_t code, const std::string& message) {
  std::vector<uint8_t> p;
  // Room for the whole packet first: GCC 12 at -O3 otherwise takes the insert below for a
  // write past the 4 bytes the header has (a false -Warray-bounds).
  p.reserve(4 + message.size() + 1);
  append_be16(p, kError);
  append_be16(p, code);
  p.insert(p.end(), message.begin(), message.end());
  p.push_back(0);
  return p;
}

// A parsed RRQ or WRQ; mode and option names are lowercased, option values are kept as sent.
struct Request {
  uint16_t op = 0;
  std::string name;
  std::string mode;
  std::vector<std::pair<std::string, std::string>> options;
};

// Fields after the opcode end at each NUL. For example "fw.bin\0octet\0blksize\01428\0" gives
// fields fw.bin, octet, blksize and 1428: name, mode and one option pair.
std::optional<Request> parse_request(std::span<const uint8_t> d) {
  if (d.size() < 4) return std::nullopt;
  Request r;
  r.op = load_be16(d.data());
  if (r.op != kRrq && r.op != kWrq) return std::nullopt;
  std::vector<std::string> fields;
  std::size_t start = 2;
  for (std::size_t i = 2; i < d.size(); ++i) {
    if (d[i] == 0) {
      fields.emplace_back(reinterpret_cast<const char*>(d.data() + start), i - start);
      start = i + 1;
    }
  }
  // Bytes after the last NUL, fewer than name and mode, or an option name without a value make it
  // no request.
  if (start != d.size() || fields.size() < 2 || fields.size() % 2 != 0) return std::nullopt;
  r.name = fields[0];
  r.mode = lower_ascii(fields[1]);
  for (std::size_t i = 2; i + 1 < fields.size(); i += 2) {
    r.options.emplace_back(lower_ascii(fields[i]), fields[i + 1]);
  }
  return r;
}

// Decimal digits only, and the whole string: "1428" gives 1428, while "", "+8", "1428x" or an
// overflowing value give nothing.
std::optional<std::size_t> to_size(const std::string& s) {
  std::size_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// The state of one transfer, read or write, from its first answer until tick removes it.
class TftpServer::Transfer {
 public:
  enum class Kind { Read, Write };

  Transfer(TftpServer& server, Kind kind, int fd, Endpoint peer, std::string name,
           std::vector<uint8_t> request)
      : server_(server),
        kind_(kind),
        fd_(fd),
        peer_(peer),
        name_(std::move(name)),
        request_(std::move(request)) {}
  // Destroying a Transfer closes its port, also one that on_request refuses before it starts.
  ~Transfer() { ::close(fd_); }

  int fd() const { return fd_; }
  const Endpoint& peer() const { return peer_; }
  const std::vector<uint8_t>& request() const { return request_; }
  bool done() const { return done_; }

  // Set up from the request: the block size, the file to read or the area to write.
  void start_read(std::vector<uint8_t> file, std::size_t blksize, bool options, bool tsize) {
    file_ = std::move(file);
    blksize_ = blksize;
    if (options) {
      send_oack(tsize, file_.size());
    } else {
      send_block(1);
    }
  }
  // Without options ACK 0 invites block 1; the announced size only travels back in the OACK.
  void start_write(std::size_t max_size, std::size_t blksize, bool options, bool tsize,
                   std::size_t announced) {
    max_size_ = max_size;
    blksize_ = blksize;
    if (options) {
      send_oack(tsize, announced);
    } else {
      send(ack_packet(0), false);
    }
  }

  // A repeated request on the boot port.
  void on_repeated_request() {
    // Once the client has answered, a late copy of its request gets no answer.
    if (done_ || progressed_) return;
    // A copy within reanswer (400 ms by default) of the last send crossed that answer on the way
    // and is dropped.
    if (Clock::now() - last_sent_ < server_.timings_.reanswer) {
      trace("duplicate request ignored");
      return;
    }
    trace("request repeated: answer sent again");
    resend();
  }

  void on_datagram(std::span<const uint8_t> d, const Endpoint& from) {
    // A datagram from another address or port gets error 5 and leaves the transfer as it is.
    if (!(from == peer_)) {
      send_to(fd_, from, error_packet(kTftpUnknownTid, "Unknown transfer ID"));
      return;
    }
    if (d.size() < 4) return;
    const uint16_t op = load_be16(d.data());
    const uint16_t block = load_be16(d.data() + 2);
    if (op == kError) {
      // The error text need not end in NUL; strnlen keeps it inside the datagram.
      const auto* text = reinterpret_cast<const char*>(d.data() + 4);
      server_.backend_.log("TFTP " + name_ + ": the client ended the transfer: " +
                           std::string(text, strnlen(text, d.size() - 4)));
      finish_now();
      return;
    }
    if (kind_ == Kind::Write && op == kData) {
      on_data(block, d.subspan(4));
    } else if (kind_ == Kind::Read && op == kAck) {
      on_ack(block);
    }
  }

  // Retransmission on silence; the time of the next deadline.
  Clock::time_point tick(Clock::time_point now) {
    if (done_) return now;
    if (finished_) {
      if (now >= dally_until_) done_ = true;
      return dally_until_;
    }
    // An option acknowledgement of a write is not repeated on a timer: some clients would take
    // a second one as the acknowledgement of their first block. They repeat their request or
    // their first block instead, which is answered.
    const bool timer_resend = !(kind_ == Kind::Write && last_is_oack_);
    // With default timings 150 ms times 20 gives 3 s.
    const auto silence_limit = server_.timings_.retransmit * server_.timings_.max_retransmits;
    if (timer_resend) {
      const auto due = last_sent_ + server_.timings_.retransmit;
      if (now < due) return due;
      // retransmits_ counts resends since the last progress. The 21st silence of 150 ms ends the
      // transfer, about 3.15 s after the last answer.
      if (++retransmits_ > server_.timings_.max_retransmits) {
        if (kind_ == Kind::Read && last_block_final_) {
          // The client has all the data; only its last acknowledgement went missing.
          server_.backend_.log("TFTP " + name_ + ": " + std::to_string(file_.size()) +
                               " bytes sent to " + peer_.text() +
                               " (the last acknowledgement did not arrive)");
          finish_now();
        } else {
          abandon("no answer from " + peer_.text());
        }
        return now;
      }
      trace("silence: packet sent again");
      resend();
      return last_sent_ + server_.timings_.retransmit;
    }
    // A write's OACK waits 12 s (four silence limits) for its first block.
    const auto give_up = last_sent_ + 4 * silence_limit;
    if (now >= give_up) {
      abandon("no data from " + peer_.text());
      return now;
    }
    return give_up;
  }

 private:
  void on_data(uint16_t block, std::span<const uint8_t> payload) {
    // The 16-bit cast makes block numbers roll over: after block 65535 the next expected is 0.
    const auto expected = static_cast<uint16_t>(received_ + 1);
    if (finished_ || block != expected) {
      // A repeat of the last accepted block means its ACK was lost, so the ACK in last_packet_ is
      // sent again, also while dallying after the final block.
      if (block == static_cast<uint16_t>(received_) && received_ > 0) {
        if (Clock::now() - last_sent_ >= server_.timings_.reanswer) {
          trace("block " + std::to_string(block) + " repeated: acknowledged again");
          resend();
        } else {
          trace("duplicate block " + std::to_string(block) + " ignored");
        }
      }
      return;
    }
    if (payload.size() > blksize_) {
      fail(kTftpIllegal, "block " + std::to_string(block) + " is longer than the block size");
      return;
    }
    // Checked before appending, so data_ never grows past the area.
    if (data_.size() + payload.size() > max_size_) {
      fail(kTftpDiskFull, "the file does not fit in the memory area (" + std::to_string(max_size_) +
                              " bytes at most)");
      return;
    }
    data_.insert(data_.end(), payload.begin(), payload.end());
    ++received_;
    progressed_ = true;
    retransmits_ = 0;
    // A block shorter than blksize ends the file; a file that is a multiple of blksize ends with
    // an empty block.
    const bool last = payload.size() < blksize_;
    // Checked once, as soon as 64 bytes are in or at the last block: with blksize 512 after block
    // 1, with blksize 8 after block 8.
    if (!start_checked_ && (data_.size() >= kStartCheckBytes || last)) {
      start_checked_ = true;
      if (auto f = server_.backend_.check_write_start(name_, data_)) {
        fail(f->code, f->message);
        return;
      }
    }
    if (!last) {
      send(ack_packet(block), false);
      return;
    }
    // data_ is handed over before the last ACK, so a refusal reaches the client instead of that
    // ACK.
    if (auto f = server_.backend_.finish_write(name_, std::move(data_))) {
      fail(f->code, f->message);
      return;
    }
    send(ack_packet(block), false);
    finished_ = true;
    // The finished write stays for dally (2 s by default) to re-acknowledge a repeated last block.
    dally_until_ = Clock::now() + server_.timings_.dally;
  }

  void on_ack(uint16_t block) {
    // Compared in 16 bits like block numbers on the wire.
    if (block != static_cast<uint16_t>(sent_blocks_)) return;  // old or duplicate
    progressed_ = true;
    retransmits_ = 0;
    if (sent_blocks_ > 0 && last_block_final_) {
      trace("read complete");
      server_.backend_.log("TFTP " + name_ + ": " + std::to_string(file_.size()) +
                           " bytes sent to " + peer_.text());
      finish_now();
      return;
    }
    send_block(sent_blocks_ + 1);
  }

  void send_block(uint32_t number) {
    // A 1000-byte file with blksize 512: block 1 holds bytes 0 to 511, block 2 the last 488 and is
    // final. A 1024-byte file needs an empty block 3.
    const std::size_t offset = static_cast<std::size_t>(number - 1) * blksize_;
    const std::size_t n = offset >= file_.size() ? 0 : std::min(blksize_, file_.size() - offset);
    sent_blocks_ = number;
    last_block_final_ = n < blksize_;
    send(data_packet(static_cast<uint16_t>(number),
                     std::span<const uint8_t>(file_).subspan(std::min(offset, file_.size()), n)),
         false);
  }

  // blksize is always echoed, 512 when only tsize was accepted; tsize carries the file size for a
  // read and the announced size for a write.
  void send_oack(bool tsize, std::size_t size) {
    std::vector<uint8_t> p;
    append_be16(p, kOack);
    auto add = [&p](const std::string& s) {
      p.insert(p.end(), s.begin(), s.end());
      p.push_back(0);
    };
    add("blksize");
    add(std::to_string(blksize_));
    if (tsize) {
      add("tsize");
      add(std::to_string(size));
    }
    send(std::move(p), true);
  }

  // The packet is kept so that resend() can repeat it on silence or on a repeat.
  void send(std::vector<uint8_t> packet, bool oack) {
    last_packet_ = std::move(packet);
    last_is_oack_ = oack;
    resend();
  }
  void resend() {
    send_to(fd_, peer_, last_packet_);
    last_sent_ = Clock::now();
  }

  // A refused transfer ends at once, without dallying.
  void fail(uint16_t code, const std::string& message) {
    server_.backend_.log("TFTP " + name_ + " from " + peer_.text() + " refused: " + message);
    send_to(fd_, peer_, error_packet(code, message));
    finish_now();
  }
  void abandon(const std::string& why) {
    server_.backend_.log("TFTP " + name_ + ": transfer abandoned, " + why);
    finish_now();
  }
  // The server removes it on its next tick.
  void finish_now() { done_ = true; }

  void trace(const std::string& what) {
    if (server_.backend_.verbose()) server_.backend_.log("TFTP " + name_ + ": " + what);
  }

  TftpServer& server_;
  Kind kind_;
  int fd_;
  Endpoint peer_;
  std::string name_;
  std::vector<uint8_t> request_;
  std::size_t blksize_ = 512;

  std::vector<uint8_t> last_packet_;
  bool last_is_oack_ = false;
  Clock::time_point last_sent_{};
  int retransmits_ = 0;
  bool progressed_ = false;  // the client answered the first packet
  bool finished_ = false;    // a write is complete and dallies
  bool done_ = false;        // the transfer can go
  Clock::time_point dally_until_{};

  // write
  std::size_t max_size_ = 0;
  std::vector<uint8_t> data_;
  // Accepted blocks; the next expected one is this plus 1.
  uint32_t received_ = 0;
  bool start_checked_ = false;

  // read
  std::vector<uint8_t> file_;
  // Number of the last data block sent.
  uint32_t sent_blocks_ = 0;
  bool last_block_final_ = false;
};

TftpServer::TftpServer(TftpBackend& backend, uint32_t address, TftpTimings timings)
    : backend_(backend), address_(address), timings_(timings) {}

TftpServer::~TftpServer() = default;

// Compared as raw bytes: an identical request from the same peer goes to its running transfer
// instead of opening a second socket.
void TftpServer::on_request(std::span<const uint8_t> d, const Endpoint& from, int listen_fd) {
  const std::vector<uint8_t> bytes(d.begin(), d.end());
  for (auto& t : transfers_) {
    if (t->peer() == from && t->request() == bytes) {
      t->on_repeated_request();
      return;
    }
  }
  const auto req = parse_request(d);
  if (!req) {
    // Opcodes 3 to 6 on a boot port are late packets of a transfer and get no answer.
    if (d.size() >= 2 && load_be16(d.data()) >= kData && load_be16(d.data()) <= kOack)
      return;  // stray packet
    send_to(listen_fd, from, error_packet(kTftpIllegal, "not a TFTP request"));
    return;
  }
  const bool write = req->op == kWrq;
  auto refuse = [&](uint16_t code, const std::string& message) {
    backend_.log("TFTP request " + req->name + " from " + from.text() + " refused: " + message);
    send_to(listen_fd, from, error_packet(code, message));
  };
  // The mode was lowercased while parsing, so "OCTET" is accepted too.
  if (req->mode != "octet") {
    refuse(kTftpIllegal, "only binary (octet) transfers are accepted, not " + req->mode);
    return;
  }
  std::size_t blksize = 512;
  bool options = false, tsize = false;
  std::size_t announced = 0;
  // Unknown or invalid options are ignored, not refused; an OACK goes out only if one was
  // accepted.
  for (const auto& [name, value] : req->options) {
    if (name == "blksize") {
      if (auto v = to_size(value); v && *v >= kMinBlock) {
        blksize = std::min(*v, kMaxBlock);
        options = true;
      }
    } else if (name == "tsize") {
      if (auto v = to_size(value)) {
        announced = *v;
        tsize = true;
        options = true;
      }
    }
  }

  std::string error;
  // Port 0 lets the system choose the port that identifies this transfer.
  const int fd = open_udp(address_, 0, error);
  if (fd < 0) {
    refuse(kTftpUndefined, error);
    return;
  }
  auto t = std::make_unique<Transfer>(*this, write ? Transfer::Kind::Write : Transfer::Kind::Read,
                                      fd, from, req->name, bytes);
  if (write) {
    auto area = backend_.open_write(req->name);
    if (auto* f = std::get_if<TftpFailure>(&area)) {
      refuse(f->code, f->message);
      return;
    }
    const auto max = std::get<std::size_t>(area);
    // An announced size too large is refused before any data comes.
    if (tsize && announced > max) {
      refuse(kTftpDiskFull, "the file (" + std::to_string(announced) +
                                " bytes) does not fit in the memory area (" + std::to_string(max) +
                                " bytes at most)");
      return;
    }
    backend_.log("TFTP request " + req->name + " from " + from.text() + " (block size " +
                 std::to_string(blksize) + ")");
    t->start_write(max, blksize, options, tsize, announced);
  } else {
    auto file = backend_.open_read(req->name);
    if (auto* f = std::get_if<TftpFailure>(&file)) {
      refuse(f->code, f->message);
      return;
    }
    backend_.log("TFTP request " + req->name + " from " + from.text() + " (block size " +
                 std::to_string(blksize) + ")");
    t->start_read(std::get<std::vector<uint8_t>>(std::move(file)), blksize, options, tsize);
  }
  transfers_.push_back(std::move(t));
}

std::vector<int> TftpServer::transfer_sockets() const {
  std::vector<int> fds;
  for (const auto& t : transfers_)
    fds.push_back(t->fd());
  return fds;
}

void TftpServer::on_transfer_datagram(int fd, std::span<const uint8_t> d, const Endpoint& from) {
  for (auto& t : transfers_) {
    if (t->fd() == fd) {
      t->on_datagram(d, from);
      return;
    }
  }
}

Clock::time_point TftpServer::tick() {
  const auto now = Clock::now();
  // The next deadline is at most 1 s away.
  auto next = now + std::chrono::seconds(1);
  for (auto& t : transfers_)
    next = std::min(next, t->tick(now));
  // Removal destroys finished transfers and closes their sockets.
  std::erase_if(transfers_, [](const auto& t) { return t->done(); });
  return next;
}

std::size_t TftpServer::active_transfers() const {
  return transfers_.size();
}

}  // namespace orv::sim
