// Own media: the devices the page sees, tracks opened with the browser's
// answers (and never a hang when a device is missing), their level for the
// speaking indicator, and tracks that send on a connection and go with
// their window.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <map>
#include <vector>

#include "shell/extensions/rtc/capture.h"
#include "shell/extensions/rtc/devices.h"
#include "shell/extensions/rtc/rtc_extension.h"
#include "tests/extension_call.h"
#include "tests/rtc_frame_reader.h"
#include "tests/rtc_network.h"

namespace {

using halvoren::testing::call_command;
using halvoren::testing::drive_main_context;
using halvoren::testing::OwnMainContext;
using halvoren::testing::page_context;
using shell::json;
using shell::rtc::LevelWindow;

// ---- the level the speaking indicator reads -----------------------------

struct LevelCase {
  // One buffer fed to a fresh window, with one expected level for each 200 ms interval it
  // completes; an empty list means that no level is due yet.
  const char* name;
  std::vector<int16_t> samples;
  std::vector<double> expected;
};

// The pattern must not be empty when count is above zero, or the loop would never end.
std::vector<int16_t> repeat(std::initializer_list<int16_t> pattern, std::size_t count) {
  std::vector<int16_t> out;
  while (out.size() < count)
    for (int16_t s : pattern) out.push_back(s);
  // Whole patterns are appended, so the last may overshoot: two values repeated to a count of 3
  // give 4 samples, cut back to 3.
  out.resize(count);
  return out;
}

std::vector<int16_t> join(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Levels are root mean squares relative to a full scale of 32768, so a steady 16384 gives 0.5.
// With only 128 of the last 256 samples at 16384, the mean square is 0.25 / 2 = 0.125, and the
// level its root, about 0.354. Loud samples before those 256 leave no trace.
TEST(LevelWindow, TheLast256SamplesOnceEvery200Ms) {
  // 48 kHz: a level every 9600 samples.
  const LevelCase cases[] = {
      {"silence", repeat({0}, 9600), {0.0}},
      {"not yet 200 ms", repeat({16384}, 9599), {}},
      {"half scale", repeat({16384, -16384}, 9600), {0.5}},
      {"two intervals in one buffer", repeat({-32768}, 19200), {1.0, 1.0}},
      {"only the window's samples count", join(repeat({32767}, 9600 - 256), repeat({0}, 256)), {0.0}},
      {"a window half loud", join(repeat({0}, 9600 - 128), repeat({16384}, 128)), {std::sqrt(0.125)}},
  };
  for (const auto& c : cases) {
    // A window carries samples over between feeds, so each case needs its own.
    LevelWindow window(48000);
    const auto levels = window.feed(c.samples);
    // Fatal, so that the loop below cannot index past the expected levels.
    ASSERT_EQ(levels.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.expected[i], 1e-3) << c.name;
  }
  // 5000 samples fall short of 9600, and the next 4600 complete the interval exactly, which gives
  // one level from the second feed.
  LevelWindow split(48000);
  EXPECT_TRUE(split.feed(repeat({100}, 5000)).empty());
  EXPECT_EQ(split.feed(repeat({100}, 4600)).size(), 1u) << "intervals run on across buffers";
}

// ---- the page's view through the commands -------------------------------

struct Event {
  std::string name;
  std::string label;
  json payload;
};

// Runs the extension's commands through a registry, as a page in a named window would, and records
// each event it emits along with the window it was meant for.
class RtcMedia : public ::testing::Test {
 protected:
  explicit RtcMedia(bool test_media)
      : extension_(shell::rtc::RtcExtension::Settings{
            test_media, [this](const std::string& event, const json& payload, const std::string& label) {
              // The callback gets the payload before the label while Event stores the label first;
              // the braces fill the fields by position, so the order here matters.
              events_.push_back({event, label, payload});
            }}) {
    extension_.register_commands(registry_);
  }

  // The label decides which window is asking, and tracks and connections belong to windows. Tests
  // pass "gallery-1" to act as a second window beside "main".
  shell::Answer call(const std::string& command, const json& args, const std::string& label = "main") {
    return call_command(registry_, "plugin:rtc|" + command, args, page_context(label, {}), std::chrono::seconds(30));
  }

  // Returns copies in order of arrival and leaves the events recorded, so a later call can be
  // compared by size with an earlier one. The event name is tested first because value() throws on
  // a payload that is not an object.
  std::vector<json> track_events(const std::string& track, const std::string& type) {
    std::vector<json> out;
    for (const Event& event : events_)
      if (event.name == "rtc://track" && event.payload.value("track", "") == track &&
          event.payload.value("type", "") == type)
        out.push_back(event.payload);
    return out;
  }

  // Declared first, so it is in place before the extension is built and outlives it.
  OwnMainContext main_context_;
  shell::CommandRegistry registry_;
  std::deque<Event> events_;
  // Declared last, so it is destroyed first: its callback writes to events_, which must still
  // exist while the extension shuts down.
  shell::rtc::RtcExtension extension_;
};

// A session with no sound server: nothing to connect to, whatever the
// developer's own desktop runs.
class RtcWithoutSoundServer : public RtcMedia {
 protected:
  RtcWithoutSoundServer() : RtcMedia(false) {}
  // Runs once, before the first fixture of this suite builds its extension. The variables apply to
  // the whole process and stay set afterwards.
  static void SetUpTestSuite() {
    static std::string runtime = std::filesystem::temp_directory_path() / "halvoren-rtc-no-sound-XXXXXX";
    // mkdtemp overwrites the X characters in place, so it needs the string's own writable buffer.
    ASSERT_NE(mkdtemp(runtime.data()), nullptr);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Both servers are named outright because an inherited setting would take precedence over the
    // runtime directory. Nothing is ever created under these names.
    setenv("PULSE_SERVER", (runtime + "/no-pulse").c_str(), 1);
    setenv("PIPEWIRE_REMOTE", (runtime + "/no-pipewire").c_str(), 1);
  }
};

// Any entry in /dev whose name begins with "video" counts; rfind with position 0 is a prefix test.
bool has_camera() {
  for (const auto& entry : std::filesystem::directory_iterator("/dev"))
    if (entry.path().filename().string().rfind("video", 0) == 0) return true;
  return false;
}

TEST_F(RtcWithoutSoundServer, MissingDevicesAreTruthfulListsAndNotFoundErrorsAtOnce) {
  const auto started = std::chrono::steady_clock::now();
  auto devices = call("enumerate_devices", json::object());
  ASSERT_TRUE(devices.ok) << devices.error;
  // The list need not be empty: the machine's cameras may appear, but nothing that needs a sound
  // server.
  for (const json& device : devices.value) {
    EXPECT_EQ(device.at("kind"), "videoinput") << device.dump() << ": no sound server, so no sound device";
    EXPECT_EQ(device.at("deviceId").get<std::string>().size(), 32u) << "opaque ids";
  }

  struct Ask {
    json args;
    // Only the beginning is compared, so the wording after the error name is free to change.
    const char* error_start;
  };
  // Valid requests for a device that is absent give NotFoundError. Requests that ask for nothing,
  // as with audio false, or that have the wrong type give TypeError.
  std::vector<Ask> asks = {
      {json{{"audio", true}}, "NotFoundError: "},
      {json{{"audio", {{"deviceId", "d41d8cd98f00b204e9800998ecf8427e"}, {"exact", true}}}}, "NotFoundError: "},
      // All or nothing: a camera does not make up for the microphone.
      {json{{"audio", true}, {"video", true}}, "NotFoundError: "},
      {json{{"audio", false}}, "TypeError: "},
      {json{{"audio", "yes"}}, "TypeError: "},
      {json::array(), "TypeError: "},
  };
  // Asked only on a machine without a camera, since with one this request could succeed.
  if (!has_camera()) asks.push_back({json{{"video", {{"width", 640}, {"height", 480}}}}, "NotFoundError: "});
  for (const Ask& ask : asks) {
    auto answer = call("get_user_media", ask.args);
    EXPECT_FALSE(answer.ok) << ask.args.dump();
    EXPECT_EQ(answer.error.rfind(ask.error_start, 0), 0u) << ask.args.dump() << ": " << answer.error;
  }
  // The ten seconds cover the listing and all the requests together, not each one.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "missing devices answer at once";
}

// Uses the extension's test devices, one microphone and one camera, so these tests need no
// hardware.
class RtcTestMedia : public RtcMedia {
 protected:
  RtcTestMedia() : RtcMedia(true) {}

  // Returns track ids keyed by kind, so it suits requests for at most one track of each kind. A
  // refusal is recorded as a failure but does not stop the test: the map comes back empty, and
  // indexing it then yields an empty id.
  std::map<std::string, std::string> open_tracks(const json& args, const std::string& label = "main") {
    auto answer = call("get_user_media", args, label);
    EXPECT_TRUE(answer.ok) << answer.error;
    std::map<std::string, std::string> ids;
    if (answer.ok)
      for (const json& track : answer.value) ids[track.at("kind")] = track.at("id");
    return ids;
  }
};

TEST_F(RtcTestMedia, TestDevicesOpenAndTheMicrophonesLevelReachesItsWindow) {
  auto devices = call("enumerate_devices", json::object());
  ASSERT_TRUE(devices.ok);
  ASSERT_EQ(devices.value.size(), 2u);
  EXPECT_EQ(devices.value[0].at("kind"), "audioinput");
  EXPECT_EQ(devices.value[1].at("kind"), "videoinput");

  auto answer = call("get_user_media", json{{"audio", true}, {"video", {{"width", 320}, {"height", 240}}}});
  ASSERT_TRUE(answer.ok) << answer.error;
  ASSERT_EQ(answer.value.size(), 2u);
  EXPECT_EQ(answer.value[0].at("kind"), "audio");
  EXPECT_EQ(answer.value[0].at("deviceId"), devices.value[0].at("deviceId"));
  EXPECT_EQ(answer.value[1].at("label"), devices.value[1].at("label"));
  const std::string mic = answer.value[0].at("id");

  // Waiting for three levels shows that they keep coming, not just that a first one was sent.
  ASSERT_TRUE(drive_main_context([&] { return track_events(mic, "level").size() >= 3; }, std::chrono::seconds(10)));
  for (const json& level : track_events(mic, "level")) EXPECT_GT(level.at("level").get<double>(), 0.1) << "a tone";
  for (const Event& event : events_) EXPECT_EQ(event.label, "main");

  // With "exact" set, an unknown device id is an error; the same id without it, just below, falls
  // back to a device that exists.
  EXPECT_EQ(call("get_user_media", json{{"video", {{"deviceId", "elsewhere"}, {"exact", true}}}})
                .error.rfind("OverconstrainedError: ", 0),
            0u);
  EXPECT_TRUE(call("get_user_media", json{{"video", {{"deviceId", "elsewhere"}}}}).ok) << "a wish, not a must";

  // Stopped, the level stops too.
  ASSERT_TRUE(call("stop_track", json{{"track", mic}}).ok);
  EXPECT_TRUE(call("stop_track", json{{"track", mic}}).ok) << "stopping twice is no error";
  // The condition is never true, so this simply runs the main loop for 300 ms and lets levels
  // already under way arrive before they are counted. The 600 ms after it would have room for
  // three more.
  drive_main_context([] { return false; }, std::chrono::milliseconds(300));
  const std::size_t heard = track_events(mic, "level").size();
  drive_main_context([] { return false; }, std::chrono::milliseconds(600));
  EXPECT_EQ(track_events(mic, "level").size(), heard);
}

TEST_F(RtcTestMedia, ATrackSendsOnAConnectionOfItsWindowAndGoesWithIt) {
  auto tracks = open_tracks(json{{"audio", true}, {"video", true}});
  ASSERT_EQ(tracks.size(), 2u);
  auto created = call("create", json::object());
  ASSERT_TRUE(created.ok);
  const uint64_t a = created.value.at("id");

  // Another window's track is as unknown as an ended one; kinds must match.
  EXPECT_EQ(call("add_track", json{{"id", a}, {"track", tracks["audio"]}}, "gallery-1").error,
            "InvalidStateError: the connection is closed");
  auto other = open_tracks(json{{"audio", true}}, "gallery-1");
  // Here the connection is the caller's own and the track is not, so the error names the track; in
  // the call from "gallery-1" above it names the connection.
  EXPECT_EQ(call("add_track", json{{"id", a}, {"track", other["audio"]}}).error,
            "InvalidStateError: the track has ended");
  EXPECT_EQ(
      call("add_track", json{{"id", a}, {"kind", "video"}, {"track", tracks["audio"]}}).error.rfind("TypeError: ", 0),
      0u);

  auto sent = call("add_track", json{{"id", a}, {"track", tracks["audio"]}});
  ASSERT_TRUE(sent.ok) << sent.error;
  EXPECT_EQ(sent.value.at("kind"), "audio");
  EXPECT_TRUE(sent.value.at("sending").get<bool>());
  auto published = call("add_transceiver",
                        json{{"id", a}, {"kind", "video"}, {"direction", "sendonly"}, {"track", tracks["video"]}});
  ASSERT_TRUE(published.ok) << published.error;
  EXPECT_EQ(published.value.at("direction"), "sendonly");
  EXPECT_TRUE(call("set_track_enabled", json{{"id", a}, {"transceiver", 1}, {"enabled", false}}).ok);
  auto offer = call("create_offer", json{{"id", a}});
  ASSERT_TRUE(offer.ok) << offer.error;
  const std::string sdp = offer.value.at("sdp");
  // Matches the codec with or without a channel count after the clock rate.
  EXPECT_NE(sdp.find("OPUS/48000"), std::string::npos);
  EXPECT_NE(sdp.find("VP8/90000"), std::string::npos);

  // A stopped track leaves the connection it sent on open.
  ASSERT_TRUE(call("stop_track", json{{"track", tracks["audio"]}}).ok);
  EXPECT_EQ(call("add_track", json{{"id", a}, {"track", tracks["audio"]}}).error,
            "InvalidStateError: the track has ended");
  // A closed connection would answer with an error, so success here shows that it is still open.
  EXPECT_TRUE(call("get_transceivers", json{{"id", a}}).ok);

  extension_.close_window("main");
  EXPECT_EQ(extension_.connection_count(), 0u);
  // Connection and track are both gone by now, and the connection is what gets reported. Seeing
  // that the track has ended therefore takes the new connection made below.
  EXPECT_EQ(call("add_transceiver", json{{"id", a}, {"kind", "video"}, {"track", tracks["video"]}}).error,
            "InvalidStateError: the connection is closed");
  // The window's tracks went with it; the other window's are still there.
  auto fresh = call("create", json::object());
  ASSERT_TRUE(fresh.ok);
  EXPECT_EQ(call("add_track", json{{"id", fresh.value.at("id")}, {"track", tracks["video"]}}).error,
            "InvalidStateError: the track has ended");
  auto again = call("create", json::object(), "gallery-1");
  ASSERT_TRUE(again.ok);
  // The counterpart to the refusals: the track opened for "gallery-1" still works on a connection
  // of that window after "main" has closed.
  EXPECT_TRUE(call("add_track", json{{"id", again.value.at("id")}, {"track", other["audio"]}}, "gallery-1").ok);
}

TEST_F(RtcTestMedia, TheOwnCameraPictureGoesToItsWindowAloneAndEndsWithIt) {
  auto tracks = open_tracks(json{{"audio", true}, {"video", true}});
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(call("open_video", json{{"track", tracks["video"]}}, "gallery-1").error,
            "InvalidStateError: the track has ended");
  // The caller owns this track, but an audio track has no picture to open.
  EXPECT_EQ(call("open_video", json{{"track", tracks["audio"]}}).error.rfind("NotFoundError: ", 0), 0u);
  auto picture = call("open_video", json{{"track", tracks["video"]}});
  ASSERT_TRUE(picture.ok && picture.stream) << picture.error;
  halvoren::testing::PageReader page(shell::retain(picture.stream.get()));
  const auto frames = page.frames(2);
  ASSERT_GE(frames.size(), 2u);
  // A decoder cannot start on a frame that depends on earlier ones, so the first frame has to be a
  // key frame.
  EXPECT_TRUE(frames[0].key);

  // The test still holds the stream in picture, so the end the reader sees comes from closing the
  // window and not from the stream being released.
  extension_.close_window("main");
  EXPECT_TRUE(page.ended()) << "a window that goes takes its pictures along";
}

TEST_F(RtcTestMedia, MediaAskedForByAPageThatWentIsFreedNotHandedToTheNextPage) {
  // The handler is invoked directly because call() returns only with the answer, which would leave
  // no moment to close the window in between.
  const shell::CommandHandler* handler = registry_.find("plugin:rtc|get_user_media");
  ASSERT_NE(handler, nullptr);
  // Shared with the reply, so an answer that comes after the test has given up still has somewhere
  // to be written.
  auto answer = std::make_shared<std::optional<shell::Answer>>();
  (*handler)(page_context("main", {}), json{{"audio", true}},
             shell::Reply([answer](shell::Answer a) { *answer = std::move(a); }));
  extension_.close_window("main");  // a reload while the device opens
  // The request is still answered after its window has gone, with an AbortError instead of a
  // track.
  ASSERT_TRUE(drive_main_context([&] { return answer->has_value(); }, std::chrono::seconds(10)));
  EXPECT_EQ((*answer)->error.rfind("AbortError: ", 0), 0u) << (*answer)->error;
  const auto created = call("create", json::object());
  ASSERT_TRUE(created.ok);
  // The page never received an id, so the test spells out the one the capture would have had. Keep
  // it in step with the ids that captures are given, here and in the level check below.
  EXPECT_EQ(call("add_track", json{{"id", created.value.at("id")}, {"track", "capture-audio-1"}}).error,
            "InvalidStateError: the track has ended");
  // Long enough for two 200 ms levels, had the capture gone on.
  drive_main_context([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_TRUE(track_events("capture-audio-1", "level").empty()) << "its capture stopped";
}

// Capture media crosses from its own pipeline into the connection's and
// reaches the other side.
TEST_F(RtcTestMedia, CapturedMediaFlowsToThePeer) {
  if (!halvoren::testing::has_non_loopback_address())
    GTEST_SKIP() << "ICE needs an address on an interface other than loopback";
  auto tracks = open_tracks(json{{"audio", true}, {"video", true}});
  // Both connections belong to "main", so their events land in one queue and are told apart by the
  // id in the payload.
  const uint64_t a = call("create", json::object()).value.at("id"), b = call("create", json::object()).value.at("id");
  for (const char* kind : {"audio", "video"})
    ASSERT_TRUE(call("add_track", json{{"id", a}, {"track", tracks[kind]}}).ok);
  // This side only receives, so the packets counted on it later must come from the captures on the
  // other side.
  for (const char* kind : {"audio", "video"})
    ASSERT_TRUE(call("add_transceiver", json{{"id", b}, {"kind", kind}, {"direction", "recvonly"}}).ok);
  // Candidates found during this exchange wait in events_. A connection without a remote
  // description refuses them, so the relay first runs once both sides have theirs.
  auto offer = call("create_offer", json{{"id", a}});
  ASSERT_TRUE(call("set_local_description", json{{"id", a}, {"description", offer.value}}).ok);
  ASSERT_TRUE(call("set_remote_description", json{{"id", b}, {"description", offer.value}}).ok);
  auto answer = call("create_answer", json{{"id", b}});
  ASSERT_TRUE(call("set_local_description", json{{"id", b}, {"description", answer.value}}).ok);
  ASSERT_TRUE(call("set_remote_description", json{{"id", a}, {"description", answer.value}}).ok);

  std::map<uint64_t, std::string> states;
  // Maps each connection to the opposite one, because a candidate found by one side has to be
  // added to the other.
  const std::map<uint64_t, uint64_t> peers{{a, b}, {b, a}};
  const auto relay = [&] {
    while (!events_.empty()) {
      // Taken off the queue before any command is called, since new events may be appended
      // meanwhile; the loop then handles those too.
      Event event = std::move(events_.front());
      events_.pop_front();
      // Level events of the open tracks arrive in the same queue and are dropped here.
      if (event.name != "rtc://event") continue;
      const uint64_t id = event.payload.at("id");
      const std::string type = event.payload.at("type");
      if (type == "connectionstatechange") states[id] = event.payload.at("state");
      // A null candidate marks the end of gathering and has nothing to pass on.
      if (type == "icecandidate" && !event.payload.at("candidate").is_null()) {
        auto added = call("add_ice_candidate", json{{"id", peers.at(id)}, {"candidate", event.payload["candidate"]}});
        EXPECT_TRUE(added.ok) << added.error;
      }
    }
  };
  // The relay runs inside the condition because connecting depends on candidates that are still
  // arriving. A side that has reported no state yet reads as an empty string, which keeps the wait
  // going.
  ASSERT_TRUE(drive_main_context(
      [&] {
        relay();
        return states[a] == "connected" && states[b] == "connected";
      },
      std::chrono::seconds(30)));
  const auto inbound = [&](const char* kind) {
    uint64_t packets = 0;
    // The temporary answer lives as long as the loop because the range binds directly to its data
    // member; a function returning a reference into it would not extend its life.
    for (const json& report : call("get_stats", json{{"id", b}}).value)
      if (report.value("type", "") == "inbound-rtp" && report.value("kind", "") == kind)
        packets += report.value("packetsReceived", uint64_t{0});
    return packets;
  };
  EXPECT_TRUE(drive_main_context(
      [&] {
        relay();
        // Both kinds must pass 20 packets in the same check, so one stream cannot make up for the
        // other. A kind with no report yet counts as 0.
        return inbound("audio") > 20 && inbound("video") > 20;
      },
      std::chrono::seconds(15)))
      << inbound("audio") << " audio and " << inbound("video") << " video packets";
}

}  // namespace
