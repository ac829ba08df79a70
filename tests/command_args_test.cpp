// The command router as the page meets it: which names it takes, how bad
// arguments are answered, and that a refused call never reaches the command.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "src/command_router.h"
#include "tests/command_call.h"

namespace halvoren {
namespace {

using shell::json;
using testing::call;

// Services that only record what they were asked to do.
struct Recorder {
  // One line for each hook call, in call order. The tests compare these lines as text, so their
  // wording is part of the expected values.
  std::vector<std::string> calls;
  // Shared with the router under test. The hooks write into this Recorder, so it has to outlive
  // every call; the tests declare it before the router, which destroys it after the router.
  std::shared_ptr<NativeServices> services = std::make_shared<NativeServices>();

  // Every hook captures this. A copy of a Recorder would share the services, but their hooks would
  // go on writing to the calls of the original.
  Recorder() {
    services->set_tray_badge = [this](const shell::CallContext&, bool on) {
      calls.push_back(std::string("badge ") + (on ? "on" : "off"));
    };
    services->set_tray_labels = [this](const shell::CallContext&, const std::string& show,
                                       const std::string& quit) -> std::optional<std::string> {
      calls.push_back("labels " + show + "|" + quit);
      // A label of "refuse" plays the failing tray. The returned text is the error the page must
      // see, and nullopt means success.
      if (show == "refuse") return "menu item is gone";
      return std::nullopt;
    };
    // Returns like any other call instead of ending the process, which is how the table reaches
    // the answer for a restart that did not happen.
    services->relaunch_visible = [this](const shell::CallContext&) { calls.push_back("relaunch"); };
    services->oauth_listener_start = [this](const shell::CallContext&, const OAuthDonePage& page) -> ListenerStart {
      calls.push_back("listen " + page.title + "|" + page.body + "|" + page.close_hint);
      // The type of the result tells the outcomes apart: text is the reason for a failure, a
      // 16-bit number is the port. The title "no port" selects the failure.
      if (page.title == "no port") return std::string("Address already in use");
      return std::uint16_t{43123};
    };
    services->oauth_listener_stop = [this](const shell::CallContext&) { calls.push_back("stop"); };
  }
};

// Throws on malformed JSON, so a typing mistake in a table row fails that test instead of reaching
// the router as an argument error.
json parse(const char* text) { return json::parse(text); }

// ---------------------------------------------------------------------------
// Arguments that do not decode: the exact text, and the command never runs.

struct Refusal {
  const char* command;
  const char* args;  // JSON text
  // Compared as a whole, so quotes, backticks and spacing all count.
  const char* error;
};

// Names a failing row by its command and arguments, since the rows carry no label of their own.
void PrintTo(const Refusal& row, std::ostream* out) { *out << row.command << " " << row.args; }

class ArgumentRefusal : public ::testing::TestWithParam<Refusal> {};

// Runs one row through the router by way of call(), with hooks that would record any work done. A
// refusal has to show three things: the router took the name, the answer is a failure with the
// exact text, and no hook ran.
TEST_P(ArgumentRefusal, AnswersTheDecodingErrorAndRunsNothing) {
  const Refusal& row = GetParam();
  Recorder recorder;
  CommandRouter router("org.halvoren.test", recorder.services);

  auto called = call(router, row.command, parse(row.args));

  // A refused call still counts as handled. False would mean that the name is not the router's and
  // that the reply is left to the caller.
  ASSERT_TRUE(called.handled);
  // Stops the test here when no answer came, because the next lines dereference it.
  ASSERT_TRUE(called.answer.has_value());
  EXPECT_FALSE(called.answer->ok);
  EXPECT_EQ(called.answer->error, row.error);
  // The streamed front() is evaluated only when the check fails, and then calls has at least one
  // entry.
  EXPECT_TRUE(recorder.calls.empty()) << recorder.calls.front();
}

// A missing key and a null value give the same text, and null in place of all arguments counts as
// an empty object. For u32 the last good value is 4294967295, so 4294967296 is refused, and so is
// 2.0 although it is whole. In the page object a wrong type is reported before a missing field:
// with close_hint 3 and no title, the answer names the integer. As an array, the page needs
// exactly three texts. Commands without arguments still refuse a list or a number.
INSTANTIATE_TEST_SUITE_P(
    Router, ArgumentRefusal,
    ::testing::Values(
        // Missing keys, including null standing for "not given".
        Refusal{"play_sound", "{}", "command play_sound missing required key name"},
        Refusal{"play_sound", R"({"name":null})", "command play_sound missing required key name"},
        Refusal{"play_sound", "null", "command play_sound missing required key name"},
        Refusal{"secure_get", R"({"Key":"k"})", "command secure_get missing required key key"},
        Refusal{"secure_set", R"({"key":"k"})", "command secure_set missing required key value"},
        Refusal{"secure_delete", "{}", "command secure_delete missing required key key"},
        Refusal{"set_tray_badge", "{}", "command set_tray_badge missing required key on"},
        Refusal{"set_tray_labels", R"({"show":"Open"})", "command set_tray_labels missing required key quit"},
        Refusal{"set_audio_output_device", "{}", "command set_audio_output_device missing required key id"},
        Refusal{"native_notify_show", R"({"title":"t","body":"b"})",
                "command native_notify_show missing required key id"},
        Refusal{"oauth_listener_start", "{}", "command oauth_listener_start missing required key page"},

        // Arguments are decoded in the command's order; the first failure wins.
        Refusal{"secure_set", R"({"value":"v"})", "command secure_set missing required key key"},
        Refusal{"secure_set", R"({"key":7})",
                "invalid args `key` for command `secure_set`: invalid type: integer `7`, expected a string"},
        Refusal{"native_notify_show", R"({"id":"n","title":false})",
                "invalid args `title` for command `native_notify_show`: invalid type: boolean `false`, expected a "
                "string"},
        Refusal{"native_notify_show", R"({"title":"t","body":1})",
                "command native_notify_show missing required key id"},
        Refusal{"set_tray_labels", R"({"quit":"Quit","show":["Open"]})",
                "invalid args `show` for command `set_tray_labels`: invalid type: sequence, expected a string"},

        // Strings and booleans of the wrong type.
        Refusal{"play_sound", R"({"name":5})",
                "invalid args `name` for command `play_sound`: invalid type: integer `5`, expected a string"},
        Refusal{"secure_get", R"({"key":{"a":1}})",
                "invalid args `key` for command `secure_get`: invalid type: map, expected a string"},
        Refusal{"set_tray_badge", R"({"on":"yes"})",
                "invalid args `on` for command `set_tray_badge`: invalid type: string \"yes\", expected a boolean"},
        Refusal{"set_tray_badge", R"({"on":1})",
                "invalid args `on` for command `set_tray_badge`: invalid type: integer `1`, expected a boolean"},

        // Unsigned 32-bit ids: strings, negatives, too large, fractions.
        Refusal{"set_audio_output_device", R"({"id":"1"})",
                "invalid args `id` for command `set_audio_output_device`: invalid type: string \"1\", expected u32"},
        Refusal{"set_audio_output_device", R"({"id":-1})",
                "invalid args `id` for command `set_audio_output_device`: invalid type: integer `-1`, expected u32"},
        Refusal{"set_audio_output_device", R"({"id":4294967296})",
                "invalid args `id` for command `set_audio_output_device`: invalid type: integer `4294967296`, "
                "expected u32"},
        Refusal{"set_audio_output_device", R"({"id":18446744073709551615})",
                "invalid args `id` for command `set_audio_output_device`: invalid type: integer "
                "`18446744073709551615`, expected u32"},
        Refusal{"set_audio_output_device", R"({"id":1.5})",
                "invalid args `id` for command `set_audio_output_device`: invalid type: floating point `1.5`, "
                "expected u32"},
        Refusal{"set_audio_output_device", R"({"id":2.0})",
                "invalid args `id` for command `set_audio_output_device`: invalid type: floating point `2.0`, "
                "expected u32"},
        Refusal{"set_audio_output_device", R"({"id":true})",
                "invalid args `id` for command `set_audio_output_device`: invalid type: boolean `true`, expected u32"},

        // The sign-in page: all three texts, as strings; nothing is started.
        Refusal{"oauth_listener_start", R"({"page":{"title":"Signed in","body":"Return"}})",
                "invalid args `page` for command `oauth_listener_start`: missing field `close_hint`"},
        Refusal{"oauth_listener_start", R"({"page":{"title":"Signed in","body":null,"close_hint":"c"}})",
                "invalid args `page` for command `oauth_listener_start`: invalid type: null, expected a string"},
        Refusal{"oauth_listener_start", R"({"page":{"body":"b","close_hint":3}})",
                "invalid args `page` for command `oauth_listener_start`: invalid type: integer `3`, expected a "
                "string"},
        Refusal{"oauth_listener_start", R"({"page":"Signed in"})",
                "invalid args `page` for command `oauth_listener_start`: invalid type: string \"Signed in\", "
                "expected struct OAuthDonePage"},
        Refusal{"oauth_listener_start", R"({"page":["Signed in","Return"]})",
                "invalid args `page` for command `oauth_listener_start`: invalid length 2, expected struct "
                "OAuthDonePage with 3 elements"},
        Refusal{"oauth_listener_start", R"({"page":["a","b","c","d"]})",
                "invalid args `page` for command `oauth_listener_start`: invalid length 4, expected fewer elements "
                "in array"},
        Refusal{"oauth_listener_start", R"({"page":["a",2,"c"]})",
                "invalid args `page` for command `oauth_listener_start`: invalid type: integer `2`, expected a "
                "string"},

        // Arguments that are not an object of named arguments at all.
        Refusal{"play_sound", R"(["sent"])",
                "invalid args for command `play_sound`: invalid type: sequence, expected a JSON object of named "
                "arguments"},
        Refusal{"secure_get", R"("halvoren_access_token")",
                "invalid args for command `secure_get`: invalid type: string \"halvoren_access_token\", expected a "
                "JSON object of named arguments"},
        Refusal{"oauth_listener_stop", "5",
                "invalid args for command `oauth_listener_stop`: invalid type: integer `5`, expected a JSON object "
                "of named arguments"},
        Refusal{"audio_output_devices", "[]",
                "invalid args for command `audio_output_devices`: invalid type: sequence, expected a JSON object of "
                "named arguments"}));

// ---------------------------------------------------------------------------
// Names the router does not own are declined and the reply is left alone.

class DeclinedName : public ::testing::TestWithParam<const char*> {};

// call() returns at once for a declined name, so no answer is waited for. The second check matters
// as much as the first: a router that declined and also answered would use up the reply that the
// bridge still needs.
TEST_P(DeclinedName, IsLeftToTheBridge) {
  CommandRouter router("org.halvoren.test", nullptr);
  auto called = call(router, GetParam(), json::object());
  EXPECT_FALSE(called.handled);
  EXPECT_TRUE(called.reply_left);
}

// Names match exactly. The rows vary letter case, add a space or a line break at either end, cut a
// name short, lengthen one, and pass the empty name.
INSTANTIATE_TEST_SUITE_P(Router, DeclinedName,
                         ::testing::Values("secure_gett", "Secure_get", "PLAY_SOUND", "play_sound ", " play_sound", "",
                                           "secure", "native_notify", "open_devtools\n"));

// The router is stored in the shell's handler type and called through it, which checks that its
// call signature fits. No services are given, so only commands that manage without them can be
// used here.
TEST(Router, WorksAsTheShellsAppCommandHandler) {
  // Holds the main context for the whole test, as a running loop would.
  testing::OwnMainContext main_context;
  shell::AppCommandHandler handler = CommandRouter("org.halvoren.test", nullptr);
  std::optional<shell::Answer> answer;
  // The lambda writes to answer by reference, so answer has to be declared before reply and
  // outlive it.
  shell::Reply reply([&](shell::Answer a) { answer = std::move(a); });

  // The same reply goes on to the next call, which can only work if this one leaves it unanswered.
  EXPECT_FALSE(handler("not_ours", {}, json::object(), reply));
  EXPECT_FALSE(reply.answered()) << "a declined call must leave the reply to the bridge";

  EXPECT_TRUE(handler("play_sound", {}, parse(R"({"name":"sent"})"), reply));
  // Nothing drives the main context in this test, so the answer must already have been sent when
  // the handler returned.
  EXPECT_TRUE(reply.answered());
  ASSERT_TRUE(answer.has_value());
  // The call succeeds and carries the value false; a false value is a result for the page and not
  // an error.
  EXPECT_EQ(answer->value, false);
}

// The list is written out by hand so that a renamed or dropped command shows up here. A new
// command has to be added to it, and the near misses are covered by DeclinedName.
TEST(Router, KnowsExactlyItsFifteenCommands) {
  const std::vector<std::string> names = {
      "secure_get",
      "secure_set",
      "secure_delete",
      "open_devtools",
      "close_devtools",
      "play_sound",
      "set_tray_badge",
      "set_tray_labels",
      "relaunch_visible",
      "native_notify_show",
      "native_notify_permission",
      "oauth_listener_start",
      "oauth_listener_stop",
      "audio_output_devices",
      "set_audio_output_device",
  };
  // knows() is static, so the names can be asked for without building a router or any services.
  for (const auto& name : names) EXPECT_TRUE(CommandRouter::knows(name)) << name;
}

// ---------------------------------------------------------------------------
// Commands whose work belongs elsewhere: what reaches the hooks, what the
// page gets back, and the answer when a hook is not installed.

struct HookCase {
  const char* command;
  const char* args;
  // False passes a null services pointer to the router, as in a run without tray, listener or
  // restart.
  bool with_services;
  json value;            // expected when `error` is empty
  const char* error;     // expected error text, or ""
  const char* recorded;  // what the hook saw, or "" for nothing
};

// Marks the rows without hooks, because the same command and arguments can appear both with and
// without them.
void PrintTo(const HookCase& row, std::ostream* out) {
  *out << row.command << " " << row.args << (row.with_services ? "" : " (no hooks)");
}

class ServiceHook : public ::testing::TestWithParam<HookCase> {};

// Runs a command with arguments that decode and compares both ends: the line the hook recorded and
// the answer the page gets. The Recorder is created for every row, but only rows with services
// connect it, so in the others its calls stay empty.
TEST_P(ServiceHook, PassesDecodedArgumentsAndTheAnswer) {
  const HookCase& row = GetParam();
  Recorder recorder;
  CommandRouter router("org.halvoren.test", row.with_services ? recorder.services : nullptr);

  shell::CallContext ctx;
  // A label alone is enough here, since the recording hooks ignore the context they are given.
  ctx.window_label = "main";
  auto called = call(router, row.command, parse(row.args), ctx);

  ASSERT_TRUE(called.handled);
  ASSERT_TRUE(called.answer.has_value());
  // call() notes this before it drives the main context, so an answer that arrives only through
  // the loop fails the check.
  EXPECT_TRUE(called.answered_at_return) << "synchronous commands answer before the router returns";
  // The error column picks the branch: an empty text means the call must succeed with the value of
  // the row, and for failing rows the value column is not looked at.
  if (std::string(row.error).empty()) {
    EXPECT_TRUE(called.answer->ok) << called.answer->error;
    EXPECT_EQ(called.answer->value, row.value);
  } else {
    EXPECT_FALSE(called.answer->ok);
    EXPECT_EQ(called.answer->error, row.error);
  }
  // Reads only the first line, so the size check below is needed to catch a hook that ran twice.
  const std::string recorded = recorder.calls.empty() ? "" : recorder.calls.front();
  EXPECT_EQ(recorded, row.recorded);
  EXPECT_LE(recorder.calls.size(), 1u);
}

// Without hooks the answers differ by command: set_tray_badge and oauth_listener_stop succeed with
// null, while set_tray_labels, relaunch_visible and oauth_listener_start answer that they are not
// available. relaunch_visible fails even with its hook, because a hook that returns means the
// program was not restarted. The sign-in page may be an object, where the extra field x is
// ignored, or an array in the order title, body, close_hint. A started listener answers with its
// port, 43123 here.
INSTANTIATE_TEST_SUITE_P(
    Router, ServiceHook,
    ::testing::Values(
        HookCase{"set_tray_badge", R"({"on":true})", true, nullptr, "", "badge on"},
        HookCase{"set_tray_badge", R"({"on":false})", true, nullptr, "", "badge off"},
        HookCase{"set_tray_labels", R"({"show":"Öffnen","quit":"Beenden"})", true, nullptr, "",
                 "labels Öffnen|Beenden"},
        HookCase{"set_tray_labels", R"({"show":"refuse","quit":"Quit"})", true, nullptr, "menu item is gone",
                 "labels refuse|Quit"},
        HookCase{"relaunch_visible", "{}", true, nullptr, "relaunch_visible could not restart the program", "relaunch"},
        HookCase{"oauth_listener_start",
                 R"({"page":{"title":"Signed in","body":"Return <now>","close_hint":"Press \"Ctrl+W\"","x":1}})", true,
                 43123, "", "listen Signed in|Return <now>|Press \"Ctrl+W\""},
        HookCase{"oauth_listener_start", R"({"page":["Signed in","Return","Close"]})", true, 43123, "",
                 "listen Signed in|Return|Close"},
        HookCase{"oauth_listener_start", R"({"page":{"title":"no port","body":"b","close_hint":"c"}})", true, nullptr,
                 "Address already in use", "listen no port|b|c"},
        HookCase{"oauth_listener_stop", "{}", true, nullptr, "", "stop"},

