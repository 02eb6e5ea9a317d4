// A simulated gateway of one product type: an application that answers on the application port
// and can be sent to its boot loader, and a boot loader that answers control requests and TFTP
// transfers on the two boot ports. Its memory is a file. Incoming datagrams can be dropped or
// duplicated on purpose, to show that the updater copes.
#pragma once

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/product/product.h"
#include "core/update/boot_protocol.h"
#include "core/util/result.h"
#include "tftp_server.h"
#include "twin_server.h"

namespace orv::sim {

struct GatewayOptions {
  ProductType product_type = 4;
  uint32_t address = 0x7F000001;  // 127.0.0.1
  std::filesystem::path flash;
  std::size_t flash_size = 512 * 1024;  // when the flash file does not exist yet
  double drop = 0.0;                    // probability that an incoming datagram is lost
  double duplicate = 0.0;               // probability that it arrives twice
  uint64_t seed = 1;
  bool start_in_boot = false;
  uint16_t application_port = 10000;
  uint16_t boot_port = 2008;
  uint16_t boot_port_sec = 2007;
  bool verbose = false;
  // Every read answers with one byte changed: shows that the updater's read-back catches it.
  bool corrupt_reads = false;
  // The application of a type 4 gateway: the configuration in its flash, run.
  TwinOptions twin;
};

class Gateway : public TftpBackend {
 public:
  explicit Gateway(GatewayOptions options);
  ~Gateway() override;

  // Opens (or creates) the flash file, writes the protection code, binds the three ports.
  Status open();
  // Serves until `stop` becomes non-zero.
  void run(const volatile std::sig_atomic_t& stop);
  // The configuration the flash holds, when this gateway runs one (type 4).
  TwinServer* twin() { return twin_.get(); }

  // TftpBackend
  std::variant<std::vector<uint8_t>, TftpFailure> open_read(const std::string& name) override;
  std::variant<std::size_t, TftpFailure> open_write(const std::string& name) override;
  std::optional<TftpFailure> check_write_start(const std::string& name,
                                               std::span<const uint8_t> first) override;
  std::optional<TftpFailure> finish_write(const std::string& name,
                                          std::vector<uint8_t> data) override;
  void log(const std::string& line) override;
  bool verbose() const override { return options_.verbose; }

 private:
  enum class Port { Application, Boot };
  enum class State { Application, Boot };
  struct Answered {
    uint16_t sequence;
    boot::Command command;
    std::vector<uint8_t> bytes;
  };

  void receive(int fd, Port port);
  void dispatch(int fd, Port port, std::span<const uint8_t> d, const Endpoint& from);
  void on_control(int fd, Port port, std::span<const uint8_t> d, const Endpoint& from);
  boot::Message execute(const boot::Message& m, Port port, State& next_state);
  // Empty when [address, address + length) may be changed; else why not.
  std::string check_area(uint32_t address, std::size_t length) const;
  bool is_firmware_write(const boot::TransferName& t) const;
  Status store();
  std::string device() const;

  GatewayOptions options_;
  State state_ = State::Application;
  std::vector<uint8_t> memory_;
  uint32_t firmware_start_ = 0x8000;
  uint32_t conf_start_ = 0;
  uint32_t protection_address_ = 0;
  uint16_t protection_code_ = 0;
  int app_fd_ = -1, boot_fd_ = -1, boot_sec_fd_ = -1;
  TftpServer tftp_;
  std::map<Endpoint, Answered> answered_;
  std::mt19937_64 rng_;
  std::chrono::steady_clock::time_point started_;
  unsigned long received_ = 0, dropped_ = 0, duplicated_ = 0;
  std::unique_ptr<TwinServer> twin_;
};

}  // namespace orv::sim
