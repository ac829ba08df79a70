// Where the engine plays received audio: which listed device a choice
// names, a receiver moved from one sink to another while its stream flows
// (counting fakesinks, no sound server), and the outputs a real sound server
// offers with the sink made on the one chosen.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <filesystem>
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

// One row of the table: the id a page chose and what should come of it. A row expects either a
// success (with a list position, or without one for the default) or a failure of the given name,
// never both.
struct OutputCase {
  const char* what;
  std::string id;
  std::optional<std::size_t> index;  // of the device chosen; none with `failure` empty: the default
  std::string failure;
};

TEST(RtcOutputChoice, NamesOnlyListedPlaybackDevices) {
  // The list mixes capture and playback devices on purpose. An index counts through the whole
  // list, not just its outputs, so "usb" is expected at 2 although it is the second output.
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
    // A row with an error name ends here, since a failed result has no index to compare. The
    // assertion comes before the name is read, because there is a failure to read only when the
    // choice was refused.
    if (!c.failure.empty()) {
      ASSERT_FALSE(chosen) << c.what;
      EXPECT_EQ(chosen.failure().name, c.failure) << c.what;
      continue;
    }
    ASSERT_TRUE(chosen) << c.what;
    // Both sides may be empty. The empty id has to succeed with no index, which is a different
    // answer from naming the default output outright: "speakers" gives 1, "" gives nullopt.
    EXPECT_EQ(chosen.value(), c.index) << c.what;
  }
}

TEST(RtcOutputChoice, NothingChosenIsTheDefaultAndACaptureIdIsNoOutput) {
  // An empty id is a success that holds a null device, so a caller has to check for failure first
  // and for null second. Null here means the default output, not a device that could not be found.
  auto fallback = shell::rtc::find_output("");
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback.value(), nullptr);
  auto named = shell::rtc::find_output(shell::rtc::kTestToneId);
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
  // Atomic because the streaming thread adds to it while the test thread reads it.
  std::atomic<int> buffers{0};
  explicit CountingSink(const char* name) : element(gst_element_factory_make("fakesink", name)) {
    // A fakesink emits "handoff" only when signal-handoffs is on. With sync off it takes buffers
    // as they come instead of waiting for the clock, so the counts depend on the flow alone.
    g_object_set(element, "signal-handoffs", TRUE, "sync", FALSE, nullptr);
    // The plus sign turns the lambda into the plain function pointer that G_CALLBACK needs, so it
    // can capture nothing and gets the counter as user data. That pointer stays good because the
    // atomic member makes the struct impossible to copy or move.
    g_signal_connect(element, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer data) {
                       ++*static_cast<std::atomic<int>*>(data);
                     }),
                     &buffers);
  }
};

