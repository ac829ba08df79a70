// The page's view of the engine: connections made, negotiated and closed
// through the "rtc" commands, events to the owning window, and a window's
// connections gone with it, the remote picture to the owning window alone.
#include "shell/extensions/rtc/rtc_extension.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "tests/extension_call.h"
#include "tests/rtc_frame_reader.h"
#include "tests/rtc_network.h"

namespace {

using halvoren::testing::call_command;
using halvoren::testing::drive_main_context;
using halvoren::testing::OwnMainContext;
using halvoren::testing::page_context;
using shell::json;

struct Event {
  std::string label;
  json payload;
};

class RtcCommands : public ::testing::Test {
 protected:
  explicit RtcCommands(bool test_media = true)
      : extension_(shell::rtc::RtcExtension::Settings{
            test_media, [this](const std::string& event, const json& payload, const std::string& label) {
              EXPECT_EQ(event, "rtc://event");
              events_.push_back({label, payload});
            }}) {
    extension_.register_commands(registry_);
  }

  shell::Answer call(const std::string& command, const json& args, const std::string& label = "main") {
    return call_command(registry_, "plugin:rtc|" + command, args, page_context(label, {}), std::chrono::seconds(30));
  }

  uint64_t create(const std::string& label = "main") {
    auto answer = call("create", json{{"iceServers", json::array()}}, label);
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.ok ? answer.value.at("id").get<uint64_t>() : 0;
  }

  // Hands every candidate event on to the other connection, as the page's
  // signalling would once both descriptions are set.
  void relay(const std::map<uint64_t, uint64_t>& peers) {
    while (!events_.empty()) {
      Event event = std::move(events_.front());
      events_.pop_front();
      const auto id = event.payload.at("id").get<uint64_t>();
      const std::string type = event.payload.at("type");
      if (type == "connectionstatechange") states_[id] = event.payload.at("state");
      if (type == "track" && event.payload.at("track").at("kind") == "video")
        video_tracks_[id] = event.payload.at("track").at("id");
      if (type == "icecandidate" && !event.payload.at("candidate").is_null() && peers.count(id)) {
        auto added = call("add_ice_candidate", json{{"id", peers.at(id)}, {"candidate", event.payload["candidate"]}});
        EXPECT_TRUE(added.ok) << added.error;
      }
    }
  }

