/*
 * Answers the opener commands by reading the arguments, checking them against the call's scope and
 * passing what is admitted to the Launcher. Paths take a detour: they are resolved on a worker
 * thread, because the file system can block, and the launch follows back on the main loop. What
 * outlives a single call sits in State, owned by the extension; command handlers and callbacks
 * hold weak pointers to it, so one that runs after the extension is gone answers with an error.
 */
#include "shell/extensions/opener/opener_extension.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/fs/locate.h"
#include "shell/extensions/opener/link_script.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"
#include "shell/scope_match.h"
#include "shell/window.h"

namespace shell::opener {
namespace {

std::string command_name(const std::string& command) { return command_key("opener", command); }

// One object entry with "path" in either list is enough, so a lone deny rule also switches the
// check on for revealing. Entries that only have "url" do not count.
bool has_path_rules(const ScopeSet& scope) {
  const auto is_path = [](const json& value) { return value.is_object() && value.contains("path"); };
  return std::any_of(scope.allow.begin(), scope.allow.end(), is_path) ||
         std::any_of(scope.deny.begin(), scope.deny.end(), is_path);
}

std::string file_uri(const std::string& path) { return take_string(g_filename_to_uri(path.c_str(), nullptr, nullptr)); }

std::string parent_of(const std::string& path) { return take_string(g_path_get_dirname(path.c_str())); }

// A path of a request: as the page gave it and as an absolute path.
struct PagePath {
  // Kept for error texts, so that a refusal quotes what the page wrote and not the resolved path.
  std::string given;
  std::string absolute;
};

// What a worker found out about the paths of a request.
struct Checked {
  // When this is set, `paths` is empty and must not be used.
  std::optional<std::string> error;
  std::vector<std::string> paths;  // canonical, in request order
};

// Open is checked against the scope in every case and needs a resolved target; Reveal is checked
// only if the scope has path rules, and is content with the entry itself.
enum class PathUse { Open, Reveal };

// Resolves and checks every path; blocking, for a worker thread.
Checked check_paths(const std::vector<PagePath>& paths, const ScopeSet& scope, const PathVariables& vars, PathUse use) {
  // All or nothing: the first path that fails ends the loop, and the paths collected so far are
  // thrown away with it.
  Checked checked;
  const bool scoped = use == PathUse::Open || has_path_rules(scope);
  for (const PagePath& path : paths) {
    std::string error;
    auto at = fs::locate(path.absolute, error);
    if (!at) return Checked{error, {}};
    // The scope is asked before existence, so a located path that is refused gets the same answer
    // whether or not it exists.
    if (scoped && !fs::admitted(scope, *at, vars))
      return Checked{
          (use == PathUse::Open ? "not allowed to open path: " : "not allowed to reveal path: ") + path.given, {}};
    // An entry without a target cannot be opened and gets the same "no such file" text as a
    // missing one; revealing does not need the target.
    if (!at->exists || (use == PathUse::Open && !at->target)) {
      const char* verb = use == PathUse::Open ? "cannot open " : "cannot reveal ";
      return Checked{verb + path.given + ": " + g_strerror(ENOENT), {}};
    }
    // Opening opens what a link leads to; revealing shows the entry itself.
    checked.paths.push_back(use == PathUse::Open ? *at->target : at->entry);
  }
  return checked;
}

// Takes `paths` if the command allows a list and the value is not null, otherwise the single
// `path`; with both given, the list wins. One bad item rejects the whole request. A returned
// vector has at least one element, which open_path relies on when it takes the front.
std::optional<std::vector<PagePath>> read_paths(const json& args, const std::string& command, bool allow_list,
                                                std::string& error) {
  std::vector<std::string> given;
  const auto list = args.find("paths");
  if (allow_list && list != args.end() && !list->is_null()) {
    if (!list->is_array() || list->empty()) {
      error = args::wrong_type(command, "paths", "a non-empty list of strings");
      return std::nullopt;
    }
    for (const auto& item : *list) {
      if (!item.is_string()) {
        error = args::wrong_type(command, "paths", "a non-empty list of strings");
        return std::nullopt;
      }
      given.push_back(item.get<std::string>());
    }
  } else {
    auto path = args::string(args, "path", command, error);
    if (!path) return std::nullopt;
    given.push_back(*path);
  }
  std::vector<PagePath> out;
  for (const auto& text : given) {
    auto absolute = fs::absolute_path(text, std::nullopt, error);
    if (!absolute) return std::nullopt;
    out.push_back(PagePath{text, *absolute});
  }
  return out;
}

using SharedReply = std::shared_ptr<Reply>;

// A std::function must be copyable, so the reply is held through a shared pointer and every copy
// answers the same one.
Launcher::Done answer_with(SharedReply reply) {
  return [reply](std::optional<std::string> error) {
    if (error)
      reply->err(*error);
    else
      reply->ok();
  };
}

}  // namespace

// Has to be owned by a shared_ptr, because the callbacks get their weak pointers from
// weak_from_this().
struct OpenerExtension::State : std::enable_shared_from_this<State> {
  std::shared_ptr<Launcher> launcher;
  // Replaced as a whole by set_paths(), not changed in place, so a worker that is already running
  // keeps the values it started with.
  std::shared_ptr<const PathVariables> vars = std::make_shared<PathVariables>();

