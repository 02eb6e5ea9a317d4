// orvendal-cli: the configurator's work on configuration folders without a window.
#pragma once

#include <ostream>

#include "core/product/product.h"

namespace orv::cli {

// Runs one command line. `build_type` is the product type the program was built for.
// Returns the exit code: 0 success, 1 a failure of the work, 2 a usage error.
int run(int argc, char** argv, ProductType build_type, std::ostream& out, std::ostream& err);

}  // namespace orv::cli
