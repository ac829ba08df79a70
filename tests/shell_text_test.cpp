// Texts the shell builds for the page: event scripts, the bridge script,
// versions and origins.
#include <gtest/gtest.h>

#include <ostream>

#include "shell/bridge.h"
#include "shell/config.h"
#include "shell/event_script.h"
#include "shell/page_protocol.h"

namespace {

// The event name tries to close the string and the call around it, and the payload adds a closing
// script tag, a line separator, both quote kinds and a Korean letter.
TEST(EventScript, PayloadCannotBreakOutOfTheCall) {
  const std::string script = shell::event_script("x\");alert(1);//", {{"text", "</script>\u2028\"'한"}});
  EXPECT_EQ(script.find("x\");"), std::string::npos);  // the quote stays escaped
  EXPECT_NE(script.find("\\u2028"), std::string::npos);
  EXPECT_NE(script.find("\\ud55c"), std::string::npos);  // non-ASCII escaped
  // rfind at position 0 is a prefix check: the script must start with the guard, so a page without
  // the internals object skips the call.
  EXPECT_EQ(script.rfind("window.__SHELL_INTERNALS__&&", 0), 0u);
}

TEST(BridgeScript, LabelIsAStringLiteral) {
  const std::string script = shell::bridge_script("gallery-\"1\"");
  EXPECT_NE(script.find("const label = \"gallery-\\\"1\\\"\";"), std::string::npos);
  // The name of the placeholder must be gone from the finished script.
  EXPECT_EQ(script.find("__SHELL_WINDOW_LABEL__"), std::string::npos);
}

struct VersionCase {
  const char* text;
  bool valid;
};
// gtest prints a parameter through this; the quotes keep the empty text visible.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
class Version : public ::testing::TestWithParam<VersionCase> {};
// Accepted texts must also come back unchanged, suffixes included.
TEST_P(Version, Parses) {
  auto parsed = shell::SemanticVersion::parse(GetParam().text);
  EXPECT_EQ(parsed.has_value(), GetParam().valid) << GetParam().text;
  if (parsed) {
    EXPECT_EQ(parsed->to_string(), GetParam().text);
  }
}
INSTANTIATE_TEST_SUITE_P(Texts, Version,
                         ::testing::Values(VersionCase{"1.0.60", true}, VersionCase{"1.2.3-beta.1+abc", true},
                                           VersionCase{"1.0", false}, VersionCase{"1.0.0.0", false},
                                           VersionCase{"01.0.0", false}, VersionCase{"1.x.0", false},
                                           VersionCase{"", false}, VersionCase{"1.0.0-", false}));

TEST(Origin, OnlyTheAppOriginIsAnAppUri) {
  EXPECT_TRUE(shell::is_app_uri("shell://localhost/index.html#gallery"));
  EXPECT_TRUE(shell::is_app_uri("shell://localhost"));
  EXPECT_FALSE(shell::is_app_uri("shell://localhost.evil.com/"));
  EXPECT_FALSE(shell::is_app_uri("shell://other/"));
  EXPECT_FALSE(shell::is_app_uri("https://localhost/"));
  EXPECT_FALSE(shell::is_app_uri("not a uri"));
  EXPECT_EQ(shell::origin_of("http://127.0.0.1:8080/x"), "http://127.0.0.1:8080");
}

}  // namespace
