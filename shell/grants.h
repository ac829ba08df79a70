// Which window may call which extension command, with which scope.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell/command.h"

namespace shell {

// One grant of a command.
struct GrantEntry {
  bool local = true;                  // pages served by the program itself
  std::vector<std::string> windows;   // window-label glob patterns
  std::vector<std::string> webviews;  // web-view label glob patterns
  std::optional<int> scope;           // number of a CommandScope
};

struct GrantTable {
  std::map<std::string, std::vector<GrantEntry>> commands;  // by "plugin:<ext>|<cmd>"
  std::map<int, ScopeSet> scopes;                           // CommandScope by number
  std::map<std::string, ScopeSet> global_scopes;            // GlobalScope by extension name
  std::vector<std::string> denied;                          // commands refused outright
  // Granted commands that this program brings no handler for: a call
  // answers that the command is not available in this program.
  std::set<std::string> unavailable;
};

// "*" matches any run of characters; the whole label must match.
bool glob_match(std::string_view pattern, std::string_view text);

// The extension name of a command key ("plugin:fs|read" -> "fs"), or empty.
std::string extension_of(std::string_view key);

// The scope the command runs with, or nothing when the call is refused.
std::optional<ScopeSet> check_access(const GrantTable& table, const std::string& key, const std::string& window_label,
                                     bool local_origin);

// "Command " + key + " not allowed by ACL"
std::string acl_refusal(const std::string& key);

}  // namespace shell
