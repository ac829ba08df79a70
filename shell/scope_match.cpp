/*
 * Decides whether a canonical path or a URL falls within a scope's allow and deny patterns. Both
 * kinds of pattern are compiled into wildcard tokens under a dialect and run through one matcher.
 * A path pattern may begin with a variable, whose directory comes from the table path_variables
 * builds and is compared literally. A URL pattern is first split into scheme, host, port and path,
 * which are tested one after another. A deny hit outweighs an allow hit, and a URL or URL pattern
 * that cannot be parsed matches nothing.
 */
#include "shell/scope_match.h"

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "shell/gobject_ptr.h"

namespace shell {
namespace {

// ---- glob core ----------------------------------------------------------

enum class Wild { Literal, AnyOne, InSegment, AnyRun };

struct Token {
  Wild kind;
  char c = 0;
};

using Glob = std::vector<Token>;

// How "*" and "**" read in the kind of text being matched.
enum class Dialect {
  Path,    // "**" any run, "*" any run without "/"
  Host,    // "*" one or more characters
  Opaque,  // "*" any run
};

Glob compile(std::string_view pattern, Dialect dialect) {
  Glob glob;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '*') {
      glob.push_back({Wild::Literal, pattern[i]});
      continue;
    }
    switch (dialect) {
      case Dialect::Path:
        if (i + 1 < pattern.size() && pattern[i + 1] == '*') {
          while (i + 1 < pattern.size() && pattern[i + 1] == '*') ++i;
          glob.push_back({Wild::AnyRun});
        } else {
          glob.push_back({Wild::InSegment});
        }
        break;
      case Dialect::Host:
        // One character, then any run: "*.example.com" takes "a.b.example.com", dots included, but
        // not ".example.com".
        glob.push_back({Wild::AnyOne});
        glob.push_back({Wild::AnyRun});
        break;
      case Dialect::Opaque:
        glob.push_back({Wild::AnyRun});
        break;
    }
  }
  return glob;
}

// Row-by-row dynamic programme over (token, text position): time
// O(tokens x text), whatever the pattern, so no pattern can make it blow up.
bool matches(const Glob& glob, std::string_view text) {
  const size_t n = text.size();
  // prev[j] is 1 when the tokens read so far match exactly the first j characters. For "a*" in the
  // Path dialect against "ab" the rows go 1,0,0, then 0,1,0 after the literal, then 0,1,1 after
  // the star; the last cell is 1, so the text matches.
  std::vector<char> prev(n + 1, 0), cur(n + 1, 0);
  prev[0] = 1;
  for (const Token& token : glob) {
    switch (token.kind) {
      case Wild::Literal:
      case Wild::AnyOne:
        cur[0] = 0;
        for (size_t j = 1; j <= n; ++j) cur[j] = prev[j - 1] && (token.kind == Wild::AnyOne || text[j - 1] == token.c);
        break;
      case Wild::InSegment:
        cur[0] = prev[0];
        // Either the star takes nothing (prev[j]), or it already reached j - 1 and takes one more
        // character that is not a slash.
        for (size_t j = 1; j <= n; ++j) cur[j] = prev[j] || (cur[j - 1] && text[j - 1] != '/');
        break;
      case Wild::AnyRun:
        cur[0] = prev[0];
        for (size_t j = 1; j <= n; ++j) cur[j] = prev[j] || cur[j - 1];
        break;
    }
    // Every branch fills all of cur, cell 0 included, so the old row the swap leaves there is
    // never read.
    prev.swap(cur);
  }
  return prev[n] != 0;
}

// Scope values of one key ("path" or "url") that are texts.
template <typename Fn>
bool any_value(const std::vector<json>& values, const char* key, Fn&& fn) {
  for (const json& value : values) {
    if (!value.is_object()) continue;
    const auto it = value.find(key);
    if (it != value.end() && it->is_string() && fn(it->get_ref<const std::string&>())) return true;
  }
  return false;
}

// ---- paths --------------------------------------------------------------

