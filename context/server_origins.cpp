/*
 * Reduces the build's server URLs to their origins and turns them into patterns that match any
 * path there.
 */
#include "context/server_origins.h"

#include "server_profile.h"

namespace halvoren {

std::string origin_pattern(std::string_view url) {
  const auto authority = url.find("://");
  if (authority == std::string_view::npos) return std::string(url);
  // Starts behind "://" so that its slashes do not count. Without a path, npos keeps the whole
  // URL.
  const auto path = url.find_first_of("/?#", authority + 3);
  return std::string(url.substr(0, path)) + "/**";
}

std::vector<std::string> server_origin_patterns() {
  return {origin_pattern(profile::kApiUrl),     origin_pattern(profile::kAuthUrl),
          origin_pattern(profile::kStorageUrl), origin_pattern(profile::kObjectStoragePattern),
          origin_pattern(profile::kWebUrl),     origin_pattern(profile::kUpdateEndpoint)};
}

}  // namespace halvoren
