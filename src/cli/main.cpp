#include <iostream>

#include "cli/cli.h"
#include "cli/document_memory.h"
#include "orvendal_build.h"

int main(int argc, char** argv) {
  orv::cli::use_document_region();
  return orv::cli::run(argc, argv, orv::build::kProductType, std::cout, std::cerr);
}
