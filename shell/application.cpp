/*
 * Builds and runs the shell around one web context shared by its windows. Builder registers the
 * commands, moves its parts into a new Application, sets up the web context and then initializes
 * the extensions. run creates the configured windows, queues the setup step and stays in the main
 * loop until exit quits it. Commands go through dispatch to the command tables, and events go to
 * the pages through emit. windows_ owns the windows; one marked destroyed is skipped by the
 * lookups until a posted task erases it.
 */
#include "shell/application.h"

#include <gio/gio.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "shell/bridge.h"
#include "shell/dispatch.h"
#include "shell/extensions/core/core.h"
#include "shell/ipc_protocol.h"
#include "shell/main_thread.h"
#include "shell/media_permission.h"
#include "shell/page_protocol.h"
#include "shell/paint_mode.h"
#include "shell/window.h"

namespace shell {
namespace {

using ApplicationInfoPtr = GBoxedPtr<WebKitApplicationInfo, webkit_application_info_unref>;

// In the shell's folder, beyond the reach of the page's file and database
// commands.
constexpr const char* kChosenFilesStore = "chosen-files.json";

// The first argument is the program's own name and is skipped: {"app", "--automation"} has the
// flag, {"--automation"} alone does not. An empty list must not be stepped into, hence the offset
// of 0.
bool has_arg(const std::vector<std::string>& args, const std::string& flag) {
  return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), flag) != args.end();
}

// Asynchronous, so the main loop goes on while the desktop finds a handler. No callback is given,
// so the outcome is not seen here.
void open_externally(const std::string& uri) {
  g_app_info_launch_default_for_uri_async(uri.c_str(), nullptr, nullptr, nullptr, nullptr);
}

// rfind with position 0 compares at the start alone, so a web address further inside the text does
// not count.
bool is_external_link(const std::string& uri) {
  return uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0 || uri.rfind("mailto:", 0) == 0 ||
         uri.rfind("tel:", 0) == 0;
}

// Shell windows only ever show the program's own pages. A link to the web
// is handed to the desktop's browser instead.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves other decisions, such as those about responses, to WebKit's default.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (is_app_uri(uri) || uri == "about:blank")) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Reached by foreign addresses and by every request for a new window, even for the program's own
  // pages. A click on an https link with target="_blank" is ignored here and opened outside; the
  // gesture test keeps a script from launching other programs by itself.
  webkit_policy_decision_ignore(decision);
  if (is_external_link(uri) && webkit_navigation_action_is_user_gesture(action)) open_externally(uri);
  return TRUE;
}

gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  g_warning("web process ended (reason %d); reloading the page", static_cast<int>(reason));
  // The reload starts a new web process for the same view, so the window stays open, but whatever
  // the page held in memory is gone.
  webkit_web_view_reload(view);
  return FALSE;
}

// Both "index.html" and "/index.html" become kOrigin + "/index.html"; an address with a scheme
// passes unchanged.
std::string page_url(const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  std::string path = url;
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  return std::string(kOrigin) + "/" + path;
}

}  // namespace

// The later initializers read members, not the moved-from parameters: paths_ needs context_,
// automation_ needs args_, and chosen_paths_ needs paths_. Members are initialized in the order
// the class declares them, so that order must match.
Application::Application(Context context, std::vector<std::string> args)
    : context_(std::move(context)),
      paths_(AppPaths::for_identifier(context_.config.identifier)),
      args_(std::move(args)),
      automation_(has_arg(args_, "--automation")),
      chosen_paths_(std::make_shared<ChosenPaths>(paths_.shell_dir + "/" + kChosenFilesStore)) {}

Application::~Application() {
  // The windows were built with a reference to this application, so they go first, while its other
  // members still exist.
  windows_.clear();
  loop_.reset();
}

void Application::setup_web_context() {
  // One web context for every window, so that local storage and the cache
  // are shared between the main, gallery and full-text windows.
  const std::string data_dir = paths_.data_dir + "/webview";
  const std::string cache_dir = paths_.cache_dir + "/webview";
  auto manager = adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                                       cache_dir.c_str(), nullptr));
  web_context_ =
      adopt(WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), nullptr)));
  // Keeps WebKit's caches to a minimum; the program's own pages come from the asset table in any
  // case.
  webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // Both protocols must be registered before create_window loads the first page, which depends on
  // them.
  register_page_protocol(web_context_.get(), context_.assets, context_.config.content_security_policy);
  register_ipc_protocol(web_context_.get(), this);
  start_local_files();

  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    g_signal_connect(web_context_.get(), "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       auto* app = static_cast<Application*>(self);
                       const ApplicationInfoPtr info(webkit_application_info_new());
                       webkit_application_info_set_name(info.get(), app->config().product_name.c_str());
                       auto version = SemanticVersion::parse(app->config().version).value_or(SemanticVersion{});
                       webkit_application_info_set_version(info.get(), version.major, version.minor, version.patch);
                       webkit_automation_session_set_application_info(session, info.get());  // takes a reference
                       // The session is given a window that is already open, the main one if
                       // possible. With no live window the answer is null.
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                                          auto* application = static_cast<Application*>(data);
                                          Window* main = application->window("main");
                                          if (!main) {
                                            auto windows = application->windows();
                                            main = windows.empty() ? nullptr : windows.front();
                                          }
                                          return main ? main->web_view() : nullptr;
                                        }),
                                        app);
                     }),
                     this);
  }
}

