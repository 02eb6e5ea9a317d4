// Modbus RTU requests that hold every attribute without a default and nothing else: the smallest
// rows that both the windows' loader and the image compiler accept.
#pragma once

#include <string>

namespace orv::test {

inline const std::string kModbusRtuReadRow =
    "<row Slave_ID='1' Type='Coil Status' Address='0' NPoint='1' PollTime='1' MaxError='0'"
    " Position='0' Bit='0' Mnemonic=''/>";
inline const std::string kModbusRtuWriteRow =
    "<row Slave_ID='1' Type='Coil Status' Address='0' NPoint='1' PollTime='1' OnChange='N'"
    " MaxError='0' Position='0' Bit='0' Mnemonic=''/>";

}  // namespace orv::test
