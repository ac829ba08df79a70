// Open files that a page holds by number between commands. Each call runs
// on a worker thread; one lock per file keeps the position consistent when
// the page sends several calls at once.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/extensions/fs/file_ops.h"

namespace shell::fs {

class FileHandle {
 public:
  FileHandle(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  // Up to `size` bytes from the current position; fewer only at the end of
  // the file, none there.
  std::optional<std::string> read(size_t size, std::string& error);
  // Writes all of `data`; answers how many bytes that was.
  std::optional<size_t> write(std::string_view data, std::string& error);
  // `whence` is SEEK_SET, SEEK_CUR or SEEK_END; answers the new position.
  std::optional<int64_t> seek(int64_t offset, int whence, std::string& error);

 private:
  std::mutex mutex_;
  UniqueFd fd_;
  std::string path_;
};

// A text file read line by line, a batch of lines per call. Lines end at
// "\n" (a "\r" before it is dropped); a last line without "\n" counts; an
// empty file has no lines. Invalid UTF-8 becomes U+FFFD.
class LineReader {
 public:
  static constexpr size_t kMaxLines = 1000;
  static constexpr size_t kMaxBytes = 64 * 1024;

  LineReader(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  struct Batch {
    std::vector<std::string> lines;
    bool done = false;  // the file has ended and every line has been handed out
  };
  std::optional<Batch> next(std::string& error);

 private:
  std::mutex mutex_;
  UniqueFd fd_;
  std::string path_;
  std::string buffer_;
  size_t head_ = 0;     // start of the unread text in buffer_
  size_t scanned_ = 0;  // buffer_ holds no "\n" between head_ and here
  bool ended_ = false;
};

}  // namespace shell::fs
