// Where a redirect answer leads, and what of the request goes along, in the
// way browsers follow redirects for fetch().
#pragma once

#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <string_view>

#include "shell/extensions/http/client_config.h"

namespace shell::http {

// How libsoup itself parses HTTP URLs.
inline constexpr GUriFlags kHttpUriFlags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

struct RedirectStep {
  std::string url;  // absolute, resolved against the URL that answered
  std::string method;
  bool keep_body = false;     // only when the method stays (307, 308 and the like)
  bool cross_origin = false;  // the next URL has another scheme, host or port
};

// The next request after an answer with `status` and `location` (the
// Location header, null when absent) to a `method` request for `from_url`.
// Nothing when the answer is not a redirect to follow (not 301, 302, 303,
// 307 or 308, or no Location). A Location that does not resolve to a URL
// answers nothing with `error` set.
std::optional<RedirectStep> redirect_step(int status, std::string_view method, std::string_view from_url,
                                          const char* location, std::string& error);

// The headers of the next request: the body's own headers stay behind when
// the body does, and Authorization never leaves the origin it was meant for.
HeaderList headers_for_step(const HeaderList& headers, const RedirectStep& step);

}  // namespace shell::http
