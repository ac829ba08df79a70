// A loopback HTTP endpoint serving local files to the page's media player,
// which plays neither the shell's own scheme nor file: URLs, and needs a
// server that answers byte ranges to seek.
//
// It listens on 127.0.0.1 only, at a port the system picks, and serves
// nothing without the secret drawn for this run as the first segment of the
// path: http://127.0.0.1:<port>/<secret>/<absolute path, percent-encoded>.
// GET and HEAD; a "bytes=" Range is answered 206 with Content-Range, or 416
// when it lies past the file; files are read from disk in chunks while they
// are sent, so no file is ever held in memory whole. Only the shell's own
// page may read the answers (Access-Control-Allow-Origin).
//
// A wrong secret, a path the admission refuses, a directory, a missing file:
// all 404 alike. Everything runs on the main loop, the disk work on worker
// threads.
#pragma once

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "shell/gobject_ptr.h"
#include "shell/local_files/readable_files.h"

namespace shell::local_files {

class LocalFileServer {
 public:
  // Listens with a fresh secret. Nothing, with `error` set, when it cannot.
  static std::unique_ptr<LocalFileServer> start(FileAdmission admission, std::string& error);

  struct State;
  struct Started {  // only start() makes one
   private:
    friend class LocalFileServer;
    Started() = default;
  };
  LocalFileServer(Started, GObjectPtr<SoupServer> server, std::shared_ptr<State> state, int port);
  ~LocalFileServer();
  LocalFileServer(const LocalFileServer&) = delete;
  LocalFileServer& operator=(const LocalFileServer&) = delete;

  // "http://127.0.0.1:<port>/<secret>/": a file's URL is this followed by
  // the segments of its absolute path, each percent-encoded.
  const std::string& base_url() const { return base_url_; }
  int port() const { return port_; }

 private:
  GObjectPtr<SoupServer> server_;
  std::shared_ptr<State> state_;
  int port_ = 0;
  std::string base_url_;
};

}  // namespace shell::local_files
