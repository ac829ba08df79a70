// The grant check and the program's grant table.
#include "shell/grants.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "context/grant_table.h"
#include "context/server_origins.h"
#include "shell/scope_match.h"

namespace {

using shell::json;
using shell::ScopeSet;

// ---- glob ---------------------------------------------------------------

struct GlobCase {
  const char* pattern;
  const char* text;
  bool expected;
};

// gtest finds this by argument-dependent lookup; without it a failing case would show only the raw
// bytes of the struct.
void PrintTo(const GlobCase& c, std::ostream* os) { *os << c.pattern << " vs " << c.text; }

class GlobMatch : public testing::TestWithParam<GlobCase> {};

TEST_P(GlobMatch, WholeLabel) {
  const GlobCase& c = GetParam();
  EXPECT_EQ(shell::glob_match(c.pattern, c.text), c.expected) << c.pattern << " vs " << c.text;
}

// A star may stand for nothing, so gallery-* takes gallery-, but the hyphen is literal and gallery
// fails. For *ab against aab, an empty star lets a match and then b meets the second a, so the
// star has to grow by one character before the rest is tried again.
INSTANTIATE_TEST_SUITE_P(Labels, GlobMatch,
                         testing::Values(GlobCase{"gallery-*", "gallery-1700000000000", true},
                                         GlobCase{"gallery-*", "gallery-", true},
                                         GlobCase{"gallery-*", "gallery", false},
                                         GlobCase{"gallery-*", "xgallery-1", false}, GlobCase{"main", "main", true},
                                         GlobCase{"main", "mainx", false}, GlobCase{"main", "xmain", false},
                                         GlobCase{"main", "", false}, GlobCase{"", "", true}, GlobCase{"*", "", true},
                                         GlobCase{"*", "anything", true},
                                         // The first "*" must give back characters for the rest to match.
                                         GlobCase{"*a*b", "aaab", true}, GlobCase{"*ab", "aab", true},
                                         GlobCase{"a*b*c", "abxbc", true}, GlobCase{"a*b*c", "abxbd", false}));

TEST(ExtensionOf, NamesTheFamily) {
  EXPECT_EQ(shell::extension_of("plugin:fs|read"), "fs");
  EXPECT_EQ(shell::extension_of("plugin:window-state|restore_state"), "window-state");
  EXPECT_EQ(shell::extension_of("plugin:fs"), "");
  EXPECT_EQ(shell::extension_of("fs|read"), "");
  EXPECT_EQ(shell::extension_of("open_cache_dir"), "");
}

TEST(AclRefusal, Text) {
  EXPECT_EQ(shell::acl_refusal("plugin:fs|rename"), "Command plugin:fs|rename not allowed by ACL");
}

// ---- the access decision on a small table -------------------------------

class AccessDecision : public testing::Test {
 protected:
  // An entry's scope number is a key into table.scopes, while global_scopes is keyed by family. No
  // command here belongs to family y, so its pattern could reach a result only if the wrong
  // family's scope were merged.
  void SetUp() override {
    shell::GrantEntry main_only;
    main_only.windows = {"main"};
    main_only.scope = 1;
    shell::GrantEntry gallery;
    gallery.windows = {"gallery-*"};
    gallery.scope = 2;
    table.commands["plugin:x|run"] = {main_only, gallery};
    table.commands["plugin:x|denied"] = {main_only};
    table.scopes[1] = ScopeSet{{json{{"path", "/one/**"}}}, {json{{"path", "/one/secret/**"}}}};
    table.scopes[2] = ScopeSet{{json{{"path", "/two/**"}}}, {}};
    table.global_scopes["x"] = ScopeSet{{json{{"path", "/global/**"}}}, {}};
    table.global_scopes["y"] = ScopeSet{{json{{"path", "/other/**"}}}, {}};
    // The same command is granted to main above, so its refusal can come only from this list,
    // which outranks a grant.
    table.denied = {"plugin:x|denied"};
  }