bool is_canonical_absolute(std::string_view path) {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return false;
  if (path == "/") return true;
  size_t start = 1;
  while (true) {
    const size_t end = path.find('/', start);
    const std::string_view segment = path.substr(start, end == std::string_view::npos ? end : end - start);
    // A trailing slash leaves an empty last segment, so "/a/" is refused just as "/a//b" is; only
    // "/" itself may end in one.
    if (segment.empty() || segment == "." || segment == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

std::string without_trailing_slash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// Resolves symbolic links in the longest existing ancestor of `path`, so a
// directory that does not exist yet still compares with canonical paths.
std::string canonical_dir(const std::string& path) {
  // With "/link" pointing to "/data" and no "new" inside it, "/link/new" does not resolve, "/new"
  // moves to tail, "/link" resolves, and the result is "/data/new".
  std::string head = without_trailing_slash(path);
  std::string tail;
  while (!head.empty()) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(head.c_str(), nullptr), &std::free);
    if (real) return without_trailing_slash(std::string(real.get()) + tail);
    const auto slash = head.rfind('/');
    // When only the root or a relative name is left, nothing more can be cut, and the path is
    // returned as given.
    if (slash == std::string::npos || slash == 0) break;
    tail = head.substr(slash) + tail;
    head.resize(slash);
  }
  return without_trailing_slash(path);
}

// ---- URLs ---------------------------------------------------------------

struct UrlPattern {
  std::string scheme;
  enum class Form { Opaque, AnyWithHost, HostAndPath } form = Form::Opaque;
  std::string rest;  // Opaque: glob over everything after "scheme:"
  std::string host;  // lower case
  int port = -1;     // -1: the scheme's default
  std::string path;
};

// Other schemes give -1 on both sides, so a pattern and a URL still agree on the port when neither
// writes one.
int default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return -1;
}

std::string lower(std::string_view text) {
  if (text.empty()) return {};
  return take_string(g_ascii_strdown(text.data(), static_cast<gssize>(text.size())));
}

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !g_ascii_isalpha(scheme.front())) return false;
  for (char c : scheme)
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return false;
  return true;
}

std::optional<UrlPattern> parse_pattern(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) return std::nullopt;
  UrlPattern pattern;
  pattern.scheme = lower(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") {
    pattern.rest = std::string(rest);
    return pattern;
  }
  rest.remove_prefix(2);
  if (rest == "*" || rest == "**") {
    pattern.form = UrlPattern::Form::AnyWithHost;
    return pattern;
  }
  pattern.form = UrlPattern::Form::HostAndPath;
  const auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  pattern.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));

  std::string_view port_text;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // GUri reports an IPv6 host without its brackets, so they are dropped here too.
    pattern.host = lower(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      port_text = after.substr(1);
    }
  } else {
    const auto port_colon = authority.rfind(':');
    pattern.host = lower(authority.substr(0, port_colon));
    if (port_colon != std::string_view::npos) port_text = authority.substr(port_colon + 1);
  }
  if (pattern.host.empty()) return std::nullopt;
  if (!port_text.empty()) {
    int port = 0;
    for (char c : port_text) {
      // Testing the range before adding each digit keeps port at 655359 or less, so a long run of
      // digits cannot overflow the int.
      if (!g_ascii_isdigit(c) || port > 65535) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    if (port > 65535) return std::nullopt;
    pattern.port = port;
  }
  return pattern;
}

// Paths, queries and fragments stay percent-encoded, so "%2F" can never pose
// as a "/" to the path glob. GUri removes "." and ".." segments and turns
// international host names into their ASCII form.
GUriPtr parse_url(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return nullptr;
  const std::string text(url);
  GErrorPtr error;
  return GUriPtr(g_uri_parse(
      text.c_str(),
      static_cast<GUriFlags>(G_URI_FLAGS_ENCODED_PATH | G_URI_FLAGS_ENCODED_QUERY | G_URI_FLAGS_ENCODED_FRAGMENT),
      error.out()));
}

bool pattern_matches_uri(const UrlPattern& pattern, GUri* uri) {
  const std::string scheme = lower(g_uri_get_scheme(uri));
  if (scheme != pattern.scheme) return false;

  if (pattern.form == UrlPattern::Form::Opaque) {
    const std::string whole = take_string(g_uri_to_string(uri));
    return matches(compile(pattern.rest, Dialect::Opaque), std::string_view(whole).substr(scheme.size() + 1));
  }

  const char* host = g_uri_get_host(uri);
  if (!host || !*host) return false;
  if (pattern.form == UrlPattern::Form::AnyWithHost) return true;

  if (!matches(compile(pattern.host, Dialect::Host), lower(host))) return false;
  const int pattern_port = pattern.port >= 0 ? pattern.port : default_port(pattern.scheme);
  const int url_port = g_uri_get_port(uri) >= 0 ? g_uri_get_port(uri) : default_port(scheme);
  if (pattern_port != url_port) return false;
  // Only the path is compared; a query or fragment has no effect on this form.
  std::string_view path = g_uri_get_path(uri);
  if (path.empty()) path = "/";
  return matches(compile(pattern.path, Dialect::Path), path);
}

}  // namespace

