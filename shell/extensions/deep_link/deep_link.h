// URL schemes of the program: the link the process was started with, links
// handed over by a second launch, and registration with the desktop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/extension.h"

namespace shell {

class DeepLinkExtension : public Extension {
 public:
  std::string name() const override { return "deep-link"; }
  void register_commands(CommandRegistry& registry) override;
  void initialize(Application& app) override;

  const std::vector<std::string>& schemes() const { return schemes_; }
  // Arguments that are URLs of one of `schemes` (compared case-insensitively).
  static std::vector<std::string> links_in(const std::vector<std::string>& args,
                                           const std::vector<std::string>& schemes);
  // Makes these links current and tells every page ("deep-link://new-url").
  void deliver(Application& app, const std::vector<std::string>& links);
  // Installs a desktop entry that handles the schemes and makes it their
  // default handler. Answers an error text on failure.
  std::optional<std::string> register_schemes(const Application& app) const;

 private:
  std::vector<std::string> schemes_;
  std::vector<std::string> current_;
};

}  // namespace shell
