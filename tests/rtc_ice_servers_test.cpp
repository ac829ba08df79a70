// The page's ICE server list: only stun:, turn: and turns: URLs pass, and
// what passes reaches webrtcbin in the URI form it parses.
#include <gtest/gtest.h>

#include "shell/extensions/rtc/ice_servers.h"

namespace {

using nlohmann::json;
using shell::rtc::read_ice_servers;

struct Accepted {
  const char* name;
  json servers;
  std::optional<std::string> stun;
  std::vector<std::string> turn;
};

class IceServersAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(IceServersAccepted, BecomeWebrtcbinUris) {
  auto config = read_ice_servers(GetParam().servers);
  ASSERT_TRUE(config) << config.failure().message;
  EXPECT_EQ(config.value().stun, GetParam().stun);
  EXPECT_EQ(config.value().turn, GetParam().turn);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, IceServersAccepted,
    ::testing::Values(
        Accepted{"none", nullptr, std::nullopt, {}}, Accepted{"empty", json::array(), std::nullopt, {}},
        Accepted{"two STUN URLs: the first is used",
                 json::parse(R"([{"urls": ["stun:stun1.example.net:19302", "stun:stun2.example.net:19302"]}])"),
                 "stun://stun1.example.net:19302",
                 {}},
        Accepted{"one URL as a text, default port",
                 json::parse(R"([{"urls": "STUN:198.51.100.7"}])"),
                 "stun://198.51.100.7:3478",
                 {}},
        Accepted{"IPv6 host", json::parse(R"([{"urls": "stun:[2001:db8::1]:3478"}])"), "stun://[2001:db8::1]:3478", {}},
        Accepted{"TURN with user and credential escaped",
                 json::parse(
                     R"([{"urls": ["turn:turn.example.net?transport=tcp", "turns:turn.example.net:443"],
                          "username": "u:1@x", "credential": "p/w d"}])"),
                 std::nullopt,
                 {"turn://u%3A1%40x:p%2Fw%20d@turn.example.net:3478?transport=tcp",
                  "turns://u%3A1%40x:p%2Fw%20d@turn.example.net:443"}},
        Accepted{"STUN entry with a user name keeps its URL",
                 json::parse(R"([{"urls": ["stun:stun.example.net"], "username": "u"}])"),
                 "stun://stun.example.net:3478",
                 {}}),
    [](const auto& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

struct Refused {
  const char* servers;
  const char* error;
};

class IceServersRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(IceServersRefused, WithTheBrowsersErrorName) {
  auto config = read_ice_servers(json::parse(GetParam().servers));
  ASSERT_FALSE(config) << GetParam().servers;
  EXPECT_EQ(config.failure().name, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Lists, IceServersRefused,
                         ::testing::Values(Refused{R"({"urls": "stun:a"})", "TypeError"},
                                           Refused{R"([{"url": "stun:a"}])", "TypeError"},
                                           Refused{R"([{"urls": []}])", "TypeError"},
                                           Refused{R"([{"urls": [7]}])", "TypeError"},
                                           Refused{R"(["stun:a"])", "TypeError"},
                                           Refused{R"([{"urls": "http://stun.example.net"}])", "SyntaxError"},
                                           Refused{R"([{"urls": "stuns:stun.example.net"}])", "SyntaxError"},
                                           Refused{R"([{"urls": "stun://stun.example.net"}])", "SyntaxError"},
                                           Refused{R"([{"urls": "stun:host:99999"}])", "SyntaxError"},
                                           Refused{R"([{"urls": "stun:bad host"}])", "SyntaxError"},
                                           Refused{R"([{"urls": "stun:a?transport=udp"}])", "SyntaxError"},
                                           Refused{R"([{"urls": "turn:a?transport=sctp", "username": "u",
                                                        "credential": "c"}])",
                                                   "SyntaxError"},
                                           Refused{R"([{"urls": "turn:a", "username": "u"}])", "InvalidAccessError"},
                                           Refused{R"([{"urls": ["stun:a", "file:///etc/passwd"]}])", "SyntaxError"}));

}  // namespace
