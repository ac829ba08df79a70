// Routes one page command. "plugin:..." names pass the grant check and go
// to the extension command that serves them; every other name goes to the
// program's own commands, and a name nobody knows is "not found".
#pragma once

#include <string>

#include "shell/command.h"
#include "shell/grants.h"

namespace shell {

struct CommandTables {
  const GrantTable& grants;
  const CommandRegistry& registry;
  const AppCommandHandler& app_commands;
};

void dispatch_command(const CommandTables& tables, const std::string& cmd, const json& args, CallContext ctx,
                      Reply reply);

// "Command " + key + " is not available in this program"
std::string not_available_text(const std::string& key);

}  // namespace shell
