// Typed reading of one native command's JSON arguments.
//
// Arguments are read in the order of the command's argument list. The first
// failure is kept and every later read answers nothing, so a handler can read
// all of its arguments and then ask once whether they were all there:
//
//   CommandArgs in("secure_set", args);
//   auto key = in.string("key");
//   auto value = in.string("value");
//   if (!key || !value) return in.refuse(reply);
//
// Error texts are the ones the page sees:
//   "command <name> missing required key <key>"
//   "invalid args `<key>` for command `<name>`: <what did not match>"
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/command.h"
#include "src/oauth_done_page.h"

namespace halvoren {

class CommandArgs {
 public:
  // `args` must outlive the reader. JSON null counts as "no arguments";
  // any other non-object fails at once, before the first key is read.
  CommandArgs(std::string command, const nlohmann::json& args);

  std::optional<std::string> string(const std::string& key);
  std::optional<bool> boolean(const std::string& key);
  // 0 ..= 4294967295, given as a JSON integer (no fractions, no strings).
  std::optional<std::uint32_t> u32(const std::string& key);
  // An object with the string fields title, body, close_hint (other fields
  // are ignored), or an array of exactly those three strings in that order.
  std::optional<OAuthDonePage> done_page(const std::string& key);

  bool ok() const { return !error_; }
  // The first failure; empty while ok().
  std::string error() const { return error_.value_or(std::string()); }
  // Answers the first failure through `reply`.
  void refuse(shell::Reply& reply) const { reply.err(error()); }

 private:
  // The value under `key`, or nothing (with the failure recorded) when the
  // reader has already failed or the key is absent or null.
  const nlohmann::json* find(const std::string& key);
  void mismatch(const std::string& key, const std::string& message);

  std::string command_;
  const nlohmann::json& args_;
  std::optional<std::string> error_;
};

// How a JSON value is named in a type mismatch: "string \"x\"",
// "integer `-1`", "floating point `1.5`", "boolean `true`", "null",
// "sequence", "map".
std::string describe_json(const nlohmann::json& value);

}  // namespace halvoren
