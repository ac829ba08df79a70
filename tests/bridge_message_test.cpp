// Reading page messages: the nesting limit that keeps hostile input from
// exhausting the stack, and the envelope every command arrives in.
#include "shell/bridge_message.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// Feeds raw page messages to shell::parse_bridge_message and checks either the exact error text or
// the decoded command and arguments. The refusal table pairs each raw text with its error, and the
// single tests cover what must still be accepted. This helper builds both sides of the limit:
// depth counts the envelope and the arguments object, so 64 puts 62 arrays into payload and 65
// puts 63. It needs a depth of at least 3, because 2 leaves payload without a value and less wraps
// the unsigned subtraction.
std::string nested_args(std::size_t depth) {
  // The envelope is one level, the arguments object a second.
  return R"({"cmd":"plugin:event|emit","args":{"payload":)" + std::string(depth - 2, '[') +
         std::string(depth - 2, ']') + "}}";
}

struct Refused {
  const char* name;
  std::string raw;
  std::string error;
};

// Keeps the output of a failing row to its name; a raw text here can be 400000 brackets long.
void PrintTo(const Refused& c, std::ostream* os) { *os << c.name; }

class RefusedMessage : public testing::TestWithParam<Refused> {};

TEST_P(RefusedMessage, AnswersItsError) {
  std::string error;
  EXPECT_FALSE(shell::parse_bridge_message(GetParam().raw, error).has_value());
  EXPECT_EQ(error, GetParam().error);
}

// Shared by the four rows refused for depth. Moving the limit means changing this text together
// with the depths 64 and 65 used in the tests.
const std::string kTooDeep = "bridge message refused: it is nested deeper than 64 levels";

// Two of the deep rows are not valid JSON either, yet they expect the depth error, so depth has to
// be judged before the text is parsed.
INSTANTIATE_TEST_SUITE_P(
    Messages, RefusedMessage,
    testing::Values(Refused{"one level past the limit", nested_args(65), kTooDeep},
                    Refused{"200000 opening brackets", std::string(200000, '['), kTooDeep},
                    Refused{"200000 balanced levels",
                            "{\"cmd\":\"x\",\"args\":" + std::string(200000, '[') + std::string(200000, ']') + "}",
                            kTooDeep},
                    Refused{"objects nested past the limit", std::string(100, '{') + "\"a\":1", kTooDeep},
                    Refused{"not JSON", "{cmd:", "malformed bridge message"},
                    Refused{"no command name", R"({"args":{}})", "malformed bridge message"},
                    Refused{"a command name that is no text", R"({"cmd":7})", "malformed bridge message"},
                    Refused{"an array envelope", R"(["cmd"])", "malformed bridge message"}),
    [](const testing::TestParamInfo<Refused>& info) {
      // Test names may hold only letters, digits and underscores, so "not JSON" becomes not_JSON.
      // Two names that differ only in punctuation would collide.
      std::string name;
      for (const char* c = info.param.name; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      return name;
    });

TEST(BridgeMessage, AcceptsArgumentsAtTheLimit) {
  std::string error;
  auto message = shell::parse_bridge_message(nested_args(64), error);
  ASSERT_TRUE(message.has_value()) << error;
  EXPECT_EQ(message->cmd, "plugin:event|emit");
  EXPECT_TRUE(message->args["payload"].is_array());
}

TEST(BridgeMessage, BracketsInsideTextsDoNotCount) {
  // In the message this is a backslash and a quote, which does not end the text. A scan that took
  // it for the end would count the 500 braces behind it as levels.
  const std::string text = std::string(500, '[') + "\\\"" + std::string(500, '{');
  const std::string raw = R"({"cmd":"plugin:sql|execute","args":{"query":")" + text + R"(","values":[]}})";
  std::string error;
  auto message = shell::parse_bridge_message(raw, error);
  ASSERT_TRUE(message.has_value()) << error;
  EXPECT_EQ(message->args["query"], std::string(500, '[') + "\"" + std::string(500, '{'));
}

TEST(BridgeMessage, MissingArgumentsAreAnEmptyObject) {
  std::string error;
  auto message = shell::parse_bridge_message(R"({"cmd":"get_device_id"})", error);
  ASSERT_TRUE(message.has_value()) << error;
  EXPECT_EQ(message->args, nlohmann::json::object());
}

TEST(NestedDeeperThan, ExtraClosingBracketsDoNotHideDepth) {
  // If the four closing brackets took the count to -4, ten opening ones would reach only 6 and
  // slip under the limit of 9.
  EXPECT_TRUE(shell::nested_deeper_than("]]]]" + std::string(10, '['), 9));
  // Exactly nine levels is not deeper than nine.
  EXPECT_FALSE(shell::nested_deeper_than("]]]]" + std::string(9, '['), 9));
}

}  // namespace
