// The request of one update check: GET on the update endpoint, answered by
// 204 (no update) or 200 with the release JSON.
#pragma once

#include <libsoup/soup.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shell::updater {

struct CheckQuery {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // checked already
  std::optional<unsigned> timeout_ms;                        // for the whole request
};

struct CheckAnswer {
  std::optional<std::string> error;  // set: the check failed
  bool no_update = false;            // the server answered 204
  std::string body;                  // the 200 answer's body
};

// Sends the request asynchronously; `done` runs once on the main loop.
void send_check(SoupSession* session, const CheckQuery& query, std::function<void(CheckAnswer)> done);

// An HTTP token (what a header name is made of).
bool is_header_name(const std::string& text);
// No CR, LF, NUL or other control character but the tab.
bool is_header_value(const std::string& text);

}  // namespace shell::updater
