// What the simulated gateway tells about a device image it received: the general parameter block
// with its sum, its fields, and the KNX objects, decoded as `orvendal-cli dump` decodes them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/product/product.h"

namespace orv::sim {

std::vector<std::string> describe_image(ProductType type, std::span<const uint8_t> image);

}  // namespace orv::sim
