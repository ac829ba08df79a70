// Test helper: reads a video stream as the page does, a chunk at a time
// while the main loop runs, and parses its frames (frame_stream.h).
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <vector>

#include "shell/extensions/rtc/frame_stream.h"
#include "tests/command_call.h"

namespace halvoren::testing {

struct Frame {
  bool key = false;
  uint64_t timestamp = 0;
  std::string bytes;
};

inline uint64_t le(const std::string& data, std::size_t at, int size) {
  uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(data[at + i]);
  return value;
}

// Reads what the page would, a chunk at a time, driving the main loop
// meanwhile; parses whole frames as they complete.
class PageReader {
 public:
  explicit PageReader(shell::GObjectPtr<GInputStream> input) : input_(std::move(input)) {}

  // Reads until `count` frames or the end came, or `limit` passed.
  std::vector<Frame> frames(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    halvoren::testing::drive_main_context(
        [&] {
          read_some();
          return parsed_.size() >= count || ended_;
        },
        limit);
    return parsed_;
  }
  bool ended() {
    halvoren::testing::drive_main_context(
        [&] {
          read_some();
          return ended_;
        },
        std::chrono::seconds(10));
    return ended_;
  }
  void stop() { input_.reset(); }

 private:
  void read_some() {
    if (ended_ || !input_) return;
    auto* pollable = G_POLLABLE_INPUT_STREAM(input_.get());
    char chunk[65536];
    for (;;) {
      GError* error = nullptr;
      const gssize n = g_pollable_input_stream_read_nonblocking(pollable, chunk, sizeof chunk, nullptr, &error);
      if (error) {
        const bool would_block = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
        g_error_free(error);
        if (!would_block) ended_ = true;
        break;
      }
      if (n == 0) {
        ended_ = true;
        break;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    while (buffer_.size() >= shell::rtc::kFrameHeader) {
      const std::size_t length = le(buffer_, 0, 4);
      if (buffer_.size() < shell::rtc::kFrameHeader + length) break;
      parsed_.push_back(Frame{(le(buffer_, 4, 4) & shell::rtc::kKeyFrame) != 0, le(buffer_, 8, 8),
                              buffer_.substr(shell::rtc::kFrameHeader, length)});
      buffer_.erase(0, shell::rtc::kFrameHeader + length);
    }
  }

  shell::GObjectPtr<GInputStream> input_;
  std::string buffer_;
  std::vector<Frame> parsed_;
  bool ended_ = false;
};

}  // namespace halvoren::testing
