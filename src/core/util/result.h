// Failures are values: a reader or a rule returns what it produced or an Error that says which
// text of the table to show, for which row, and what follows it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace orv {

struct Error {
  // Index of the message in the text table, or -1 when `message` is all there is (an operating
  // system error, a parser's description).
  int text = -1;
  // Grid row the message is about (1-based as the user sees it), 0 when it is about no row.
  int row = 0;
  // What follows the text in the message (a file name, a value, a row number).
  std::string suffix;
  // The whole message as the user is shown it, in the language loaded when it was made.
  std::string message;
};

// Success, or the first failure.
using Status = std::optional<Error>;

// How far a check goes: the windows stop at the first failure; `orvendal-cli validate --all`
// wants every failing row.
enum class CheckMode { FirstFailure, Every };

inline Error make_error(std::string message) {
  Error e;
  e.message = std::move(message);
  return e;
}

// A value or the Error that stopped it being made.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace orv
