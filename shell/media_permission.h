// Microphone and camera for the program's own pages: the engine asks the
// shell before any capture starts, and an unanswered request fails.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell {

// True when a page at `page_uri` may capture the microphone and the camera:
// the program's own pages, nothing else.
bool may_capture_user_media(const std::string& page_uri);

// Answers the web view's capture and device-list requests by the page's
// origin; other kinds of request are left to the engine's default.
void attach_media_permission(WebKitWebView* view);

}  // namespace shell
