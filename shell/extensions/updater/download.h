// Streams one file from the web into a local file, on the main loop
// without ever waiting on it: the request, every read and every write are
// libsoup/GIO async operations.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/gobject_ptr.h"

namespace shell::updater {

// More than this is never written: a server cannot fill the disk.
inline constexpr uint64_t kMaxDownloadSize = 2ull * 1024 * 1024 * 1024;

class Download : public std::enable_shared_from_this<Download> {
 public:
  struct Events {
    // The response head is in; the announced size, when the server gave one.
    std::function<void(std::optional<uint64_t> content_length)> started;
    // `length` more bytes are in the file.
    std::function<void(uint64_t length)> chunk;
    // The end: nothing on success (the file is complete and closed), else why.
    std::function<void(std::optional<std::string> error)> done;
  };

  // Fetches `url` (GET) into `path`, which must not exist yet; it is created
  // readable by the owner only.
  static std::shared_ptr<Download> start(SoupSession* session, const std::string& url, const std::string& path,
                                         Events events);
  ~Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;

  // Stops the transfer; `done` then reports "download cancelled".
  void cancel();

 private:
  Download(SoupSession* session, std::string url, std::string path, Events events);
  void send();
  void on_sent(GAsyncResult* result);
  void on_created(GAsyncResult* result);
  void read_next();
  void on_read(GAsyncResult* result);
  void on_written(GAsyncResult* result);
  void on_closed(GAsyncResult* result);
  void finish(std::optional<std::string> error);

  GObjectPtr<SoupSession> session_;
  std::string url_;
  std::string path_;
  Events events_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<GFile> file_;
  GObjectPtr<SoupMessage> message_;
  GObjectPtr<GInputStream> input_;
  GObjectPtr<GFileOutputStream> output_;
  GBytesPtr pending_;  // the chunk being written
  uint64_t written_ = 0;
  bool finished_ = false;
};

}  // namespace shell::updater
