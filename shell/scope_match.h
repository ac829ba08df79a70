// Matching paths and URLs against the allow and deny values of a command's
// scope (ScopeSet, handed to the handler by the grant check).
//
// Scope values are maps with one key: {"path": <path pattern>} or
// {"url": <URL pattern>}. path_allowed looks only at "path" values and
// url_allowed only at "url" values, so one merged scope may carry both.
// A path or URL is allowed when some allow value matches it and no deny
// value does.
//
// Path patterns
//   "**"               any run of characters, "/" included
//   "*"                any run of characters within one path segment
//   "$APPCACHE/..."    a leading directory variable, replaced by its value
//                      from the PathVariables map; the value is taken
//                      literally (a "*" in a directory name is no wildcard).
//                      An unknown variable matches nothing.
//
// URL patterns
//   "mailto:*"                  scheme, then a glob over the rest of the URL
//                               ("*" any run of characters)
//   "https://**", "http://*"    a lone "*" or "**" after "scheme://": every
//                               URL of that scheme that has a host
//   "https://*.example.com/**"  scheme, host, optional port, path glob:
//     - the scheme is compared without regard to case;
//     - in the host, "*" stands for one or more characters, so
//       "*.example.com" admits "a.example.com" and "a.b.example.com" but
//       not "example.com" or "evilexample.com"; hosts compare without case;
//     - the port must equal the pattern's (the scheme's default when the
//       pattern or the URL names none);
//     - the path glob works like a path pattern ("**" crosses "/", "*" does
//       not); a pattern without a path admits only "/". Query and fragment
//       are not part of the match.
//   The URL is parsed (GUri) and matched part by part, so user-info tricks
//   such as "https://trusted.example@evil.net/" are judged by their real
//   host. A URL that does not parse is refused.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "shell/app_paths.h"
#include "shell/command.h"

namespace shell {

// Directory variables by name, "$" included: {"$APPCACHE", "/home/u/.cache/<id>"}.
using PathVariables = std::map<std::string, std::string, std::less<>>;

// The variables of this user and application: $APPCACHE, $APPCONFIG,
// $APPDATA, $APPLOCALDATA, $APPLOG, $HOME, $TEMP, $CACHE, $CONFIG, $DATA,
// $LOCALDATA, $RUNTIME and the user directories that are set ($DESKTOP,
// $DOCUMENT, $DOWNLOAD, $AUDIO, $PICTURE, $PUBLIC, $TEMPLATE, $VIDEO).
// Values are canonical (symbolic links of existing ancestors resolved), so
// they compare with canonical paths.
PathVariables path_variables(const AppPaths& paths);

// Whether one path pattern matches a canonical absolute path.
bool path_pattern_match(std::string_view pattern, std::string_view canonical_path, const PathVariables& vars);

// Whether the scope admits the path.
//
// The path must already be canonical and absolute: callers resolve it first
// (realpath for an existing file; realpath of the parent directory plus the
// final name for a file about to be created), so that neither symbolic links
// nor "." and ".." can lead out of the scope. A path that is not in that form
// (relative, with ".", ".." or empty segments, or with a NUL) is refused
// outright.
bool path_allowed(const ScopeSet& scope, std::string_view canonical_path, const PathVariables& vars);

// Whether some deny value of the scope matches the canonical path (or the
// path is not canonical and absolute).
bool path_denied(const ScopeSet& scope, std::string_view canonical_path, const PathVariables& vars);

// Whether one URL pattern matches a URL.
bool url_pattern_match(std::string_view pattern, std::string_view url);

// Whether the scope admits the URL.
bool url_allowed(const ScopeSet& scope, std::string_view url);

}  // namespace shell
