// One running instance per user session. The first process owns a name on
// the session bus; a later one hands its arguments and working directory to
// it over org.SingleInstance.DBus.ExecuteCallback and exits with code 0
// before any window exists.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/extension.h"
#include "shell/gobject_ptr.h"

namespace shell {

class SingleInstanceExtension : public Extension {
 public:
  using Callback = std::function<void(Application&, const std::vector<std::string>& args, const std::string& cwd)>;

  explicit SingleInstanceExtension(Callback callback) : callback_(std::move(callback)) {}
  ~SingleInstanceExtension() override;

  std::string name() const override { return "single-instance"; }
  void register_commands(CommandRegistry&) override {}
  void initialize(Application& app) override;

  // The bus name for an application identifier (dots kept, dashes mapped).
  static std::string bus_name_for(const std::string& identifier);
  static std::string object_path_for(const std::string& identifier);

 private:
  Callback callback_;
  Application* app_ = nullptr;
  GObjectPtr<GDBusConnection> bus_;
  guint registration_ = 0;
};

}  // namespace shell
