/*
 * Takes the target out of a raw HTTP request and builds the reply text, with no socket work of its
 * own. The request is first made valid UTF-8, then cut to its first line and split at white space;
 * that order matters, because the splitter steps by whole characters and does not check them.
 */
#include "src/loopback_http.h"

#include <glib.h>

#include <vector>

#include "shell/gobject_ptr.h"

namespace halvoren {
namespace {

// Unicode White_Space: a request line split with only ASCII blanks in mind
// would read a no-break space as part of the path.
bool is_white_space(gunichar c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+2000 to U+200A are spaces of various widths; U+200B, the zero-width space, is not
      // White_Space and stays inside a piece.
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Without a line feed the whole text counts as the line, and a trailing carriage return is left
// for the splitter to drop as a blank.
std::string_view first_line(std::string_view text) {
  const auto end = text.find('\n');
  if (end == std::string_view::npos) return text;
  std::string_view line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// `start` is null between pieces, so leading or repeated blanks yield no empty ones. The views
// point into `line`, whose bytes must outlive them.
std::vector<std::string_view> pieces(std::string_view line) {
  std::vector<std::string_view> out;
  const char* const end = line.data() + line.size();
  const char* start = nullptr;
  for (const char* p = line.data(); p < end; p = g_utf8_next_char(p)) {
    const bool blank = is_white_space(g_utf8_get_char(p));
    if (blank && start) {
      out.emplace_back(start, static_cast<std::size_t>(p - start));
      start = nullptr;
    } else if (!blank && !start) {
      start = p;
    }
  }
  if (start) out.emplace_back(start, static_cast<std::size_t>(end - start));
  return out;
}

}  // namespace

std::string request_path(std::string_view request) {
  if (request.empty()) return {};
  // Valid UTF-8 from here on; NUL bytes come out as U+FFFD as well.
  shell::GCharPtr valid(g_utf8_make_valid(request.data(), static_cast<gssize>(request.size())));
  // Kept in a named string because `words` holds views into it until the return copies one out.
  const std::string text = valid ? std::string(valid.get()) : std::string();
  const auto words = pieces(first_line(text));
  return words.size() < 2 ? std::string() : std::string(words[1]);
}

bool is_callback_path(std::string_view path) { return path.starts_with(kCallbackPathPrefix); }

std::string http_response(std::string_view status, std::string_view content_type, std::string_view body) {
  std::string out;
  out.append("HTTP/1.1 ").append(status).append("\r\n");
  out.append("Content-Type: ").append(content_type).append("\r\n");
  out.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  out.append("Cache-Control: no-store\r\n");
  out.append("Connection: close\r\n\r\n");
  out.append(body);
  return out;
}

}  // namespace halvoren
