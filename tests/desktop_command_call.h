// Test helper for the notification, dialog and drag extensions: calls one
// registered command the way the bridge does, then drives the default main
// context until its one answer arrives.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/command.h"
#include "tests/command_call.h"

namespace shell::testing {

struct DesktopCall {
  std::optional<Answer> answer;  // empty when none came in time
  bool answered_at_return = false;

  // The answer's value; a test failure when the command failed.
  json value() const {
    if (!answer) {
      ADD_FAILURE() << "no answer";
      return "no answer";
    }
    if (!answer->ok) ADD_FAILURE() << "failed: " << answer->error;
    return answer->value;
  }
  // The error text, or a description of what came instead.
  std::string error() const {
    if (!answer) return "no answer";
    return answer->ok ? "succeeded with " + answer->value.dump() : answer->error;
  }
};

inline DesktopCall call_desktop(const CommandRegistry& registry, const std::string& key, const json& args,
                                CallContext ctx = {}) {
  halvoren::testing::OwnMainContext main_context;
  DesktopCall result;
  const CommandHandler* handler = registry.find(key);
  if (!handler) {
    ADD_FAILURE() << "no command " << key;
    return result;
  }
  if (ctx.window_label.empty()) ctx.window_label = "main";
  auto answer = std::make_shared<std::optional<Answer>>();
  (*handler)(ctx, args, Reply([answer](Answer a) { *answer = std::move(a); }));
  result.answered_at_return = answer->has_value();
  halvoren::testing::drive_main_context([&] { return answer->has_value(); });
  result.answer = *answer;
  return result;
}

}  // namespace shell::testing
