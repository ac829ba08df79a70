/*
 * Answers requests on the shell's scheme from the embedded asset table, and works out the origin
 * of a URI. Registration puts the table pointer and the policy into a heap state that the context
 * hands to the handler on each request. The handler compares the origin, unescapes the path, looks
 * up the asset and passes its body to finish_with_body. Each failing step finishes the request
 * with an error and returns, so a request is finished only once.
 */
#include "shell/page_protocol.h"

#include <gio/gio.h>
#include <glib.h>
#include <libsoup/soup.h>

#include <memory>

#include "shell/gobject_ptr.h"

namespace shell {
namespace {

struct ProtocolState {
  const AssetTable* assets;
  std::optional<std::string> csp;
};

void fail(WebKitURISchemeRequest* request, GQuark domain, int code, const std::string& message) {
  GErrorPtr error;
  g_set_error_literal(error.out(), domain, code, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error.get());
}

// One request: who is asking, which file, which type; nothing else.
void handle_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* state = static_cast<const ProtocolState*>(data);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (origin_of(uri) != kOrigin) {
    fail(request, G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, "unknown host in " + uri);
    return;
  }
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  // Null comes back for a broken escape such as "%zz" and for "%00". Unescaping is done once, so
  // "%2520" reaches the lookup as "%20".
  GCharPtr path(g_uri_unescape_string(raw_path ? raw_path : "/", nullptr));
  if (!path) {
    fail(request, G_IO_ERROR, G_IO_ERROR_INVALID_ARGUMENT, "malformed path");
    return;
  }

  auto served = serve_asset(*state->assets, path.get(), [](const std::string& line) { g_debug("%s", line.c_str()); });
  if (!served) {
    fail(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, std::string("not found: ") + path.get());
    return;
  }

  std::vector<std::pair<std::string, std::string>> headers;
  if (state->csp) headers.emplace_back("Content-Security-Policy", *state->csp);
  finish_with_body(request, served->content_type, std::move(served->body), headers);
}

}  // namespace

void register_page_protocol(WebKitWebContext* context, const AssetTable* assets,
                            const std::optional<std::string>& content_security_policy) {
  // The context holds this state from here on and frees it through the callback below.
  auto* state = std::make_unique<ProtocolState>(ProtocolState{assets, content_security_policy}).release();
  webkit_web_context_register_uri_scheme(context, kScheme, handle_request, state, [](gpointer p) {
    std::unique_ptr<ProtocolState>(static_cast<ProtocolState*>(p));
  });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

// An unparsable URI, or one without a host such as "about:blank", gives an empty string, which
// never equals kOrigin.
std::string origin_of(const std::string& uri) {
  GErrorPtr error;
  const GUriPtr parsed(g_uri_parse(uri.c_str(), G_URI_FLAGS_NONE, error.out()));
  if (!parsed) return {};
  std::string origin;
  const char* scheme = g_uri_get_scheme(parsed.get());
  const char* host = g_uri_get_host(parsed.get());
  if (scheme && host && *host) {
    origin = std::string(scheme) + "://" + host;
    if (g_uri_get_port(parsed.get()) > 0) origin += ":" + std::to_string(g_uri_get_port(parsed.get()));
  }
  return origin;
}

bool is_app_uri(const std::string& uri) { return origin_of(uri) == kOrigin; }

void finish_with_body(WebKitURISchemeRequest* request, const std::string& content_type, std::string body,
                      const std::vector<std::pair<std::string, std::string>>& headers) {
  // The GBytes owns the body; the stream reads from it without a copy.
  auto* owned = std::make_unique<std::string>(std::move(body)).release();
  const gsize length = owned->size();
  // The data pointer stays valid because the heap string is left alone until the last reference to
  // the bytes goes and the callback deletes it. The engine may still be reading after this
  // function returns, so a local string would not do.
  auto bytes = GBytesPtr(g_bytes_new_with_free_func(
      owned->data(), length, [](gpointer p) { std::unique_ptr<std::string>(static_cast<std::string*>(p)); }, owned));
  auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The headers given here replace the response's, so they carry the type too.
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(soup_headers, "Content-Type", content_type.c_str());
  for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace shell
