#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvoren {

// URL patterns covering every origin of the build's servers (API, auth,
// storage, object store, web site, update server), one "<origin>/**" each;
// the object store keeps its host pattern. The HTTP client lets the page
// reach this machine's loopback network only there.
std::vector<std::string> server_origin_patterns();

// "https://a.example:8443/x/y?q" -> "https://a.example:8443/**"
std::string origin_pattern(std::string_view url);

}  // namespace halvoren
