// A value or a plain error text: how the SQL store reports every outcome.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace shell::sql {

template <typename T>
class Result {
 public:
  static Result ok(T value) { return Result(std::move(value), {}); }
  static Result fail(std::string error) { return Result(std::nullopt, std::move(error)); }

  explicit operator bool() const { return value_.has_value(); }
  T& value() { return *value_; }
  const T& value() const { return *value_; }
  const std::string& error() const { return error_; }

 private:
  Result(std::optional<T> value, std::string error) : value_(std::move(value)), error_(std::move(error)) {}

  std::optional<T> value_;
  std::string error_;
};

// The outcome of a step that yields nothing: no text means success.
using Status = std::optional<std::string>;

}  // namespace shell::sql
