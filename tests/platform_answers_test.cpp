// The fixed answers of the sound, audio-output and notification commands:
// the page's fall-backs key on exactly these.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "src/audio_output.h"
#include "src/command_router.h"
#include "tests/command_call.h"

namespace halvoren {
namespace {

using shell::json;
using testing::call;

// The arguments are JSON text, parsed when the test runs. A non-empty error selects the refusal
// check, and the row's value is then ignored.
struct PlatformAnswer {
  const char* command;
  const char* args;
  bool asynchronous;
  json value;         // expected when `error` is empty
  const char* error;  // expected error text, or ""
};

void PrintTo(const PlatformAnswer& row, std::ostream* out) { *out << row.command << " " << row.args; }

// The instantiation below names this suite Linux/PlatformAnswers, so the plain tests written under
// PlatformAnswers form a separate suite and need no parameter.
class PlatformAnswers : public ::testing::TestWithParam<PlatformAnswer> {};

TEST_P(PlatformAnswers, AnswerExactlyAndAtTheRightTime) {
  const PlatformAnswer& row = GetParam();
  CommandRouter router("org.halvoren.test", nullptr);

  auto called = call(router, row.command, json::parse(row.args));

  ASSERT_TRUE(called.handled);
  // Fatal, because the checks below dereference the answer.
  ASSERT_TRUE(called.answer.has_value()) << "no answer arrived";
  // Asynchronous commands answer from a worker, after the router returned,
  // through the main loop; the others before the router returns.
  EXPECT_EQ(called.answered_at_return, !row.asynchronous);
  if (std::string(row.error).empty()) {
    ASSERT_TRUE(called.answer->ok) << called.answer->error;
    // Comparing the serialised text is stricter than comparing JSON values: 0 and 0.0 are equal as
    // values but differ as text.
    EXPECT_EQ(called.answer->value.dump(), row.value.dump());
  } else {
    EXPECT_FALSE(called.answer->ok);
    EXPECT_EQ(called.answer->error, row.error);
  }
}

// An unknown or empty sound name gets the same successful false as "sent" does. The device ids are
// the two ends of the unsigned 32-bit range, and both get the same refusal.
INSTANTIATE_TEST_SUITE_P(
    Linux, PlatformAnswers,
    ::testing::Values(PlatformAnswer{"play_sound", R"({"name":"sent"})", false, false, ""},
                      PlatformAnswer{"play_sound", R"({"name":"received"})", false, false, ""},
                      PlatformAnswer{"play_sound", R"({"name":"fanfare that was never shipped"})", false, false, ""},
                      PlatformAnswer{"play_sound", R"({"name":""})", false, false, ""},
                      // An empty list, never null.
                      PlatformAnswer{"audio_output_devices", "{}", false, json::array(), ""},
                      PlatformAnswer{"audio_output_devices", R"({"ignored":true})", false, json::array(), ""},
                      PlatformAnswer{"set_audio_output_device", R"({"id":0})", false, nullptr, "unsupported"},
                      PlatformAnswer{"set_audio_output_device", R"({"id":4294967295})", false, nullptr, "unsupported"},
                      PlatformAnswer{"native_notify_show", R"({"id":"n-1","title":"Anna","body":"Hello"})", true,
                                     nullptr, "unsupported"},
                      PlatformAnswer{"native_notify_permission", "{}", true, nullptr, "unsupported"}));

TEST(PlatformAnswers, NotificationPermissionIsNeverRemembered) {
  CommandRouter router("org.halvoren.test", nullptr);
  // All three asks go to one router, so an answer kept from the first would show in the second or
  // third.
  for (int ask = 0; ask < 3; ++ask) {
    auto called = call(router, "native_notify_permission", json::object());
    ASSERT_TRUE(called.answer.has_value());
    EXPECT_FALSE(called.answer->ok);
    EXPECT_EQ(called.answer->error, "unsupported") << "ask " << ask;
  }
}

TEST(PlatformAnswers, AudioOutputDeviceKeepsItsFieldOrder) {
  const audio_output::AudioOutputDevice device{7, "Speakers \"front\"", true};
  // Sorted keys would put "is_default" before "name", so this text also pins the order. The quotes
  // inside the name check the escaping.
  EXPECT_EQ(audio_output::to_json(device).dump(), R"({"id":7,"name":"Speakers \"front\"","is_default":true})");
  // The largest unsigned 32-bit id would come out as -1 if it passed through a signed 32-bit
  // integer.
  EXPECT_EQ(audio_output::to_json({4294967295u, "", false}).dump(),
            R"({"id":4294967295,"name":"","is_default":false})");
}

}  // namespace
}  // namespace halvoren
