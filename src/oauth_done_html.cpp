/*
 * Builds the page by joining fixed stretches of HTML, cut exactly where a text has to go in. Each
 * text is escaped before it is appended, while the fixed stretches go in as they are. The
 * stretches only form a valid document in the order used here, since each one closes the element
 * that the one before left open.
 */
#include "src/oauth_done_html.h"

namespace halvoren {
namespace {

// Light values first; the dark ones follow the system's colour-scheme choice.
constexpr std::string_view kHead = R"html(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>)html";

constexpr std::string_view kStyle = R"html(</title>
<style>
:root { --bg: #f6f7f9; --card: #fff; --text: #1a1d21; --muted: #6b7280; --border: #dfe3e8; --ok: #22a06b; }
@media (prefers-color-scheme: dark) {
  :root { --bg: #16181d; --card: #1f2229; --text: #e8eaed; --muted: #9aa1ab; --border: #343841; --ok: #3ccf8e; }
}
body {
  margin: 0; min-height: 100vh; box-sizing: border-box; padding: 24px;
  display: flex; align-items: center; justify-content: center;
  background: var(--bg); color: var(--text);
  font-family: Pretendard, -apple-system, BlinkMacSystemFont, system-ui, 'Apple SD Gothic Neo', 'Malgun Gothic',
    sans-serif;
}
.card {
  width: 100%; max-width: 380px; box-sizing: border-box; padding: 32px 28px; text-align: center;
  background: var(--card); border: 1px solid var(--border); border-radius: 16px;
}
.check { font-size: 44px; color: var(--ok); line-height: 1; margin-bottom: 14px; }
h1 { font-size: 19px; margin: 0 0 8px; }
p { font-size: 15px; line-height: 1.6; color: var(--muted); margin: 0; }
.hint { font-size: 13px; margin-top: 16px; }
</style>
</head>
<body>
<div class="card">
<div class="check">)html"
                                    "\u2713"
                                    R"html(</div>
<h1>)html";

constexpr std::string_view kBodyOpen = R"html(</h1>
<p>)html";

// The hint starts out hidden; the script in the tail reveals it after 300 ms if the window is
// still open.
constexpr std::string_view kHintOpen = R"html(</p>
<p class="hint" id="hint" hidden>)html";

// A browser may refuse to close a tab that no script opened; the hint then
// tells the user how to close it.
constexpr std::string_view kTail = R"html(</p>
</div>
<script>
window.close();
setTimeout(function () {
  if (!window.closed) document.getElementById('hint').hidden = false;
}, 300);
</script>
</body>
</html>
)html";

}  // namespace

// One pass over the input, so the "&" of an entity just written is never escaped again: "a<b"
// becomes "a&lt;b", and an input of "&lt;" becomes "&amp;lt;". Going byte by byte is fine for
// UTF-8, as no byte of a multi-byte character equals one of the three ASCII signs.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string render_done_page(const OAuthDonePage& page) {
  const std::string title = escape_html(page.title);
  std::string html;
  // The title goes in twice, first as the document's title and then as the heading below the check
  // mark.
  html.append(kHead).append(title).append(kStyle).append(title);
  html.append(kBodyOpen).append(escape_html(page.body));
  html.append(kHintOpen).append(escape_html(page.close_hint));
  html.append(kTail);
  return html;
}

}  // namespace halvoren
