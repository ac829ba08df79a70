/*
 * Turns a page's JSON arguments into typed C++ values for the command handlers. Each typed read
 * starts with `find`, which either returns a pointer into the caller's JSON or records an error;
 * the read then checks the JSON kind and reports a bad one through `mismatch`. The reads share
 * `error_`: once it is set, `find` returns null and later reads stop there. Because the kind is
 * tested before `get` is called, a wrong type becomes an error text instead of an exception.
 */
#include "src/command_args.h"

#include <array>
#include <limits>
#include <utility>

namespace halvoren {
namespace {

using json = nlohmann::json;

// Text for the page must never throw, whatever bytes a string holds.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string invalid_type(const json& value, const std::string& expected) {
  return "invalid type: " + describe_json(value) + ", expected " + expected;
}

}  // namespace

// Scalars are quoted with their value, while sequences and maps are only named, so nested content
// stays out of the error text. Strings need no quotes added here because `dump` writes them as
// JSON, quoted and escaped.
std::string describe_json(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean `" + dump(value) + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + dump(value) + "`";
    case json::value_t::number_float:
      return "floating point `" + dump(value) + "`";
    case json::value_t::string:
      return "string " + dump(value);
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
    case json::value_t::discarded:
      break;
  }
  return "unreadable value";
}

CommandArgs::CommandArgs(std::string command, const json& args) : command_(std::move(command)), args_(args) {
  // An array such as [1] fails here. Null passes, and the first key read then reports that key as
  // missing.
  if (!args_.is_null() && !args_.is_object())
    error_ = "invalid args for command `" + command_ + "`: " + invalid_type(args_, "a JSON object of named arguments");
}

// The pointer leads into `args_`, so it is valid only as long as the caller's JSON. On null the
// error is already recorded, and callers return without calling `mismatch`.
const json* CommandArgs::find(const std::string& key) {
  if (error_) return nullptr;
  if (args_.is_object()) {
    auto it = args_.find(key);
    // A null value is how a page says "not given"; read it as absent.
    if (it != args_.end() && !it->is_null()) return &*it;
  }
  error_ = "command " + command_ + " missing required key " + key;
  return nullptr;
}

// Overwrites `error_` without looking at it. The first failure is still the one kept, because
// callers get here only after `find` returned a value, which means no error was set.
void CommandArgs::mismatch(const std::string& key, const std::string& message) {
  error_ = "invalid args `" + key + "` for command `" + command_ + "`: " + message;
}

std::optional<std::string> CommandArgs::string(const std::string& key) {
  const json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    mismatch(key, invalid_type(*value, "a string"));
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<bool> CommandArgs::boolean(const std::string& key) {
  const json* value = find(key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    mismatch(key, invalid_type(*value, "a boolean"));
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<std::uint32_t> CommandArgs::u32(const std::string& key) {
  const json* value = find(key);
  if (!value) return std::nullopt;
  constexpr auto max = std::numeric_limits<std::uint32_t>::max();
  // The parser keeps non-negative integers unsigned and negative ones signed;
  // fractions (even 1.0) and everything else are refused.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= max)
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  // A number built in C++ from a signed int is stored signed even when it is not negative, so 5
  // can arrive in this form too. The unsigned kind is excluded because is_number_integer also
  // holds for it and the test above has already settled it.
  if (value->is_number_integer() && !value->is_number_unsigned() && value->get<std::int64_t>() >= 0 &&
      value->get<std::int64_t>() <= static_cast<std::int64_t>(max))
    return static_cast<std::uint32_t>(value->get<std::int64_t>());
  // Integers out of range end here as well: 4294967296 gives "invalid type: integer `4294967296`,
  // expected u32".
  mismatch(key, invalid_type(*value, "u32"));
  return std::nullopt;
}

std::optional<OAuthDonePage> CommandArgs::done_page(const std::string& key) {
  const json* value = find(key);
  if (!value) return std::nullopt;

  // The order matters: array input is matched by position, and `texts` fills OAuthDonePage by
  // position at the end.
  constexpr std::array<const char*, 3> fields = {"title", "body", "close_hint"};
  std::array<std::string, 3> texts;
  if (value->is_object()) {
    // Fields of the wrong type are reported before missing ones.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto it = value->find(fields[i]);
      // {"title": 5} is reported as a wrong type, not as a missing body. A null field is a wrong
      // type here, unlike a null argument, which `find` treats as absent.
      if (it != value->end() && !it->is_string()) {
        mismatch(key, invalid_type(*it, "a string"));
        return std::nullopt;
      }
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      auto it = value->find(fields[i]);
      if (it == value->end()) {
        mismatch(key, std::string("missing field `") + fields[i] + "`");
        return std::nullopt;
      }
      texts[i] = it->get<std::string>();
    }
  } else if (value->is_array()) {
    // Element types are checked before the length, so ["a", 5] complains about the 5. Elements
    // past the third are not looked at; they only make the length wrong.
    for (std::size_t i = 0; i < value->size() && i < fields.size(); ++i) {
      if (!(*value)[i].is_string()) {
        mismatch(key, invalid_type((*value)[i], "a string"));
        return std::nullopt;
      }
      texts[i] = (*value)[i].get<std::string>();
    }
    if (value->size() < fields.size()) {
      mismatch(key,
               "invalid length " + std::to_string(value->size()) + ", expected struct OAuthDonePage with 3 elements");
      return std::nullopt;
    }
    if (value->size() > fields.size()) {
      mismatch(key, "invalid length " + std::to_string(value->size()) + ", expected fewer elements in array");
      return std::nullopt;
    }
  } else {
    mismatch(key, invalid_type(*value, "struct OAuthDonePage"));
    return std::nullopt;
  }
  return OAuthDonePage{std::move(texts[0]), std::move(texts[1]), std::move(texts[2])};
}

}  // namespace halvoren
