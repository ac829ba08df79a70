/*
 * Lets the page end or restart the program. Both commands reply first and post the actual step to
 * the main loop, so the handler has returned before it runs.
 */
#include "shell/extensions/process/process.h"

#include <limits>

#include "shell/application.h"
#include "shell/main_thread.h"

namespace shell {

void ProcessExtension::register_commands(CommandRegistry& registry) {
  registry.add("process", "exit", [](const CallContext& ctx, const json& args, Reply reply) {
    int code = 0;
    if (auto it = args.find("code"); it != args.end() && !it->is_null()) {
      // Compared as long long before narrowing, so 2147483648 is refused instead of wrapping. A
      // missing or null code means 0.
      if (!it->is_number_integer() || it->get<long long>() < std::numeric_limits<int>::min() ||
          it->get<long long>() > std::numeric_limits<int>::max())
        return reply.err("invalid args `code` for command `plugin:process|exit`: expected an i32");
      code = it->get<int>();
    }
    reply.ok();
    Application* app = ctx.app;
    post_to_main([app, code] { app->exit(code); });
  });
  registry.add("process", "restart", [](const CallContext& ctx, const json&, Reply reply) {
    reply.ok();
    Application* app = ctx.app;
    post_to_main([app] {
      const auto& args = app->args();
      // Drops the first argument, the program's own name; an empty list has none to skip.
      app->restart(std::vector<std::string>(args.begin() + (args.empty() ? 0 : 1), args.end()));
    });
  });
}

}  // namespace shell
