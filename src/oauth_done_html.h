// The page the browser shows once the sign-in redirect has reached the
// program: a check mark, the title, the body text, and a hint that appears
// only when the browser refuses to let the page close its own tab.
#pragma once

#include <string>
#include <string_view>

#include "src/oauth_done_page.h"

namespace halvoren {

// "&" -> "&amp;", then "<" -> "&lt;", then ">" -> "&gt;". Quotes stay as
// they are: the texts only ever land in element content, never in attributes.
std::string escape_html(std::string_view text);

// The whole HTML document, UTF-8.
std::string render_done_page(const OAuthDonePage& page);

}  // namespace halvoren
