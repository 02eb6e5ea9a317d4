// What the update session takes from the rest of the core: the operations the command-line tool
// carries out are those the updater reads from the file the configurator writes, and the
// configuration area a read-back asks for. A read of the gateway's memory against a scripted
// gateway: however the read ends, the gateway runs its application again.
#include "core/update/update_session.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/update/boot_protocol.h"
#include "core/update/updater_params.h"
#include "support/temp_dir.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// The parameters derived in memory for each type and each choice set must equal the ones written
// to the parameter file and read back from it, even with blanks around the address and a space in
// the folder name.
TEST(UpdateOperations, InMemoryTheSameAsTheFileTheUpdaterReads) {
  // The defaults and two other settings of the four check boxes.
  const UpdateChoices choices[] = {{}, {false, false, true, true}, {true, false, false, false}};
  for (ProductType type : {1, 2, 3, 4, 1001, 1003, 10, 25}) {
    for (const UpdateChoices& c : choices) {
      SCOPED_TRACE("type " + std::to_string(type));
      UpdateInputs in;
      in.product_type = type;
      in.ip_address = " 127.0.0.40 ";
      in.choices = c;
      in.master_folder = fs::path("/opt/orv/MASTER");
      in.conf_folder = fs::path("/opt/orv/PROJECTS/site a");
      // A new folder for each run, so the read can never pick up an earlier iteration's file.
      test::TempDir program;
      // The writer returns an empty status on success.
      ASSERT_FALSE(write_updater_parameter_file(in, program.path()));
      const auto from_file = read_updater_parameters(updater_parameter_path(program.path()));
      ASSERT_TRUE(from_file) << from_file.error().message;
      const auto in_memory = updater_parameters_for(in);
      ASSERT_TRUE(in_memory) << in_memory.error().message;
      EXPECT_EQ(*in_memory, *from_file);
    }
  }
}

// Types 2 and 4 share one area and types 1, 3, 1001 and 1003 share another, and both areas end at
// the same address: 0x62000 + 26624 (0x6800) and 0x5A000 + 59392 (0xE800) both give 0x68800.
TEST(ConfigurationArea, AddressAndLengthOfTheType) {
  struct Case {
    ProductType type;
    uint32_t start;
    uint32_t length;
  };
  const Case cases[] = {{4, 0x62000, 26624}, {2, 0x62000, 26624},    {1, 0x5A000, 59392},
                        {3, 0x5A000, 59392}, {1001, 0x5A000, 59392}, {1003, 0x5A000, 59392}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto area = updater::configuration_area(c.type);
    ASSERT_TRUE(area);
    EXPECT_EQ(area->start, c.start);
    EXPECT_EQ(area->length, c.length);
  }
  // Types without an image here have no area to read.
  EXPECT_FALSE(updater::configuration_area(10));
  EXPECT_FALSE(updater::configuration_area(7777));
}

// A gateway on a loopback address that answers from a script: its application hands over to the
// boot loader when asked; the boot loader answers Hello and StartApplication, and a TFTP read
// (512-byte blocks, options ignored) with the whole area, a part of it, a refusal or silence.
class ScriptedGateway {
 public:
  // Whole sends the requested length, Short sends kShort bytes, Refused answers the read with a
  // TFTP error packet, and Silent records the request but never answers it.
  enum class Read { Whole, Short, Refused, Silent };
  // 600 is less than the 1000 bytes the test asks for: block 1 carries 512 bytes and block 2
  // carries 88, so the transfer ends early with a short last block.
  static constexpr std::size_t kShort = 600;

  // Both sockets are bound to ephemeral ports before the thread starts, so the port fields are
  // already set when the constructor returns and serve never sees an unbound descriptor.
  ScriptedGateway(const char* address, Read read, std::size_t length)
      : read_(read), length_(length) {
    inet_pton(AF_INET, address, &address_);
    app_fd_ = bound(application_port);
    boot_fd_ = bound(boot_port);
    thread_ = std::thread([this] { serve(); });
  }
  // serve checks stop_ at least every 20 ms, so the join returns promptly; the sockets are closed
  // only after the thread has stopped polling them.
  ~ScriptedGateway() {
    stop_ = true;
    thread_.join();
    for (int fd : {app_fd_, boot_fd_, tftp_fd_})
      if (fd >= 0) ::close(fd);
  }
  // The thread holds this, so the object must not be copied.
  ScriptedGateway(const ScriptedGateway&) = delete;
  ScriptedGateway& operator=(const ScriptedGateway&) = delete;

