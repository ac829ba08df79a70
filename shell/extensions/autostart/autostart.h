// Starting the program at login through an XDG autostart entry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/extension.h"

namespace shell {

class AutostartExtension : public Extension {
 public:
  // `launch_args` follow the program path in the entry's command line.
  explicit AutostartExtension(std::vector<std::string> launch_args) : launch_args_(std::move(launch_args)) {}

  std::string name() const override { return "autostart"; }
  void register_commands(CommandRegistry& registry) override;
  void initialize(Application& app) override;

  // Each answers an error text on failure.
  std::optional<std::string> enable() const;
  std::optional<std::string> disable() const;
  std::optional<bool> is_enabled(std::string& error) const;

  std::string entry_path() const { return entry_path_; }
  // The Exec line of the entry for a program path.
  std::string exec_line(const std::string& program) const;

 private:
  std::vector<std::string> launch_args_;
  std::string entry_path_;
  std::string product_name_;
};

}  // namespace shell
