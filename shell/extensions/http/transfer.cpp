#include "shell/extensions/http/transfer.h"

#include <glib.h>

#include <utility>

#include "shell/extensions/http/redirect.h"

namespace shell::http {
namespace {

constexpr const char* kCancelled = "request cancelled";

// Async callbacks keep the transfer alive until they have run, so a
// transfer dropped by the extension (cancelled, window closed) is freed only
// after libsoup is done with it.
using Holder = std::shared_ptr<Transfer>;

template <void (Transfer::*Method)(GAsyncResult*)>
void resume(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Holder> self(static_cast<Holder*>(data));
  ((**self).*Method)(result);
}

void close_in_background(GObjectPtr<GInputStream> stream) {
  if (!stream) return;
  GInputStream* raw = stream.release();  // the close callback drops this reference
  g_input_stream_close_async(
      raw, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer) {
        const auto owned = adopt(G_INPUT_STREAM(source));
        // Closing before the end only gives up the connection; nothing to report.
        g_input_stream_close_finish(owned.get(), result, nullptr);
      },
      nullptr);
}

// Body bytes as libsoup wants them, without copying: the GBytes keeps the
// page's buffer alive.
using SharedBody = std::shared_ptr<const std::string>;

GBytesPtr share_bytes(const SharedBody& body) {
  auto* keep = std::make_unique<SharedBody>(body).release();  // freed by the GBytes
  return GBytesPtr(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { std::unique_ptr<SharedBody>(static_cast<SharedBody*>(p)); }, keep));
}

}  // namespace

std::shared_ptr<Transfer> Transfer::start(SoupSession* session, uint64_t rid, FetchRequest request, UrlCheck check,
                                          AddressCheck address_check, Ended ended) {
  std::shared_ptr<Transfer> transfer(
      new Transfer(session, rid, std::move(request), std::move(check), std::move(address_check), std::move(ended)));
  transfer->send_hop();
  return transfer;
}

Transfer::Transfer(SoupSession* session, uint64_t rid, FetchRequest request, UrlCheck check, AddressCheck address_check,
                   Ended ended)
    : session_(retain(session)),
      rid_(rid),
      request_(std::move(request)),
      check_(std::move(check)),
      address_check_(std::move(address_check)),
      ended_(std::move(ended)),
      cancellable_(adopt(g_cancellable_new())) {}

Transfer::~Transfer() {
  disarm_connect_timer();
  if (message_) g_signal_handlers_disconnect_by_data(message_.get(), this);
  close_in_background(std::move(stream_));
}

void Transfer::send_hop() {
  GErrorPtr error;
  const GUriPtr uri(g_uri_parse(request_.url.c_str(), kHttpUriFlags, error.out()));
  if (!uri) {
    fail("invalid URL " + request_.url + ": " + error.message());
    return;
  }
  if (message_) g_signal_handlers_disconnect_by_data(message_.get(), this);
  message_ = adopt(soup_message_new_from_uri(request_.method.c_str(), uri.get()));
  if (!message_) {
    fail("cannot make a request for " + request_.url);
    return;
  }
  // Redirects are followed here, one hop at a time, so that every URL the
  // request reaches is checked against the scope first.
  soup_message_add_flags(message_.get(), SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(message_.get());
  for (const auto& [name, value] : request_.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  if (request_.body) {
    const char* type = soup_message_headers_get_one(headers, "Content-Type");
    const std::string content_type = type ? type : "";
    soup_message_set_request_body_from_bytes(message_.get(), type ? content_type.c_str() : nullptr,
                                             share_bytes(request_.body).get());
  }
  g_signal_connect(
      message_.get(), "wrote-headers",
      G_CALLBACK(+[](SoupMessage*, gpointer self) { static_cast<Transfer*>(self)->disarm_connect_timer(); }), this);
  // Fired only while this message owns a connection that is being made, so
  // a reused connection (checked when it was made, for the same origin)
  // passes without it.
  g_signal_connect(message_.get(), "network-event",
                   G_CALLBACK(+[](SoupMessage*, GSocketClientEvent event, GIOStream* connection, gpointer self) {
                     static_cast<Transfer*>(self)->on_network_event(event, connection);
                   }),
                   this);
  arm_connect_timer();
  soup_session_send_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT, cancellable_.get(),
                          resume<&Transfer::on_sent>, std::make_unique<Holder>(shared_from_this()).release());
}

void Transfer::on_network_event(GSocketClientEvent event, GIOStream* connection) {
  if (event != G_SOCKET_CLIENT_CONNECTING || refused_ || !address_check_ || !G_IS_SOCKET_CONNECTION(connection)) return;
  // While connecting, the connection names the address it is about to use.
  const auto remote = adopt(g_socket_connection_get_remote_address(G_SOCKET_CONNECTION(connection), nullptr));
  // A proxy of the user's settings is reached on their behalf; the host
  // behind it was judged by its name before sending.
  if (!remote || G_IS_PROXY_ADDRESS(remote.get()) || !G_IS_INET_SOCKET_ADDRESS(remote.get())) return;
  GInetAddress* address = g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote.get()));
  refused_ = address_check_(request_.url, address);
  if (!refused_) return;
  // The socket is closed before GIO calls connect() on it, so not even a
  // TCP handshake reaches the refused address.
  g_socket_close(g_socket_connection_get_socket(G_SOCKET_CONNECTION(connection)), nullptr);
  g_cancellable_cancel(cancellable_.get());
}