        // No hooks installed: no tray, no listener, no restart.
        HookCase{"set_tray_badge", R"({"on":true})", false, nullptr, "", ""},
        HookCase{"set_tray_labels", R"({"show":"Open","quit":"Quit"})", false, nullptr,
                 "command set_tray_labels is not available in this run", ""},
        HookCase{"relaunch_visible", "{}", false, nullptr, "command relaunch_visible is not available in this run", ""},
        HookCase{"oauth_listener_start", R"({"page":{"title":"t","body":"b","close_hint":"c"}})", false, nullptr,
                 "command oauth_listener_start is not available in this run", ""},
        HookCase{"oauth_listener_stop", "{}", false, nullptr, "", ""},

        // The inspector commands without a calling window.
        HookCase{"open_devtools", "{}", true, nullptr, "", ""},
        HookCase{"close_devtools", "null", true, nullptr, "", ""}));

TEST(Router, HooksInstalledAfterConstructionAreUsed) {
  // The tray exists only once the setup step has run, after the router was
  // handed to the shell.
  auto services = std::make_shared<NativeServices>();
  // The router gets the services while all their hooks are still empty. It has to keep the shared
  // pointer and look the hook up at each call; a router that copied the hooks now would never see
  // the one installed below.
  CommandRouter router("org.halvoren.test", services);
  bool badge = false;
  // Captures badge by reference, which holds because the call is made and answered inside this
  // test.
  services->set_tray_badge = [&](const shell::CallContext&, bool on) { badge = on; };

  auto called = call(router, "set_tray_badge", parse(R"({"on":true})"));
  ASSERT_TRUE(called.answer.has_value());
  EXPECT_TRUE(called.answer->ok);
  // The success answer alone would prove nothing, since set_tray_badge also succeeds without a
  // hook. Only the changed flag shows that the late one ran.
  EXPECT_TRUE(badge);
}

}  // namespace
}  // namespace halvoren
