// The Content-Type the endpoint gives a local file, by its extension.
#pragma once

#include <string_view>

namespace shell::local_files {

// Video, audio and picture types the page's media elements play or show;
// "application/octet-stream" for every other name.
std::string_view content_type_for(std::string_view path);

}  // namespace shell::local_files