PathVariables path_variables(const AppPaths& paths) {
  PathVariables vars;
  const auto put = [&vars](const char* name, const char* dir) {
    // A folder the system does not define is null and gets no entry, so patterns naming it match
    // nothing. Links are resolved because the paths compared later are canonical.
    if (dir && *dir) vars.emplace(name, canonical_dir(dir));
  };
  put("$APPCACHE", paths.cache_dir.c_str());
  put("$APPCONFIG", paths.config_dir.c_str());
  put("$APPDATA", paths.data_dir.c_str());
  put("$APPLOCALDATA", paths.local_data_dir.c_str());
  put("$APPLOG", paths.log_dir.c_str());
  put("$HOME", g_get_home_dir());
  put("$TEMP", g_get_tmp_dir());
  put("$CACHE", g_get_user_cache_dir());
  put("$CONFIG", g_get_user_config_dir());
  put("$DATA", g_get_user_data_dir());
  put("$LOCALDATA", g_get_user_data_dir());
  put("$RUNTIME", g_get_user_runtime_dir());
  put("$DESKTOP", g_get_user_special_dir(G_USER_DIRECTORY_DESKTOP));
  put("$DOCUMENT", g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS));
  put("$DOWNLOAD", g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD));
  put("$AUDIO", g_get_user_special_dir(G_USER_DIRECTORY_MUSIC));
  put("$PICTURE", g_get_user_special_dir(G_USER_DIRECTORY_PICTURES));
  put("$PUBLIC", g_get_user_special_dir(G_USER_DIRECTORY_PUBLIC_SHARE));
  put("$TEMPLATE", g_get_user_special_dir(G_USER_DIRECTORY_TEMPLATES));
  put("$VIDEO", g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS));
  return vars;
}

bool path_pattern_match(std::string_view pattern, std::string_view canonical_path, const PathVariables& vars) {
  if (!is_canonical_absolute(canonical_path)) return false;
  if (pattern.empty() || pattern.front() != '$') return matches(compile(pattern, Dialect::Path), canonical_path);

  // "$NAME" up to the first "/": its value must be a literal prefix of the
  // path, and the rest of the pattern matches the rest of the path.
  const auto slash = pattern.find('/');
  const auto var = vars.find(pattern.substr(0, slash));
  if (var == vars.end()) return false;
  const std::string dir = without_trailing_slash(var->second);
  if (dir.empty() || dir.front() != '/') return false;
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : pattern.substr(slash);
  // With the root as value, "$X/**" must read as "/**", not "//**".
  const std::string_view prefix = dir == "/" ? std::string_view() : std::string_view(dir);
  if (canonical_path.substr(0, prefix.size()) != prefix) return false;
  std::string_view remaining = canonical_path.substr(prefix.size());
  // A bare "$X" whose value is the root leaves an empty glob but "/" as remaining text, so the
  // matcher would refuse the root itself.
  if (prefix.empty() && rest.empty()) return canonical_path == "/";
  return matches(compile(rest, Dialect::Path), remaining);
}

bool path_allowed(const ScopeSet& scope, std::string_view canonical_path, const PathVariables& vars) {
  if (!is_canonical_absolute(canonical_path)) return false;
  const auto hit = [&](const std::string& pattern) { return path_pattern_match(pattern, canonical_path, vars); };
  // With no allow hit the answer is false, so an empty allow list admits nothing.
  return any_value(scope.allow, "path", hit) && !any_value(scope.deny, "path", hit);
}

// Not the opposite of path_allowed: a path that no pattern names is neither allowed nor denied. A
// path that is not canonical counts as denied here and as not allowed there, so both lead to
// refusal.
bool path_denied(const ScopeSet& scope, std::string_view canonical_path, const PathVariables& vars) {
  if (!is_canonical_absolute(canonical_path)) return true;
  return any_value(scope.deny, "path",
                   [&](const std::string& pattern) { return path_pattern_match(pattern, canonical_path, vars); });
}

bool url_pattern_match(std::string_view pattern, std::string_view url) {
  const auto parsed = parse_pattern(pattern);
  if (!parsed) return false;
  const GUriPtr uri = parse_url(url);
  return uri && pattern_matches_uri(*parsed, uri.get());
}

bool url_allowed(const ScopeSet& scope, std::string_view url) {
  // The URL is parsed once and reused for all patterns, which are parsed again on each call.
  const GUriPtr uri = parse_url(url);
  if (!uri) return false;
  const auto hit = [&](const std::string& text) {
    const auto pattern = parse_pattern(text);
    return pattern && pattern_matches_uri(*pattern, uri.get());
  };
  return any_value(scope.allow, "url", hit) && !any_value(scope.deny, "url", hit);
}

}  // namespace shell
