// Small readers for extension command arguments. Each answers a clear error
// text through `error` instead of throwing, so bad input never crashes.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace shell::args {

using json = nlohmann::json;

// Covers a key that is absent or null. For command "open" and key "path" it gives "command open
// missing required key path".
inline std::string missing(const std::string& command, const std::string& key) {
  return "command " + command + " missing required key " + key;
}

// The caller passes expected with its article, as in "a string", because it ends the sentence
// unchanged.
inline std::string wrong_type(const std::string& command, const std::string& key, const std::string& expected) {
  return "invalid args `" + key + "` for command `" + command + "`: expected " + expected;
}

// A required string.
inline std::optional<std::string> string(const json& args, const std::string& key, const std::string& command,
                                         std::string& error) {
  // On a value that is not an object, find() gives end(), so null or array arguments read as a
  // missing key and do not throw.
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) {
    error = missing(command, key);
    return std::nullopt;
  }
  if (!it->is_string()) {
    error = wrong_type(command, key, "a string");
    return std::nullopt;
  }
  return it->get<std::string>();
}

// An optional string: nothing when absent or null; an error for another type.
inline std::optional<std::string> optional_string(const json& args, const std::string& key, const std::string& command,
                                                  std::string& error) {
  // Absent, null and wrong type all return nothing, but only the wrong type writes error. Pass
  // error in empty and test it afterwards to tell a bad value from an omitted one.
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) {
    error = wrong_type(command, key, "a string");
    return std::nullopt;
  }
  return it->get<std::string>();
}

inline std::optional<double> optional_number(const json& args, const std::string& key, const std::string& command,
                                             std::string& error) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  // Integers and fractions both pass; the text "5" is refused, not converted.
  if (!it->is_number()) {
    error = wrong_type(command, key, "a number");
    return std::nullopt;
  }
  // Integers beyond 2^53 can lose precision: 9007199254740993 comes back as 9007199254740992.
  return it->get<double>();
}

inline std::optional<bool> optional_bool(const json& args, const std::string& key, const std::string& command,
                                         std::string& error) {
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::nullopt;
  // Nothing is coerced: 0, 1 and "true" are errors.
  if (!it->is_boolean()) {
    error = wrong_type(command, key, "a boolean");
    return std::nullopt;
  }
  return it->get<bool>();
}

}  // namespace shell::args