  // Filled in by bound in the constructor; they are 0 before that.
  uint16_t application_port = 0;
  uint16_t boot_port = 0;
  std::atomic<bool> handed_over{false};  // the application answered EnterBoot
  std::atomic<bool> read_asked{false};   // a TFTP read request came
  std::atomic<int> starts{0};            // StartApplication requests carried out
  // True from an accepted EnterBoot until an accepted StartApplication; the boot port answers only
  // while it is true.
  std::atomic<bool> in_boot{false};

 private:
  // Binds a UDP socket to port 0 on the scripted address, reads the assigned port back with
  // getsockname and stores it through port. A failed bind is recorded as a test failure, and the
  // descriptor is returned either way.
  int bound(uint16_t& port) const {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = address_;
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    port = ntohs(sa.sin_port);
    return fd;
  }

  void serve() {
    std::vector<uint8_t> buf(2048);
    while (!stop_) {
      pollfd p[3] = {{app_fd_, POLLIN, 0}, {boot_fd_, POLLIN, 0}, {tftp_fd_, POLLIN, 0}};
      // The TFTP socket is polled only once a read request has opened it.
      const nfds_t count = tftp_fd_ >= 0 ? 3u : 2u;
      // Timeouts and errors simply loop again, so stop_ is re-checked.
      if (::poll(p, count, 20) <= 0) continue;
      // With only two descriptors polled, p[2].revents keeps its initial 0 and is skipped.
      for (int i = 0; i < 3; ++i) {
        if (!(p[i].revents & POLLIN)) continue;
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = ::recvfrom(p[i].fd, buf.data(), buf.size(), 0,
                                       reinterpret_cast<sockaddr*>(&from), &len);
        if (got <= 0) continue;
        const std::span<const uint8_t> d(buf.data(), static_cast<std::size_t>(got));
        // Anything arriving on the transfer socket is handled as a possible acknowledgement.
        if (i == 2) {
          on_ack(d);
        } else if (boot::is_control(d)) {
          on_control(p[i].fd, i == 0, d, from);
        } else if (i == 1 && d.size() > 2 && d[1] == 1) {
          on_read_request(from);
        }
      }
    }
  }

  // The application port accepts EnterBoot only while not in boot, and the boot port accepts Hello
  // and StartApplication only while in boot. Any other request gets a WrongState reply, except on
  // the boot port outside boot, which stays silent like a boot loader that is not running. Each
  // reply goes back to the sender's address.
  void on_control(int fd, bool application, std::span<const uint8_t> d, const sockaddr_in& to) {
    const auto m = boot::decode(d);
    if (!m) return;
    boot::Code code = boot::Code::WrongState;
    if (application && !in_boot && m->command == boot::Command::EnterBoot) {
      code = boot::Code::Ok;
      in_boot = true;
      handed_over = true;
    } else if (!application && in_boot && m->command == boot::Command::Hello) {
      code = boot::Code::Ok;
    } else if (!application && in_boot && m->command == boot::Command::StartApplication) {
      code = boot::Code::Ok;
      in_boot = false;
      // The test expects exactly one start for every way the read can end.
      ++starts;
    } else if (!application && !in_boot) {
      return;  // the boot loader does not run
    }
    const auto bytes = boot::encode(boot::response(*m, code, "scripted"));
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }

  // Silent never answers, and a repeated request is ignored once a transfer socket exists.
  // Otherwise the answers come from a new socket on its own ephemeral port, sent to the
  // requester's address.
  void on_read_request(const sockaddr_in& from) {
    read_asked = true;
    if (read_ == Read::Silent || tftp_fd_ >= 0) return;
    uint16_t unused = 0;
    tftp_fd_ = bound(unused);
    client_ = from;
    if (read_ == Read::Refused) {
      // An error packet: opcode 5, error code 2, then the message, whose terminating NUL is
      // included by sizeof.
      const char text[] = "\0\5\0\2the area is protected";
      ::sendto(tftp_fd_, text, sizeof text, 0, reinterpret_cast<const sockaddr*>(&client_),
               sizeof client_);
      return;
    }
    data_.resize(read_ == Read::Short ? kShort : length_);
    // Byte i holds i*7 truncated to 8 bits; byte 999 is 6993 mod 256, which is 81.
    for (std::size_t i = 0; i < data_.size(); ++i)
      data_[i] = static_cast<uint8_t>(i * 7);
    // TFTP data blocks are numbered from 1.
    send_block(1);
  }

