// File and message dialogs for the page: open, save, message, ask, confirm.
#pragma once

#include "shell/extension.h"

namespace shell {

class DialogExtension : public Extension {
 public:
  std::string name() const override { return "dialog"; }
  void register_commands(CommandRegistry& registry) override;
};

}  // namespace shell
