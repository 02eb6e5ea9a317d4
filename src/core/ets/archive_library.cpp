#include "core/ets/archive_library.h"

#include <string>

namespace orv::ets::detail {

namespace {

// The libraries the build compiled against, by their sonames (the build reads them from the
// library files): another version may have another interface than the headers' function types.
#ifndef ORVENDAL_LIBZIP_SONAME
#error "the build names libzip's soname (ORVENDAL_LIBZIP_SONAME)"
#endif
#ifndef ORVENDAL_LIBCRYPTO_SONAME
#error "the build names libcrypto's soname (ORVENDAL_LIBCRYPTO_SONAME)"
#endif

// `Library`'s functions from `soname`, bound at the first call (thread-safe); nullptr with `error`
// set when the library cannot be loaded or lacks a function.
template <class Library>
const Library* library(const char* soname, std::string& error) {
  static Library lib;
  static const std::string why = [soname] {
    LoadedLibrary loaded(soname);
    lib.bind(loaded);
    return loaded.error();
  }();
  if (!why.empty()) {
    error = why;
    return nullptr;
  }
  return &lib;
}

}  // namespace

const ZipLibrary* zip_library(std::string& error) {
  return library<ZipLibrary>(ORVENDAL_LIBZIP_SONAME, error);
}

const CryptoLibrary* crypto_library(std::string& error) {
  return library<CryptoLibrary>(ORVENDAL_LIBCRYPTO_SONAME, error);
}

}  // namespace orv::ets::detail
