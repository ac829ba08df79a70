// The "opener" extension: hands links and files to the desktop.
//
// Commands (arguments JSON):
//
//   open_url {url, with?}  -> null
//       Opens the URL with the desktop's default handler (or with the
//       installed application whose desktop id is `with`). Only URLs that
//       the scope's "url" entries admit are opened; any other is refused
//       with "not allowed to open url: " + url.
//   open_path {path, with?}  -> null
//       Opens a file with its default application. The path must be
//       absolute, without ".." segments, and exist; after symbolic links are
//       resolved the scope's "path" entries must admit it, otherwise
//       "not allowed to open path: " + path.
//   reveal_item_in_dir {path} or {paths: [path, ...]}  -> null
//       Shows the items selected in the file manager
//       (org.freedesktop.FileManager1.ShowItems); when no file manager
//       answers, opens the folders that contain them. Paths as for
//       open_path; the scope is checked only when it has "path" entries
//       (showing a folder opens nothing); a refusal reads
//       "not allowed to reveal path: " + path.
//
// Every page also gets a script that sends a click on a link meant for a
// new window (target "_blank", or Ctrl or Shift held) with an http, https,
// mailto or tel URL to open_url instead of the web view.
#pragma once

#include <memory>
#include <string>

#include "shell/app_paths.h"
#include "shell/extension.h"
#include "shell/extensions/opener/launcher.h"

namespace shell::opener {

class OpenerExtension : public Extension {
 public:
  explicit OpenerExtension(std::shared_ptr<Launcher> launcher = desktop_launcher());
  ~OpenerExtension() override;
  OpenerExtension(const OpenerExtension&) = delete;
  OpenerExtension& operator=(const OpenerExtension&) = delete;

  std::string name() const override { return "opener"; }
  void register_commands(CommandRegistry& registry) override;
  // Takes the application's directories for $APPCACHE and the like.
  void initialize(Application& app) override;
  // Installs the link script in the window's pages.
  void window_created(Application& app, Window& window) override;

  // What initialize() does, for callers without an application.
  void set_paths(const AppPaths& paths);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell::opener
