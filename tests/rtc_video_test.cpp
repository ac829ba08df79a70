// The pictures the page draws: VP8 frames of a track over a socket that is
// the body of the page's streaming response. The framing, the dropping of
// frames a slow page cannot take (and of what a decoder cannot use after
// them), a page that goes away, and the own camera's preview.
#include <gio/gio.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "shell/extensions/rtc/capture.h"
#include "shell/extensions/rtc/frame_stream.h"
#include "tests/command_call.h"
#include "tests/rtc_frame_reader.h"
#include "tests/thread_count.h"

namespace {

using halvoren::testing::drive_main_context;
using halvoren::testing::le;
using halvoren::testing::OwnMainContext;
using halvoren::testing::PageReader;
using halvoren::testing::thread_count;
using shell::rtc::FrameStream;
using shell::rtc::VideoTap;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// A failure to open is recorded but cannot end the test from here, since a fatal assertion does
// not fit a function that returns a value; the caller then gets null.
std::shared_ptr<FrameStream> open_stream(std::size_t limit = 4 * 1024 * 1024) {
  auto opened = FrameStream::open(limit);
  EXPECT_TRUE(opened);
  return opened ? opened.value() : nullptr;
}

TEST(RtcFrameStream, FramesArriveWholeAndInOrderFromTheFirstKeyFrameOn) {
  OwnMainContext main_context;
  // Counted before the stream opens, so that the same number after close() shows the writer has
  // been joined.
  const int threads = thread_count();
  auto stream = open_stream();
  PageReader page(stream->take_input());
  using Pushed = FrameStream::Pushed;
  const std::string big(200000, 'x');  // more than one socket buffer's worth
  // The timestamps 1 to 4 tell which pushes got through: 1 is a delta with no key frame before it
  // and is dropped, so the page reads 2, 3 and 4.
  EXPECT_EQ(stream->push(bytes_of("before any key"), false, 1), Pushed::dropped);
  EXPECT_EQ(stream->push(bytes_of("key"), true, 2), Pushed::queued);
  EXPECT_EQ(stream->push(bytes_of(big), false, 3), Pushed::queued);
  // An empty picture is still framed and delivered, with its own timestamp.
  EXPECT_EQ(stream->push(bytes_of(""), false, 4), Pushed::queued);
  const auto frames = page.frames(3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_TRUE(frames[0].key);
  EXPECT_EQ(frames[0].bytes, "key");
  EXPECT_EQ(frames[0].timestamp, 2u);
  EXPECT_FALSE(frames[1].key);
  EXPECT_EQ(frames[1].bytes, big);
  EXPECT_EQ(frames[2].timestamp, 4u);

  stream->close();
  EXPECT_TRUE(page.ended()) << "closing ends the page's response";
  // Even a key frame is refused after closing, and with an answer of its own, so a caller can tell
  // a finished stream from a slow page.
  EXPECT_EQ(stream->push(bytes_of("late"), true, 5), Pushed::closed);
  EXPECT_EQ(thread_count(), threads) << "the writing thread is gone";
}

TEST(RtcFrameStream, APageThatFallsBehindLosesFramesUntilTheNextKeyFrame) {
  OwnMainContext main_context;
  auto stream = open_stream(64 * 1024);
  auto input = stream->take_input();  // nobody reads yet
  using Pushed = FrameStream::Pushed;
  const std::vector<uint8_t> frame(30000, 7);
  ASSERT_EQ(stream->push(frame, true, 0), Pushed::queued);
  // The socket and the queue fill; then frames go.
  std::optional<int> first_drop;
  // The counter doubles as the timestamp. Up to 199 deltas of 30000 bytes come to almost 6 MB
  // against a limit of 65536 bytes, so a drop has to occur within the loop.
  for (int i = 1; i < 200 && !first_drop; ++i)
    if (stream->push(frame, false, i) == Pushed::dropped) first_drop = i;
  ASSERT_TRUE(first_drop) << "a page that does not read never holds back the pipeline";
  PageReader page(std::move(input));
  // Asks for more frames than can come, so it reads until the 500 ms run out and empties the
  // queue. The next delta is therefore dropped because of the gap before it, not for want of room.
  EXPECT_GE(page.frames(1000, std::chrono::milliseconds(500)).size(), 1u);
  EXPECT_EQ(stream->push(frame, false, 1000), Pushed::dropped) << "a delta after a gap is useless to a decoder";
  EXPECT_EQ(stream->push(frame, true, 1001), Pushed::queued);
  // The reader's list keeps growing over the calls. If the first drop was at 5, frames 0 to 4 had
  // been queued, and with the key frame 1001 that makes 6.
  const auto frames = page.frames(*first_drop + 1);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(*first_drop + 1));
  EXPECT_EQ(frames.back().timestamp, 1001u);
  EXPECT_TRUE(frames.back().key);
}

TEST(RtcFrameStream, APageThatGoesAwayClosesItsStreamAndLeavesTheTap) {
  OwnMainContext main_context;
  VideoTap tap;
  int requests = 0;
  int emptied = 0;
  tap.request_key = [&] { ++requests; };
  tap.emptied = [&] { ++emptied; };
  auto stream = open_stream();
  PageReader page(stream->take_input());
  tap.add(stream);
  EXPECT_EQ(requests, 1) << "a new page asks for a key frame";
  tap.push(bytes_of("key"), true, 1);
  ASSERT_EQ(page.frames(1).size(), 1u);
  page.stop();
  // The writer finds the socket gone at its next frame; the tap then lets go.
  ASSERT_TRUE(drive_main_context([&] {
    // A single push may still be accepted before the loss is noticed, so the condition pushes
    // again each time it is tried.
    tap.push(bytes_of("delta"), false, 2);
    return tap.viewers() == 0;
  }));
  // With no viewer left, another push must not report the tap as emptied a second time.
  tap.push(bytes_of("delta"), false, 3);
  EXPECT_EQ(emptied, 1);

  auto late = open_stream();
  PageReader late_page(late->take_input());
  tap.close();
  tap.add(late);
  EXPECT_TRUE(late_page.ended()) << "a closed tap ends a stream at once";
}

TEST(RtcPreview, TheOwnCameraIsEncodedOnlyWhileAPageWatches) {
  OwnMainContext main_context;
  shell::rtc::CaptureRequest request;
  request.kind = shell::rtc::MediaKind::video;
  request.width = 320;
  request.height = 240;
  auto track = shell::rtc::LocalTrack::open(request, true, {});
  ASSERT_TRUE(track) << track.failure().message;
  auto& camera = *track.value();
  EXPECT_FALSE(camera.previewing());

  auto input = camera.open_video();
  ASSERT_TRUE(input) << input.failure().message;
  PageReader page(std::move(input.value()));
  const auto frames = page.frames(5);
  ASSERT_GE(frames.size(), 5u);
  // A VP8 key frame: its start code, then the picture's size.
  const std::string& key = frames[0].bytes;
  ASSERT_TRUE(frames[0].key);
  ASSERT_GE(key.size(), 10u);
  EXPECT_EQ(key.substr(3, 3), std::string("\x9d\x01\x2a"));
  // Width and height are 14-bit little-endian numbers with two scaling bits on top, which the mask
  // removes. 320 is 0x0140 and is stored as the bytes 40 01.
  EXPECT_EQ(le(key, 6, 2) & 0x3fff, 320u);
  EXPECT_EQ(le(key, 8, 2) & 0x3fff, 240u);
  EXPECT_FALSE(frames[1].key);

  // A second page watching starts at once, at a key frame of its own.
  const std::size_t before = page.frames(0).size();
  auto second = camera.open_video();
  ASSERT_TRUE(second);
  PageReader other(std::move(second.value()));
  const auto seen = other.frames(1);
  ASSERT_GE(seen.size(), 1u);
  EXPECT_TRUE(seen[0].key);
  EXPECT_LT(page.frames(0).size() - before, 10u) << "the encoder was not asked for a key frame";

  // Both pages have to leave before the encoder stops. That is noticed through the main context,
  // while camera.stop() below takes effect at once.
  page.stop();
  other.stop();
  EXPECT_TRUE(drive_main_context([&] { return !camera.previewing(); })) << "nobody watches: the encoder stops";

  // The encoder has stopped by now, so this covers starting it anew on the same track.
  auto again = camera.open_video();
  ASSERT_TRUE(again);
  PageReader last(std::move(again.value()));
  EXPECT_GE(last.frames(1).size(), 1u);
  camera.stop();
  EXPECT_FALSE(camera.previewing());
  EXPECT_TRUE(last.ended()) << "a stopped track ends its picture";
  EXPECT_EQ(camera.open_video().failure().name, "InvalidStateError");
}

TEST(RtcPreview, AMicrophoneHasNoPicture) {
  OwnMainContext main_context;
  // The kind is left at its default, which the test relies on being audio. Opening the track
  // works; only the request for a picture fails, and with a different name than a stopped camera
  // gives.
  shell::rtc::CaptureRequest request;
  auto track = shell::rtc::LocalTrack::open(request, true, {});
  ASSERT_TRUE(track) << track.failure().message;
  EXPECT_EQ(track.value()->open_video().failure().name, "NotFoundError");
}

}  // namespace
