/*
 * Gathers the built-in extensions into one list, calling a factory for each so that their classes
 * stay private to their own files.
 */
#include "shell/extensions/core/core.h"

namespace shell {

std::unique_ptr<Extension> make_app_extension();
std::unique_ptr<Extension> make_event_extension();
std::unique_ptr<Extension> make_window_extension();
std::unique_ptr<Extension> make_webview_extension();
std::unique_ptr<Extension> make_path_extension();

// Every call builds new objects, which the caller then owns.
std::vector<std::unique_ptr<Extension>> core_extensions() {
  std::vector<std::unique_ptr<Extension>> list;
  list.push_back(make_app_extension());
  list.push_back(make_event_extension());
  list.push_back(make_window_extension());
  list.push_back(make_webview_extension());
  list.push_back(make_path_extension());
  return list;
}

}  // namespace shell
