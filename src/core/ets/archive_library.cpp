#include "core/ets/archive_library.h"

#include <dlfcn.h>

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

// The library `soname`; its handle is kept for the whole run.
void* open_library(const char* soname, std::string& error) {
  if (void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) return handle;
  const char* why = ::dlerror();
  error = std::string("cannot load ") + soname + ": " + (why ? why : "not found");
  return nullptr;
}

template <class T>
bool find(void* handle, const char* name, T& out, std::string& error) {
  out = reinterpret_cast<T>(::dlsym(handle, name));
  if (out == nullptr) error = std::string("the library has no ") + name;
  return out != nullptr;
}

struct Loaded {
  std::string error;
  bool ok = false;
};

}  // namespace

const ZipLibrary* zip_library(std::string& error) {
  static ZipLibrary lib;
  static const Loaded loaded = [] {
    Loaded l;
    void* h = open_library(ORVENDAL_LIBZIP_SONAME, l.error);
    if (h == nullptr) return l;
    l.ok = true;
#define ORV_FIND(name) l.ok = l.ok && find(h, #name, lib.name, l.error);
    ORV_ZIP_FUNCTIONS(ORV_FIND)
#undef ORV_FIND
    return l;
  }();
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &lib;
}

const CryptoLibrary* crypto_library(std::string& error) {
  static CryptoLibrary lib;
  static const Loaded loaded = [] {
    Loaded l;
    void* h = open_library(ORVENDAL_LIBCRYPTO_SONAME, l.error);
    if (h == nullptr) return l;
    l.ok = true;
#define ORV_FIND(name) l.ok = l.ok && find(h, #name, lib.name, l.error);
    ORV_CRYPTO_FUNCTIONS(ORV_FIND)
#undef ORV_FIND
    return l;
  }();
  if (!loaded.ok) {
    error = loaded.error;
    return nullptr;
  }
  return &lib;
}

}  // namespace orv::ets::detail