  shell::GrantTable table;
};

// Both labels call the same command and each matches one of its two entries. The result holds that
// entry's scope first and the family's global scope after it, and the vectors compare in order.
// The other window's entry adds nothing, not even its deny list.
TEST_F(AccessDecision, MergesOnlyTheKeptEntriesAndTheGlobalScope) {
  const auto main = shell::check_access(table, "plugin:x|run", "main", true);
  ASSERT_TRUE(main);
  EXPECT_EQ(main->allow, (std::vector<json>{{{"path", "/one/**"}}, {{"path", "/global/**"}}}));
  EXPECT_EQ(main->deny, (std::vector<json>{{{"path", "/one/secret/**"}}}));

  const auto gallery = shell::check_access(table, "plugin:x|run", "gallery-5", true);
  ASSERT_TRUE(gallery);
  EXPECT_EQ(gallery->allow, (std::vector<json>{{{"path", "/two/**"}}, {{"path", "/global/**"}}}));
  EXPECT_TRUE(gallery->deny.empty());
}

// Each call fails for one reason: a label no entry names, a page that is not local, a key the
// table lacks, and a key both granted and denied. A refusal is an empty result, unlike a scope
// with empty lists, which still means permission.
TEST_F(AccessDecision, Refusals) {
  EXPECT_FALSE(shell::check_access(table, "plugin:x|run", "fulltext", true));
  EXPECT_FALSE(shell::check_access(table, "plugin:x|run", "main", false));
  EXPECT_FALSE(shell::check_access(table, "plugin:x|missing", "main", true));
  EXPECT_FALSE(shell::check_access(table, "plugin:x|denied", "main", true));
}

// ---- the program's table ------------------------------------------------

const shell::GrantTable& table() {
  // Built on the first call and shared from then on, so references into it stay valid. The first
  // call comes while gtest registers the parameterised tests below, before a test body runs.
  static const shell::GrantTable t = halvoren::halvoren_grant_table();
  return t;
}

// Peer connections (calls and meetings) belong to the main window alone.
bool main_window_only(const std::string& key) { return shell::extension_of(key) == "rtc"; }

// Splits the table's keys in two: by default those granted to all the program's windows, with true
// those of the main window alone. By the counts expected here that is 181 - 19 = 162 and 19.
std::vector<std::string> granted_keys(bool main_only = false) {
  std::vector<std::string> keys;
  for (const auto& [key, entries] : table().commands)
    if (main_window_only(key) == main_only) keys.push_back(key);
  return keys;
}

// The counts are exact, so granting or dropping a command means changing them here. A size of 2
// means that two entries grant the same command.
TEST(GrantTable, Shape) {
  EXPECT_EQ(table().commands.size(), 181u);
  EXPECT_TRUE(table().denied.empty());
  EXPECT_EQ(table().commands.at("plugin:fs|exists").size(), 2u);
  EXPECT_EQ(table().commands.at("plugin:tray|new").size(), 2u);
  EXPECT_EQ(table().commands.at("plugin:window|is_focused").size(), 2u);
  for (const auto& [key, entries] : table().commands)
    for (const shell::GrantEntry& entry : entries) {
      EXPECT_TRUE(entry.local) << key;
      const std::vector<std::string> windows = main_window_only(key)
                                                   ? std::vector<std::string>{"main"}
                                                   : std::vector<std::string>{"main", "gallery-*", "fulltext"};
      EXPECT_EQ(entry.windows, windows) << key;
      EXPECT_TRUE(entry.webviews.empty()) << key;
    }
  std::set<std::string> families;
  for (const auto& [key, entries] : table().commands) families.insert(shell::extension_of(key));
  EXPECT_EQ(families.size(), 22u);
}

// Each of the program's own folders, itself and everything below it.
const std::vector<json> kAppFolders = {
    {{"path", "$APPCONFIG"}},    {{"path", "$APPCONFIG/**"}},    {{"path", "$APPDATA"}},  {{"path", "$APPDATA/**"}},
    {{"path", "$APPLOCALDATA"}}, {{"path", "$APPLOCALDATA/**"}}, {{"path", "$APPCACHE"}}, {{"path", "$APPCACHE/**"}},
    {{"path", "$APPLOG"}},       {{"path", "$APPLOG/**"}}};

const std::vector<json> kOpenerGlobals = {
    {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};

// The allow list every command of the key's family runs with.
std::vector<json> expected_allow(const std::string& key) {
  // The allow lists are compared element by element, so order and repeats matter. A command with
  // two entries, such as plugin:fs|exists, still has to end up with the ten folder patterns once.
  // Other families are expected to have an empty list.
  const std::string family = shell::extension_of(key);
  if (family == "fs") return kAppFolders;
  if (family == "opener") {
    std::vector<json> allow;
    // The command's own pattern goes first, because check_access puts entry scopes before the
    // global scope.
    if (key == "plugin:opener|open_path") allow.push_back({{"path", "$APPCACHE/**"}});
    allow.insert(allow.end(), kOpenerGlobals.begin(), kOpenerGlobals.end());
    return allow;
  }
  // Taken from the table itself, so this shows only that the http commands agree; the HttpScopes
  // test below checks what the list holds.
  if (family == "http") return table().scopes.at(2).allow;
  return {};
}

class GrantedCommand : public testing::TestWithParam<std::string> {};

// One label for each of the three window patterns. The check on scope has to be fatal, since the
// lines after it read through the result.
TEST_P(GrantedCommand, EveryProgramWindowWithItsFamilysScope) {
  const std::string& key = GetParam();
  for (const char* label : {"main", "gallery-1700000000000", "fulltext"}) {
    const auto scope = shell::check_access(table(), key, label, true);
    ASSERT_TRUE(scope) << key << " from " << label;
    EXPECT_EQ(scope->allow, expected_allow(key)) << key << " from " << label;
    EXPECT_TRUE(scope->deny.empty()) << key;
  }
}

// The labels are near misses: gallery lacks the hyphen, mainx and fulltext-2 carry a tail, and an
// empty label must match nothing. The last check uses a granted label, so only the false local
// flag can refuse it.
TEST_P(GrantedCommand, NoOtherWindowAndNoRemotePage) {
  const std::string& key = GetParam();
  for (const char* label : {"gallery", "mainx", "fulltext-2", "settings", ""})
    EXPECT_FALSE(shell::check_access(table(), key, label, true)) << key << " from '" << label << "'";
  EXPECT_FALSE(shell::check_access(table(), key, "main", false)) << key;
}

INSTANTIATE_TEST_SUITE_P(All, GrantedCommand, testing::ValuesIn(granted_keys()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // gtest accepts only letters, digits and underscores here, so
                           // plugin:fs|read_file becomes plugin_fs_read_file. Names must also be
                           // unique: two keys that differ only in punctuation would clash.
                           std::string name;
                           // isalnum is undefined for negative values, which a plain char may
                           // hold, hence the cast.
                           for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(GrantTable, PeerConnectionsOnlyFromTheMainWindow) {
  const auto keys = granted_keys(true);
  // The fatal count also keeps an empty list from passing, as the loop would then check nothing.
  ASSERT_EQ(keys.size(), 19u);
  for (const auto& key : keys) {
    EXPECT_TRUE(shell::check_access(table(), key, "main", true)) << key;
    for (const char* label : {"gallery-1700000000000", "fulltext", "settings"})
      EXPECT_FALSE(shell::check_access(table(), key, label, true)) << key << " from " << label;
    EXPECT_FALSE(shell::check_access(table(), key, "main", false)) << key;
  }
}

// The fs family has grants, but permission goes by the whole key: a known family is not enough,
// and plugin:fs| with nothing after the bar is refused too.
TEST(GrantTable, UngrantedCommandsAreRefusedForEveryWindow) {
  for (const char* key : {"plugin:fs|rename", "plugin:fs|write_text_file", "plugin:shell|execute", "plugin:fs|"})
    for (const char* label : {"main", "gallery-1700000000000", "fulltext"})
      EXPECT_FALSE(shell::check_access(table(), key, label, true)) << key << " from " << label;
}

TEST(GrantTable, HttpScopesAreFiveIdenticalListsEndingInTheCatchAlls) {
  const std::vector<json>& allow = table().scopes.at(2).allow;
  ASSERT_EQ(allow.size(), 9u);
  EXPECT_EQ(allow[1], json({{"url", "http://127.0.0.1:8080/**"}}));
  EXPECT_EQ(allow[3], json({{"url", "http://127.0.0.1:9100/**"}}));
  EXPECT_EQ(allow[7], json({{"url", "https://**"}}));
  EXPECT_EQ(allow[8], json({{"url", "http://**"}}));
  const std::vector<std::pair<std::string, int>> commands = {{"plugin:http|fetch", 2},
                                                             {"plugin:http|fetch_cancel", 3},
                                                             {"plugin:http|fetch_send", 4},
                                                             {"plugin:http|fetch_read_body", 5},
                                                             {"plugin:http|fetch_cancel_body", 6}};
  // Each command has a scope number of its own, 2 to 6, although the lists are equal, so a change
  // to one list has to be made in all five.
  for (const auto& [key, number] : commands) {
    EXPECT_EQ(table().commands.at(key).front().scope, number) << key;
    EXPECT_EQ(table().scopes.at(number).allow, allow) << number;
  }
}

// What the merged scopes admit, checked with the matchers the extensions use.
TEST(GrantTable, MergedScopesAdmitWhatTheyShould) {
  const auto fetch = shell::check_access(table(), "plugin:http|fetch", "main", true);
  ASSERT_TRUE(fetch);
  // The two catch-alls at the end of the list let any host, port and query through; the addresses
  // refused below have other schemes.
  for (const char* url : {"https://example.org/any/path?q=1", "http://10.1.2.3:5555/x", "https://api.halvoren.net/"})
    EXPECT_TRUE(shell::url_allowed(*fetch, url)) << url;
  for (const char* url : {"ftp://example.org/", "file:///etc/passwd", "javascript:alert(1)"})
    EXPECT_FALSE(shell::url_allowed(*fetch, url)) << url;

  const auto open_url = shell::check_access(table(), "plugin:opener|open_url", "fulltext", true);
  ASSERT_TRUE(open_url);
  for (const char* url : {"mailto:someone@example.org", "tel:+82101234", "https://example.org/a/b?c#d",
                          "http://example.org:8000/deep/path"})
    EXPECT_TRUE(shell::url_allowed(*open_url, url)) << url;
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "halvoren://i/abc", "sms:123"})
    EXPECT_FALSE(shell::url_allowed(*open_url, url)) << url;

  const auto open_path = shell::check_access(table(), "plugin:opener|open_path", "main", true);
  ASSERT_TRUE(open_path);
  const shell::PathVariables vars = {{"$APPCACHE", "/home/u/.cache/app"}};
  EXPECT_TRUE(shell::path_allowed(*open_path, "/home/u/.cache/app/halvoren-open/a.pdf", vars));
  EXPECT_FALSE(shell::path_allowed(*open_path, "/home/u/Documents/a.pdf", vars));
  EXPECT_FALSE(shell::path_allowed(*open_path, "/home/u/.cache/app-other/a.pdf", vars));
}

TEST(GrantTable, FileScopeHoldsTheProgramsFoldersOnly) {
  const auto read = shell::check_access(table(), "plugin:fs|read_file", "main", true);
  ASSERT_TRUE(read);
  // $HOME and $DOWNLOAD have values too, so the refusals below cannot be put down to an unknown
  // variable.
  const shell::PathVariables vars = {{"$APPCACHE", "/home/u/.cache/app"},
                                     {"$APPCONFIG", "/home/u/.config/app"},
                                     {"$APPDATA", "/home/u/.local/share/app"},
                                     {"$APPLOCALDATA", "/home/u/.local/share/app"},
                                     {"$APPLOG", "/home/u/.local/state/app/logs"},
                                     {"$HOME", "/home/u"},
                                     {"$DOWNLOAD", "/home/u/Downloads"}};
  for (const char* path : {"/home/u/.cache/app", "/home/u/.cache/app/halvoren-open/a1/report.pdf",
                           "/home/u/.cache/app/video_out/1700000000000_abc123.mp4", "/home/u/.config/app/halvoren.db",
                           "/home/u/.local/share/app/probe/note.txt", "/home/u/.local/state/app/logs/app.log"})
    EXPECT_TRUE(shell::path_allowed(*read, path, vars)) << path;
  for (const char* path :
       {"/etc/passwd", "/home/u/.local/share/keyrings/login.keyring", "/home/u/.bashrc", "/home/u/Downloads/a.pdf",
        "/home/u/.cache/app-other/x", "/home/u/.config/other/x", "/", "/tmp/x"})
    EXPECT_FALSE(shell::path_allowed(*read, path, vars)) << path;
}

struct OriginCase {
  const char* url;
  const char* pattern;
};

void PrintTo(const OriginCase& c, std::ostream* os) { *os << c.url; }

class ServerOrigin : public testing::TestWithParam<OriginCase> {};

TEST_P(ServerOrigin, CoversEveryPathOfTheOrigin) {
  EXPECT_EQ(halvoren::origin_pattern(GetParam().url), GetParam().pattern);
}

// A trailing slash is not doubled, and template fields vanish with the path they stand in. In the
// last case no slash follows the port, so the origin has to end at the question mark: 8443 stays,
// ?q#f goes.
INSTANTIATE_TEST_SUITE_P(
    Table, ServerOrigin,
    testing::Values(OriginCase{"http://127.0.0.1:8080", "http://127.0.0.1:8080/**"},
                    OriginCase{"http://127.0.0.1:9100/", "http://127.0.0.1:9100/**"},
                    OriginCase{"http://127.0.0.1:8084/api/desktop-update/{{target}}/{{arch}}/{{current_version}}",
                               "http://127.0.0.1:8084/**"},
                    OriginCase{"https://*.objects.halvoren.net/**", "https://*.objects.halvoren.net/**"},
                    OriginCase{"https://a.example:8443?q#f", "https://a.example:8443/**"}));

}  // namespace
