/*
 * Works out the request that follows a redirect answer, without sending anything. redirect_step
 * resolves the target and decides the method, whether the body stays and whether the origin
 * changes; headers_for_step then filters the headers by those two flags. When there is no step, an
 * empty `error` means an ordinary answer, so the caller passes `error` in empty.
 */
#include "shell/extensions/http/redirect.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <array>
#include <cstring>
#include <memory>

#include "shell/gobject_ptr.h"

namespace shell::http {
namespace {

constexpr std::array<const char*, 4> kBodyHeaders = {"Content-Encoding", "Content-Language", "Content-Location",
                                                     "Content-Type"};

// The size test comes first: without it "PO" would match "POST", as only method.size() characters
// are compared.
bool is_method(std::string_view method, const char* name) {
  return method.size() == std::strlen(name) && g_ascii_strncasecmp(method.data(), name, method.size()) == 0;
}

// An https URL without a port and one with :443 both give 443, so they count as one origin.
int effective_port(GUri* uri) {
  const int port = g_uri_get_port(uri);
  if (port > 0) return port;
  return g_ascii_strcasecmp(g_uri_get_scheme(uri), "https") == 0 ? 443 : 80;
}

bool same_origin(GUri* a, GUri* b) {
  const char* host_a = g_uri_get_host(a);
  const char* host_b = g_uri_get_host(b);
  return g_ascii_strcasecmp(g_uri_get_scheme(a), g_uri_get_scheme(b)) == 0 && host_a && host_b &&
         g_ascii_strcasecmp(host_a, host_b) == 0 && effective_port(a) == effective_port(b);
}

}  // namespace

std::optional<RedirectStep> redirect_step(int status, std::string_view method, std::string_view from_url,
                                          const char* location, std::string& error) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) return std::nullopt;
  if (!location) return std::nullopt;

  const std::string from(from_url);
  GErrorPtr failure;
  GUriPtr base(g_uri_parse(from.c_str(), kHttpUriFlags, failure.out()));
  GUriPtr next(base ? g_uri_parse_relative(base.get(), location, kHttpUriFlags, failure.out()) : nullptr);
  if (!next) {
    error = std::string("the redirect to `") + location + "` does not lead to a URL: " + failure.message();
    return std::nullopt;
  }

  RedirectStep step;
  step.url = take_string(g_uri_to_string(next.get()));
  // POST becomes GET after 301 or 302, while PUT keeps its method and body there; after 303 PUT
  // becomes GET and HEAD stays HEAD.
  const bool to_get = ((status == 301 || status == 302) && is_method(method, "POST")) ||
                      (status == 303 && !is_method(method, "GET") && !is_method(method, "HEAD"));
  step.method = to_get ? "GET" : std::string(method);
  step.keep_body = !to_get;
  step.cross_origin = !same_origin(base.get(), next.get());
  return step;
}

// The transfer stores the result as its new headers, so an Authorization dropped on the way to
// another origin does not come back if a later redirect returns to the first.
HeaderList headers_for_step(const HeaderList& headers, const RedirectStep& step) {
  HeaderList kept;
  for (const auto& [name, value] : headers) {
    bool drop = step.cross_origin && g_ascii_strcasecmp(name.c_str(), "Authorization") == 0;
    if (!step.keep_body)
      for (const char* body_header : kBodyHeaders) drop = drop || g_ascii_strcasecmp(name.c_str(), body_header) == 0;
    if (!drop) kept.emplace_back(name, value);
  }
  return kept;
}

}  // namespace shell::http
