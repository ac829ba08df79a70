/*
 * Builds the update request's URL and decides what counts as a web URL. endpoint_url()
 * percent-encodes each value, puts it into the pattern and checks the finished text with
 * is_web_url().
 */
#include "shell/extensions/updater/endpoint.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <memory>

#include "shell/gobject_ptr.h"

namespace shell::updater {
namespace {

void replace_all(std::string& text, const std::string& placeholder, const std::string& value) {
  // The search goes on behind the inserted value, so a value that contains the placeholder is not
  // expanded again and the loop ends. The placeholder must not be empty.
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

std::string escaped(const std::string& value) {
  // Only unreserved characters stay as they are; "/", "?", "#", "+" and the
  // like are encoded.
  return take_string(g_uri_escape_string(value.c_str(), nullptr, FALSE));
}

}  // namespace

// Chosen at compile time, so a 32-bit build on a 64-bit system still reports its own architecture.
std::string build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#elif defined(__riscv) && __riscv_xlen == 64
  return "riscv64";
#else
#error "Unknown processor architecture: add its update-server name here"
#endif
}

bool is_web_url(const std::string& url) {
  const GUriPtr uri(g_uri_parse(url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
  if (!uri) return false;
  const char* scheme = g_uri_get_scheme(uri.get());
  const char* host = g_uri_get_host(uri.get());
  return scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0) && host &&
         *host;
}

std::optional<std::string> endpoint_url(const std::string& pattern, const EndpointValues& values, std::string& error) {
  std::string url = pattern;
  // Encoding turns a version "1.0+5" into "1.0%2B5". Braces are encoded too, so one value cannot
  // introduce a placeholder for a later replacement.
  replace_all(url, "{{target}}", escaped(values.target));
  replace_all(url, "{{arch}}", escaped(values.arch));
  replace_all(url, "{{current_version}}", escaped(values.current_version));
  if (!is_web_url(url)) {
    error = "the update endpoint is not an http or https URL: " + url;
    return std::nullopt;
  }
  return url;
}

}  // namespace shell::updater
