/*
 * Wraps blocking POSIX and GLib file calls, turning a failed call into a text in the error
 * argument and an empty or false result. Opened files travel in UniqueFd, so an early return
 * closes them, while read_up_to and write_all take the bare number and leave it open. read_whole
 * builds on open_regular_file, which builds on open_file. Names in a directory listing pass
 * through valid_utf8, since file names on Linux need not be UTF-8 but JSON text must be.
 */
#include "shell/extensions/fs/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "shell/gobject_ptr.h"

namespace shell::fs {
namespace {

std::string failure(const char* what, const std::string& path, int error_number) {
  return std::string("cannot ") + what + " " + path + ": " + g_strerror(error_number);
}

// The nanoseconds count forward even before the epoch: 2 s and 500000000 ns give 2500, -1 s and
// 500000000 ns give -500.
long long millis(const struct statx_timestamp& t) {
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

struct DirClose {
  void operator()(DIR* dir) const {
    if (dir) ::closedir(dir);
  }
};

}  // namespace

// Closes the descriptor held so far before taking the other's, and leaves -1 behind so that the
// source's destructor closes nothing. The self check keeps an assignment to itself from closing
// the descriptor it is meant to keep.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<UniqueFd> open_file(const std::string& path, const OpenOptions& options, std::string& error,
                                  const char* what) {
  // Append implies writing, since O_APPEND alone grants no write access: append with read opens
  // O_RDWR, append by itself O_WRONLY.
  const bool writes = options.write || options.append;
  // O_CLOEXEC keeps the descriptor from being inherited by programs started with exec.
  int flags = O_CLOEXEC | O_NOFOLLOW;
  flags |= options.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (options.append) flags |= O_APPEND;
  if (options.truncate) flags |= O_TRUNC;
  if (options.create || options.create_new) flags |= O_CREAT;
  if (options.create_new) flags |= O_EXCL;
  int fd = -1;
  do fd = ::open(path.c_str(), flags, options.mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = failure(what, path, errno);
    return std::nullopt;
  }
  return UniqueFd(fd);
}

std::optional<UniqueFd> open_regular_file(const std::string& path, std::string& error) {
  auto fd = open_file(path, OpenOptions{.read = true}, error, "read");
  if (!fd) return std::nullopt;
  struct stat info {};
  // The type is asked of the open descriptor, not of the path, so the file checked is the very one
  // that will be read.
  if (::fstat(fd->get(), &info) != 0) {
    error = failure("read", path, errno);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "cannot read " + path + ": " + (S_ISDIR(info.st_mode) ? "it is a directory" : "not a regular file");
    return std::nullopt;
  }
  return fd;
}

std::optional<std::string> read_up_to(int fd, size_t size, const std::string& path, std::string& error) {
  // Regular files say how much is left, so a large request for a small
  // rest allocates only the rest.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // Seeking by 0 only asks for the position. With 100 bytes in the file and the position at 80,
    // a request for 4096 shrinks to 20; at or past the end it becomes 0.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0) size = std::min<size_t>(size, info.st_size > at ? static_cast<size_t>(info.st_size - at) : 0);
  }
  std::string data;
  size_t filled = 0;
  data.resize(std::max<size_t>(size, 1));
  while (filled < size) {
    const ssize_t got = ::read(fd, data.data() + filled, size - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = failure("read", path, errno);
      return std::nullopt;
    }
    if (got == 0) break;
    filled += static_cast<size_t>(got);
  }
  data.resize(filled);
  return data;
}

std::optional<std::string> read_whole(const std::string& path, std::string& error) {
  auto fd = open_regular_file(path, error);
  if (!fd) return std::nullopt;
  std::string data;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      error = failure("read", path, errno);
      return std::nullopt;
    }
    if (got == 0) return data;
    data.append(buffer, static_cast<size_t>(got));
  }
}

// One write may take only part of the data, so each pass drops the front that was accepted. After
// an error some of the bytes may already be in the file.
bool write_all(int fd, std::string_view data, const std::string& path, std::string& error) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      error = failure("write", path, errno);
      return false;
    }
    data.remove_prefix(static_cast<size_t>(put));
  }
  return true;
}

bool make_directory(const std::string& path, bool recursive, mode_t mode, std::string& error) {
  if (recursive) {
    if (g_mkdir_with_parents(path.c_str(), static_cast<int>(mode)) == 0) {
      // Success above is confirmed with a stat: what stands at the path must be a directory, or
      // the call fails with the EEXIST text.
      struct stat info {};
      if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
      error = failure("create directory", path, EEXIST);
      return false;
    }
    error = failure("create directory", path, errno);
    return false;
  }
  if (::mkdir(path.c_str(), mode) == 0) return true;
  error = failure("create directory", path, errno);
  return false;
}

