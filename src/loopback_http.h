// The little HTTP the sign-in listener speaks: it reads the path out of the
// first bytes of a request and writes a complete, self-closing response.
#pragma once

#include <string>
#include <string_view>

namespace halvoren {

// Paths that carry the sign-in redirect: everything that starts with these
// bytes, query string or not.
inline constexpr std::string_view kCallbackPathPrefix = "/oauth/callback";

// The request target of the first line of `request`: the bytes are read as
// UTF-8 (invalid sequences become U+FFFD), the first line ends at the first
// line feed (one carriage return before it is dropped), and the target is
// its second white-space-separated piece. Empty when there is none.
std::string request_path(std::string_view request);

bool is_callback_path(std::string_view path);

// Status line, Content-Type, Content-Length (bytes), Cache-Control: no-store,
// Connection: close, a blank line, then `body`.
std::string http_response(std::string_view status, std::string_view content_type, std::string_view body);

}  // namespace halvoren
