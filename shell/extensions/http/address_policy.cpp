#include "shell/extensions/http/address_policy.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "shell/extensions/http/redirect.h"
#include "shell/gobject_ptr.h"
#include "shell/scope_match.h"

namespace shell::http {
namespace {

bool is_local_ipv4(const uint8_t* b) { return b[0] == 127 || b[0] == 0 || (b[0] == 169 && b[1] == 254); }

bool is_localhost_name(std::string host) {
  while (!host.empty() && host.back() == '.') host.pop_back();
  const std::string lowered = take_string(g_ascii_strdown(host.c_str(), -1));
  constexpr std::string_view kName = "localhost";
  return lowered == kName || lowered.ends_with(".localhost");
}

// The host of an http(s) URL as libsoup reads it, brackets removed.
std::optional<std::string> host_of(std::string_view url) {
  if (url.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string text(url);
  const GUriPtr uri(g_uri_parse(text.c_str(), kHttpUriFlags, nullptr));
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  if (!host) return std::nullopt;
  return std::string(host);
}

}  // namespace

bool is_local_address(GInetAddress* address) {
  const auto* bytes = g_inet_address_to_bytes(address);
  if (g_inet_address_get_family(address) == G_SOCKET_FAMILY_IPV4) return is_local_ipv4(bytes);
  if (g_inet_address_get_family(address) != G_SOCKET_FAMILY_IPV6) return false;
  // fe80::/10
  if (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80) return true;
  static constexpr std::array<uint8_t, 10> kZeros{};
  if (std::memcmp(bytes, kZeros.data(), kZeros.size()) != 0) return false;
  // ::ffff:a.b.c.d reaches the IPv4 address a.b.c.d.
  if (bytes[10] == 0xff && bytes[11] == 0xff) return is_local_ipv4(bytes + 12);
  // :: and ::1
  const bool zero_to_15 = bytes[10] == 0 && bytes[11] == 0 && bytes[12] == 0 && bytes[13] == 0 && bytes[14] == 0;
  return zero_to_15 && bytes[15] <= 1;
}

AddressPolicy::AddressPolicy(std::vector<std::string> server_patterns) : server_patterns_(std::move(server_patterns)) {}

bool AddressPolicy::is_server(std::string_view url) const {
  return std::any_of(server_patterns_.begin(), server_patterns_.end(),
                     [url](const std::string& pattern) { return url_pattern_match(pattern, url); });
}

std::optional<std::string> AddressPolicy::host_refusal(std::string_view url) const {
  const auto host = host_of(url);
  if (!host || is_server(url)) return std::nullopt;
  if (is_localhost_name(*host)) return local_refusal(url, *host);
  // A scope id ("fe80::1%eth0") is no part of the address itself.
  const std::string address_text = host->substr(0, host->find('%'));
  const GObjectPtr<GInetAddress> address(g_inet_address_new_from_string(address_text.c_str()));
  if (address && is_local_address(address.get())) return local_refusal(url, *host);
  return std::nullopt;
}

std::optional<std::string> AddressPolicy::address_refusal(std::string_view url, GInetAddress* address) const {
  if (!address || !is_local_address(address) || is_server(url)) return std::nullopt;
  return local_refusal(url, take_string(g_inet_address_to_string(address)));
}

std::string local_refusal(std::string_view url, std::string_view what) {
  return "url not allowed: " + std::string(url) + " leads to " + std::string(what) +
         ", a loopback or link-local address that only the program's own servers may use";
}

}  // namespace shell::http
