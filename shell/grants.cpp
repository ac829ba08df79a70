#include "shell/grants.h"

#include <algorithm>
#include <set>

namespace shell {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy match with one backtrack point: the last "*" seen may absorb one
  // more character whenever the literal part after it fails. Linear in
  // practice and never exponential.
  size_t p = 0, t = 0;
  std::optional<size_t> star;
  size_t star_text = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star) {
      p = *star + 1;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string extension_of(std::string_view key) {
  constexpr std::string_view prefix = "plugin:";
  if (key.substr(0, prefix.size()) != prefix) return {};
  const auto bar = key.find('|', prefix.size());
  if (bar == std::string_view::npos) return {};
  return std::string(key.substr(prefix.size(), bar - prefix.size()));
}

namespace {

bool any_matches(const std::vector<std::string>& patterns, const std::string& label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, label); });
}

void append(ScopeSet& into, const ScopeSet& from) {
  into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
  into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}

}  // namespace

std::optional<ScopeSet> check_access(const GrantTable& table, const std::string& key, const std::string& window_label,
                                     bool local_origin) {
  if (std::find(table.denied.begin(), table.denied.end(), key) != table.denied.end()) return std::nullopt;
  const auto entries = table.commands.find(key);
  if (entries == table.commands.end()) return std::nullopt;

  // Each window of this shell has one web view carrying the window's label,
  // so a web-view pattern is matched against the same label.
  bool kept = false;
  std::set<int> scope_numbers;  // a set: duplicate grants must not repeat values
  for (const GrantEntry& entry : entries->second) {
    // Only pages of the program itself are ever granted anything: an entry
    // for remote pages is not honoured either.
    if (!entry.local || !local_origin) continue;
    if (!any_matches(entry.windows, window_label) && !any_matches(entry.webviews, window_label)) continue;
    kept = true;
    if (entry.scope) scope_numbers.insert(*entry.scope);
  }
  if (!kept) return std::nullopt;

  ScopeSet merged;
  for (int number : scope_numbers) {
    const auto scope = table.scopes.find(number);
    // A number without a scope adds no allow value, so it can only narrow.
    if (scope != table.scopes.end()) append(merged, scope->second);
  }
  const auto global = table.global_scopes.find(extension_of(key));
  if (global != table.global_scopes.end()) append(merged, global->second);
  return merged;
}

std::string acl_refusal(const std::string& key) { return "Command " + key + " not allowed by ACL"; }

}  // namespace shell
