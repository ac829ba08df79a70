// Test helper: calls one registered extension command the way the bridge
// does, then drives the default main context until its one answer arrives.
// Hold a halvoren::testing::OwnMainContext while calling.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "shell/command.h"
#include "tests/command_call.h"

namespace halvoren::testing {

inline shell::CallContext page_context(const std::string& label, shell::ScopeSet scope, std::string body = {}) {
  shell::CallContext ctx;
  ctx.window_label = label;
  ctx.origin = "shell://localhost";
  ctx.scope = std::move(scope);
  ctx.body = std::make_shared<const std::string>(std::move(body));
  return ctx;
}

inline shell::Answer call_command(const shell::CommandRegistry& registry, const std::string& key,
                                  const shell::json& args, const shell::CallContext& ctx,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const shell::CommandHandler* handler = registry.find(key);
  if (!handler) {
    ADD_FAILURE() << "no command " << key;
    return shell::Answer::failure("no command " + key);
  }
  auto slot = std::make_shared<std::optional<shell::Answer>>();
  (*handler)(ctx, args, shell::Reply([slot](shell::Answer answer) { *slot = std::move(answer); }));
  EXPECT_TRUE(drive_main_context([&] { return slot->has_value(); }, limit)) << key << " gave no answer";
  return slot->value_or(shell::Answer::failure("no answer"));
}

}  // namespace halvoren::testing
