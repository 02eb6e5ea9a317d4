// A shared library opened by its soname when a feature first needs it rather than when the
// program starts, and its functions bound by name with the types of the library's own headers.
#pragma once

#include <string>

namespace orv {

class LoadedLibrary {
 public:
  // Opens `soname`; the handle is kept for the whole run (the functions bound stay valid).
  explicit LoadedLibrary(const char* soname);

  // Sets `fn` to the library's function `name`. When the library did not open or lacks the
  // function, `fn` stays null and error() says why (the first reason is kept).
  template <class Fn>
  void bind(Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(symbol(name));
  }

  // Empty when the library opened and has every function asked for so far.
  const std::string& error() const { return error_; }

 private:
  void* symbol(const char* name);

  void* handle_ = nullptr;
  std::string soname_;
  std::string error_;
};

}  // namespace orv