bool remove_entry(const std::string& entry, bool recursive, std::string& error) {
  struct stat info {};
  // lstat describes a link itself, so a link to a directory is not S_ISDIR and goes to unlink,
  // even with recursive set.
  if (::lstat(entry.c_str(), &info) != 0) {
    error = failure("remove", entry, errno);
    return false;
  }
  if (S_ISDIR(info.st_mode) && recursive) {
    std::error_code code;
    std::filesystem::remove_all(entry, code);  // removes links, never follows them
    if (code) {
      error = "cannot remove " + entry + ": " + code.message();
      return false;
    }
    return true;
  }
  if ((S_ISDIR(info.st_mode) ? ::rmdir(entry.c_str()) : ::unlink(entry.c_str())) != 0) {
    error = failure("remove", entry, errno);
    return false;
  }
  return true;
}

std::optional<json> stat_entry(const Location& location, std::string& error) {
  if (!location.target) {
    error = "cannot stat " + location.entry + ": it is a broken symbolic link";
    return std::nullopt;
  }
  struct statx info {};
  // The target is measured, but messages name the entry, and is_link has to come from the Location
  // because the target no longer shows it.
  if (::statx(AT_FDCWD, location.target->c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
    error = failure("stat", location.entry, errno);
    return std::nullopt;
  }
  return json{{"isFile", S_ISREG(info.stx_mode)},
              {"isDirectory", S_ISDIR(info.stx_mode)},
              {"isSymlink", location.is_link},
              {"size", info.stx_size},
              {"mtime", millis(info.stx_mtime)},
              {"atime", millis(info.stx_atime)},
              {"birthtime", (info.stx_mask & STATX_BTIME) ? json(millis(info.stx_btime)) : json(nullptr)},
              {"readonly", (info.stx_mode & 0222) == 0},
              {"mode", info.stx_mode}};
}

std::optional<json> list_directory(const std::string& path, std::string& error) {
  std::unique_ptr<DIR, DirClose> dir(::opendir(path.c_str()));
  if (!dir) {
    error = failure("read directory", path, errno);
    return std::nullopt;
  }
  const int dir_fd = ::dirfd(dir.get());
  std::vector<json> entries;
  while (true) {
    // readdir returns null both at the end and on failure; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const struct dirent* item = ::readdir(dir.get());
    if (!item) {
      if (errno != 0) {
        error = failure("read directory", path, errno);
        return std::nullopt;
      }
      break;
    }
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    struct stat own {};
    if (::fstatat(dir_fd, item->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since listed
    const bool link = S_ISLNK(own.st_mode);
    struct stat led {};
    // A broken link fails this second lookup and stays in the list with isDirectory and isFile
    // both false.
    const bool resolves = !link || ::fstatat(dir_fd, item->d_name, &led, 0) == 0;
    const mode_t mode = link ? led.st_mode : own.st_mode;
    entries.push_back(json{{"name", valid_utf8(name)},
                           {"isDirectory", resolves && S_ISDIR(mode)},
                           {"isFile", resolves && S_ISREG(mode)},
                           {"isSymlink", link}});
  }
  // Names compare byte by byte, so "B" (66) sorts before "a" (97).
  std::sort(entries.begin(), entries.end(), [](const json& a, const json& b) {
    return a["name"].get_ref<const std::string&>() < b["name"].get_ref<const std::string&>();
  });
  return json(std::move(entries));
}

std::string valid_utf8(std::string_view text) {
  // GLib's checks count NUL as invalid and its repair stops at one, but NUL
  // is valid UTF-8 and text files may hold it: each run between NULs is
  // checked on its own and the NULs are kept.
  std::string valid;
  valid.reserve(text.size());
  for (;;) {
    const auto nul = text.find('\0');
    // For "a\0b" the runs are "a" and "b", joined again by the NUL pushed below; with no NUL left,
    // the run is all that remains.
    const std::string_view run = text.substr(0, nul);
    if (g_utf8_validate(run.data(), static_cast<gssize>(run.size()), nullptr)) {
      valid.append(run);
    } else {
      valid.append(take_string(g_utf8_make_valid(run.data(), static_cast<gssize>(run.size()))));
    }
    if (nul == std::string_view::npos) return valid;
    valid.push_back('\0');
    text.remove_prefix(nul + 1);
  }
}

}  // namespace shell::fs
