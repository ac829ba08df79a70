/*
 * Carries encoded video frames from a pipeline to readers over socket pairs. An appsink callback
 * hands each frame to a VideoTap, which offers it to every attached FrameStream; each stream puts
 * a header before it, queues it, and lets its own thread write it to the socket. Pushing therefore
 * never waits for a slow reader: a frame that does not fit is dropped, and the stream then takes
 * nothing until the next key frame. Closing a stream wakes and joins its thread before the socket
 * is closed.
 */
#include "shell/extensions/rtc/frame_stream.h"

#include <gio/gunixinputstream.h>
#include <gst/app/gstappsink.h>
#include <gst/video/video-event.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace shell::rtc {

namespace {

// Lowest byte first, whatever the machine's own order: 300 in 4 bytes is 2c 01 00 00.
void put_le(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

// The length counts the frame alone, without the header. The three fields add up to 16 bytes.
std::string frame_header(std::size_t length, bool key, uint64_t timestamp_us) {
  std::string header;
  header.reserve(kFrameHeader);
  put_le(header, length, 4);
  put_le(header, key ? kKeyFrame : 0, 4);
  put_le(header, timestamp_us, 8);
  return header;
}

// ---- FrameStream ----------------------------------------------------------

struct FrameStream::Shared {
  // Guards the queue, its byte count and need_key. `closed` is atomic because the writer sets it,
  // and closed() reads it, without this lock.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::string> queue;
  // Bytes waiting, headers included; a frame the writer has taken out no longer counts.
  std::size_t queued = 0;
  std::size_t limit = 0;
  // True at the start and after a drop, because delta frames cannot be decoded without the frames
  // they build on.
  bool need_key = true;
  std::atomic<bool> closed{false};
  int fd = -1;  // the writing end
};

namespace {

// Writes every queued frame, blocking on the socket (never a pipeline's
// thread), until the stream closes or the page stops reading.
void write_frames(const std::shared_ptr<FrameStream::Shared>& shared) {
  for (;;) {
    std::string frame;
    {
      // The lock covers only taking the frame out, so push() can go on while send() blocks.
      std::unique_lock lock(shared->mutex);
      shared->wake.wait(lock, [&] { return shared->closed || !shared->queue.empty(); });
      if (shared->closed) return;
      frame = std::move(shared->queue.front());
      shared->queue.pop_front();
      shared->queued -= frame.size();
    }
    for (std::size_t sent = 0; sent < frame.size();) {
      // A stream socket may accept only part of a frame, hence the loop. MSG_NOSIGNAL turns a
      // vanished reader into an error instead of a SIGPIPE that would end the process.
      const ssize_t n = ::send(shared->fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // The page's response went (a reload, a cancelled reader).
        shared->closed = true;
        return;
      }
      sent += static_cast<std::size_t>(n);
    }
  }
}

}  // namespace

Result<std::shared_ptr<FrameStream>> FrameStream::open(std::size_t limit) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
    return Failure{"NotReadableError", "no socket for the video stream"};
  ::shutdown(fds[0], SHUT_WR);  // the page's end only reads
  auto shared = std::make_shared<Shared>();
  shared->fd = fds[1];
  shared->limit = limit;
  auto stream = std::make_shared<FrameStream>(shared);
  // TRUE makes the input stream own the reading end and close it; the writing end stays with
  // Shared until close().
  stream->input_ = adopt(g_unix_input_stream_new(fds[0], TRUE));
  stream->writer_ = std::thread(write_frames, shared);
  return stream;
}

FrameStream::FrameStream(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

FrameStream::~FrameStream() { close(); }

GObjectPtr<GInputStream> FrameStream::take_input() { return std::move(input_); }

FrameStream::Pushed FrameStream::push(std::span<const uint8_t> frame, bool key, uint64_t timestamp_us) {
  Shared& s = *shared_;
  std::lock_guard lock(s.mutex);
  if (s.closed) return Pushed::closed;
  if (s.need_key && !key) return Pushed::dropped;
  const std::size_t size = kFrameHeader + frame.size();
  // With a limit of 1000 and 900 bytes queued, a frame that takes 120 with its header is refused.
  // Frames already queued are still sent, and even a refused key frame means waiting for another.
  if (frame.size() > kMaxFrame || s.queued + size > s.limit) {
    s.need_key = true;
    return Pushed::dropped;
  }
  s.need_key = false;
  std::string bytes = frame_header(frame.size(), key, timestamp_us);
  bytes.append(reinterpret_cast<const char*>(frame.data()), frame.size());
  s.queued += bytes.size();
  s.queue.push_back(std::move(bytes));
  s.wake.notify_one();
  return Pushed::queued;
}

bool FrameStream::closed() const { return shared_->closed; }

void FrameStream::close() {
  // A second call finds the thread joined and does nothing. A writer that ended by itself is still
  // joinable, so its socket is cleaned up here too.
  if (!writer_.joinable()) return;
  {
    // Setting the flag under the lock keeps the writer from missing the wake-up between its check
    // and its wait.
    std::lock_guard lock(shared_->mutex);
    shared_->closed = true;
    shared_->queue.clear();
  }
  shared_->wake.notify_one();
  ::shutdown(shared_->fd, SHUT_RDWR);  // a blocked send returns; the page reads the end
  // Joined before the descriptor is closed, so the writer cannot send to a number the system has
  // since reused.
  writer_.join();
  ::close(shared_->fd);
  shared_->fd = -1;
  input_.reset();
}

// ---- VideoTap -------------------------------------------------------------

void VideoTap::add(std::shared_ptr<FrameStream> stream) {
  {
    std::lock_guard lock(mutex_);
    // A stream that arrives after the tap closed is ended at once, so its reader sees the end.
    if (closed_) return stream->close();
    streams_.push_back(std::move(stream));
  }
  if (request_key) request_key();
}

void VideoTap::push(std::span<const uint8_t> frame, bool key, uint64_t timestamp_us) {
  bool dropped = false;
  bool emptied_now = false;
  {
    std::lock_guard lock(mutex_);
    if (streams_.empty()) return;
    // The |= does not short-circuit, so every stream is offered the frame even after one has
    // dropped it.
    for (const auto& stream : streams_)
      dropped |= stream->push(frame, key, timestamp_us) == FrameStream::Pushed::dropped;
    const std::size_t before = streams_.size();
    // Streams whose reader left are removed here, at the next frame, and `emptied` runs once the
    // last is gone. Both callbacks run after the lock is released, so they may call into the tap.
    std::erase_if(streams_, [](const auto& stream) { return stream->closed(); });
    emptied_now = before > 0 && streams_.empty();
  }
  // A stream still waiting for a key frame asks again, but at most twice a
  // second: a request per dropped frame would flood the sender.
  if (dropped && !key && request_key) {
    const auto now = std::chrono::steady_clock::now();
    // After a request at 0 ms, drops at 200 and 400 ms ask for nothing; one at 600 ms does.
    if (now - last_request_ > std::chrono::milliseconds(500)) {
      last_request_ = now;
      request_key();
    }
  }
  if (emptied_now && emptied) emptied();
}

std::size_t VideoTap::viewers() const {
  std::lock_guard lock(mutex_);
  return std::count_if(streams_.begin(), streams_.end(), [](const auto& stream) { return !stream->closed(); });
}

void VideoTap::close() {
  std::vector<std::shared_ptr<FrameStream>> doomed;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    doomed.swap(streams_);
  }
  // Closing joins a writer thread, so it is done outside the lock, on streams that push() can no
  // longer reach.
  for (const auto& stream : doomed) stream->close();
}

// ---- appsink ----------------------------------------------------------------

namespace {

GstFlowReturn on_frame(GstAppSink* sink, gpointer data) {
  auto& tap = **static_cast<std::shared_ptr<VideoTap>*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_EOS;
  if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const bool key = !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
      const GstClockTime pts = GST_BUFFER_PTS(buffer);
      // Nanoseconds become microseconds; a buffer without a timestamp gets the monotonic clock,
      // which is in microseconds already.
      const uint64_t timestamp =
          GST_CLOCK_TIME_IS_VALID(pts) ? pts / GST_USECOND : static_cast<uint64_t>(g_get_monotonic_time());
      tap.push(std::span<const uint8_t>(map.data, map.size), key, timestamp);
      gst_buffer_unmap(buffer, &map);
    }
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

}  // namespace

// The callbacks own a heap copy of the shared pointer, which keeps the tap alive until the appsink
// drops them and the last function frees it.
void feed_tap_from(GstElement* appsink, std::shared_ptr<VideoTap> tap) {
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = on_frame;
  gst_app_sink_set_callbacks(
      GST_APP_SINK(appsink), &callbacks, std::make_unique<std::shared_ptr<VideoTap>>(std::move(tap)).release(),
      [](gpointer data) { std::unique_ptr<std::shared_ptr<VideoTap>>(static_cast<std::shared_ptr<VideoTap>*>(data)); });
}

void ask_key_frame(GstElement* appsink) {
  GstPad* pad = gst_element_get_static_pad(appsink, "sink");
  if (!pad) return;
  // Sent from the sink pad, the event travels upstream to the encoder. No running time is given,
  // so the key frame is wanted as soon as possible.
  gst_pad_push_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, TRUE, 0));
  gst_object_unref(pad);
}

}  // namespace shell::rtc