  // Checks the paths on a worker, then runs `then` on the main loop with
  // the canonical paths; errors go straight to the page.
  void with_checked_paths(const CallContext& ctx, std::vector<PagePath> paths, PathUse use, SharedReply reply,
                          std::function<void(State&, std::vector<std::string>, SharedReply)> then) {
    // Written by the worker and read on the main loop once the worker is done, so it needs no
    // lock. The scope is copied into the task, since `ctx` is just a reference for the time of the
    // call.
    auto checked = std::make_shared<Checked>();
    run_in_background(
        [checked, paths = std::move(paths), scope = ctx.scope, vars = vars, use] {
          try {
            *checked = check_paths(paths, scope, *vars, use);
          } catch (const std::exception& error) {
            // Turned into an ordinary error, so the page still gets an answer when the check
            // throws.
            checked->error = std::string("cannot check the path: ") + error.what();
          }
        },
        [weak = weak_from_this(), checked, reply, then = std::move(then)] {
          // A failed check needs nothing from State, so it is reported before asking whether the
          // opener still lives.
          if (checked->error) return reply->err(*checked->error);
          auto state = weak.lock();
          if (!state) return reply->err("the opener has shut down");
          then(*state, std::move(checked->paths), reply);
        });
  }

  // Opens each folder in turn; answers after the last, with the first error.
  void open_folders(std::vector<std::string> folders, size_t next, std::optional<std::string> first_error,
                    SharedReply reply) {
    // Each step opens one folder and calls this again from the completion with `next` + 1. With
    // folders "/a" and "/b" where "/a" fails with "x", "/b" is still opened, and at `next` == 2
    // the reply is "cannot reveal the item: x".
    if (next == folders.size()) {
      if (first_error) return reply->err("cannot reveal the item: " + *first_error);
      return reply->ok();
    }
    // Built before the call because the lambda moves `folders` away.
    const std::string uri = file_uri(folders[next]);
    launcher->open(uri, std::nullopt,
                   [weak = weak_from_this(), folders = std::move(folders), next, first_error,
                    reply](std::optional<std::string> error) mutable {
                     auto state = weak.lock();
                     if (!state) return reply->err("the opener has shut down");
                     // Later errors are dropped; the first one stays.
                     if (!first_error) first_error = std::move(error);
                     state->open_folders(std::move(folders), next + 1, std::move(first_error), reply);
                   });
  }

  // Tries the file manager with all items at once; if that reports an error, the items' folders
  // are opened one after the other. The error of the first attempt is not passed on.
  void reveal(std::vector<std::string> items, SharedReply reply) {
    std::vector<std::string> uris;
    for (const auto& item : items) uris.push_back(file_uri(item));
    launcher->show_items(uris,
                         [weak = weak_from_this(), items = std::move(items), reply](std::optional<std::string> error) {
                           if (!error) return reply->ok();
                           auto state = weak.lock();
                           if (!state) return reply->err("the opener has shut down");
                           // No file manager took the request: show the folders instead, each once.
                           std::vector<std::string> folders;
                           // Keeps the request order and skips repeats: "/d/a", "/d/b" and "/e/c"
                           // give "/d" and "/e". The search is linear over the folders found so
                           // far.
                           for (const auto& item : items) {
                             std::string folder = parent_of(item);
                             if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                               folders.push_back(std::move(folder));
                           }
                           state->open_folders(std::move(folders), 0, std::nullopt, reply);
                         });
  }
};

OpenerExtension::OpenerExtension(std::shared_ptr<Launcher> launcher) : state_(std::make_shared<State>()) {
  state_->launcher = std::move(launcher);
}

OpenerExtension::~OpenerExtension() = default;

// Commands read the variables through State when they run, so this also takes effect for those
// already registered.
void OpenerExtension::set_paths(const AppPaths& paths) {
  state_->vars = std::make_shared<const PathVariables>(path_variables(paths));
}

void OpenerExtension::initialize(Application& app) { set_paths(app.paths()); }

void OpenerExtension::window_created(Application&, Window& window) {
  install_link_script(webkit_web_view_get_user_content_manager(window.web_view()));
}

void OpenerExtension::register_commands(CommandRegistry& registry) {
  // The registry may hold the handlers for longer than the extension lives; a weak pointer keeps
  // them from prolonging State.
  const std::weak_ptr<State> weak = state_;

  registry.add("opener", "open_url", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the opener has shut down");
    const std::string name = command_name("open_url");
    std::string error;
    auto url = args::string(args, "url", name, error);
    auto with = args::optional_string(args, "with", name, error);
    // One check covers both arguments. The dereference of `url` below relies on args::string
    // setting `error` whenever it returns nothing.
    if (!error.empty()) return reply.err(error);
    if (!url_allowed(ctx.scope, *url)) return reply.err("not allowed to open url: " + *url);
    state->launcher->open(*url, with, answer_with(std::make_shared<Reply>(std::move(reply))));
  });

  registry.add("opener", "open_path", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the opener has shut down");
    const std::string name = command_name("open_path");
    std::string error;
    auto paths = read_paths(args, name, false, error);
    auto with = args::optional_string(args, "with", name, error);
    // Both conditions count: the paths may be fine while `with` has the wrong type.
    if (!paths || !error.empty()) return reply.err(error);
    state->with_checked_paths(ctx, std::move(*paths), PathUse::Open, std::make_shared<Reply>(std::move(reply)),
                              [with](State& state, std::vector<std::string> found, SharedReply reply) {
                                // Exactly one path went in, so the front is the whole result. It
                                // is the canonical path that was checked, not the page's text,
                                // that gets opened.
                                state.launcher->open(file_uri(found.front()), with, answer_with(reply));
                              });
  });

  registry.add("opener", "reveal_item_in_dir", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the opener has shut down");
    std::string error;
    auto paths = read_paths(args, command_name("reveal_item_in_dir"), true, error);
    if (!paths) return reply.err(error);
    state->with_checked_paths(
        ctx, std::move(*paths), PathUse::Reveal, std::make_shared<Reply>(std::move(reply)),
        [](State& state, std::vector<std::string> found, SharedReply reply) { state.reveal(std::move(found), reply); });
  });
}

}  // namespace shell::opener
