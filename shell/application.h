// The web-view application: extensions, command routing, windows and the
// main loop. Knows nothing of chat.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/app_paths.h"
#include "shell/assets.h"
#include "shell/chosen_paths.h"
#include "shell/command.h"
#include "shell/config.h"
#include "shell/extension.h"
#include "shell/gobject_ptr.h"
#include "shell/grants.h"
#include "shell/local_files/local_file_server.h"

namespace shell {

class Window;

// What the program hands the shell when the application is built.
struct Context {
  AppConfig config;
  GrantTable grants;
  PackageInfo package;
  const AssetTable* assets = nullptr;
  // 32 x 32 RGBA, rows from the top.
  std::vector<unsigned char> default_icon_rgba;
};

class Builder;

class Application {
 public:
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  const Context& context() const { return context_; }
  const AppConfig& config() const { return context_.config; }
  const AppPaths& paths() const { return paths_; }
  // The process arguments, program path first.
  const std::vector<std::string>& args() const { return args_; }
  bool automation() const { return automation_; }
  // Paths the user chose in a dialog or dropped on a window, with the files
  // remembered from earlier runs.
  const std::shared_ptr<ChosenPaths>& chosen_paths() const { return chosen_paths_; }

  Window* window(const std::string& label) const;
  Window* window_for(WebKitWebView* view) const;
  std::vector<Window*> windows() const;
  // Creates a window (hidden or shown as its config says) and loads its page.
  Window& create_window(const WindowConfig& config);

  // Sends an event to every window, or only to the window labelled `target`.
  void emit(const std::string& event, const nlohmann::json& payload,
            const std::optional<std::string>& target = std::nullopt);

  // Runs `fn` when the main loop is ready (after the configured windows exist).
  // An error text ends the program with "Failed to setup app: " + text.
  void set_setup(std::function<std::optional<std::string>(Application&)> setup) { setup_ = std::move(setup); }

  template <typename T>
  T* extension() const {
    for (const auto& ext : extensions_)
      if (auto* typed = dynamic_cast<T*>(ext.get())) return typed;
    return nullptr;
  }

  // Runs the main loop until exit(); returns the exit code.
  int run();
  // Orderly exit: extensions shut down, then the loop ends with `code`.
  void exit(int code);
  // Starts a new instance with `args` (program path excluded), then exits 0.
  void restart(const std::vector<std::string>& args);

  // Routes one command from a page. Used by the bridge and by tests.
  void dispatch(const std::string& cmd, const nlohmann::json& args, CallContext ctx, Reply reply);

  WebKitWebContext* web_context() const { return web_context_.get(); }

  // Where the page's media player reaches local files (the loopback
  // endpoint's base URL); empty when the endpoint could not start.
  std::string local_file_base() const { return local_files_ ? local_files_->base_url() : std::string(); }

 private:
  friend class Builder;
  friend class Window;
  Application(Context context, std::vector<std::string> args);
  void window_destroyed(Window* window);
  void setup_web_context();
  void start_local_files();

  Context context_;
  AppPaths paths_;
  std::vector<std::string> args_;
  bool automation_ = false;
  std::shared_ptr<ChosenPaths> chosen_paths_;
  std::vector<std::unique_ptr<Extension>> extensions_;
  CommandRegistry registry_;
  AppCommandHandler app_commands_;
  std::function<std::optional<std::string>(Application&)> setup_;
  GObjectPtr<WebKitWebContext> web_context_;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::unique_ptr<local_files::LocalFileServer> local_files_;
  GMainLoopPtr loop_;
  int exit_code_ = 0;
  bool exiting_ = false;
};

class Builder {
 public:
  explicit Builder(std::vector<std::string> args) : args_(std::move(args)) {}
  Builder& extension(std::unique_ptr<Extension> ext) {
    extensions_.push_back(std::move(ext));
    return *this;
  }
  Builder& app_commands(AppCommandHandler handler) {
    app_commands_ = std::move(handler);
    return *this;
  }
  Builder& setup(std::function<std::optional<std::string>(Application&)> setup) {
    setup_ = std::move(setup);
    return *this;
  }
  // Builds the application: registers every command, initialises the
  // extensions in order (a second instance may end the process here) and
  // prepares the web context. Returns nullptr with `error` set on failure;
  // a command registered twice is one.
  std::unique_ptr<Application> build(Context context, std::string& error);

  // Registers the commands of the shell's own families, then those of the
  // extensions given so far, into `registry`, as build() does. Answers an
  // error naming every command registered more than once.
  std::optional<std::string> register_commands(CommandRegistry& registry);
  const AppCommandHandler& app_commands() const { return app_commands_; }

 private:
  std::vector<std::string> args_;
  std::vector<std::unique_ptr<Extension>> extensions_;
  AppCommandHandler app_commands_;
  std::function<std::optional<std::string>(Application&)> setup_;
  bool core_added_ = false;
};

}  // namespace shell