void Application::start_local_files() {
  // The endpoint hands out what the page's file commands could read, no more.
  const auto scope = context_.grants.global_scopes.find("fs");
  std::string error;
  local_files_ = local_files::LocalFileServer::start(
      local_files::page_readable_files(
          paths_, scope == context_.grants.global_scopes.end() ? ScopeSet{} : scope->second, chosen_paths_),
      error);
  if (!local_files_) g_warning("local files cannot be played: %s", error.c_str());
}

// Returns null for an unknown label. Skipping destroyed windows lets a new one take a label while
// the old one still waits to be erased.
Window* Application::window(const std::string& label) const {
  for (const auto& window : windows_)
    if (window->label() == label && !window->destroyed_) return window.get();
  return nullptr;
}

Window* Application::window_for(WebKitWebView* view) const {
  for (const auto& window : windows_)
    if (window->web_view() == view && !window->destroyed_) return window.get();
  return nullptr;
}

// A separate list, so callers such as emit and exit can loop over it even if windows_ changes
// meanwhile. The pointers are borrowed and must not be kept across main loop turns, since
// window_destroyed erases its window in a later one.
std::vector<Window*> Application::windows() const {
  std::vector<Window*> out;
  for (const auto& window : windows_)
    if (!window->destroyed_) out.push_back(window.get());
  return out;
}

Window& Application::create_window(const WindowConfig& config) {
  auto manager = adopt(webkit_user_content_manager_new());
  auto settings = adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings.get(), TRUE);
  webkit_settings_set_enable_media_stream(settings.get(), TRUE);
  webkit_settings_set_enable_webrtc(settings.get(), TRUE);
  webkit_settings_set_enable_javascript(settings.get(), !config.javascript_disabled);
  webkit_settings_set_media_playback_requires_user_gesture(settings.get(), FALSE);
  if (paints_on_cpu()) webkit_settings_set_enable_2d_canvas_acceleration(settings.get(), FALSE);
  // Tests record voice clips and photos from the engine's own test
  // microphone and camera; a user's program only ever sees real devices.
  if (automation_) webkit_settings_set_enable_mock_capture_devices(settings.get(), TRUE);
  // The engine's default lets only silent media start by itself: the
  // program's own sounds (a message arriving, a call ringing) start without
  // a click.
  auto policies = adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  // WebKit takes this property at construction only, and an automation session can drive a view
  // only if it was made with it.
  const bool controlled = automation_ && config.label == "main";
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "user-content-manager", manager.get(), "settings",
      settings.get(), "website-policies", policies.get(), "is-controlled-by-automation", controlled, nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  attach_media_permission(view);

  // The vector holds pointers, so the reference returned below survives later windows being added;
  // it ends when window_destroyed erases this one.
  windows_.push_back(std::make_unique<Window>(*this, config, view));
  Window& window = *windows_.back();
  // The bridge and the extensions' hooks come before the load, so that the page's first calls find
  // them in place.
  attach_bridge(*this, window, manager.get());
  for (const auto& ext : extensions_) ext->window_created(*this, window);
  window.load(page_url(config.url));
  // A hidden window has begun loading all the same, and its focus setting is ignored.
  if (config.visible) {
    window.show();
    if (config.focus) window.focus();
  }
  return window;
}

void Application::window_destroyed(Window* window) {
  const std::string label = window->label();
  emit("shell://destroyed", nlohmann::json{{"label", label}});
  // Free the object once GTK is done with its destroy signal.
  post_to_main([this, window] {
    // The pointer is only compared, never followed, so nothing happens if the window has already
    // left the list.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [window](const std::unique_ptr<Window>& w) { return w.get() == window; }),
                   windows_.end());
  });
}

