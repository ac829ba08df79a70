/*
 * Takes a page command through its checks in a fixed order: origin, grant, handler, argument
 * shape. Each refusal answers the reply and returns, so a handler runs only after all of them
 * pass.
 */
#include "shell/dispatch.h"

#include "shell/page_protocol.h"

namespace shell {

std::string not_available_text(const std::string& key) {
  return "Command " + key + " is not available in this program";
}

void dispatch_command(const CommandTables& tables, const std::string& cmd, const json& args, CallContext ctx,
                      Reply reply) {
  if (ctx.origin != kOrigin) {
    reply.err(acl_refusal(cmd));
    return;
  }
  if (cmd.rfind("plugin:", 0) == 0) {
    auto scope = check_access(tables.grants, cmd, ctx.window_label, true);
    if (!scope) {
      reply.err(acl_refusal(cmd));
      return;
    }
    const CommandHandler* handler = tables.registry.find(cmd);
    if (!handler) {
      // A granted command no extension serves is either one this program
      // does not bring (say so plainly) or a wiring fault.
      reply.err(tables.grants.unavailable.count(cmd) ? not_available_text(cmd)
                                                     : "Command " + cmd + " is not implemented by this shell");
      return;
    }
    if (!args.is_object()) {
      reply.err("invalid args for command " + cmd + ": expected a JSON object");
      return;
    }
    // ctx came by value, so the granted scope goes into this call's copy alone, and must be there
    // before the handler reads it.
    ctx.scope = std::move(*scope);
    (*handler)(ctx, args, std::move(reply));
    return;
  }
  // The reply is passed by reference so that it is still here to answer "not found" when the
  // program returns false.
  if (tables.app_commands && tables.app_commands(cmd, ctx, args, reply)) return;
  reply.err("Command " + cmd + " not found");
}

}  // namespace shell
