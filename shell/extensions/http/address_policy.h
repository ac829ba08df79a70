// Which hosts the page's HTTP client may reach on this computer itself.
//
// Loopback and link-local addresses lead to services that trust whoever
// runs on this machine (test drivers, control ports, cloud metadata, the
// router's set-up page), so the page may reach them only at the origins of
// the program's own servers, which a local build places on 127.0.0.1.
// Refused: 127.0.0.0/8, 0.0.0.0/8 (which Linux connects to this machine),
// 169.254.0.0/16, ::1, ::, fe80::/10 and the IPv4-mapped IPv6 forms of the
// IPv4 ones; the names "localhost" and "*.localhost", which GIO resolves to
// loopback without asking DNS. The literal host is judged before anything is
// sent, and every address a new connection is about to use is judged again
// before its socket connects, so a name that resolves to loopback is refused
// too, at every redirect hop. A connection through the user's proxy is
// judged by the literal host alone: the proxy resolves the name.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::http {

// Loopback, link-local or unspecified, in any of the forms above.
bool is_local_address(GInetAddress* address);

class AddressPolicy {
 public:
  // URL patterns (as in scope values) of the servers that may be on this
  // machine: "http://127.0.0.1:8080/**".
  explicit AddressPolicy(std::vector<std::string> server_patterns = {});

  // Whether the URL belongs to one of the servers.
  bool is_server(std::string_view url) const;

  // The refusal text when the URL's host is a local address or a localhost
  // name, written as it is, and the URL is not a server's.
  std::optional<std::string> host_refusal(std::string_view url) const;

  // The refusal text when a connection for `url` is about to go to a local
  // `address` and the URL is not a server's.
  std::optional<std::string> address_refusal(std::string_view url, GInetAddress* address) const;

 private:
  std::vector<std::string> server_patterns_;
};

// "url not allowed: " + url + " leads to " + what + ", a loopback or
// link-local address that only the program's own servers may use"
std::string local_refusal(std::string_view url, std::string_view what);

}  // namespace shell::http
