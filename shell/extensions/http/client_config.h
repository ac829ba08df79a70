// The page's description of one request (the `clientConfig` of "fetch"),
// read into a checked request. Nothing here touches the network.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/command.h"

namespace shell::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// How many redirects are followed when the page names no limit (the number
// browsers allow).
inline constexpr unsigned kDefaultMaxRedirections = 20;

struct FetchRequest {
  std::string method;
  std::string url;
  HeaderList headers;
  // The request body as the page sent it; null when there is none.
  std::shared_ptr<const std::string> body;
  // 0: a redirect answer is handed to the page as it is.
  unsigned max_redirections = kDefaultMaxRedirections;
  // Time allowed from sending until the request is on the wire.
  std::optional<unsigned> connect_timeout_ms;
};

// "url not allowed on the configured scope: " + url when the scope does not
// admit the URL or the URL is not http or https; nothing when it may be
// fetched.
std::optional<std::string> url_refusal(const ScopeSet& scope, std::string_view url);

// Reads {clientConfig: {method, url, headers?, connectTimeout?,
// maxRedirections?}} and the raw body. Answers nothing with `error` set when
// anything is missing, of the wrong type or unsafe to put on the wire. The
// URL's scope is not checked here.
std::optional<FetchRequest> read_client_config(const json& args, std::shared_ptr<const std::string> body,
                                               std::string& error);

// An HTTP token (RFC 9110): what a method or a header name may be made of.
bool is_token(std::string_view text);
// No CR, LF, NUL or other control character but the tab.
bool is_header_value(std::string_view text);

}  // namespace shell::http
