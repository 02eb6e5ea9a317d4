/*
 * Opens the library in the constructor; failed lookups record only the first reason in `error_`.
 */
#include "core/util/loaded_library.h"

#include <dlfcn.h>

namespace orv {

LoadedLibrary::LoadedLibrary(const char* soname) : soname_(soname) {
  // RTLD_NOW resolves every reference at opening, so missing dependencies fail here.
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = "cannot load " + soname_ + ": " + (why ? why : "not found");
  }
}

void* LoadedLibrary::symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* found = ::dlsym(handle_, name);
  if (found == nullptr && error_.empty()) error_ = soname_ + " has no " + name;
  return found;
}

}  // namespace orv
