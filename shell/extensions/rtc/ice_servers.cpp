#include "shell/extensions/rtc/ice_servers.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "shell/gobject_ptr.h"

namespace shell::rtc {
namespace {

using json = nlohmann::json;

struct ServerUrl {
  std::string scheme;  // "stun", "turn" or "turns"
  std::string host;    // an IPv6 address keeps its brackets
  int port = 0;
  std::string transport;  // "udp", "tcp" or empty
};

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool host_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; }

bool valid_host(const std::string& host) {
  if (host.empty()) return false;
  if (host.front() == '[')
    return host.size() > 2 && host.back() == ']' && std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
             return std::isxdigit(c) || c == ':' || c == '.';
           });
  return std::all_of(host.begin(), host.end(), host_char);
}

std::optional<int> port_number(const std::string& text) {
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
  const int port = std::stoi(text);
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

// stun:host[:port], turn:host[:port][?transport=udp|tcp], turns:... (RFC 7064, 7065).
std::optional<ServerUrl> parse_url(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return std::nullopt;
  ServerUrl out;
  out.scheme = lower(url.substr(0, colon));
  if (out.scheme != "stun" && out.scheme != "turn" && out.scheme != "turns") return std::nullopt;
  std::string rest = url.substr(colon + 1);
  if (rest.rfind("//", 0) == 0) return std::nullopt;  // these URIs have no authority part

  if (const auto query = rest.find('?'); query != std::string::npos) {
    if (out.scheme == "stun") return std::nullopt;
    const std::string q = lower(rest.substr(query + 1));
    if (q == "transport=udp")
      out.transport = "udp";
    else if (q == "transport=tcp")
      out.transport = "tcp";
    else
      return std::nullopt;
    rest.erase(query);
  }

  std::string port_text;
  const auto bracket = rest.rfind(']');
  const auto last_colon = rest.rfind(':');
  if (last_colon != std::string::npos && (bracket == std::string::npos || last_colon > bracket)) {
    port_text = rest.substr(last_colon + 1);
    rest.erase(last_colon);
  }
  if (!valid_host(rest)) return std::nullopt;
  out.host = rest;
  if (port_text.empty()) {
    out.port = out.scheme == "turns" ? 5349 : 3478;
  } else {
    auto port = port_number(port_text);
    if (!port) return std::nullopt;
    out.port = *port;
  }
  return out;
}

std::string escape(const std::string& text) { return take_string(g_uri_escape_string(text.c_str(), nullptr, FALSE)); }

}  // namespace

Result<IceConfig> read_ice_servers(const json& servers) {
  IceConfig config;
  if (servers.is_null()) return config;
  if (!servers.is_array()) return Failure{"TypeError", "iceServers must be a list"};

  for (const json& entry : servers) {
    if (!entry.is_object()) return Failure{"TypeError", "an ICE server entry must be an object"};
    const auto urls_it = entry.find("urls");
    if (urls_it == entry.end()) return Failure{"TypeError", "an ICE server entry needs urls"};
    std::vector<std::string> urls;
    if (urls_it->is_string()) {
      urls.push_back(urls_it->get<std::string>());
    } else if (urls_it->is_array() && !urls_it->empty()) {
      for (const json& url : *urls_it) {
        if (!url.is_string()) return Failure{"TypeError", "ICE server urls must be texts"};
        urls.push_back(url.get<std::string>());
      }
    } else {
      return Failure{"TypeError", "ICE server urls must be a text or a non-empty list of texts"};
    }
    const auto text_field = [&entry](const char* key) -> std::optional<std::string> {
      auto it = entry.find(key);
      if (it == entry.end() || !it->is_string()) return std::nullopt;
      return it->get<std::string>();
    };
    const auto username = text_field("username");
    const auto credential = text_field("credential");

    for (const std::string& text : urls) {
      auto url = parse_url(text);
      if (!url) return Failure{"SyntaxError", "not a stun:, turn: or turns: URL: " + text};
      if (url->scheme == "stun") {
        if (!config.stun) config.stun = "stun://" + url->host + ":" + std::to_string(url->port);
        continue;
      }
      if (!username || !credential)
        return Failure{"InvalidAccessError", "a TURN server needs a user name and a credential: " + text};
      std::string uri = url->scheme + "://" + escape(*username) + ":" + escape(*credential) + "@" + url->host + ":" +
                        std::to_string(url->port);
      if (!url->transport.empty()) uri += "?transport=" + url->transport;
      config.turn.push_back(std::move(uri));
    }
  }
  return config;
}

}  // namespace shell::rtc
