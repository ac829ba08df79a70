// One request of the page on the shared libsoup session, from sending it to
// the end of its response body. Everything runs on the main loop and never
// waits on it: sending, redirects and body reads are libsoup/GIO async
// operations, and the body is read one chunk per page request, never held
// whole.
#pragma once

#include <libsoup/soup.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/command.h"
#include "shell/extensions/http/client_config.h"
#include "shell/gobject_ptr.h"

namespace shell::http {

// The most one fetch_read_body answers with.
inline constexpr gsize kChunkSize = 64 * 1024;

class Transfer : public std::enable_shared_from_this<Transfer> {
 public:
  // The refusal text for a URL a redirect leads to, or nothing to follow it.
  using UrlCheck = std::function<std::optional<std::string>(const std::string& url)>;
  // The refusal text for the address a new connection for `url` is about to
  // use, or nothing to let it connect.
  using AddressCheck = std::function<std::optional<std::string>(const std::string& url, GInetAddress* address)>;
  // Runs once when the transfer has ended and owes no answer any more.
  using Ended = std::function<void()>;

  // Sends the request at once. The URL of `request` must already be checked.
  static std::shared_ptr<Transfer> start(SoupSession* session, uint64_t rid, FetchRequest request, UrlCheck check,
                                         AddressCheck address_check, Ended ended);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Answers {status, statusText, url, headers, rid} once the response head
  // is there, or the error that ended the request.
  void take_response(Reply reply);
  // Answers the next piece of the body as bytes, or {done: true} at its end.
  void read_chunk(Reply reply);
  // Aborts whatever is in flight; waiting answers get "request cancelled".
  void cancel();

 private:
  enum class Stage { Sending, Ready, Body, Ended };

  Transfer(SoupSession* session, uint64_t rid, FetchRequest request, UrlCheck check, AddressCheck address_check,
           Ended ended);
  void send_hop();
  void on_sent(GAsyncResult* result);
  void on_read(GAsyncResult* result);
  void on_network_event(GSocketClientEvent event, GIOStream* connection);
  bool follow_redirect(GObjectPtr<GInputStream>& stream);
  void fail(std::string text);
  void end_if_settled();
  void close_stream();
  void arm_connect_timer();
  void disarm_connect_timer();
  json response_head() const;

  GObjectPtr<SoupSession> session_;
  uint64_t rid_;
  FetchRequest request_;
  UrlCheck check_;
  AddressCheck address_check_;
  Ended ended_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<SoupMessage> message_;
  GObjectPtr<GInputStream> stream_;
  Stage stage_ = Stage::Sending;
  unsigned redirects_ = 0;
  std::optional<std::string> failure_;  // why the transfer ended early
  std::optional<std::string> refused_;  // why a connection was stopped before it started
  bool failure_told_ = false;           // the page has heard about `failure_`
  bool reading_ = false;                // a body read is in flight
  bool timed_out_ = false;
  guint connect_timer_ = 0;
  std::optional<Reply> response_waiter_;
  std::optional<Reply> read_waiter_;
};

}  // namespace shell::http
