// The command bridge of one window: page messages in, answers out.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace shell {

class Application;
class Window;

// The bridge script for a window, with its label and the base URL of the
// local file endpoint ("" without one) filled in.
std::string bridge_script(const std::string& window_label, const std::string& local_file_base = "");

// Wires the window's content manager to the application's dispatcher.
void attach_bridge(Application& app, Window& window, WebKitUserContentManager* manager);

}  // namespace shell
