// Desktop notifications for the page, through the desktop's notification
// service on the session bus.
#pragma once

#include <memory>
#include <string>

#include "shell/extension.h"
#include "shell/extensions/notification/desktop_notifications.h"

namespace shell {

class NotificationExtension : public Extension {
 public:
  struct Settings {
    std::string app_name;          // empty: the application's product name
    notification::EventSink emit;  // empty: the application's windows
    std::string desktop_entry;     // the desktop file's name without ".desktop"; empty: none
    std::string icon;              // the icon name when the page gives none; empty: none
  };

  NotificationExtension() = default;
  // With both settings given the commands work without an application.
  explicit NotificationExtension(Settings settings);
  ~NotificationExtension() override;

  std::string name() const override { return "notification"; }
  void register_commands(CommandRegistry& registry) override;
  void initialize(Application& app) override;
  void shutdown(Application& app) override;

 private:
  notification::Sender sender() const;

  Settings settings_;
  std::shared_ptr<notification::DesktopNotifications> notifications_;
};

}  // namespace shell
