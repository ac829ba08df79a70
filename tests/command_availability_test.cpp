// Which commands the program answers: every granted command is either
// served by the real wiring or knowingly not available, a command is never
// registered twice, and the texts a page gets for the rest.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "context/grant_table.h"
#include "shell/application.h"
#include "shell/dispatch.h"
#include "shell/page_protocol.h"
#include "src/program.h"
#include "tests/command_call.h"

namespace {

using halvoren::testing::drive_main_context;
using halvoren::testing::OwnMainContext;
using shell::Answer;
using shell::json;

// Wires up the program as it really runs and compares the commands its extensions register with
// the grant table. A granted command must be in exactly one of two places, the registry or the
// list of unavailable ones. dispatch() sends a command through the shell's routing and returns its
// single answer, which the tests compare with the text a page would see. The later tests leave
// this fixture and register commands twice, once through a whole build and once on a bare
// registry.
class ProgramCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wiring has to come first: it puts the extensions into the builder, and the next step
    // collects their commands.
    halvoren::wire_program(builder_);
    // Kept instead of checked here. Tests that look commands up or dispatch them assert on it
    // first, since a failed registration would make their results meaningless.
    wiring_error_ = builder_.register_commands(registry_);
  }

  // Sends `cmd` from the main window through the real routing. Only for
  // commands that must not reach a handler.
  Answer dispatch(const std::string& cmd, const std::string& label = "main") {
    OwnMainContext main_context;
    // Shared with the reply, so an answer that comes after the deadline still has a place to be
    // written once this function has returned.
    auto answer = std::make_shared<std::optional<Answer>>();
    shell::CallContext ctx;
    ctx.window_label = label;
    ctx.origin = shell::kOrigin;
    shell::dispatch_command(shell::CommandTables{grants_, registry_, builder_.app_commands()}, cmd, json::object(), ctx,
                            shell::Reply([answer](Answer a) { *answer = std::move(a); }));
    EXPECT_TRUE(drive_main_context([&] { return answer->has_value(); })) << cmd << " gave no answer";
    // If no answer came, the caller gets a failure to compare instead of an empty optional.
    return answer->value_or(Answer::failure("no answer"));
  }

  shell::Builder builder_{{"halvoren"}};
  shell::CommandRegistry registry_;
  std::optional<std::string> wiring_error_;
  const shell::GrantTable grants_ = halvoren::halvoren_grant_table();
};

TEST_F(ProgramCommands, EveryGrantedCommandIsServedOrAnsweredAsNotAvailable) {
  ASSERT_EQ(wiring_error_, std::nullopt);
  // Grant keys and registry keys have the same form, such as plugin:sql|load, so one key serves
  // for all three lookups.
  for (const auto& [key, entries] : grants_.commands) {
    const bool served = registry_.find(key) != nullptr;
    const bool listed = grants_.unavailable.count(key) > 0;
    if (served) {
      EXPECT_FALSE(listed) << key << " is served but listed as not available";
      // A served command is not dispatched, because that would run its real handler.
      continue;
    }
    EXPECT_TRUE(listed) << key << " is granted, but no extension serves it and it is not listed as not available";
    const Answer answer = dispatch(key);
    EXPECT_FALSE(answer.ok) << key;
    EXPECT_EQ(answer.error, "Command " + key + " is not available in this program");
  }
}

// The other direction of the test above: a name listed as unavailable but not granted would be a
// leftover entry.
TEST_F(ProgramCommands, EveryCommandListedAsNotAvailableIsGranted) {
  for (const auto& key : grants_.unavailable)
    EXPECT_TRUE(grants_.commands.count(key)) << key << " is listed as not available but never granted";
}

TEST_F(ProgramCommands, OtherNamesKeepTheirOwnRefusals) {
  ASSERT_EQ(wiring_error_, std::nullopt);
  struct Case {
    std::string cmd;
    std::string label;
    std::string error;
  };
  for (const Case& c : {
           // Names in plugin form that are not granted get the ACL text, and plain names get "not
           // found". Letter case counts, so Secure_get is an unknown name.
           Case{"plugin:fs|rename", "main", "Command plugin:fs|rename not allowed by ACL"},
           Case{"plugin:menu|new", "settings", "Command plugin:menu|new not allowed by ACL"},
           Case{"no_such_command", "main", "Command no_such_command not found"},
           Case{"Secure_get", "main", "Command Secure_get not found"},
       }) {
    const Answer answer = dispatch(c.cmd, c.label);
    EXPECT_FALSE(answer.ok) << c.cmd;
    EXPECT_EQ(answer.error, c.error);
  }
}

// ---- registering a command twice ------------------------------------------

class OneCommand : public shell::Extension {
 public:
  // The family is also the extension's name, so two instances with equal arguments clash in every
  // respect.
  OneCommand(std::string family, std::string command) : family_(std::move(family)), command_(std::move(command)) {}
  std::string name() const override { return family_; }
  void register_commands(shell::CommandRegistry& registry) override {
    // Answers at once, but the builds in these tests fail before anyone could call it.
    registry.add(family_, command_, [](const shell::CallContext&, const json&, shell::Reply reply) { reply.ok(); });
  }

 private:
  std::string family_;
  std::string command_;
};

shell::Context minimal_context() {
  // The context keeps only a pointer, so the table has to outlive this function; static makes it
  // last for the whole run.
  static const shell::AssetTable no_assets;
  shell::Context context;
  context.assets = &no_assets;
  return context;
}

TEST(DuplicateCommands, StopTheBuildNamingTheCommand) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> commands;
    std::string error;
  };
  for (const Case& c : {
           // Two equal extensions clash with each other. The second row needs only one, because
           // the shell itself already registers plugin:app|name.
           Case{"two extensions", {{"sql", "load"}, {"sql", "load"}}, "a command is registered twice: plugin:sql|load"},
           Case{"an extension and a shell family", {{"app", "name"}}, "a command is registered twice: plugin:app|name"},
       }) {
    // A new builder for every case, so that no extension carries over into the next one.
    shell::Builder builder({"halvoren"});
    for (const auto& [family, command] : c.commands) builder.extension(std::make_unique<OneCommand>(family, command));
    std::string error;
    // A refused build returns null and puts the reason, with the full command name, into error.
    EXPECT_EQ(builder.build(minimal_context(), error), nullptr) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

TEST(DuplicateCommands, TheRegistryKeepsTheFirstHandler) {
  shell::CommandRegistry registry;
  registry.add("x", "y", [](const shell::CallContext&, const json&, shell::Reply reply) { reply.ok(1); });
  // The second add is noted in duplicates() but does not replace the handler.
  registry.add("x", "y", [](const shell::CallContext&, const json&, shell::Reply reply) { reply.ok(2); });
  EXPECT_EQ(registry.duplicates(), std::vector<std::string>{"plugin:x|y"});
  OwnMainContext main_context;
  std::optional<Answer> answer;
  (*registry.find("plugin:x|y"))({}, json::object(), shell::Reply([&](Answer a) { answer = std::move(a); }));
  ASSERT_TRUE(answer.has_value());
  // The handlers differ only in their value, so 1 shows that the first one answered.
  EXPECT_EQ(answer->value, 1);
}

}  // namespace