// Polls every 20 ms for up to 15 seconds. The condition is tried before the clock is looked at, so
// one that already holds returns without sleeping. No main loop runs meanwhile, so it suits only
// conditions that other threads or processes bring about.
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
    // The message is evaluated only when the assertion fails, so a null error is never
    // dereferenced.
    ASSERT_EQ(error, nullptr) << error->message;
    // gst_parse_launch returns a floating reference. Sinking it makes the smart pointer its real
    // owner, without raising the count.
    gst_object_ref_sink(pipeline_.get());
    std::string failure;
    receiver_ = shell::rtc::make_receiver(MediaKind::audio, "remote-audio-1", nullptr, nullptr, failure);
    ASSERT_NE(receiver_, nullptr) << failure;
    // Adding comes before linking, since two elements can be linked only inside a common parent.
    // The bin also takes over the receiver's reference, which is why the fixture keeps just a raw
    // pointer.
    gst_bin_add(GST_BIN(pipeline_.get()), receiver_);
    GstPtr<GstElement> pay(gst_bin_get_by_name(GST_BIN(pipeline_.get()), "pay"));
    ASSERT_TRUE(gst_element_link(pay.get(), receiver_));
  }
  // Going to NULL stops the streaming threads. This has to happen here and not in the destructors:
  // members are destroyed in reverse order, so the counting sinks would go before the pipeline
  // that still feeds them. The pipeline is empty if SetUp failed early.
  void TearDown() override {
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  }
  // The state change may still be under way when this returns, so only an outright failure is
  // ruled out. The tests then wait for buffers with eventually().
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
      // Resetting drops the reference to this element but keeps the value's type, so the next step
      // of the iterator can fill it again.
      g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return names;
  }
  // The element that plays.
  GstElement* output() const {
    // The lookup's own reference is dropped on return, so the caller gets a borrowed pointer that
    // is good while the receiver holds the element. The tests only compare it.
    GstPtr<GstElement> out(gst_bin_get_by_name(GST_BIN(receiver_), "output"));
    return out.get();
  }

  // Must stay above the counting sinks: members are built in the order of declaration, and those
  // two create GStreamer elements in their constructors.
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
  // The sink was created with the name "first". Finding it under "output" shows that a replacement
  // takes over that name, which is how a later replacement and sinks() can still recognise it.
  EXPECT_EQ(output(), first_.element);

  ASSERT_TRUE(shell::rtc::replace_receiver_output(receiver_, second_.element));
  ASSERT_TRUE(eventually([&] { return second_.buffers > 5; })) << "nothing reached the second sink";
  // Read only once the second sink is known to receive. Opus packets carry 20 ms by default, so a
  // first sink that was still fed would gain about ten buffers during the 200 ms pause.
  const int stopped_at = first_.buffers;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(first_.buffers, stopped_at) << "the replaced sink still plays";
  EXPECT_EQ(sinks(), std::vector<std::string>{"output"});
  EXPECT_EQ(output(), second_.element);
}

TEST_F(FlowingReceiver, TwoChoicesInARowLeaveTheLastOne) {
  // Both replacements happen before the pipeline starts, so no data flows that could help complete
  // the first one. Its count must stay at 0 and it must not be left behind in the receiver.
  ASSERT_TRUE(shell::rtc::replace_receiver_output(receiver_, first_.element));
  ASSERT_TRUE(shell::rtc::replace_receiver_output(receiver_, second_.element));
  play();
  ASSERT_TRUE(eventually([&] { return second_.buffers > 5; })) << "nothing reached the last sink";
  EXPECT_EQ(first_.buffers, 0);
  EXPECT_EQ(sinks(), std::vector<std::string>{"output"});
  EXPECT_EQ(output(), second_.element);
}

// A PulseAudio server of the test's own, on a socket in a fresh folder,
// with two null sinks; the engine's providers reach it through
// PULSE_SERVER. Where there is no pulseaudio the tests are skipped, except
// under CI, where they fail.
class SoundServer : public ::testing::Test {
 protected:
  void SetUp() override {
    GstReady ready;
    const char* ci = g_getenv("CI");
    // Only the values "true" and "1" count as CI; with CI=false a missing server still skips the
    // tests.
    const bool under_ci = ci && (std::string(ci) == "true" || std::string(ci) == "1");
    shell::GCharPtr binary(g_find_program_in_path("pulseaudio"));
    if (!binary) {
      if (under_ci) FAIL() << "no pulseaudio on PATH (Debian package pulseaudio)";
      GTEST_SKIP() << "no pulseaudio on PATH (Debian package pulseaudio)";
    }
    GError* error = nullptr;
    dir_ = g_dir_make_tmp("halvoren-sound-XXXXXX", &error);
    ASSERT_NE(dir_, nullptr) << error->message;
    const std::string socket = std::string(dir_) + "/native";
    const std::string protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
    const std::string home = "HOME=" + std::string(dir_);
    const std::string runtime = "XDG_RUNTIME_DIR=" + std::string(dir_);
    // With -n the server ignores its default start-up script and loads just the modules named
    // here. Not daemonizing keeps it a direct child, so the spawned pid is the one to signal and
    // wait for, and an idle time of -1 stops it from leaving while no client is connected.
    const char* argv[] = {binary.get(),
                          "-n",
                          "--daemonize=no",
                          "--exit-idle-time=-1",
                          "--use-pid-file=no",
                          "-L",
                          protocol.c_str(),
                          "-L",
                          "module-null-sink sink_name=speakers sink_properties='device.description=\"Speakers\"'",
                          "-L",
                          "module-null-sink sink_name=headset sink_properties='device.description=\"Headset\"'",
                          nullptr};
    // This replaces the whole environment, so nothing of the caller's sound setup reaches the
    // server. Home and runtime folder both point into the temporary folder, which TearDown
    // deletes.
    const char* envp[] = {home.c_str(), runtime.c_str(), "PATH=/usr/bin:/bin", nullptr};
    // Without DO_NOT_REAP_CHILD, GLib would put a process in between and waitpid in TearDown could
    // not wait for the server.
    ASSERT_TRUE(g_spawn_async(
        nullptr, const_cast<char**>(argv), const_cast<char**>(envp),
        static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
        nullptr, nullptr, &server_, &error))
        << error->message;
    g_setenv("PULSE_SERVER", ("unix:" + socket).c_str(), TRUE);
    // A successful spawn does not mean that the socket exists yet, so the listing is repeated
    // until both null sinks show up.
    ASSERT_TRUE(eventually([] { return shell::rtc::list_outputs().size() == 2; }))
        << "the sound server never listed its two sinks";
  }
  // Runs even when SetUp skipped or failed, hence the checks on the pid and the folder. The server
  // is waited for before the folder goes, so it cannot write there during the removal.
  void TearDown() override {
    g_unsetenv("PULSE_SERVER");
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
      g_spawn_close_pid(server_);
    }
    if (dir_) {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
      g_free(dir_);
    }
  }

  GPid server_ = 0;
  gchar* dir_ = nullptr;
};