void Transfer::arm_connect_timer() {
  disarm_connect_timer();
  timed_out_ = false;
  if (!request_.connect_timeout_ms) return;
  connect_timer_ = g_timeout_add(
      *request_.connect_timeout_ms,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<Transfer*>(data);
        self->connect_timer_ = 0;
        self->timed_out_ = true;
        g_cancellable_cancel(self->cancellable_.get());
        return G_SOURCE_REMOVE;
      },
      this);
}

void Transfer::disarm_connect_timer() {
  if (connect_timer_) g_source_remove(connect_timer_);
  connect_timer_ = 0;
}

void Transfer::on_sent(GAsyncResult* result) {
  disarm_connect_timer();
  GErrorPtr error;
  auto stream = adopt(soup_session_send_finish(session_.get(), result, error.out()));
  if (stage_ == Stage::Ended) {
    close_in_background(std::move(stream));
    return;
  }
  if (refused_) {
    close_in_background(std::move(stream));
    fail(*refused_);
    return;
  }
  if (!stream) {
    if (timed_out_)
      fail("could not connect to " + request_.url + " within " + std::to_string(*request_.connect_timeout_ms) + " ms");
    else
      fail(error.message());
    return;
  }
  if (follow_redirect(stream)) return;
  stream_ = std::move(stream);
  stage_ = Stage::Ready;
  if (response_waiter_) {
    auto reply = std::move(*response_waiter_);
    response_waiter_.reset();
    stage_ = Stage::Body;
    reply.ok(response_head());
  }
}

// Starts the next hop when the answer is a redirect to follow; true when the
// answer was consumed (followed or refused).
bool Transfer::follow_redirect(GObjectPtr<GInputStream>& stream) {
  if (request_.max_redirections == 0) return false;
  const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message_.get()), "Location");
  std::string error;
  const auto step =
      redirect_step(soup_message_get_status(message_.get()), request_.method, request_.url, location, error);
  if (!step && error.empty()) return false;
  close_in_background(std::move(stream));
  if (!step) {
    fail(error);
  } else if (++redirects_ > request_.max_redirections) {
    fail("too many redirects (more than " + std::to_string(request_.max_redirections) + ")");
  } else if (auto refusal = check_(step->url)) {
    fail(*refusal);
  } else {
    request_.headers = headers_for_step(request_.headers, *step);
    request_.url = step->url;
    request_.method = step->method;
    if (!step->keep_body) request_.body.reset();
    send_hop();
  }
  return true;
}

