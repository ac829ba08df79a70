// Video for the page: the encoded VP8 frames of one track, written to a
// socket whose other end is the body of the page's streaming response.
// The page decodes them (WebCodecs) and draws them on a canvas, since the
// web engine can neither play a stream nor a shell: URL.
//
// On the wire each frame is a 16-byte header and the frame's bytes:
//   u32 LE length of the frame, u32 LE flags (1: a key frame),
//   u64 LE timestamp in microseconds.
#pragma once

#include <gio/gio.h>
#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "shell/extensions/rtc/types.h"
#include "shell/gobject_ptr.h"

namespace shell::rtc {

inline constexpr std::size_t kFrameHeader = 16;
inline constexpr uint32_t kKeyFrame = 1;
// Larger frames are no VP8 a camera makes: dropped, never sent.
inline constexpr std::size_t kMaxFrame = 8 * 1024 * 1024;

std::string frame_header(std::size_t length, bool key, uint64_t timestamp_us);

// One page's view of a track. Frames are queued and written by a thread of
// its own, so a page that reads slowly never stalls a pipeline: past
// `limit` queued bytes a frame is dropped, and so is every frame after it
// until the next key frame (a decoder cannot use them).
class FrameStream {
 public:
  enum class Pushed { queued, dropped, closed };

  // The stream and the input stream the page's response reads.
  static Result<std::shared_ptr<FrameStream>> open(std::size_t limit = 4 * 1024 * 1024);
  ~FrameStream();
  FrameStream(const FrameStream&) = delete;
  FrameStream& operator=(const FrameStream&) = delete;

  // The reading end, once: handed to the response, which closes it.
  GObjectPtr<GInputStream> take_input();

  // Thread-safe. The first frame that goes is a key frame.
  Pushed push(std::span<const uint8_t> frame, bool key, uint64_t timestamp_us);
  // The page stopped reading (or close() ran).
  bool closed() const;
  // Ends the page's response; waits for the writing thread.
  void close();

  struct Shared;
  explicit FrameStream(std::shared_ptr<Shared> shared);

 private:
  std::shared_ptr<Shared> shared_;
  GObjectPtr<GInputStream> input_;
  std::thread writer_;
};

// The frames of one track, handed to every page stream open on it.
// Thread-safe: pushed on a streaming thread, added and closed on the main
// loop.
class VideoTap {
 public:
  // Called (from any thread) when a new stream needs a key frame, or one
  // was dropped: the source is asked for a key frame.
  std::function<void()> request_key;
  // Called (from the pushing thread) when the last open stream went.
  std::function<void()> emptied;

  void add(std::shared_ptr<FrameStream> stream);
  void push(std::span<const uint8_t> frame, bool key, uint64_t timestamp_us);
  std::size_t viewers() const;
  // Ends every stream; nothing is added after.
  void close();

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<FrameStream>> streams_;
  bool closed_ = false;
  std::chrono::steady_clock::time_point last_request_{};  // the pushing thread's
};

// An appsink of video/x-vp8 (after rtpvp8depay or vp8enc) whose samples
// go to `tap`, which the sink keeps alive; `request_key` of the tap asks
// upstream of the sink for a key frame (a remote sender hears it as a PLI).
void feed_tap_from(GstElement* appsink, std::shared_ptr<VideoTap> tap);
void ask_key_frame(GstElement* appsink);

}  // namespace shell::rtc
