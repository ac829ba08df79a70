// What the opener asks of the desktop, behind a seam so that tests record
// the requests instead of starting applications.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell::opener {

class Launcher {
 public:
  // Called once, on the main loop: nothing on success, else the error text.
  using Done = std::function<void(std::optional<std::string> error)>;

  virtual ~Launcher() = default;

  // Opens a URI (a web, mail or telephone link, or a file:// URI) with the
  // desktop's default handler, or with the installed application whose
  // desktop id is `app_id` ("org.gnome.Evince" or "org.gnome.Evince.desktop").
  virtual void open(const std::string& uri, const std::optional<std::string>& app_id, Done done) = 0;

  // Asks the file manager to show these file:// URIs selected in their
  // folders (org.freedesktop.FileManager1.ShowItems on the session bus).
  virtual void show_items(const std::vector<std::string>& uris, Done done) = 0;
};

// GIO's default handlers and the session bus. Call on the main loop.
std::shared_ptr<Launcher> desktop_launcher();

}  // namespace shell::opener