TEST_F(SoundServer, ListsItsSinksAndPlaysOnTheOneChosen) {
  const std::vector<DeviceInfo> outputs = shell::rtc::list_outputs();
  ASSERT_EQ(outputs.size(), 2u);
  // The first sink loaded is the server's default, and comes first.
  EXPECT_EQ(outputs[0].label, "Speakers");
  EXPECT_TRUE(outputs[0].is_default);
  EXPECT_EQ(outputs[1].label, "Headset");
  EXPECT_FALSE(outputs[1].is_default);
  EXPECT_NE(outputs[0].id, outputs[1].id);
  // A page keeps an id from one listing and uses it later, so a second listing has to give the
  // same sink the same id.
  const std::vector<DeviceInfo> again = shell::rtc::list_outputs();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1].id, outputs[1].id) << "the ids change between listings";

  auto headset = shell::rtc::find_output(outputs[1].id);
  ASSERT_TRUE(headset) << headset.failure().message;
  ASSERT_NE(headset.value(), nullptr);
  GstPtr<GstElement> sink(shell::rtc::make_audio_output(headset.value().get()));
  ASSERT_NE(sink, nullptr);
  gchar* device = nullptr;
  // Checked first because g_object_get on a missing property only logs a warning and would leave
  // the string null.
  ASSERT_NE(g_object_class_find_property(G_OBJECT_GET_CLASS(sink.get()), "device"), nullptr);
  g_object_get(sink.get(), "device", &device, nullptr);
  // The element is addressed by the server's sink_name, "headset", while the label shown above is
  // the description, "Headset".
  EXPECT_STREQ(device, "headset");
  g_free(device);
  // GStreamer wants an element in the NULL state before its last reference is dropped.
  gst_element_set_state(sink.get(), GST_STATE_NULL);
}

TEST(RtcOutputChoice, AVideoReceiverHasNoOutputToMove) {
  GstReady ready;
  std::string failure;
  GstPtr<GstElement> video(shell::rtc::make_receiver(MediaKind::video, "remote-video-1", nullptr, nullptr, failure));
  ASSERT_TRUE(video) << failure;
  gst_object_ref_sink(video.get());
  EXPECT_FALSE(shell::rtc::plays_audio(video.get()));
  // The test takes a real reference instead of leaving it floating, so the unref at the end gives
  // back exactly what it holds after the refused call.
  auto* sink = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("fakesink", nullptr)));
  EXPECT_FALSE(shell::rtc::replace_receiver_output(video.get(), sink));
  gst_object_unref(sink);
}

}  // namespace
