// The picture that follows the pointer during a drag-out.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <string>

#include "shell/gobject_ptr.h"

namespace shell::drag {

// No side of a drag icon is larger; bigger pictures are scaled down.
constexpr int kMaxIconSide = 256;

// The bytes of a base64 data URL ("data:image/png;base64,...").
std::optional<std::string> data_url_bytes(const std::string& url, std::string& error);

// Decodes an image (PNG, JPEG, ...) at most kMaxIconSide on each side.
// Safe off the main loop.
GObjectPtr<GdkPixbuf> decode_icon(const std::string& bytes, std::string& error);

// The icon named by the page: a data URL or an absolute image path; else
// the raw bytes sent along with the command; else none (the desktop's
// default drag icon). Reads files, so call it off the main loop.
GObjectPtr<GdkPixbuf> load_icon(const std::optional<std::string>& image, const std::string& body, std::string& error);

}  // namespace shell::drag
