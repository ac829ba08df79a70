/*
 * Shows or closes the web inspector of a window's web view. Both calls share one lookup, which
 * gives null for a missing window or web view and so turns them into no-ops.
 */
#include "src/devtools.h"

#include <webkit2/webkit2.h>

#include "shell/window.h"

namespace halvoren {
namespace {

WebKitWebInspector* inspector_of(shell::Window* window) {
  if (!window || !window->web_view()) return nullptr;
  return webkit_web_view_get_inspector(window->web_view());  // owned by the web view
}

}  // namespace

void open_devtools(shell::Window* window) {
  if (auto* inspector = inspector_of(window)) webkit_web_inspector_show(inspector);
}

void close_devtools(shell::Window* window) {
  if (auto* inspector = inspector_of(window)) webkit_web_inspector_close(inspector);
}

}  // namespace halvoren
