// Where the engine plays received audio: which listed device a choice
// names, and a receiver moved from one sink to another while its stream
// flows (the sinks here are counting fakesinks; no sound server is needed).
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shell/extensions/rtc/devices.h"
#include "shell/extensions/rtc/gst_ptr.h"
#include "shell/extensions/rtc/receiver.h"

namespace {

using shell::rtc::DeviceInfo;
using shell::rtc::GstPtr;
using shell::rtc::MediaKind;

struct OutputCase {
  const char* what;
  std::string id;
  std::optional<std::size_t> index;  // of the device chosen; none with `failure` empty: the default
  std::string failure;
};

TEST(RtcOutputChoice, NamesOnlyListedPlaybackDevices) {
  const std::vector<DeviceInfo> devices = {{"mic", "audioinput", "Microphone", true},
                                           {"speakers", "audiooutput", "Speakers", true},
                                           {"usb", "audiooutput", "USB headset", false},
                                           {"cam", "videoinput", "Camera", true}};
  const OutputCase cases[] = {
      {"nothing chosen plays on the default", "", std::nullopt, ""},
      {"the default output named", "speakers", 1, ""},
      {"another output", "usb", 2, ""},
      {"a microphone is no output", "mic", std::nullopt, "NotFoundError"},
      {"a device that went away", "gone", std::nullopt, "NotFoundError"},
  };
  for (const OutputCase& c : cases) {
    auto chosen = shell::rtc::output_for(devices, c.id);
    if (!c.failure.empty()) {
      ASSERT_FALSE(chosen) << c.what;
      EXPECT_EQ(chosen.failure().name, c.failure) << c.what;
      continue;
    }
    ASSERT_TRUE(chosen) << c.what;
    EXPECT_EQ(chosen.value(), c.index) << c.what;
  }
}

TEST(RtcOutputChoice, TestMediaHasOnlyTheDefaultOutput) {
  auto fallback = shell::rtc::find_output("", true);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback.value(), nullptr);
  auto named = shell::rtc::find_output(shell::rtc::kTestToneId, true);
  ASSERT_FALSE(named);
  EXPECT_EQ(named.failure().name, "NotFoundError");
}

// GStreamer ready before the fixture's members make their elements.
struct GstReady {
  GstReady() {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  }
};

// A fakesink that counts what reaches it. The counter must outlive every
// streaming thread: the fixture holds it and stops the pipeline first.
struct CountingSink {
  GstElement* element;  // floating until a receiver takes it
  std::atomic<int> buffers{0};
  explicit CountingSink(const char* name) : element(gst_element_factory_make("fakesink", name)) {
    g_object_set(element, "signal-handoffs", TRUE, "sync", FALSE, nullptr);
    g_signal_connect(element, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                       ++*static_cast<std::atomic<int>*>(data);
                     }),
                     &buffers);
  }
};

bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Opus RTP, as webrtcbin hands a received stream on, into one receiver.
class FlowingReceiver : public ::testing::Test {
 protected:
  void SetUp() override {
    GError* error = nullptr;
    pipeline_.reset(gst_parse_launch(
        "audiotestsrc is-live=true ! audioconvert ! audioresample ! opusenc ! rtpopuspay name=pay", &error));
    ASSERT_EQ(error, nullptr) << error->message;
    gst_object_ref_sink(pipeline_.get());
    std::string failure;
    receiver_ = shell::rtc::make_receiver(MediaKind::audio, "remote-audio-1", nullptr, nullptr, failure);
    ASSERT_NE(receiver_, nullptr) << failure;
    gst_bin_add(GST_BIN(pipeline_.get()), receiver_);
    GstPtr<GstElement> pay(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "pay"));
    ASSERT_TRUE(gst_element_link(pay.get(), receiver_));
  }
  void TearDown() override {
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  }
  void play() { ASSERT_NE(gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE); }

  // The names of the receiver's sinks (the one that plays is "output").
  std::vector<std::string> sinks() const {
    std::vector<std::string> names;
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(receiver_));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
      gchar* name = gst_object_get_name(GST_OBJECT(g_value_get_object(&item)));
      names.emplace_back(name);
      g_free(name);
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return names;
  }
  // The element that plays.
  GstElement* output() const {
    GstPtr<GstElement> out(gst_bin_get_by_name(GST_BIN(receiver_), "output"));
    return out.get();
  }

  GstReady ready_;
  GstPtr<GstElement> pipeline_;
  GstElement* receiver_ = nullptr;  // owned by the pipeline
  CountingSink first_{"first"};
  CountingSink second_{"second"};
};

TEST_F(FlowingReceiver, MovesToTheNewSinkWhilePlaying) {
  play();
  ASSERT_TRUE(shell::rtc::replace_receiver_output(receiver_, first_.element));
  ASSERT_TRUE(eventually([&] { return first_.buffers > 5; })) << "nothing reached the first sink";
  EXPECT_EQ(output(), first_.element);

  ASSERT_TRUE(shell::rtc::replace_receiver_output(receiver_, second_.element));
  ASSERT_TRUE(eventually([&] { return second_.buffers > 5; })) << "nothing reached the second sink";
  const int stopped_at = first_.buffers;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(first_.buffers, stopped_at) << "the replaced sink still plays";
  EXPECT_EQ(sinks(), std::vector<std::string>{"output"});
  EXPECT_EQ(output(), second_.element);
}

TEST_F(FlowingReceiver, TwoChoicesInARowLeaveTheLastOne) {
  ASSERT_TRUE(shell::rtc::replace_receiver_output(receiver_, first_.element));
  ASSERT_TRUE(shell::rtc::replace_receiver_output(receiver_, second_.element));
  play();
  ASSERT_TRUE(eventually([&] { return second_.buffers > 5; })) << "nothing reached the last sink";
  EXPECT_EQ(first_.buffers, 0);
  EXPECT_EQ(sinks(), std::vector<std::string>{"output"});
  EXPECT_EQ(output(), second_.element);
}

TEST(RtcOutputChoice, AVideoReceiverHasNoOutputToMove) {
  GstReady ready;
  std::string failure;
  GstPtr<GstElement> video(shell::rtc::make_receiver(MediaKind::video, "remote-video-1", nullptr, nullptr, failure));
  ASSERT_TRUE(video) << failure;
  gst_object_ref_sink(video.get());
  EXPECT_FALSE(shell::rtc::plays_audio(video.get()));
  auto* sink = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
  EXPECT_FALSE(shell::rtc::replace_receiver_output(video.get(), sink));
  gst_object_unref(sink);
}

}  // namespace
