// Path and URL patterns of command scopes.
#include "shell/scope_match.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>

namespace {

using shell::json;
using shell::ScopeSet;

// ---- paths --------------------------------------------------------------

const shell::PathVariables kVars = {
    {"$APPCACHE", "/cache/app"}, {"$HOME", "/home/u/"}, {"$ROOT", "/"}, {"$ODD", "/data/a*b"}, {"$RELATIVE", "rel"}};

// One row: a pattern, a path and whether they match. The variables come from kVars, which is the
// same for the whole table.
struct PathCase {
  const char* pattern;
  const char* path;
  bool expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing row would be shown as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.pattern << " vs " << c.path; }

class PathPattern : public testing::TestWithParam<PathCase> {};

TEST_P(PathPattern, Matches) {
  const PathCase& c = GetParam();
  EXPECT_EQ(shell::path_pattern_match(c.pattern, c.path, kVars), c.expected) << c.pattern << " vs " << c.path;
  // The same row is checked a second time as the sole allow entry of a scope with an empty deny
  // list. The two answers must agree, so the scope check can neither widen nor narrow what the
  // pattern matcher says.
  const ScopeSet scope{{json{{"path", c.pattern}}}, {}};
  EXPECT_EQ(shell::path_allowed(scope, c.path, kVars), c.expected) << c.pattern << " vs " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathPattern,
    testing::Values(
        // Inside the variable's directory, at any depth.
        PathCase{"$APPCACHE/**", "/cache/app/halvoren-open/report.pdf", true},
        PathCase{"$APPCACHE/**", "/cache/app/a", true}, PathCase{"$APPCACHE/**", "/cache/app", false},
        // A sibling that merely shares the prefix is outside.
        PathCase{"$APPCACHE/**", "/cache/app-evil/x", false}, PathCase{"$APPCACHE/**", "/cache/appx", false},
        // Paths that are not canonical are refused outright, even by "**".
        PathCase{"$APPCACHE/**", "/cache/app/../x", false}, PathCase{"$APPCACHE/**", "/cache/app/./x", false},
        PathCase{"**", "/etc/../etc/passwd", false}, PathCase{"**", "/a//b", false}, PathCase{"**", "/a/", false},
        PathCase{"**", "relative/file", false}, PathCase{"**", "", false},
        // "**" admits every canonical path; "*" stays within one segment.
        PathCase{"**", "/etc/passwd", true}, PathCase{"**", "/", true}, PathCase{"$HOME/*", "/home/u/notes.txt", true},
        PathCase{"$HOME/*", "/home/u/dir/notes.txt", false}, PathCase{"$HOME/*.txt", "/home/u/notes.txt", true},
        PathCase{"$HOME/*.txt", "/home/u/notes.txt.sh", false},
        PathCase{"$HOME/**/*.txt", "/home/u/a/b/notes.txt", true}, PathCase{"$HOME", "/home/u", true},
        PathCase{"$ROOT/**", "/anything/here", true},
        // A variable's value is literal text, not a glob.
        PathCase{"$ODD/**", "/data/a*b/f", true}, PathCase{"$ODD/**", "/data/axxb/f", false},
        // Unknown variables, names that only start like a known one and
        // relative values match nothing.
        PathCase{"$UNKNOWN/**", "/cache/app/x", false}, PathCase{"$APPCACHEX/**", "/cache/app/x", false},
        PathCase{"$RELATIVE/**", "/rel/x", false},
        // Without a leading variable the pattern is taken as written.
        PathCase{"/cache/app/**", "/cache/app/x", true}, PathCase{"/cache/app/**", "/cache/app-evil", false}));

TEST(PathAllowed, DenyWinsAndOnlyPathValuesCount) {
  // The first list allows, the second denies. The URL entry in the allow list must have no effect
  // on paths, and the denied folder lies inside the allowed one, so a path there matches both
  // lists.
  const ScopeSet scope{{json{{"url", "https://**"}}, json{{"path", "$HOME/**"}}}, {json{{"path", "$HOME/.ssh/**"}}}};
  EXPECT_TRUE(shell::path_allowed(scope, "/home/u/photo.jpg", kVars));
  EXPECT_FALSE(shell::path_allowed(scope, "/home/u/.ssh/id_ed25519", kVars));
  EXPECT_FALSE(shell::path_allowed(scope, "/etc/passwd", kVars));
  // An empty scope permits nothing: access needs a matching allow entry, not just the absence of a
  // deny.
  EXPECT_FALSE(shell::path_allowed(ScopeSet{}, "/home/u/photo.jpg", kVars));
  // Malformed scope values are ignored, not taken as "allow".
  const ScopeSet junk{{json("**"), json{{"path", 5}}, json::array()}, {}};
  // The three values are a bare string, an object whose path is a number, and an empty array. The
  // string is the telling one, since "**" would admit this path if it were read as a pattern.
  EXPECT_FALSE(shell::path_allowed(junk, "/home/u/photo.jpg", kVars));
}

// Variables resolve symbolic links, so canonical paths under a linked cache
// directory still match.
TEST(PathVariables, ResolveLinksOfExistingAncestors) {
  // A writable array and not a string constant, because g_mkdtemp replaces the X characters in
  // place.
  char tmpl[] = "/tmp/scope_match_XXXXXX";
  ASSERT_NE(g_mkdtemp(tmpl), nullptr);
  const std::string base = tmpl;
  ASSERT_EQ(g_mkdir(std::string(base + "/real").c_str(), 0700), 0);
  // The target is relative, so it is resolved from the folder that holds the link and points to
  // base + "/real".
  ASSERT_EQ(symlink("real", std::string(base + "/link").c_str()), 0);

  shell::AppPaths paths;
  // Resolving the full path would fail because its last part is missing. The existing ancestor
  // "/link" is resolved to "/real" instead, and "app-cache" is appended unchanged.
  paths.cache_dir = base + "/link/app-cache";  // does not exist yet
  const shell::PathVariables vars = shell::path_variables(paths);
  EXPECT_EQ(vars.at("$APPCACHE"), base + "/real/app-cache");
  // Only cache_dir was filled in, yet the other variables are still present in the map.
  EXPECT_TRUE(vars.count("$HOME"));
  EXPECT_TRUE(vars.count("$TEMP"));
  // Checks the use of the value: a caller that passes a canonical path never mentions the link, so
  // the variable has to hold the resolved form or nothing under the cache folder would match.
  EXPECT_TRUE(shell::path_pattern_match("$APPCACHE/**", base + "/real/app-cache/f", vars));

  // The link and the folder go first, since g_rmdir removes only empty directories. Nothing has to
  // be deleted inside "real", because looking up the variables does not create the cache folder.
  g_unlink(std::string(base + "/link").c_str());
  g_rmdir(std::string(base + "/real").c_str());
  g_rmdir(base.c_str());
}

// ---- URLs ---------------------------------------------------------------

struct UrlCase {
  // One row: a pattern, a URL and whether they match. Unlike the path table it takes no variables.
  const char* pattern;
  const char* url;
  bool expected;
};

// Lets a failing row show its pattern and URL in readable form.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.pattern << " vs " << c.url; }

class UrlPattern : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlPattern, Matches) {
  const UrlCase& c = GetParam();
  EXPECT_EQ(shell::url_pattern_match(c.pattern, c.url), c.expected) << c.pattern << " vs " << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    CatchAlls, UrlPattern,
    testing::Values(
        UrlCase{"https://**", "https://anything.example/deep/path?q=1#frag", true},
        UrlCase{"https://**", "HTTPS://Example.COM", true}, UrlCase{"https://**", "https://10.0.0.1:4443/", true},
        UrlCase{"https://**", "http://example.com/", false}, UrlCase{"http://**", "http://127.0.0.1:9999/a/b", true},
        UrlCase{"http://**", "http:///no-host", false}, UrlCase{"http://**", "http:/no-authority", false},
        // The opener's "scheme://*" admits every URL of the scheme too.
        UrlCase{"http://*", "http://example.com/a/b?c=d", true},
        UrlCase{"https://*", "https://example.com:8443/a/b", true},
        UrlCase{"mailto:*", "mailto:someone@example.org?subject=Hi", true},
        UrlCase{"tel:*", "tel:+82-10-1234-5678", true}, UrlCase{"mailto:*", "https://example.org/", false},
        // Other schemes and texts that are no URL.
        UrlCase{"https://**", "file:///etc/passwd", false}, UrlCase{"http://*", "javascript:alert(1)", false},
        UrlCase{"http://**", "ftp://x", false}, UrlCase{"https://**", "not a url", false},
        UrlCase{"https://**", "", false}, UrlCase{"http://**", "http://[::1", false}));