json Transfer::response_head() const {
  json headers = json::array();
  soup_message_headers_foreach(
      soup_message_get_response_headers(message_.get()),
      [](const char* name, const char* value, gpointer list) {
        static_cast<json*>(list)->push_back(json::array({name, value}));
      },
      &headers);
  const char* reason = soup_message_get_reason_phrase(message_.get());
  return json{{"status", static_cast<int>(soup_message_get_status(message_.get()))},
              {"statusText", reason ? reason : ""},
              {"url", take_string(g_uri_to_string(soup_message_get_uri(message_.get())))},
              {"headers", std::move(headers)},
              {"rid", rid_}};
}

void Transfer::take_response(Reply reply) {
  const auto self = shared_from_this();  // `ended_` may drop the extension's reference
  switch (stage_) {
    case Stage::Sending:
      if (response_waiter_) return reply.err("fetch_send is already waiting for this request");
      response_waiter_ = std::move(reply);
      return;
    case Stage::Ready:
      stage_ = Stage::Body;
      return reply.ok(response_head());
    case Stage::Body:
      return reply.err("the response of this request was already taken");
    case Stage::Ended:
      reply.err(failure_.value_or(kCancelled));
      failure_told_ = true;
      end_if_settled();
      return;
  }
}

void Transfer::read_chunk(Reply reply) {
  const auto self = shared_from_this();
  switch (stage_) {
    case Stage::Sending:
    case Stage::Ready:
      return reply.err("the body cannot be read before fetch_send has answered");
    case Stage::Ended:
      reply.err(failure_.value_or(kCancelled));
      failure_told_ = true;
      end_if_settled();
      return;
    case Stage::Body:
      break;
  }
  if (reading_) return reply.err("a body read is already waiting for this request");
  reading_ = true;
  read_waiter_ = std::move(reply);
  g_input_stream_read_bytes_async(stream_.get(), kChunkSize, G_PRIORITY_DEFAULT, cancellable_.get(),
                                  resume<&Transfer::on_read>, std::make_unique<Holder>(self).release());
}

void Transfer::on_read(GAsyncResult* result) {
  reading_ = false;
  GErrorPtr error;
  GBytesPtr bytes(g_input_stream_read_bytes_finish(stream_.get(), result, error.out()));
  if (stage_ == Stage::Ended) {
    close_stream();
    return;
  }
  if (!bytes) {
    fail("reading the response body failed: " + error.message());
    return;
  }
  auto reply = std::move(*read_waiter_);
  read_waiter_.reset();
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  if (size > 0) return reply.bytes(std::string(data, size));
  stage_ = Stage::Ended;
  close_stream();
  reply.ok(json{{"done", true}});
  if (ended_) std::exchange(ended_, nullptr)();
}

void Transfer::cancel() {
  const auto self = shared_from_this();
  if (stage_ == Stage::Ended) return;
  stage_ = Stage::Ended;
  failure_ = kCancelled;
  failure_told_ = true;
  g_cancellable_cancel(cancellable_.get());
  if (response_waiter_) std::exchange(response_waiter_, std::nullopt)->err(kCancelled);
  if (read_waiter_) std::exchange(read_waiter_, std::nullopt)->err(kCancelled);
  if (!reading_) close_stream();
  ended_ = nullptr;  // the caller forgets this transfer itself
}

void Transfer::fail(std::string text) {
  const auto self = shared_from_this();
  stage_ = Stage::Ended;
  failure_ = std::move(text);
  if (response_waiter_) {
    std::exchange(response_waiter_, std::nullopt)->err(*failure_);
    failure_told_ = true;
  }
  if (read_waiter_) {
    std::exchange(read_waiter_, std::nullopt)->err(*failure_);
    failure_told_ = true;
  }
  if (!reading_) close_stream();
  end_if_settled();
}

// A failure is kept until the page has asked and heard it.
void Transfer::end_if_settled() {
  if (stage_ == Stage::Ended && failure_told_ && ended_) std::exchange(ended_, nullptr)();
}

void Transfer::close_stream() { close_in_background(std::move(stream_)); }

}  // namespace shell::http
