// The file operations behind the fs commands, on paths that locate() has
// already resolved and the scope has admitted. All of them block: run them
// on worker threads. Errors are texts that name the path and the reason
// ("cannot read /a/b.txt: No such file or directory").
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "shell/extensions/fs/locate.h"

namespace shell::fs {

using json = nlohmann::json;

// Owns one file descriptor.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

struct OpenOptions {
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
  bool create_new = false;  // fail when the file exists
  mode_t mode = 0666;       // for a created file, before the umask
};

// Opens `path`, never following a symbolic link at its end (the path is
// canonical, so a link there can only be one slipped in since).
// Errors read "cannot <what> <path>: <reason>".
std::optional<UniqueFd> open_file(const std::string& path, const OpenOptions& options, std::string& error,
                                  const char* what = "open");

// Opens a regular file for reading; directories, devices and pipes are
// refused, so a whole-file read always ends.
std::optional<UniqueFd> open_regular_file(const std::string& path, std::string& error);

// Reads until `size` bytes are in or the file ends; nothing on error.
std::optional<std::string> read_up_to(int fd, size_t size, const std::string& path, std::string& error);
std::optional<std::string> read_whole(const std::string& path, std::string& error);
bool write_all(int fd, std::string_view data, const std::string& path, std::string& error);

bool make_directory(const std::string& path, bool recursive, mode_t mode, std::string& error);

// Removes the entry itself (a symbolic link, never what it points to); a
// directory only when empty unless `recursive`, which never follows links
// inside the tree either.
bool remove_entry(const std::string& entry, bool recursive, std::string& error);

// {isFile, isDirectory, isSymlink, size, mtime, atime, birthtime, readonly,
// mode}: the fields of what the entry leads to; isSymlink tells whether the
// entry itself is a symbolic link. Times in milliseconds since the epoch
// (birthtime null where the file system keeps none); readonly when no write
// permission bit is set; mode is the whole st_mode.
std::optional<json> stat_entry(const Location& location, std::string& error);

// [{name, isDirectory, isFile, isSymlink}] sorted by name; for a symbolic
// link, isDirectory and isFile describe its target.
std::optional<json> list_directory(const std::string& path, std::string& error);

// Text for a JSON answer: invalid UTF-8 sequences become U+FFFD; NUL bytes
// are kept.
std::string valid_utf8(std::string_view text);

}  // namespace shell::fs
