#include "core/ets/archive_library.h"

#include <dlfcn.h>

#include <initializer_list>

namespace orv::ets::detail {

namespace {

// The first of `names` (sonames, newest first) that loads; its handle is kept for the whole run.
void* open_library(std::initializer_list<const char*> names, std::string& error) {
  for (const char* name : names) {
    if (void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  const char* why = ::dlerror();
  error = std::string("cannot load ") + *names.begin() + ": " + (why ? why : "not found");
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
    void* h = open_library({"libzip.so.5", "libzip.so.4"}, l.error);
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
    void* h = open_library({"libcrypto.so.3", "libcrypto.so.1.1"}, l.error);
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
