/*
 * Serves open files in two ways: FileHandle passes reads, writes and seeks to the descriptor, and
 * LineReader cuts a buffered stream into batches of lines. Each call holds the object's mutex to
 * its end, because the file position, and in LineReader the buffer with its offsets, must change
 * together. LineReader uses up the complete lines in its buffer first and reads more only when it
 * has none to hand out.
 */
#include "shell/extensions/fs/file_handle.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace shell::fs {
namespace {

std::string line_text(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return valid_utf8(line);
}

}  // namespace

std::optional<std::string> FileHandle::read(size_t size, std::string& error) {
  std::lock_guard lock(mutex_);
  return read_up_to(fd_.get(), size, path_, error);
}

std::optional<size_t> FileHandle::write(std::string_view data, std::string& error) {
  std::lock_guard lock(mutex_);
  if (!write_all(fd_.get(), data, path_, error)) return std::nullopt;
  return data.size();
}

std::optional<int64_t> FileHandle::seek(int64_t offset, int whence, std::string& error) {
  std::lock_guard lock(mutex_);
  const off_t at = ::lseek(fd_.get(), static_cast<off_t>(offset), whence);
  if (at < 0) {
    error = "cannot seek in " + path_ + ": " + g_strerror(errno);
    return std::nullopt;
  }
  return static_cast<int64_t>(at);
}

std::optional<LineReader::Batch> LineReader::next(std::string& error) {
  std::lock_guard lock(mutex_);
  Batch batch;
  size_t bytes = 0;
  while (true) {
    const size_t newline = buffer_.find('\n', std::max(head_, scanned_));
    if (newline != std::string::npos) {
      batch.lines.push_back(line_text(std::string_view(buffer_).substr(head_, newline - head_)));
      // The newline counts too: with head_ at 0 and "ab\n" buffered, newline is 2 and bytes grows
      // by 3.
      bytes += newline + 1 - head_;
      head_ = scanned_ = newline + 1;
      if (batch.lines.size() >= kMaxLines || bytes >= kMaxBytes) return batch;
      continue;
    }
    scanned_ = buffer_.size();  // a long line is searched once, not again with every chunk
    if (ended_) {
      if (head_ < buffer_.size()) batch.lines.push_back(line_text(std::string_view(buffer_).substr(head_)));
      buffer_.clear();
      head_ = scanned_ = 0;
      batch.done = true;
      return batch;
    }
    if (!batch.lines.empty()) return batch;  // answer what is there rather than wait for more
    // Only an unfinished line is left now, so dropping the used front keeps the buffer from
    // growing with the file; scanned_ moves by the same amount to stay on the same byte.
    buffer_.erase(0, head_);
    scanned_ -= head_;
    head_ = 0;
    auto chunk = read_up_to(fd_.get(), kMaxBytes, path_, error);
    if (!chunk) return std::nullopt;
    if (chunk->empty())
      ended_ = true;
    else
      buffer_ += *chunk;
  }
}

}  // namespace shell::fs