// "*." stands for one or more labels before the fixed suffix, so "a." and "a.b." match while the
// bare "example.com" and the empty label in ".example.com" do not. The suffix has to begin at a
// dot and end the host, which rules out "evilexample.com" and "a.example.com.evil.net". A pattern
// without a port means the default port of its scheme: ":443" is the same as none for https, and
// ":8443" is refused.
INSTANTIATE_TEST_SUITE_P(Hosts, UrlPattern,
                         testing::Values(UrlCase{"https://*.example.com/**", "https://a.example.com/x", true},
                                         UrlCase{"https://*.example.com/**", "https://a.b.example.com/", true},
                                         UrlCase{"https://*.example.com/**", "https://A.Example.COM/x", true},
                                         UrlCase{"https://*.example.com/**", "https://a.example.com", true},
                                         UrlCase{"https://*.example.com/**", "https://a.example.com:443/", true},
                                         UrlCase{"https://*.example.com/**", "https://example.com/", false},
                                         UrlCase{"https://*.example.com/**", "https://.example.com/", false},
                                         UrlCase{"https://*.example.com/**", "https://evilexample.com/", false},
                                         UrlCase{"https://*.example.com/**", "https://a.example.com.evil.net/", false},
                                         UrlCase{"https://*.example.com/**", "https://a.example.com:8443/", false},
                                         UrlCase{"https://*.example.com/**", "http://a.example.com/", false},
                                         // The real host counts, not what the user-info pretends.
                                         UrlCase{"https://*.example.com/**", "https://a.example.com@evil.net/", false},
                                         UrlCase{"https://api.example.com/**", "https://api.example.com/v1", true},
                                         UrlCase{"https://api.example.com/**", "https://api.example.com.evil.net/v1",
                                                 false}));

