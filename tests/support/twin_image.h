// Type 4 images made from records, for the tests of the twin.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/image/knx_table.h"

namespace orv::test {

// A group object: `destination` a group address, the other fields as given.
KnxObjectRecord twin_record(uint16_t destination, uint16_t position, uint8_t length,
                            uint16_t flags = 0, uint16_t apci = 0x0080, float factor = 1.0f);

// A type 4 image holding `records`, the slave port and the diagnostic register (register + 1 at
// its place, 0 when off), its sum correct.
std::vector<uint8_t> twin_image(const std::vector<KnxObjectRecord>& records,
                                uint16_t slave_port = 502,
                                std::optional<uint16_t> diagnostic = std::nullopt);

}  // namespace orv::test