// Without a target every live window gets the event; with one, only windows of that label do, and
// an unknown label delivers nothing.
void Application::emit(const std::string& event, const nlohmann::json& payload,
                       const std::optional<std::string>& target) {
  for (Window* window : windows())
    if (!target || window->label() == *target) window->emit(event, payload);
}

void Application::dispatch(const std::string& cmd, const nlohmann::json& args, CallContext ctx, Reply reply) {
  // Filled in here so that handlers can reach the application whatever the caller put in; it must
  // precede the move below.
  ctx.app = this;
  dispatch_command(CommandTables{context_.grants, registry_, app_commands_}, cmd, args, std::move(ctx),
                   std::move(reply));
}

int Application::run() {
  loop_.reset(g_main_loop_new(nullptr, FALSE));
  // A session logout or `kill` ends the program the orderly way, so the
  // extensions keep what they must (window geometry, open databases).
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          // GLib calls this from the main loop, not inside the signal handler, so exit may use GTK
          // and run the extensions' shutdown.
          static_cast<Application*>(self)->exit(0);
          return G_SOURCE_REMOVE;
        },
        this);
  for (const auto& config : context_.config.windows)
    if (config.create) create_window(config);
  if (setup_) {
    // Posted, so it runs once the loop turns and finds the configured windows already created. A
    // failure ends the process on the spot, without shutdown calls or destructors; _Exit does not
    // flush, hence the fflush.
    post_to_main([this] {
      if (auto error = setup_(*this)) {
        std::fprintf(stderr, "Failed to setup app: %s\n", error->c_str());
        std::fflush(stderr);
        std::_Exit(1);
      }
    });
  }
  g_main_loop_run(loop_.get());
  return exit_code_;
}

void Application::exit(int code) {
  // The first call decides: exit(0) followed by exit(3) still makes run return 0.
  if (exiting_) return;
  exiting_ = true;
  exit_code_ = code;
  // Extensions shut down while the windows still exist, so they can read what they need from them.
  // Windows whose erase task no longer gets its turn after the quit are freed by the destructor.
  for (const auto& ext : extensions_) ext->shutdown(*this);
  for (Window* window : windows()) window->destroy();
  if (loop_) g_main_loop_quit(loop_.get());
}

void Application::restart(const std::vector<std::string>& args) {
  std::vector<std::string> argv_strings;
  // The link gives the running binary's full path whatever name it was started by; the first
  // argument is the fallback. The old arguments are not repeated, so the new process gets just
  // those passed in.
  GCharPtr self(g_file_read_link("/proc/self/exe", nullptr));
  argv_strings.push_back(self ? self.get() : (args_.empty() ? std::string() : args_.front()));
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These point into argv_strings, which must not change until the spawn. The closing null marks
  // the end of the list.
  for (auto& arg : argv_strings) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // Done before the spawn, so the new process does not meet files or databases this one still has
  // open.
  for (const auto& ext : extensions_) ext->shutdown(*this);
  GErrorPtr error;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, error.out()))
    std::fprintf(stderr, "failed to restart app: %s\n", error.message().c_str());
  std::fflush(nullptr);
  std::_Exit(0);
}

std::unique_ptr<Application> Builder::build(Context context, std::string& error) {
  if (!context.assets) {
    error = "no asset table";
    return nullptr;
  }
  std::unique_ptr<Application> app(new Application(std::move(context), std::move(args_)));  // private constructor
  // Comes before extensions_ is moved, because it puts the core extensions into that list, and
  // before the web context exists, so a duplicate command fails early.
  if (auto failure = register_commands(app->registry_)) {
    error = *failure;
    return nullptr;
  }
  app->extensions_ = std::move(extensions_);
  app->app_commands_ = std::move(app_commands_);
  app->setup_ = std::move(setup_);
  app->setup_web_context();
  // Last, so that an extension finds the commands registered and the web context ready.
  for (const auto& ext : app->extensions_) ext->initialize(*app);
  return app;
}

std::optional<std::string> Builder::register_commands(CommandRegistry& registry) {
  // The shell's own families first, then the program's extensions in order.
  if (!core_added_) {
    auto all = core_extensions();
    // Core extensions lead the list, so they also come first in initialize, window_created and
    // shutdown. core_added_ keeps a second call from adding them again.
    for (auto& ext : extensions_) all.push_back(std::move(ext));
    extensions_ = std::move(all);
    core_added_ = true;
  }
  for (const auto& ext : extensions_) ext->register_commands(registry);
  const auto twice = registry.duplicates();
  if (twice.empty()) return std::nullopt;
  std::string names;
  for (const auto& key : twice) names += (names.empty() ? "" : ", ") + key;
  return "a command is registered twice: " + names;
}

}  // namespace shell
