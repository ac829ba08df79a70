// The "http" extension: fetch() for the page through a native HTTP client
// (libsoup), free of the web view's cross-origin rules but held to the
// URLs of the command's scope.
//
// Commands (all arguments JSON; a request id `rid` is a number):
//
//   fetch {clientConfig: {method, url, headers?: [[name, value], ...],
//          connectTimeout?: ms, maxRedirections?: n}}       -> rid
//       Sends the request at once. The body, if any, is the raw bytes of
//       the call (invokeBytes(cmd, args, bytes)); `clientConfig.data` is
//       refused. Refused before anything is sent: a URL that is not http or
//       https or that the scope does not admit, with exactly
//       "url not allowed on the configured scope: " + url; a method or
//       header that is not a valid token or carries control characters; the
//       headers Content-Length, Transfer-Encoding and Host (the client sets
//       them); a body on GET or HEAD; a host on this machine's loopback or
//       link-local network outside the servers' origins (address_policy.h),
//       with "url not allowed: " + url + " leads to ...". A name that
//       resolves to such an address is refused when the connection starts:
//       fetch_send answers the same text, and nothing is sent.
//       Redirects (301, 302, 303, 307, 308) are followed as browsers do,
//       at most maxRedirections times (default 20; 0 hands the redirect
//       answer itself to the page), and only to URLs the scope and the
//       address rule admit; a refused target ends the request with its
//       refusal text.
//       Authorization is not sent to another origin. connectTimeout limits
//       the time until the request is written to a connection.
//
//   fetch_send {rid}  -> {status, statusText, url, headers: [[name, value], ...], rid}
//       Waits for the response head. `url` is the final URL after
//       redirects. Every status (404, 500 ...) is an answer, not an error;
//       network failures, refused redirects and timeouts are errors.
//
//   fetch_read_body {rid}  -> the next piece of the body, or the end
//       Call with invokeBytes. While the body lasts, each call answers raw
//       bytes (an ArrayBuffer, 1 to 64 KiB, as soon as any data is there).
//       At the end the answer is the JSON {done: true} and the request id
//       is forgotten. A read error is an error answer and also forgets the
//       id. One read at a time per request; the page streams the body by
//       calling again after each chunk.
//
//   fetch_cancel {rid}, fetch_cancel_body {rid}  -> null
//       Abort the request wherever it is (sending, waiting for the head,
//       reading the body) and forget the id; a fetch_send or
//       fetch_read_body still waiting answers "request cancelled". An id
//       that is no longer known (finished already) is not an error.
//
// Request ids belong to the window that made them: another window's id is
// refused, and closing a window cancels its requests. Cookies live in a jar
// shared by all windows and kept in <config_dir>/cookies.sqlite (owner-only
// file). No request has a time limit of its own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/extension.h"

namespace shell::http {

class HttpExtension : public Extension {
 public:
  // `server_patterns`: URL patterns of the program's servers, the only
  // places on this machine's loopback or link-local network the page may
  // reach ("http://127.0.0.1:8080/**").
  explicit HttpExtension(std::vector<std::string> server_patterns = {});
  ~HttpExtension() override;
  HttpExtension(const HttpExtension&) = delete;
  HttpExtension& operator=(const HttpExtension&) = delete;

  std::string name() const override { return "http"; }
  void register_commands(CommandRegistry& registry) override;
  // Opens the cookie file in the application's configuration directory.
  void initialize(Application& app) override;
  void window_created(Application& app, Window& window) override;
  void shutdown(Application& app) override;

  // Keeps cookies in <dir>/cookies.sqlite from now on (initialize() does
  // this with the configuration directory). On an error text, cookies last
  // for this run only.
  std::optional<std::string> set_config_dir(const std::string& dir);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell::http
