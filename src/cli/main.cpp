/*
 * Passes the arguments, the build's product type and the standard streams to orv::cli::run.
 */
#include <iostream>

#include "cli/cli.h"
#include "orvendal_build.h"

int main(int argc, char** argv) {
  return orv::cli::run(argc, argv, orv::build::kProductType, std::cout, std::cerr);
}
