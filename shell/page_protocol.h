// Serves the embedded front-end at shell://localhost.
#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/assets.h"

namespace shell {

inline constexpr const char* kScheme = "shell";
inline constexpr const char* kOrigin = "shell://localhost";

// Registers the scheme on the context as secure and CORS-enabled, so ES
// modules load. The table must outlive the context.
void register_page_protocol(WebKitWebContext* context, const AssetTable* assets,
                            const std::optional<std::string>& content_security_policy);

// The origin ("scheme://host[:port]") of a URI, or empty when it has none.
std::string origin_of(const std::string& uri);

// True for URIs the shell windows may navigate to.
bool is_app_uri(const std::string& uri);

// Answers a scheme request with 200, `body` (handed to the response without
// a copy) of `content_type`, and the extra `headers`.
void finish_with_body(WebKitURISchemeRequest* request, const std::string& content_type, std::string body,
                      const std::vector<std::pair<std::string, std::string>>& headers = {});

}  // namespace shell
