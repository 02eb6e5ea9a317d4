// The text numbers of the windows' captions (their title bars), for the windows and for
// orvendal-cli, which names a window by the same text when it tells what the window refused.
#pragma once

namespace orv::caption_text {

inline constexpr int kNewConfiguration = 25;   // TFNew_Project
inline constexpr int kOpenConfiguration = 33;  // TFOpenConf
inline constexpr int kSoftwareOptions = 38;    // TFSoftOptions
inline constexpr int kUpdateDevice = 57;       // TFBootTCP
inline constexpr int kSetCommunication = 90;   // TFParGen
inline constexpr int kKnxAccess = 168;         // TFKNXAccess
inline constexpr int kModbusAccess = 230;      // TFSetAccess, the Modbus RTU master's requests
inline constexpr int kModbusTcpAccess = 281;   // TFModbus_TCP_Master_Set_Access

}  // namespace orv::caption_text
