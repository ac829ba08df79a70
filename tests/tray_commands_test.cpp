// The router's tray commands once the tray hooks are installed, and the
// argument list of the restart that shows the window.
#include "src/tray_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/command_router.h"
#include "tests/command_call.h"

namespace halvoren {
namespace {

using shell::json;
using testing::call;

// Builds a command router with the tray hooks installed and no real tray. The test and the hooks
// share one TrayState, so a test can read back what a command changed.
struct Router {
  // Must stay declared before router: members are initialized in declaration order, and make(tray)
  // needs the pointer already set.
  std::shared_ptr<TrayState> tray = std::make_shared<TrayState>();
  CommandRouter router;

  // The menu items are added after the hooks are installed, so a command sees them only by reading
  // the shared state when it runs. With false, menu_items is left as TrayState creates it.
  explicit Router(bool with_menu) : router(make(tray)) {
    if (with_menu) tray->menu_items = make_tray_menu_items();
  }
  static CommandRouter make(std::shared_ptr<TrayState> tray) {
    auto services = std::make_shared<NativeServices>();
    install_tray_commands(*services, std::move(tray));
    return CommandRouter("org.halvoren.test", services);
  }
  // Dereferences menu_items, so call it only on a Router built with true.
  std::vector<std::string> texts() const {
    return {tray->menu_items->show_item->text(), tray->menu_items->quit_item->text()};
  }
};

struct LabelCase {
  // Also the suffix of the generated test name, so it must be unique within the suite and use only
  // letters, digits and underscores.
  const char* name;
  json args;
  std::optional<std::string> error;  // nullopt: answers null
  std::vector<std::string> texts;    // show_item, quit_item afterwards
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const LabelCase& c, std::ostream* os) { *os << c.name; }

class SetTrayLabels : public ::testing::TestWithParam<LabelCase> {};

TEST_P(SetTrayLabels, SetsShowThenQuitAndStopsAtTheFirstFailure) {
  const LabelCase& c = GetParam();
  Router r(true);
  auto answer = call(r.router, "set_tray_labels", c.args).answer;
  // ASSERT rather than EXPECT, because the lines below dereference the answer.
  ASSERT_TRUE(answer.has_value());
  if (c.error) {
    EXPECT_FALSE(answer->ok);
    EXPECT_EQ(answer->error, *c.error);
  } else {
    EXPECT_TRUE(answer->ok) << answer->error;
    EXPECT_TRUE(answer->value.is_null());
  }
  // Checked after failures too, which pins down how far a failed command got.
  EXPECT_EQ(r.texts(), c.texts);
  // The ids never change, so the menu handler keeps working.
  EXPECT_EQ(r.tray->menu_items->show_item->id(), "show");
  EXPECT_EQ(r.tray->menu_items->quit_item->id(), "quit");
}

// The explicit length keeps the embedded NUL; built from the literal alone, the string would end
// after "a".
const std::string kNul("a\0b", 3);

// The last two cases differ in when they fail. A bad quit text is found after show was set,
// leaving "Öffnen" and "Quit"; a missing quit key is found before either item is touched, so show
// keeps "Open Halvoren".
INSTANTIATE_TEST_SUITE_P(
    TrayCommands, SetTrayLabels,
    ::testing::Values(
        LabelCase{"both", {{"show", "Halvoren 열기"}, {"quit", "종료"}}, std::nullopt, {"Halvoren 열기", "종료"}},
        LabelCase{
            "underscores_kept_as_given", {{"show", "Open_now"}, {"quit", "Quit"}}, std::nullopt, {"Open_now", "Quit"}},
        LabelCase{"show_fails_first",
                  {{"show", kNul}, {"quit", "Beenden"}},
                  "the text of the tray menu item \"show\" contains a NUL character",
                  {"Open Halvoren", "Quit"}},
        LabelCase{"quit_fails_after_show_was_set",
                  {{"show", "Öffnen"}, {"quit", kNul}},
                  "the text of the tray menu item \"quit\" contains a NUL character",
                  {"Öffnen", "Quit"}},
        LabelCase{"missing_quit",
                  {{"show", "Öffnen"}},
                  "command set_tray_labels missing required key quit",
                  {"Open Halvoren", "Quit"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrayCommands, LabelsBeforeTheMenuExistsAnswerAnError) {
  Router r(false);
  auto answer = call(r.router, "set_tray_labels", {{"show", "a"}, {"quit", "b"}}).answer;
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->error, "the tray menu does not exist yet");
}

// A missing tray is not an error for the badge, whether it is turned on or off, unlike missing
// menu items for the labels.
TEST(TrayCommands, BadgeWithoutATrayAnswersNull) {
  Router r(true);
  for (bool on : {true, false}) {
    auto answer = call(r.router, "set_tray_badge", {{"on", on}}).answer;
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(answer->ok) << answer->error;
    EXPECT_TRUE(answer->value.is_null());
  }
}

TEST(TrayCommands, RelaunchWithoutAnApplicationSaysTheRestartDidNotHappen) {
  Router r(true);
  auto answer = call(r.router, "relaunch_visible", json::object()).answer;
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->error, "relaunch_visible could not restart the program");
}

struct RelaunchCase {
  const char* name;
  std::vector<std::string> args;  // program path first
  std::vector<std::string> rest;
};

void PrintTo(const RelaunchCase& c, std::ostream* os) { *os << c.name; }

class RelaunchArguments : public ::testing::TestWithParam<RelaunchCase> {};

// The first element goes by position, the others by exact match: "--hidden", "--hidden", "x" loses
// its first entry as the program path and its second as the flag, leaving "x".
TEST_P(RelaunchArguments, DropEveryExactHiddenFlagAndTheProgramPath) {
  EXPECT_EQ(relaunch_arguments(GetParam().args), GetParam().rest);
}

// The empty list must give an empty result, so the program path cannot be assumed present. The
// look-alikes differ in case, suffix, dash count or a trailing space, and all survive in their
// original order.
INSTANTIATE_TEST_SUITE_P(
    TrayCommands, RelaunchArguments,
    ::testing::Values(RelaunchCase{"nothing", {"/usr/bin/halvoren"}, {}}, RelaunchCase{"no_program_path", {}, {}},
                      RelaunchCase{"hidden_twice", {"/usr/bin/halvoren", "--hidden", "--hidden"}, {}},
                      RelaunchCase{"hidden_among_others",
                                   {"/usr/bin/halvoren", "--hidden", "halvoren://i/abc", "--hidden", "-v"},
                                   {"halvoren://i/abc", "-v"}},
                      RelaunchCase{"look_alikes_kept",
                                   {"/usr/bin/halvoren", "--Hidden", "--hidden=1", "-hidden", "--hidden "},
                                   {"--Hidden", "--hidden=1", "-hidden", "--hidden "}},
                      // Only what follows the program path is an argument.
                      RelaunchCase{"program_path_itself", {"--hidden", "--hidden", "x"}, {"x"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace halvoren
