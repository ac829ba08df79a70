// text/uri-list, the form in which desktop drags carry files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::drag {

// The local paths of a uri-list, in order: %-escapes decoded, comment lines
// skipped, and every URI that is not a file on this machine left out.
std::vector<std::string> paths_from_uri_list(std::string_view list);

// The file URI of an absolute path; nothing for a path that has none.
std::optional<std::string> uri_for_path(const std::string& path);

}  // namespace shell::drag
