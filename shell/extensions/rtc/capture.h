// Own media: one capture track per microphone or camera the page asked
// for, in a pipeline of its own. Its raw media is handed to every sender
// it is attached to (a track may send on several connections) and, for
// audio, its level is measured for the page's speaking indicator.
#pragma once

#include <gst/gst.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "shell/extensions/rtc/devices.h"
#include "shell/extensions/rtc/gst_ptr.h"
#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

// The raw media of one track, pushed into the appsrc of each sender that
// is attached. Thread-safe: pushed on the capture's streaming thread,
// attached and detached on the main loop.
class MediaFeed {
 public:
  MediaFeed(MediaKind kind, GstCapsPtr caps) : kind_(kind), caps_(std::move(caps)) {}
  MediaKind kind() const { return kind_; }
  // Takes a reference and sets the feed's caps on it.
  void attach(GstElement* appsrc);
  void detach(GstElement* appsrc);
  // Each sender stamps the buffer with its own pipeline's time.
  void push(GstBuffer* buffer);
  // The track stopped: nothing is pushed or attached any more.
  void end();
  std::size_t outputs() const;

 private:
  MediaKind kind_;
  GstCapsPtr caps_;
  mutable std::mutex mutex_;
  std::vector<GstPtr<GstElement>> outputs_;
  bool ended_ = false;
};

// The level the page's speaking detection reads: the RMS (0..1) of the
// last 256 samples, once every 200 ms of audio.
class LevelWindow {
 public:
  static constexpr std::size_t kSamples = 256;
  explicit LevelWindow(int rate, std::chrono::milliseconds every = std::chrono::milliseconds(200));
  // Mono signed 16-bit samples; the levels of each interval completed.
  std::vector<double> feed(std::span<const int16_t> samples);

 private:
  std::size_t interval_;
  std::size_t since_ = 0;  // samples since the last level
  std::vector<int16_t> ring_;
  std::size_t next_ = 0;  // where the next sample goes in ring_
};

struct CaptureRequest {
  MediaKind kind = MediaKind::audio;
  std::optional<std::string> device;  // a device id the page chose
  bool exact = false;                 // the device id is required, not preferred
  int width = 640;                    // video only
  int height = 480;
  int frame_rate = 30;
};

// Called on the main loop, never after the track is stopped.
struct TrackEvents {
  std::function<void(double rms)> level;          // audio tracks, every 200 ms
  std::function<void(const std::string&)> ended;  // the device failed or went away
};

// The sender half: a floating bin whose appsrc "feed" takes a track's raw
// media and whose one source pad gives RTP for webrtcbin (Opus or VP8);
// nullptr with `error` set when an element is missing.
GstElement* make_feed_sender(MediaKind kind, std::string& error);
GstElement* feed_input(GstElement* sender);  // the bin's appsrc, borrowed
// A disabled track sends silence or black frames, as in the browser.
void set_feed_sender_enabled(GstElement* sender, MediaKind kind, bool enabled);

class LocalTrack {
 public:
  // Opens the device and waits, at most `limit`, for its first media, so
  // the page learns at once that a device is missing, refused or busy.
  // Blocks: call it off the main loop.
  static Result<std::unique_ptr<LocalTrack>> open(const CaptureRequest& request, bool test_media, TrackEvents events,
                                                  std::chrono::milliseconds limit = std::chrono::seconds(5));
  ~LocalTrack();
  LocalTrack(const LocalTrack&) = delete;
  LocalTrack& operator=(const LocalTrack&) = delete;

  MediaKind kind() const;
  const DeviceInfo& device() const;
  std::shared_ptr<MediaFeed> feed() const;
  // The own picture for the page (a camera's preview): a stream of VP8
  // frames (see frame_stream.h), encoded only while a page reads one. It
  // ends when the track stops. Main loop only.
  Result<GObjectPtr<GInputStream>> open_video();
  // Whether a preview is being encoded, for tests.
  bool previewing() const;
  // Stops the capture, detaches every sender and joins its threads.
  void stop();
  bool stopped() const;

  struct Core;
  explicit LocalTrack(std::shared_ptr<Core> core);

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace shell::rtc
