// The router's listener commands once the listener is installed: they reach
// the listener instead of answering "not available".
#include "src/oauth_listener_hooks.h"

#include <gtest/gtest.h>

#include "src/command_router.h"
#include "tests/command_call.h"

namespace halvoren {
namespace {

using shell::json;
using testing::call;

CommandRouter router_with_listener() {
  auto services = std::make_shared<NativeServices>();
  install_oauth_listener(*services, std::make_shared<OAuthListener>());
  return CommandRouter("org.halvoren.test", services);
}

TEST(OAuthListenerHooks, StartWithoutAnApplicationAnswersAnErrorAndStopAnswersNull) {
  const CommandRouter router = router_with_listener();

  // No window could ever hear of the callback: the page falls back instead.
  const json args = json::parse(R"({"page":{"title":"t","body":"b","close_hint":"c"}})");
  auto started = call(router, "oauth_listener_start", args);
  ASSERT_TRUE(started.answer.has_value());
  EXPECT_FALSE(started.answer->ok);
  EXPECT_EQ(started.answer->error, "oauth_listener_start: no application to announce the sign-in to");

  auto stopped = call(router, "oauth_listener_stop", json::object());
  ASSERT_TRUE(stopped.answer.has_value());
  EXPECT_TRUE(stopped.answer->ok);
  EXPECT_TRUE(stopped.answer->value.is_null());
}

}  // namespace
}  // namespace halvoren
