#include "shell/media_permission.h"

#include "shell/page_protocol.h"

namespace shell {
namespace {

bool is_capture_request(WebKitPermissionRequest* request) {
  return WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) || WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request);
}

// The request names no frame; the engine's own policy already keeps
// cross-origin frames from capturing, and the view's page decides the rest.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!is_capture_request(request)) return FALSE;
  const char* uri = webkit_web_view_get_uri(view);
  if (may_capture_user_media(uri ? uri : "")) {
    webkit_permission_request_allow(request);
  } else {
    g_warning("capture refused for a page outside the program: %s", uri ? uri : "(none)");
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace

bool may_capture_user_media(const std::string& page_uri) { return origin_of(page_uri) == kOrigin; }

void attach_media_permission(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace shell
