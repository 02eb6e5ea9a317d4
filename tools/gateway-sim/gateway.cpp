/*
 * Simulates a gateway over UDP. It offers an update control protocol on an application port and
 * two boot ports, and TFTP reads and writes of its flash while the boot loader runs. For product
 * type 4 it also runs a twin server for the configuration image. The flash lives in memory_ and is
 * written whole to the flash file after each change. open must succeed before run, which polls all
 * sockets until `stop` is set; datagrams go to on_control and execute, or to the TFTP server,
 * which calls back into open_read, open_write, check_write_start and finish_write. state_ decides
 * whether the application or the boot loader answers.
 */
#include "gateway.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/update/sim_firmware.h"
#include "core/update/updater_params.h"
#include "core/util/atomic_write.h"
#include "core/util/byte_order.h"
#include "image_report.h"

namespace orv::sim {
namespace {

// The boot loader keeps the first 32 KiB for itself, and the protection code its 16 bytes.
constexpr uint32_t kBootLoaderEnd = 0x8000;
constexpr uint32_t kProtectionBytes = 16;

std::string hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

std::string hex8(uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

// The half-open ranges [a, a+alen) and [b, b+blen) intersect. Example: a = 0x7FF0 with alen = 0x20
// overlaps the boot loader range 0 to 0x8000, since 0x7FF0 < 0x8000 and 0 < 0x8010. The 64-bit
// sums cannot wrap for 32-bit inputs.
bool overlaps(uint64_t a, uint64_t alen, uint64_t b, uint64_t blen) {
  return a < b + blen && b < a + alen;
}

}  // namespace

// Product type 25 reads its protection address from a different parameter. The protection code is
// the first of the type's codes. A missing or unparsable number becomes 0, and a type without
// updater values gets conf_start_ 0.
Gateway::Gateway(GatewayOptions options)
    : options_(std::move(options)),
      tftp_(*this, options_.address),
      rng_(options_.seed),
      started_(std::chrono::steady_clock::now()) {
  const auto* values = updater_type_values(options_.product_type);
  conf_start_ = values ? parse_parameter_number(values->conf_start).value_or(0) : 0;
  const auto params = options_.product_type == 25 ? kAddressProtectionNewBoot : kAddressProtection;
  protection_address_ = parse_parameter_number(params).value_or(0);
  protection_code_ = static_cast<uint16_t>(
      parse_parameter_number(protection_codes(options_.product_type).front()).value_or(0));
  if (options_.start_in_boot) state_ = State::Boot;
  if (options_.product_type == 4) {
    twin_ = std::make_unique<TwinServer>(options_.twin, [this](const std::string& l) { log(l); });
  }
}

// Sockets that open never created are negative here and are skipped.
Gateway::~Gateway() {
  for (int fd : {app_fd_, boot_fd_, boot_sec_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

std::string Gateway::device() const {
  const auto* info = find_product(options_.product_type);
  return std::string(info ? info->device_name : "?");
}

// An existing flash file is reused as it is, but it must reach past the protection code. Otherwise
// a new one of flash_size bytes is made, all 0xFF. Either way, the code is written and the flash
// stored before any socket is opened.
Status Gateway::open() {
  std::error_code ec;
  if (std::filesystem::exists(options_.flash, ec)) {
    auto bytes = read_file(options_.flash);
    if (!bytes) return bytes.error();
    memory_.assign(bytes->begin(), bytes->end());
    if (memory_.size() < protection_address_ + kProtectionBytes) {
      return make_error("the flash file " + options_.flash.string() + " holds " +
                        std::to_string(memory_.size()) + " bytes; this gateway needs at least " +
                        std::to_string(protection_address_ + kProtectionBytes));
    }
  } else {
    if (options_.flash_size < protection_address_ + kProtectionBytes) {
      return make_error("a flash of " + std::to_string(options_.flash_size) +
                        " bytes is too small; this gateway needs at least " +
                        std::to_string(protection_address_ + kProtectionBytes));
    }
    memory_.assign(options_.flash_size, 0xFF);
    log("new flash file " + options_.flash.string() + ": " + std::to_string(memory_.size()) +
        " bytes, erased");
  }
  // The protection code is set when the gateway is made: little-endian, like all its data.
  store_le16(memory_.data() + protection_address_, protection_code_);
  if (auto st = store()) return st;

  std::string error;
  app_fd_ = open_udp(options_.address, options_.application_port, error);
  if (app_fd_ < 0) return make_error(error);
  boot_fd_ = open_udp(options_.address, options_.boot_port, error);
  if (boot_fd_ < 0) return make_error(error);
  boot_sec_fd_ = open_udp(options_.address, options_.boot_port_sec, error);
  if (boot_sec_fd_ < 0) return make_error(error);

  const Endpoint at{options_.address, 0};
  // The Endpoint text ends in ":port", so cutting at the last colon leaves only the address.
  const auto ip = at.text().substr(0, at.text().rfind(':'));
  log(device() + " (product type " + std::to_string(options_.product_type) + ") on " + ip +
      ": application port " + std::to_string(options_.application_port) + ", boot ports " +
      std::to_string(options_.boot_port) + " and " + std::to_string(options_.boot_port_sec) +
      "; flash " + options_.flash.string() + " (" + std::to_string(memory_.size()) +
      " bytes), protection code " + hex(protection_code_) + " at " + hex(protection_address_) +
      "; " + (state_ == State::Boot ? "boot loader running" : "application running"));
  if (options_.drop > 0 || options_.duplicate > 0) {
    char buf[128];
    std::snprintf(buf, sizeof buf,
                  "fault injection on incoming datagrams: drop %.3f, duplicate %.3f, seed %llu",
                  options_.drop, options_.duplicate,
                  static_cast<unsigned long long>(options_.seed));
    log(buf);
  }
  // The configuration the flash already holds runs from the start.
  if (twin_ && conf_start_ + twin::kImageBytes <= memory_.size()) {
    // A port it cannot listen on leaves the update protocol working: the next update may fix it.
    if (auto st = twin_->run_image(std::span(memory_).subspan(conf_start_, twin::kImageBytes))) {
      log(st->message);
    }
  }
  log("ready");
  return std::nullopt;
}

// Each pass waits at most 200 ms, so a set `stop` is seen within that time even with no traffic. A
// nearer TFTP or twin deadline only shortens the wait.
void Gateway::run(const volatile std::sig_atomic_t& stop) {
  while (!stop) {
    const auto next = tftp_.tick();
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                          next - std::chrono::steady_clock::now())
                          .count();
    // The gateway sockets come first, with index 0 as the application port, followed by the TFTP
    // transfer sockets. gateway_fds marks where the twin's sockets begin.
    std::vector<pollfd> fds = {
        {app_fd_, POLLIN, 0}, {boot_fd_, POLLIN, 0}, {boot_sec_fd_, POLLIN, 0}};
    for (int fd : tftp_.transfer_sockets())
      fds.push_back({fd, POLLIN, 0});
    const std::size_t gateway_fds = fds.size();
    long long timeout = std::clamp<long long>(wait, 0, 200);
    if (twin_) {
      twin_->add_poll_fds(fds);
      if (const auto due = twin_->next_deadline()) {
        // Rounding up keeps poll from waking a fraction of a millisecond before the twin's
        // deadline.
        const auto ms =
            std::chrono::ceil<std::chrono::milliseconds>(*due - std::chrono::steady_clock::now())
                .count();
        timeout = std::clamp<long long>(ms, 0, timeout);
      }
    }
    const int n = ::poll(fds.data(), fds.size(), static_cast<int>(timeout));
    if (n < 0) {
      // A signal interrupts poll with EINTR, and the loop goes round to test `stop` again.
      if (errno == EINTR) continue;
      log(std::string("poll failed: ") + std::strerror(errno));
      break;
    }
    for (std::size_t i = 0; i < gateway_fds; ++i) {
      if (!(fds[i].revents & POLLIN)) continue;
      // Transfer sockets are also passed as Boot, but dispatch routes them by descriptor, not by
      // port.
      receive(fds[i].fd, i == 0 ? Port::Application : Port::Boot);
    }
    if (twin_) {
      twin_->handle(std::span(fds).subspan(gateway_fds));
      twin_->tick();
    }
  }
  if (twin_) twin_->stop();
  log("stopped: " + std::to_string(received_) + " datagrams received, " + std::to_string(dropped_) +
      " dropped and " + std::to_string(duplicated_) + " duplicated on purpose");
}

void Gateway::receive(int fd, Port port) {
  // Reads until recvfrom fails, so one wake-up drains every queued datagram. The 64 KiB buffer
  // holds any UDP datagram. rng_ is seeded from the options, so the same seed with the same
  // datagrams drops and duplicates the same ones.
  std::vector<uint8_t> buf(65536);
  while (true) {
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    const ssize_t n =
        ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&sa), &len);
    if (n < 0) return;  // EAGAIN, or an ICMP error of an earlier send
    ++received_;
    const Endpoint from = Endpoint::from(sa);
    const std::span<const uint8_t> d(buf.data(), static_cast<std::size_t>(n));
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    if (options_.drop > 0 && chance(rng_) < options_.drop) {
      ++dropped_;
      if (options_.verbose) log("datagram from " + from.text() + " dropped on purpose");
      continue;
    }
    // Duplication is decided before the first dispatch. The copy is then handled after any state
    // change that the first one caused.
    const bool twice = options_.duplicate > 0 && chance(rng_) < options_.duplicate;
    dispatch(fd, port, d, from);
    if (twice) {
      ++duplicated_;
      if (options_.verbose) log("datagram from " + from.text() + " duplicated on purpose");
      dispatch(fd, port, d, from);
    }
  }
}

void Gateway::dispatch(int fd, Port port, std::span<const uint8_t> d, const Endpoint& from) {
  // Any socket other than the three gateway ports belongs to a TFTP transfer.
  if (fd != app_fd_ && fd != boot_fd_ && fd != boot_sec_fd_) {
    tftp_.on_transfer_datagram(fd, d, from);
    return;
  }
  if (boot::is_control(d)) {
    on_control(fd, port, d, from);
    return;
  }
  // Non-control datagrams are TFTP requests only on a boot port while the boot loader runs.
  // Otherwise they are dropped.
  if (port == Port::Boot && state_ == State::Boot) {
    tftp_.on_request(d, from, fd);
  } else if (options_.verbose) {
    log("datagram from " + from.text() + " ignored: nothing listens for it now");
  }
}

// Only one answer per sender is kept, so a repeat is recognised only for that sender's latest
// request, by its sequence number and command.
void Gateway::on_control(int fd, Port port, std::span<const uint8_t> d, const Endpoint& from) {
  const auto m = boot::decode(d);
  if (!m || m->kind != boot::Kind::Request) {
    log("malformed control datagram from " + from.text() + " ignored");
    return;
  }
  // A request repeated with the same sequence number gets the same answer, without being carried
  // out again: the updater repeats a request whose answer it did not see.
  if (auto it = answered_.find(from); it != answered_.end() && it->second.sequence == m->sequence &&
                                      it->second.command == m->command) {
    log("request #" + std::to_string(m->sequence) + " " + boot::command_name(m->command) +
        " from " + from.text() + " repeated: same answer sent again");
    send_to(fd, from, it->second.bytes);
    return;
  }
  // A port answers only while its side runs. Repeats are checked before this, so after ENTER_BOOT
  // switches to Boot, a repeated ENTER_BOOT on the application port still gets its stored Ok
  // instead of being ignored.
  const bool listening = (port == Port::Application) == (state_ == State::Application);
  if (!listening) {
    if (options_.verbose) {
      log(std::string(boot::command_name(m->command)) + " from " + from.text() + " ignored: the " +
          (port == Port::Application ? "application" : "boot loader") + " is not running");
    }
    return;
  }
  State next = state_;
  // execute reports a state change through `next` rather than applying it. This way the answer is
  // sent and recorded before state_ changes.
  const auto answer = execute(*m, port, next);
  log("request #" + std::to_string(m->sequence) + " " + boot::command_name(m->command) + " from " +
      from.text() + ": " + boot::code_name(answer.status) + " " + boot::text_of(answer));
  auto bytes = boot::encode(answer);
  send_to(fd, from, bytes);
  answered_[from] = Answered{m->sequence, m->command, std::move(bytes)};
  if (next != state_) {
    state_ = next;
    log(state_ == State::Boot ? "boot loader started" : "application started");
  }
}

// Every accepted change modifies memory_ first and then stores the whole flash; a failed store is
// answered with Device. Address tests use 64-bit sums so an address near the top cannot wrap past
// the size check.
boot::Message Gateway::execute(const boot::Message& m, Port port, State& next_state) {
  using boot::Code;
  using boot::Command;
  auto reply = [&m](Code code, const std::string& text) { return boot::response(m, code, text); };
  if (m.version != boot::kVersion) {
    return reply(Code::BadRequest, "protocol version " + std::to_string(m.version) +
                                       " is not supported; this gateway speaks version " +
                                       std::to_string(boot::kVersion));
  }
  const std::string who =
      device() + " (product type " + std::to_string(options_.product_type) + ")";
  if (port == Port::Application) {
    switch (m.command) {
      case Command::Hello:
        return reply(Code::Ok, who + ", application running");
      case Command::EnterBoot:
        next_state = State::Boot;
        return reply(Code::Ok, who + " leaves the application and starts its boot loader");
      default:
        return reply(Code::WrongState,
                     "the application takes only HELLO and ENTER_BOOT; enter the boot loader "
                     "first");
    }
  }
  switch (m.command) {
    case Command::Hello:
      return reply(Code::Ok, who + ", boot loader running, flash " +
                                 std::to_string(memory_.size()) + " bytes");
    case Command::EnterBoot:
      return reply(Code::Ok, "the boot loader is already running");
    // Reads the two bytes at the requested address little-endian, the way open stores the code.
    // Any address inside the memory may be checked, not only protection_address_.
    case Command::CheckProtection: {
      const auto p = boot::parse_check_protection(m.payload);
      if (!p) return reply(Code::BadRequest, "CHECK_PROTECTION needs an address and a code");
      if (static_cast<uint64_t>(p->address) + 2 > memory_.size()) {
        return reply(Code::Address,
                     "the protection address " + hex(p->address) + " is outside the memory");
      }
      const uint16_t held = load_le16(memory_.data() + p->address);
      if (held == p->code) return reply(Code::Ok, "protection code " + hex(p->code) + " accepted");
      return reply(Code::Protection, "protection code " + hex(p->code) +
                                         " refused: this gateway, " + who + ", holds " + hex(held) +
                                         " at " + hex(p->address) +
                                         "; the update is for another product");
    }
    case Command::Erase: {
      const auto e = boot::parse_erase(m.payload);
      if (!e) return reply(Code::BadRequest, "ERASE needs an address and a length");
      if (auto why = check_area(e->address, e->length); !why.empty()) {
        return reply(Code::Address, why);
      }
      // 0xFF is the value a new flash file is filled with in open.
      std::fill_n(memory_.begin() + e->address, e->length, uint8_t{0xFF});
      if (auto st = store()) return reply(Code::Device, st->message);
      return reply(Code::Ok,
                   "erased " + std::to_string(e->length) + " bytes at " + hex(e->address));
    }
    case Command::WriteCss: {
      const auto c = boot::parse_write_css(m.payload);
      if (!c) return reply(Code::BadRequest, "WRITE_CSS needs an address and a command");
      if (auto why = check_area(c->address, 1); !why.empty()) return reply(Code::Address, why);
      memory_[c->address] = c->command;
      if (auto st = store()) return reply(Code::Device, st->message);
      return reply(Code::Ok, "CSS command " + hex8(c->command) + " written at " + hex(c->address));
    }
    case Command::WriteInternalData: {
      const auto w = boot::parse_internal_data(m.payload);
      if (!w)
        return reply(Code::BadRequest,
                     "WRITE_INTERNAL_DATA needs an address, a command and 1 to 64 bytes");
      if (auto why = check_area(w->address, w->data.size()); !why.empty()) {
        return reply(Code::Address, why);
      }
      std::copy(w->data.begin(), w->data.end(), memory_.begin() + w->address);
      if (auto st = store()) return reply(Code::Device, st->message);
      return reply(Code::Ok, std::to_string(w->data.size()) +
                                 " bytes of internal data written at " + hex(w->address) +
                                 " with command " + hex8(w->command));
    }
    // The application starts even when no valid firmware lies at firmware_start_; the result of
    // the check only appears in the answer's text. The header's length is compared with the bytes
    // present before the full check runs.
    case Command::StartApplication: {
      next_state = State::Application;
      const auto fw = std::span<const uint8_t>(memory_).subspan(firmware_start_);
      auto header = parse_sim_firmware_header(fw);
      std::string firmware = "no firmware recognised at " + hex(firmware_start_);
      if (header && kSimFirmwareHeaderSize + header->length <= fw.size()) {
        const auto st = check_sim_firmware(fw.first(kSimFirmwareHeaderSize + header->length),
                                           options_.product_type);
        firmware = st ? st->message : "firmware " + header->name + " valid";
      }
      return reply(Code::Ok, "the application starts; " + firmware);
    }
  }
  // Reached for command values that the switch does not name.
  return reply(Code::BadRequest,
               "unknown command " + std::to_string(static_cast<unsigned>(m.command)));
}

// Returns why an area may not be changed, or an empty string when it may. The bounds test comes
// first, so an empty area past the end is refused. Example: 0x7FFF with 1 byte overlaps the boot
// loader, while 0x8000 with 1 byte passes.
std::string Gateway::check_area(uint32_t address, std::size_t length) const {
  const std::string area = hex(address) + " (" + std::to_string(length) + " bytes)";
  if (static_cast<uint64_t>(address) + length > memory_.size()) {
    return "the area at " + area + " is outside the memory of " + std::to_string(memory_.size()) +
           " bytes";
  }
  if (length == 0) return {};
  if (overlaps(address, length, 0, kBootLoaderEnd)) {
    return "the area at " + area + " overlaps the boot loader (0x0 to 0x7FFF)";
  }
  if (overlaps(address, length, protection_address_, kProtectionBytes)) {
    return "the area at " + area + " overlaps the protection code at " + hex(protection_address_);
  }
  return {};
}

// A transfer counts as firmware when it names bank 1 or starts at firmware_start_, whichever bank
// it names.
bool Gateway::is_firmware_write(const boot::TransferName& t) const {
  return t.bank == 1 || t.address == firmware_start_;
}

std::variant<std::vector<uint8_t>, TftpFailure> Gateway::open_read(const std::string& name) {
  const auto t = boot::parse_transfer_name(name);
  if (!t || t->write) {
    return TftpFailure{kTftpNotFound, "\"" + name +
                                          "\" names no memory area to read; ask for "
                                          "read/m=<memory>,a=<address>,n=<length>"};
  }
  if (t->memory != 0) {
    return TftpFailure{kTftpNotFound, "memory " + std::to_string(t->memory) +
                                          " does not exist on this gateway (0 is the flash)"};
  }
  // Empty reads are refused here, unlike in check_area, so bytes always has a middle byte below.
  if (t->length == 0 || static_cast<uint64_t>(t->address) + t->length > memory_.size()) {
    return TftpFailure{kTftpAccessViolation, "the area at " + hex(t->address) + " (" +
                                                 std::to_string(t->length) +
                                                 " bytes) is outside the memory of " +
                                                 std::to_string(memory_.size()) + " bytes"};
  }
  // The area is copied out of memory_ into the returned vector.
  std::vector<uint8_t> bytes(memory_.begin() + t->address,
                             memory_.begin() + t->address + t->length);
  if (options_.corrupt_reads) {
    // Flips bits of the middle byte so that read verification can be tested. For a 10-byte read,
    // that is byte 5.
    bytes[bytes.size() / 2] ^= 0x5A;
    log("read of " + hex(t->address) + ": byte " + std::to_string(bytes.size() / 2) +
        " changed on purpose");
  }
  return bytes;
}

// Returns how many bytes the write may carry: up to the protection code when the write starts
// below it, otherwise up to the end of memory. Example: with the code at 0x20000, a write at
// 0x8000 may carry 0x18000 bytes.
std::variant<std::size_t, TftpFailure> Gateway::open_write(const std::string& name) {
  const auto t = boot::parse_transfer_name(name);
  if (!t || !t->write) {
    return TftpFailure{kTftpAccessViolation, "\"" + name +
                                                 "\" names no memory area to write; send to "
                                                 "write/m=<memory>,b=<bank>,a=<address>"};
  }
  if (t->memory != 0) {
    return TftpFailure{
        kTftpAccessViolation,
        "memory " + std::to_string(t->memory) + " does not exist on this gateway (0 is the flash)"};
  }
  // Firmware, including any bank 1 write, must start exactly at firmware_start_.
  if (is_firmware_write(*t) && t->address != firmware_start_) {
    return TftpFailure{
        kTftpAccessViolation,
        "firmware (bank 1) is written at " + hex(firmware_start_) + ", not at " + hex(t->address)};
  }
  // Only the start byte is checked here; finish_write checks the whole area once its size is
  // known.
  if (auto why = check_area(t->address, 1); !why.empty()) {
    return TftpFailure{kTftpAccessViolation, why};
  }
  // Up to the protection code, or to the end of the memory.
  const uint32_t end = t->address < protection_address_ ? protection_address_
                                                        : static_cast<uint32_t>(memory_.size());
  return static_cast<std::size_t>(end - t->address);
}

// Lets a firmware transfer be refused on the header in its first block, before the rest arrives.
// All other writes pass.
std::optional<TftpFailure> Gateway::check_write_start(const std::string& name,
                                                      std::span<const uint8_t> first) {
  const auto t = boot::parse_transfer_name(name);
  if (!t || !is_firmware_write(*t)) return std::nullopt;
  if (auto st = check_sim_firmware_header(first, options_.product_type)) {
    return TftpFailure{kTftpAccessViolation, st->message};
  }
  return std::nullopt;
}

std::optional<TftpFailure> Gateway::finish_write(const std::string& name,
                                                 std::vector<uint8_t> data) {
  const auto t = boot::parse_transfer_name(name);
  if (!t) return TftpFailure{kTftpAccessViolation, "no memory area"};
  // Checked again with the real size, since open_write only set an upper limit.
  if (auto why = check_area(t->address, data.size()); !why.empty()) {
    return TftpFailure{kTftpAccessViolation, why};
  }
  std::string what = "bank " + std::to_string(t->bank);
  if (is_firmware_write(*t)) {
    if (auto st = check_sim_firmware(data, options_.product_type)) {
      return TftpFailure{kTftpAccessViolation, st->message};
    }
    const auto h = parse_sim_firmware_header(data);
    char crc[16];
    std::snprintf(crc, sizeof crc, "0x%08X", h->crc32);
    what = "firmware " + h->name + " for product type " + std::to_string(h->product_type) +
           ", CRC-32 " + crc + " correct";
  }
  std::copy(data.begin(), data.end(), memory_.begin() + t->address);
  // A failed store is reported to the TFTP client as disk full, while memory_ already holds the
  // data.
  if (auto st = store()) return TftpFailure{kTftpDiskFull, st->message};
  log("received " + std::to_string(data.size()) + " bytes at " + hex(t->address) + " (" + what +
      "), written to the flash");
  // Only a non-firmware write that starts exactly at conf_start_ is treated as a configuration
  // image and described. A write elsewhere in that area is stored but not run.
  if (t->address == conf_start_ && !is_firmware_write(*t)) {
    for (const auto& line : describe_image(options_.product_type, data))
      log(line);
    // The gateway runs the configuration from the moment it is written.
    if (twin_) {
      if (auto st = twin_->run_image(data)) log(st->message);
    }
  }
  return std::nullopt;
}

// Every change rewrites the whole flash, all of memory_, through write_file_atomic.
Status Gateway::store() {
  return write_file_atomic(
      options_.flash,
      std::string_view(reinterpret_cast<const char*>(memory_.data()), memory_.size()));
}

void Gateway::log(const std::string& line) {
  const double t =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  char stamp[32];
  // Seconds since construction, with three decimals and padded to eight characters. For example,
  // 1.25 s gives "[   1.250] ".
  std::snprintf(stamp, sizeof stamp, "[%8.3f] ", t);
  // Whole, in one write: the KNX side logs from its own threads.
  const std::string whole = stamp + line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), stdout);
  // Flushing after each line makes it appear on stdout at once, even when stdout is a pipe.
  std::fflush(stdout);
}

}  // namespace orv::sim