  OwnMainContext main_context_;
  shell::CommandRegistry registry_;
  std::deque<Event> events_;
  std::map<uint64_t, std::string> states_;
  std::map<uint64_t, std::string> video_tracks_;  // each connection's remote video track
  shell::rtc::RtcExtension extension_;
};

TEST_F(RtcCommands, TwoConnectionsNegotiateThroughTheCommandsAndCloseWithTheirWindow) {
  if (!halvoren::testing::has_non_loopback_address())
    GTEST_SKIP() << "ICE needs an address on an interface other than loopback";
  const uint64_t a = create(), b = create();
  for (const char* kind : {"audio", "video"}) ASSERT_TRUE(call("add_track", json{{"id", a}, {"kind", kind}}).ok);
  auto offer = call("create_offer", json{{"id", a}});
  ASSERT_TRUE(offer.ok) << offer.error;
  EXPECT_EQ(offer.value.at("type"), "offer");
  ASSERT_TRUE(call("set_local_description", json{{"id", a}, {"description", offer.value}}).ok);
  ASSERT_TRUE(call("set_remote_description", json{{"id", b}, {"description", offer.value}}).ok);
  auto received = call("add_transceiver", json{{"id", b}, {"kind", "video"}, {"direction", "recvonly"}});
  ASSERT_TRUE(received.ok) << received.error;
  ASSERT_TRUE(call("add_track", json{{"id", b}, {"kind", "audio"}}).ok);
  auto answer = call("create_answer", json{{"id", b}});
  ASSERT_TRUE(answer.ok) << answer.error;
  ASSERT_TRUE(call("set_local_description", json{{"id", b}, {"description", answer.value}}).ok);
  ASSERT_TRUE(call("set_remote_description", json{{"id", a}, {"description", answer.value}}).ok);

  ASSERT_TRUE(drive_main_context(
      [&] {
        relay({{a, b}, {b, a}});
        return states_[a] == "connected" && states_[b] == "connected";
      },
      std::chrono::seconds(30)))
      << states_[a] << " / " << states_[b];
  auto transceivers = call("get_transceivers", json{{"id", a}});
  ASSERT_TRUE(transceivers.ok);
  ASSERT_GE(transceivers.value.size(), 2u);
  EXPECT_FALSE(transceivers.value[0].at("mid").is_null());
  EXPECT_TRUE(transceivers.value[0].at("sending").get<bool>());
  EXPECT_TRUE(call("set_track_enabled", json{{"id", a}, {"transceiver", 0}, {"enabled", false}}).ok);
  EXPECT_TRUE(call("get_stats", json{{"id", b}}).value.is_array());
  EXPECT_TRUE(call("set_playback_muted", json{{"id", b}, {"muted", true}}).ok);
  // The test media list no output: the default one is all there is to choose.
  EXPECT_EQ(call("audio_outputs", json::object()).value, json::array());
  EXPECT_TRUE(call("set_playback_device", json{{"id", b}, {"device", ""}}).ok);

  // The remote picture: VP8 frames from a key frame on, to this window only.
  ASSERT_TRUE(drive_main_context(
      [&] {
        relay({{a, b}, {b, a}});
        return video_tracks_.count(b) > 0;
      },
      std::chrono::seconds(30)));
  const json watch{{"id", b}, {"track", video_tracks_[b]}};
  EXPECT_EQ(call("open_video", watch, "gallery-1").error, "InvalidStateError: the connection is closed");
  auto video = call("open_video", watch);
  ASSERT_TRUE(video.ok && video.stream) << video.error;
  halvoren::testing::PageReader page(shell::retain(video.stream.get()));
  const auto frames = page.frames(3, std::chrono::seconds(20));
  ASSERT_GE(frames.size(), 3u);
  EXPECT_TRUE(frames[0].key);
  EXPECT_EQ(frames[0].bytes.substr(3, 3), std::string("\x9d\x01\x2a"));
  // A second view starts at a key frame the sender makes when asked, not at
  // its next scheduled one (over 4 s of frames away).
  const std::size_t seen = page.frames(0).size();
  auto again = call("open_video", watch);
  ASSERT_TRUE(again.ok) << again.error;
  halvoren::testing::PageReader second(shell::retain(again.stream.get()));
  ASSERT_GE(second.frames(1, std::chrono::seconds(20)).size(), 1u);
  EXPECT_LT(page.frames(0).size() - seen, 45u) << "the remote sender was not asked for a key frame";

  // Another window neither sees nor closes them.
  EXPECT_EQ(call("get_stats", json{{"id", a}}, "gallery-1").error, "InvalidStateError: the connection is closed");
  EXPECT_TRUE(call("close", json{{"id", a}}, "gallery-1").ok);
  EXPECT_EQ(extension_.connection_count(), 2u);

  extension_.close_window("main");
  EXPECT_TRUE(page.ended()) << "the window's connections end their pictures";
  EXPECT_EQ(extension_.connection_count(), 0u);
  EXPECT_EQ(call("create_offer", json{{"id", a}}).error, "InvalidStateError: the connection is closed");
  EXPECT_TRUE(call("close", json{{"id", a}}).ok) << "closing twice is no error";
}

struct BadCall {
  const char* command;
  json args;
  const char* error_start;
};

TEST_F(RtcCommands, MalformedArgumentsAreRefusedWithTheBrowsersErrorNames) {
  const uint64_t id = create();
  const BadCall cases[] = {
      {"create", json{{"iceServers", {{{"urls", "http://x"}}}}}, "SyntaxError: "},
      {"create", json::array(), "TypeError: "},
      {"create_offer", json{{"id", "one"}}, "TypeError: "},
      {"create_offer", json{{"id", 999}}, "InvalidStateError: "},
      {"add_track", json{{"id", id}, {"kind", "smell"}}, "TypeError: "},
      {"add_track", json{{"id", id}, {"kind", 3}}, "TypeError: "},
      {"add_transceiver", json{{"id", id}, {"kind", "audio"}, {"direction", "sideways"}}, "TypeError: "},
      {"set_remote_description", json{{"id", id}, {"description", "v=0"}}, "TypeError: "},
      {"set_remote_description", json{{"id", id}, {"description", {{"type", "offer"}, {"sdp", "v=0\r\n"}}}},
       "OperationError: "},
      {"add_ice_candidate", json{{"id", id}, {"candidate", {{"candidate", "x"}, {"sdpMLineIndex", -1}}}},
       "TypeError: "},
      {"add_ice_candidate", json{{"id", id}, {"candidate", {{"candidate", "x"}, {"sdpMLineIndex", 0}}}},
       "InvalidStateError: "},
      {"set_track_enabled", json{{"id", id}, {"transceiver", 5}, {"enabled", true}}, "InvalidStateError: "},
      {"set_playback_muted", json{{"id", id}, {"muted", "yes"}}, "TypeError: "},
      {"set_playback_device", json{{"id", id}}, "TypeError: "},
      {"set_playback_device", json{{"id", id}, {"device", 3}}, "TypeError: "},
      {"set_playback_device", json{{"id", 999}, {"device", ""}}, "InvalidStateError: "},
      {"set_playback_device", json{{"id", id}, {"device", "test-tone"}}, "NotFoundError: "},
      {"open_video", json{{"id", id}, {"track", 3}}, "TypeError: "},
      {"open_video", json{{"id", id}, {"track", "remote-video-9"}}, "NotFoundError: "},
      {"open_video", json{{"track", "capture-video-1"}}, "InvalidStateError: "},
  };
  for (const auto& bad : cases) {
    auto answer = call(bad.command, bad.args);
    EXPECT_FALSE(answer.ok) << bad.command << " " << bad.args.dump();
    EXPECT_EQ(answer.error.rfind(bad.error_start, 0), 0u) << bad.command << ": " << answer.error;
  }
}

class RtcWithoutTestMedia : public RtcCommands {
 protected:
  RtcWithoutTestMedia() : RtcCommands(false) {}
};

TEST_F(RtcWithoutTestMedia, TracksNeedADevice) {
  const uint64_t id = create();
  EXPECT_EQ(call("add_track", json{{"id", id}, {"kind", "audio"}}).error.rfind("NotFoundError: ", 0), 0u);
  EXPECT_TRUE(call("add_transceiver", json{{"id", id}, {"kind", "video"}, {"direction", "recvonly"}}).ok);
}

}  // namespace
