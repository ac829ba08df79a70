// An extension known by name whose commands this build does not provide
// yet: its granted commands answer that they are not implemented.
#pragma once

#include "shell/extension.h"

#include <memory>
#include <string>

namespace shell {

class PendingExtension : public Extension {
 public:
  explicit PendingExtension(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  void register_commands(CommandRegistry&) override {}

 private:
  std::string name_;
};

}  // namespace shell
