// Directories of the application and of the user, and path text helpers.
#include <glib.h>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/core/core.h"
#include "shell/extensions/fs/base_directory.h"
#include "shell/extensions/path/path_ops.h"

namespace shell {
namespace {

// Tells a missing key from a wrong type, and a null counts as the latter. An empty list is
// accepted: join then gives "." and resolve gives the working directory.
std::optional<std::vector<std::string>> string_list(const json& args, const std::string& key,
                                                    const std::string& command, std::string& error) {
  auto it = args.find(key);
  if (it == args.end()) {
    error = args::missing(command, key);
    return std::nullopt;
  }
  if (!it->is_array()) {
    error = args::wrong_type(command, key, "a list of strings");
    return std::nullopt;
  }
  std::vector<std::string> out;
  for (const auto& item : *it) {
    if (!item.is_string()) {
      error = args::wrong_type(command, key, "a list of strings");
      return std::nullopt;
    }
    out.push_back(item.get<std::string>());
  }
  return out;
}

using PathFn = std::function<json(const std::string&)>;

// Keeps no state, and its handlers answer before they return. Only resolve_directory looks at the
// application and only resolve at the process's working directory; the others work on the text
// they are given.
class PathExtension : public Extension {
 public:
  std::string name() const override { return "path"; }

  void register_commands(CommandRegistry& registry) override {
    registry.add("path", "resolve_directory", [](const CallContext& ctx, const json& args, Reply reply) {
      const std::string command = "plugin:path|resolve_directory";
      std::string error;
      auto directory = args::string(args, "directory", command, error);
      auto sub = args::optional_string(args, "path", command, error);
      // Checked once after both reads, and before `directory` is dereferenced.
      if (!error.empty()) return reply.err(error);
      auto base = fs::base_directory(ctx.app->paths(), *directory);
      if (!base) return reply.err("unknown or unavailable directory: " + *directory);
      // Without a sub-path the directory goes back exactly as it was found, without normalizing.
      if (!sub || sub->empty()) return reply.ok(*base);
      // Joining would quietly turn "/x" into a path below the base, so an absolute one is refused
      // instead.
      if (path_ops::is_absolute(*sub)) return reply.err("path must be relative to the directory: " + *sub);
      // Joining also normalizes: base "/home/u" with "a/./b" gives "/home/u/a/b".
      reply.ok(path_ops::join({*base, *sub}));
    });
    registry.add("path", "join", [](const CallContext&, const json& args, Reply reply) {
      std::string error;
      auto parts = string_list(args, "paths", "plugin:path|join", error);
      if (!parts) return reply.err(error);
      reply.ok(path_ops::join(*parts));
    });
    registry.add("path", "resolve", [](const CallContext&, const json& args, Reply reply) {
      std::string error;
      auto parts = string_list(args, "paths", "plugin:path|resolve", error);
      if (!parts) return reply.err(error);
      // Read anew on each call, so a later change of the working directory is seen. GLib allocates
      // the text and GCharPtr frees it.
      GCharPtr cwd(g_get_current_dir());
      reply.ok(path_ops::resolve(*parts, cwd.get()));
    });
    // Registers a command that takes one `path` and answers with `fn` of it. The registry is
    // captured by reference because this helper is used only during registration; the stored
    // handler has its own copies of `command` and `fn`.
    const auto single = [&registry](const std::string& command, PathFn fn) {
      registry.add("path", command, [command, fn](const CallContext&, const json& args, Reply reply) {
        std::string error;
        auto path = args::string(args, "path", "plugin:path|" + command, error);
        if (!path) return reply.err(error);
        reply.ok(fn(*path));
      });
    };
    single("normalize", [](const std::string& p) { return json(path_ops::normalize(p)); });
    single("dirname", [](const std::string& p) { return json(path_ops::dirname(p)); });
    single("extname", [](const std::string& p) { return json(path_ops::extname(p)); });
    single("is_absolute", [](const std::string& p) { return json(path_ops::is_absolute(p)); });
    // Registered by hand because of its second argument, which `single` has no place for.
    registry.add("path", "basename", [](const CallContext&, const json& args, Reply reply) {
      std::string error;
      auto path = args::string(args, "path", "plugin:path|basename", error);
      auto ext = args::optional_string(args, "ext", "plugin:path|basename", error);
      if (!error.empty()) return reply.err(error);
      reply.ok(path_ops::basename(*path, ext));
    });
  }
};

}  // namespace

std::unique_ptr<Extension> make_path_extension() { return std::make_unique<PathExtension>(); }

}  // namespace shell
