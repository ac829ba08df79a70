// Application information: name, version, identifier.
#include <webkit2/webkit2.h>

#include "shell/application.h"
#include "shell/extensions/core/core.h"

namespace shell {
namespace {

// Holds no state: the handlers capture nothing and read the configuration through ctx.app on each
// call, so ctx.app must be set.
class AppExtension : public Extension {
 public:
  std::string name() const override { return "app"; }
  void register_commands(CommandRegistry& registry) override {
    registry.add("app", "name",
                 [](const CallContext& ctx, const json&, Reply reply) { reply.ok(ctx.app->config().product_name); });
    registry.add("app", "version",
                 [](const CallContext& ctx, const json&, Reply reply) { reply.ok(ctx.app->config().version); });
    registry.add("app", "identifier",
                 [](const CallContext& ctx, const json&, Reply reply) { reply.ok(ctx.app->config().identifier); });
    // Answers the version of the WebKitGTK library loaded at run time, because these are function
    // calls and not the header's compile-time macros. Major 2, minor 44 and micro 1 give "2.44.1".
    registry.add("app", "shell_version", [](const CallContext&, const json&, Reply reply) {
      reply.ok(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
               std::to_string(webkit_get_micro_version()));
    });
    // A fixed answer; nothing is detected, so it has to be changed by hand for another package
    // format.
    registry.add("app", "bundle_type", [](const CallContext&, const json&, Reply reply) { reply.ok("deb"); });
    registry.add("app", "supports_multiple_windows",
                 [](const CallContext&, const json&, Reply reply) { reply.ok(true); });
  }
};

}  // namespace

// The class is local to this file, so other files can build it only through this function.
std::unique_ptr<Extension> make_app_extension() { return std::make_unique<AppExtension>(); }

}  // namespace shell
