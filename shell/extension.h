// A shell extension: a family of page commands plus hooks into the
// application's life. Each extension lives in shell/extensions/<name>/.
#pragma once

#include <string>

#include "shell/command.h"

namespace shell {

class Application;
class Window;

class Extension {
 public:
  virtual ~Extension() = default;

  // The family name in the bridge ("sql" for "plugin:sql|load").
  virtual std::string name() const = 0;

  virtual void register_commands(CommandRegistry& registry) = 0;

  // Runs once while the application is built, in registration order and
  // before any window exists.
  virtual void initialize(Application& /*app*/) {}

  // Runs for every window right after it is created (before it loads).
  virtual void window_created(Application& /*app*/, Window& /*window*/) {}

  // Runs once when the application exits in an orderly way.
  virtual void shutdown(Application& /*app*/) {}
};

}  // namespace shell