INSTANTIATE_TEST_SUITE_P(
    PortsAndPaths, UrlPattern,
    testing::Values(UrlCase{"http://127.0.0.1:8080/**", "http://127.0.0.1:8080/api/v1/users/me", true},
                    UrlCase{"http://127.0.0.1:8080/**", "http://127.0.0.1:8080", true},
                    UrlCase{"http://127.0.0.1:8080/**", "http://127.0.0.1:8081/", false},
                    UrlCase{"http://127.0.0.1:8080/**", "http://127.0.0.1/", false},
                    UrlCase{"http://127.0.0.1:8080/**", "https://127.0.0.1:8080/", false},
                    UrlCase{"http://example.com/**", "http://example.com:80/x", true},
                    UrlCase{"http://[::1]:8080/**", "http://[::1]:8080/x", true},
                    UrlCase{"https://example.com/api/*", "https://example.com/api/users", true},
                    UrlCase{"https://example.com/api/*", "https://example.com/api/users/1", false},
                    UrlCase{"https://example.com/api/**", "https://example.com/api/users/1?x=/y", true},
                    // Dot segments are resolved before the path is matched;
                    // an encoded "/" is no separator.
                    UrlCase{"https://example.com/api/**", "https://example.com/api/../admin", false},
                    UrlCase{"https://example.com/api/*", "https://example.com/api/a%2Fb", true},
                    UrlCase{"https://example.com", "https://example.com/", true},
                    UrlCase{"https://example.com", "https://example.com/x", false},
                    // Broken patterns match nothing.
                    UrlCase{"https://example.com:99x/**", "https://example.com/", false},
                    UrlCase{"example.com/**", "https://example.com/", false},
                    UrlCase{"https:///**", "https://example.com/", false}));

TEST(UrlAllowed, DenyWinsAndOnlyUrlValuesCount) {
  // The path entry "**" would admit everything if it were applied to URLs. The refused http
  // address below shows that it is not.
  const ScopeSet scope{{json{{"path", "**"}}, json{{"url", "https://**"}}}, {json{{"url", "https://*.evil.net/**"}}}};
  EXPECT_TRUE(shell::url_allowed(scope, "https://example.org/"));
  EXPECT_FALSE(shell::url_allowed(scope, "https://cdn.evil.net/x"));
  EXPECT_FALSE(shell::url_allowed(scope, "http://example.org/"));
  EXPECT_FALSE(shell::url_allowed(ScopeSet{}, "https://example.org/"));
  // Text that does not parse as a URL matches no allow entry, so it is refused like an unlisted
  // address.
  EXPECT_FALSE(shell::url_allowed(scope, "::not a url::"));
}

}  // namespace
