#include "shell/extensions/http/client_config.h"

#include <glib.h>

#include <array>
#include <cstring>
#include <limits>

#include "shell/args.h"
#include "shell/gobject_ptr.h"
#include "shell/scope_match.h"

namespace shell::http {
namespace {

constexpr const char* kCommand = "plugin:http|fetch";

// Headers that decide how the request is framed and routed. The client sets
// them from the URL and the body; a page value could split or misroute the
// request.
constexpr std::array<const char*, 3> kClientOwnedHeaders = {"Content-Length", "Transfer-Encoding", "Host"};

std::string key_of(const char* key) { return std::string("clientConfig.") + key; }

std::optional<HeaderList> read_headers(const json& config, std::string& error) {
  HeaderList headers;
  const auto it = config.find("headers");
  if (it == config.end() || it->is_null()) return headers;
  const std::string key = key_of("headers");
  if (!it->is_array()) {
    error = args::wrong_type(kCommand, key, "a list of [name, value] pairs");
    return std::nullopt;
  }
  for (const json& pair : *it) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
      error = args::wrong_type(kCommand, key, "a list of [name, value] pairs");
      return std::nullopt;
    }
    const auto& name = pair[0].get_ref<const std::string&>();
    const auto& value = pair[1].get_ref<const std::string&>();
    if (!is_token(name)) {
      error = "invalid header name `" + name + "`";
      return std::nullopt;
    }
    if (!is_header_value(value)) {
      error = "invalid value for header `" + name + "`: control characters are not allowed";
      return std::nullopt;
    }
    for (const char* owned : kClientOwnedHeaders) {
      if (g_ascii_strcasecmp(name.c_str(), owned) == 0) {
        error = "header `" + name + "` is set by the HTTP client, not by the page";
        return std::nullopt;
      }
    }
    headers.emplace_back(name, value);
  }
  return headers;
}

// A whole number within [min, max], or nothing when absent.
std::optional<unsigned> read_count(const json& config, const char* name, unsigned min, unsigned max,
                                   const char* expected, std::string& error, bool& bad) {
  const auto it = config.find(name);
  if (it == config.end() || it->is_null()) return std::nullopt;
  const bool whole = it->is_number_unsigned() || (it->is_number_integer() && it->get<long long>() >= 0);
  if (!whole || it->get<unsigned long long>() < min || it->get<unsigned long long>() > max) {
    error = args::wrong_type(kCommand, key_of(name), expected);
    bad = true;
    return std::nullopt;
  }
  return static_cast<unsigned>(it->get<unsigned long long>());
}

}  // namespace

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!g_ascii_isalnum(c) && !std::strchr("!#$%&'*+-.^_`|~", c)) return false;
  return true;
}

bool is_header_value(std::string_view text) {
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  return true;
}

std::optional<std::string> url_refusal(const ScopeSet& scope, std::string_view url) {
  const std::string text(url);
  const std::string scheme = text.find('\0') == std::string::npos ? take_string(g_uri_parse_scheme(text.c_str())) : "";
  const bool web = g_ascii_strcasecmp(scheme.c_str(), "http") == 0 || g_ascii_strcasecmp(scheme.c_str(), "https") == 0;
  if (web && url_allowed(scope, url)) return std::nullopt;
  return "url not allowed on the configured scope: " + text;
}

std::optional<FetchRequest> read_client_config(const json& args, std::shared_ptr<const std::string> body,
                                               std::string& error) {
  const auto it = args.find("clientConfig");
  if (it == args.end() || it->is_null()) {
    error = args::missing(kCommand, "clientConfig");
    return std::nullopt;
  }
  if (!it->is_object()) {
    error = args::wrong_type(kCommand, "clientConfig", "an object");
    return std::nullopt;
  }
  const json& config = *it;

  FetchRequest request;
  auto method = args::string(config, "method", kCommand, error);
  if (!method) return std::nullopt;
  if (!is_token(*method)) {
    error = "invalid HTTP method `" + *method + "`";
    return std::nullopt;
  }
  if (g_ascii_strcasecmp(method->c_str(), "CONNECT") == 0) {
    error = "method CONNECT is not supported";
    return std::nullopt;
  }
  request.method = std::move(*method);

  auto url = args::string(config, "url", kCommand, error);
  if (!url) return std::nullopt;
  request.url = std::move(*url);

  auto headers = read_headers(config, error);
  if (!headers) return std::nullopt;
  request.headers = std::move(*headers);

  if (const auto data = config.find("data"); data != config.end() && !data->is_null()) {
    error = "the request body travels as raw bytes (invokeBytes), not in `clientConfig.data`";
    return std::nullopt;
  }
  if (body && !body->empty()) {
    const char* method_name = request.method.c_str();
    if (g_ascii_strcasecmp(method_name, "GET") == 0 || g_ascii_strcasecmp(method_name, "HEAD") == 0) {
      error = "a " + request.method + " request cannot have a body";
      return std::nullopt;
    }
    request.body = std::move(body);
  }

  bool bad = false;
  if (auto limit = read_count(config, "maxRedirections", 0, 1000, "a whole number from 0 to 1000", error, bad))
    request.max_redirections = *limit;
  if (bad) return std::nullopt;
  request.connect_timeout_ms = read_count(config, "connectTimeout", 1, std::numeric_limits<unsigned>::max(),
                                          "a positive whole number of milliseconds", error, bad);
  if (bad) return std::nullopt;
  return request;
}

}  // namespace shell::http
