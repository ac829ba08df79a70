// Ending and restarting the program from the page.
#pragma once

#include "shell/extension.h"

namespace shell {

class ProcessExtension : public Extension {
 public:
  std::string name() const override { return "process"; }
  void register_commands(CommandRegistry& registry) override;
};

}  // namespace shell
