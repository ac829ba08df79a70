/*
 * Serves requests on the shell-ipc scheme by turning them into command dispatches. handle_request
 * takes the message from the query and, when there is a body, collects it in memory
 * asynchronously; body_read then rejoins the bodiless path in dispatch_request, which checks the
 * calling page, parses the message and hands the application a Reply. A PendingRequest carries the
 * state between these steps and has one owner at a time. Refusals and results alike go out through
 * respond_answer, as a stream, raw bytes or a JSON envelope.
 */
#include "shell/ipc_protocol.h"

#include <gio/gio.h>

#include <memory>

#include "shell/application.h"
#include "shell/bridge_message.h"
#include "shell/gobject_ptr.h"
#include "shell/page_protocol.h"
#include "shell/window.h"

namespace shell {
namespace {

struct PendingRequest {
  // Not owned: this is the user data given at registration, so the application must outlive its
  // requests.
  Application* app;
  GObjectPtr<WebKitURISchemeRequest> request;
  // Stays null when the request has no body.
  GObjectPtr<GMemoryOutputStream> sink;
  std::string message;
};

void respond(WebKitURISchemeRequest* request, const std::string& content_type, std::string body) {
  finish_with_body(request, content_type, std::move(body),
                   {{"Access-Control-Allow-Origin", kOrigin}, {"Cache-Control", "no-store"}});
}

// A body of unknown length, read as it comes; WebKit closes the stream.
void respond_stream(WebKitURISchemeRequest* request, GInputStream* body) {
  auto response = adopt(webkit_uri_scheme_response_new(body, -1));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), "application/octet-stream");
  // The headers given here replace the response's, so they carry the type too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", "application/octet-stream");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kOrigin);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// A stream wins over bytes, and bytes over the JSON value. A failed answer skips both and becomes
// an envelope whose "ok" is false.
void respond_answer(WebKitURISchemeRequest* request, Answer answer) {
  if (answer.ok && answer.stream) {
    respond_stream(request, answer.stream.get());
    return;
  }
  if (answer.ok && answer.bytes) {
    respond(request, "application/octet-stream", std::move(*answer.bytes));
    return;
  }
  nlohmann::json envelope = answer.ok ? nlohmann::json{{"ok", true}, {"value", answer.value}}
                                      : nlohmann::json{{"ok", false}, {"error", answer.error}};
  // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler would
  // throw here.
  respond(request, "application/json", envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string query_message(const char* uri) {
  // The query must stay escaped until it has been split at "&": m=a%26b then yields "a&b", whereas
  // decoding first would cut the message to "a".
  const GUriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_ENCODED_QUERY, nullptr));
  if (!parsed) return {};
  std::string message;
  if (const char* query = g_uri_get_query(parsed.get())) {
    const GHashTablePtr params(g_uri_parse_params(query, -1, "&", G_URI_PARAMS_NONE, nullptr));
    if (params) {
      // Copied, because the table owns the string and frees it on leaving this block.
      if (auto* value = static_cast<const char*>(g_hash_table_lookup(params.get(), "m"))) message = value;
    }
  }
  return message;
}

void dispatch_request(std::unique_ptr<PendingRequest> pending, std::string body) {
  WebKitURISchemeRequest* request = pending->request.get();
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  Window* window = view ? pending->app->window_for(view) : nullptr;
  const char* page_uri = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!window || origin_of(page_uri ? page_uri : "") != kOrigin) {
    respond_answer(request, Answer::failure("the bridge is not available to this page"));
    return;
  }
  std::string error;
  auto parsed = parse_bridge_message(pending->message, error);
  if (!parsed) {
    respond_answer(request, Answer::failure(error));
    return;
  }
  CallContext ctx;
  ctx.window = window;
  ctx.window_label = window->label();
  ctx.origin = kOrigin;
  ctx.body = std::make_shared<const std::string>(std::move(body));
  // The reply may come after this function has returned and destroyed pending, so it needs its own
  // reference. The shared_ptr keeps the lambda copyable, which a captured unique_ptr would not.
  auto held = retain(request);
  Reply reply([held = std::shared_ptr<WebKitURISchemeRequest>(held.release(), GObjectUnref())](Answer answer) {
    respond_answer(held.get(), std::move(answer));
  });
  pending->app->dispatch(parsed->cmd, parsed->args, std::move(ctx), std::move(reply));
}

// Takes back the ownership that handle_request released, so the PendingRequest is freed on the
// error path too.
void body_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(data));
  GErrorPtr error;
  g_output_stream_splice_finish(G_OUTPUT_STREAM(pending->sink.get()), result, error.out());
  (void)source;
  if (error) {
    respond_answer(pending->request.get(), Answer::failure("could not read the request body: " + error.message()));
    return;
  }
  GMemoryOutputStream* sink = pending->sink.get();
  // Copied by explicit length, so zero bytes in the body survive, and before pending, which owns
  // the sink, is moved away.
  std::string body(static_cast<const char*>(g_memory_output_stream_get_data(sink)),
                   g_memory_output_stream_get_data_size(sink));
  dispatch_request(std::move(pending), std::move(body));
}

void handle_request(WebKitURISchemeRequest* request, gpointer data) {
  auto pending = std::make_unique<PendingRequest>();
  pending->app = static_cast<Application*>(data);
  // WebKit only lends the request for the duration of this call, while reading the body goes on
  // after it.
  pending->request = retain(request);
  pending->message = query_message(webkit_uri_scheme_request_get_uri(request));

  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) {
    dispatch_request(std::move(pending), {});
    return;
  }
  pending->sink = adopt(G_MEMORY_OUTPUT_STREAM(g_memory_output_stream_new_resizable()));
  // Arguments are evaluated in no fixed order: pending.release() may run before the sink is read,
  // so the sink is reached through raw.
  auto* raw = pending.get();
  g_output_stream_splice_async(G_OUTPUT_STREAM(raw->sink.get()), body, G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE,
                               G_PRIORITY_DEFAULT, nullptr, body_read, pending.release());
}

}  // namespace

void register_ipc_protocol(WebKitWebContext* context, Application* app) {
  webkit_web_context_register_uri_scheme(context, kIpcScheme, handle_request, app, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // The page's origin has another scheme, so its fetches here are cross-origin: they need a
  // CORS-enabled scheme, and one marked secure is not blocked as mixed content.
  webkit_security_manager_register_uri_scheme_as_secure(security, kIpcScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kIpcScheme);
}

}  // namespace shell
