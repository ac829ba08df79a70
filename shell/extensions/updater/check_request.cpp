/*
 * Sends one update check over libsoup and turns whatever comes back into a single CheckAnswer.
 * send_check gives a heap-allocated Pending to the asynchronous call, and on_answer takes it back,
 * reads the result and calls `done`. A timeout takes the same route, by cancelling the request and
 * letting it finish with an error.
 */
#include "shell/extensions/updater/check_request.h"

#include <glib.h>

#include <cstring>
#include <memory>

#include "shell/gobject_ptr.h"

namespace shell::updater {
namespace {

// Lives until libsoup has answered; the timer only cancels the request.
struct Pending {
  GObjectPtr<SoupMessage> message;
  GObjectPtr<GCancellable> cancellable;
  std::function<void(CheckAnswer)> done;
  guint timer = 0;
  bool timed_out = false;

  ~Pending() {
    // Stops a timer that has not fired, which would otherwise run with a pointer to freed memory.
    if (timer) g_source_remove(timer);
  }
};

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the ownership released in send_check, so Pending is freed on return.
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GErrorPtr error;
  GBytesPtr body(soup_session_send_and_read_finish(SOUP_SESSION(source), result, error.out()));
  CheckAnswer answer;
  if (!body) {
    answer.error =
        pending->timed_out ? std::string("the update check timed out") : "the update check failed: " + error.message();
  } else {
    const unsigned status = soup_message_get_status(pending->message.get());
    if (status == SOUP_STATUS_NO_CONTENT) {
      answer.no_update = true;
    } else if (status == SOUP_STATUS_OK) {
      gsize size = 0;
      // GLib may give a null pointer for an empty body, hence the "" below.
      const auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
      answer.body.assign(data ? data : "", size);
    } else {
      // The phrase may be absent or empty; with one the text reads like "HTTP 503 (Service
      // Unavailable)", without it just "HTTP 503".
      const char* reason = soup_message_get_reason_phrase(pending->message.get());
      answer.error = "the update server answered HTTP " + std::to_string(status) +
                     (reason && *reason ? std::string(" (") + reason + ")" : std::string());
    }
  }
  pending->done(std::move(answer));
}

}  // namespace

bool is_header_name(const std::string& text) {
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!g_ascii_isalnum(c) && !std::strchr("!#$%&'*+-.^_`|~", c)) return false;
  return true;
}

// Tab is the one control character allowed. CR and LF fail, so a value cannot start a header line
// of its own; an empty value passes.
bool is_header_value(const std::string& text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

void send_check(SoupSession* session, const CheckQuery& query, std::function<void(CheckAnswer)> done) {
  auto pending = std::make_unique<Pending>();
  pending->message = adopt(soup_message_new("GET", query.url.c_str()));
  if (!pending->message) {
    // Here `done` runs before send_check returns.
    done(CheckAnswer{"the update endpoint is not a valid URL: " + query.url, false, {}});
    return;
  }
  pending->cancellable = adopt(g_cancellable_new());
  pending->done = std::move(done);
  SoupMessageHeaders* headers = soup_message_get_request_headers(pending->message.get());
  soup_message_headers_replace(headers, "Accept", "application/json");
  // Replacing after the default is set lets the query's own Accept header win.
  for (const auto& [name, value] : query.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  if (query.timeout_ms) {
    pending->timer = g_timeout_add(
        *query.timeout_ms,
        +[](gpointer data) -> gboolean {
          auto* self = static_cast<Pending*>(data);
          // Returning G_SOURCE_REMOVE ends the source, so the id is cleared to keep the destructor
          // from removing it again.
          self->timer = 0;
          self->timed_out = true;
          g_cancellable_cancel(self->cancellable.get());
          return G_SOURCE_REMOVE;
        },
        pending.get());
  }
  // Read before the call because argument order is unspecified: release() could empty `pending`
  // first.
  SoupMessage* message = pending->message.get();
  GCancellable* cancellable = pending->cancellable.get();
  soup_session_send_and_read_async(session, message, G_PRIORITY_DEFAULT, cancellable, on_answer, pending.release());
}

}  // namespace shell::updater
