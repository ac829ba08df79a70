// The cookie jar of the page's HTTP client, kept across runs in the
// application's configuration directory.
#pragma once

#include <libsoup/soup.h>

#include <string>

#include "shell/gobject_ptr.h"

namespace shell::http {

inline constexpr const char* kCookieFileName = "cookies.sqlite";

// Opens (creating it when missing) <config_dir>/cookies.sqlite, readable and
// writable by the owner only. Cookies hold session credentials, so a file
// that cannot be made private is not used: the answer is then null with
// `error` set. Cookies without an expiry time last for the run only, as in
// a browser.
GObjectPtr<SoupCookieJar> open_cookie_jar(const std::string& config_dir, std::string& error);

}  // namespace shell::http