  // Only ACK packets (opcode 4) with a 4-byte header count, and their block number is big-endian
  // in bytes 2 and 3. For 1000 bytes, ACK 1 gives 512 <= 1000, so block 2 (488 bytes) is sent; ACK
  // 2 gives 1024 > 1000, so the transfer ends. For exactly 1024 bytes, ACK 2 still passes and an
  // empty block 3 marks the end.
  void on_ack(std::span<const uint8_t> d) {
    if (d.size() < 4 || d[1] != 4) return;
    const auto acked = static_cast<uint16_t>(d[2] << 8 | d[3]);
    if (static_cast<std::size_t>(acked) * 512 <= data_.size()) send_block(acked + 1);
  }

  // Block b starts at (b-1)*512 and carries at most 512 bytes; on_ack's check keeps the start
  // within data_.
  void send_block(int block) {
    const std::size_t at = static_cast<std::size_t>(block - 1) * 512;
    const std::size_t n = std::min<std::size_t>(512, data_.size() - at);
    std::vector<uint8_t> packet = {0, 3, static_cast<uint8_t>(block >> 8),
                                   static_cast<uint8_t>(block)};
    packet.insert(packet.end(), data_.begin() + static_cast<std::ptrdiff_t>(at),
                  data_.begin() + static_cast<std::ptrdiff_t>(at + n));
    ::sendto(tftp_fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&client_),
             sizeof client_);
  }

  in_addr address_{};
  Read read_;
  std::size_t length_;
  // tftp_fd_ stays -1 until the first read request that gets an answer.
  int app_fd_ = -1, boot_fd_ = -1, tftp_fd_ = -1;
  sockaddr_in client_{};
  std::vector<uint8_t> data_;
  // Atomic because the destructor writes it from the test thread while serve reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Whatever the outcome of the read (success, short data, refusal or cancellation), the gateway
// must have received exactly one StartApplication and must have left boot.
TEST(ReadDeviceMemory, TheApplicationRunsAgainHoweverTheReadEnds) {
  using Read = ScriptedGateway::Read;
  enum class Cancel { Never, AtHandOver, DuringRead };
  struct Case {
    const char* name;
    Read read;
    Cancel cancel;
    const char* fails_with;  // nullptr: the read succeeds
  };
  const Case cases[] = {
      {"whole", Read::Whole, Cancel::Never, nullptr},
      {"short", Read::Short, Cancel::Never, "the gateway sent 600 of the 1000 bytes asked for"},
      {"refused", Read::Refused, Cancel::Never, "the area is protected"},
      {"cancelled during the read", Read::Silent, Cancel::DuringRead, "cancelled"},
      {"cancelled once the application handed over", Read::Whole, Cancel::AtHandOver, "cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh gateway for each case, so no boot state or transfer socket carries over to the next
    // one.
    ScriptedGateway gateway("127.0.0.71", c.read, 1000);
    updater::MemoryRead rd;
    rd.address = {127, 0, 0, 71};
    rd.start = 0x62000;
    rd.length = 1000;
    rd.application_port = gateway.application_port;
    // Both boot ports point at the single scripted boot socket.
    rd.boot_port = rd.boot_port_sec = gateway.boot_port;
    updater::SessionEvents events;
    // Reads the gateway's atomics from the test thread and returns true once the case's moment to
    // cancel has come.
    events.cancelled = [&] {
      return (c.cancel == Cancel::AtHandOver && gateway.handed_over) ||
             (c.cancel == Cancel::DuringRead && gateway.read_asked);
    };
    const auto bytes = updater::read_device_memory(rd, events);
    if (c.fails_with) {
      ASSERT_FALSE(bytes);
      EXPECT_NE(bytes.error().message.find(c.fails_with), std::string::npos)
          << bytes.error().message;
    } else {
      ASSERT_TRUE(bytes) << bytes.error().message;
      ASSERT_EQ(bytes->size(), 1000u);
      // The last byte must carry the pattern value for index 999, which is 81.
      EXPECT_EQ((*bytes)[999], static_cast<uint8_t>(999 * 7));
    }
    EXPECT_EQ(gateway.starts, 1);
    EXPECT_FALSE(gateway.in_boot);
  }
}

}  // namespace
}  // namespace orv
