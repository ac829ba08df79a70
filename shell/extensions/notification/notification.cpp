/*
 * Connects the page's notification commands to one DesktopNotifications object. It is built in the
 * constructor when the settings suffice, otherwise in initialize(), once the application can fill
 * the gaps. Handlers registered through `add` look for it at call time, so registration may come
 * before initialization. Commands that take arguments parse them first and then hand over the
 * Reply, which may be answered later from the bus.
 */
#include "shell/extensions/notification/notification.h"

#include "shell/application.h"

namespace shell {
namespace {

constexpr const char* kFamily = "notification";

// Mobile notions with no counterpart on this desktop.
constexpr const char* kUnsupported[] = {
    "batch",       "check_permissions", "create_channel",        "delete_channel",
    "get_pending", "list_channels",     "register_action_types", "register_listener"};

std::string key(const char* command) { return command_key(kFamily, command); }

}  // namespace

NotificationExtension::NotificationExtension(Settings settings) : settings_(std::move(settings)) {
  if (!settings_.app_name.empty() && settings_.emit)
    notifications_ = std::make_shared<notification::DesktopNotifications>(sender(), settings_.emit);
}

NotificationExtension::~NotificationExtension() = default;

notification::Sender NotificationExtension::sender() const {
  return {settings_.app_name, settings_.desktop_entry, settings_.icon};
}

void NotificationExtension::initialize(Application& app) {
  // An object built by the constructor stays, along with the name and sink it was given.
  if (notifications_) return;
  if (settings_.app_name.empty()) settings_.app_name = app.config().product_name;
  // The default sink holds `app` by reference, so the application must outlive every event sent
  // through it.
  if (!settings_.emit)
    settings_.emit = [&app](const std::string& event, const json& payload, const std::string& label) {
      app.emit(event, payload, label);
    };
  // This comes last because sender() copies the settings; a name filled in afterwards would not
  // reach the object.
  notifications_ = std::make_shared<notification::DesktopNotifications>(sender(), settings_.emit);
}

void NotificationExtension::shutdown(Application&) {
  if (notifications_) notifications_->stop();
}

void NotificationExtension::register_commands(CommandRegistry& registry) {
  // Every handler runs on the main loop, as does every answer from the bus.
  const auto add =
      [this, &registry](
          const char* command,
          std::function<void(notification::DesktopNotifications&, const CallContext&, const json&, Reply)> handler) {
        // The handler is copied into the closure, but `this` is a plain pointer, so the extension
        // must live as long as its commands can be called.
        registry.add(kFamily, command, [this, handler](const CallContext& ctx, const json& args, Reply reply) {
          if (!notifications_) return reply.err("notifications are not ready yet");
          handler(*notifications_, ctx, args, std::move(reply));
        });
      };

  add("is_permission_granted", [](notification::DesktopNotifications& n, const CallContext&, const json&, Reply reply) {
    n.available(std::move(reply));
  });
  // The desktop asks nobody: a running service is the permission.
  const auto permission = [](notification::DesktopNotifications& n, const CallContext&, const json&, Reply reply) {
    // Wraps the page's reply in another one: available() answers a boolean, and this turns true
    // into "granted" and false into "denied". An error, such as a failed bus query, passes through
    // unchanged.
    n.available(Reply([reply = std::make_shared<Reply>(std::move(reply))](Answer answer) {
      if (!answer.ok) return reply->send(std::move(answer));
      reply->ok(answer.value == true ? "granted" : "denied");
    }));
  };
  add("request_permission", permission);
  add("permission_state", permission);

  // Both names do the same work; the name is captured so that a parse error mentions the command
  // the page actually called.
  for (const char* command : {"notify", "show"}) {
    add(command,
        [command](notification::DesktopNotifications& n, const CallContext& ctx, const json& args, Reply reply) {
          std::string error;
          auto request = notification::parse_notify(args, key(command), error);
          if (!request) return reply.err(error);
          n.notify(std::move(*request), ctx.window_label, std::move(reply));
        });
  }
  for (const char* command : {"cancel", "remove_active"}) {
    add(command, [command](notification::DesktopNotifications& n, const CallContext&, const json& args, Reply reply) {
      std::string error;
      auto ids = notification::parse_ids(args, key(command), error);
      if (!ids) return reply.err(error);
      n.close(*ids, std::move(reply));
    });
  }
  add("get_active", [](notification::DesktopNotifications& n, const CallContext&, const json&, Reply reply) {
    reply.ok(n.active());
  });
  // These bypass `add`, so they answer "unsupported" even before there is a notification object.
  for (const char* command : kUnsupported)
    registry.add(kFamily, command, [](const CallContext&, const json&, Reply reply) { reply.err("unsupported"); });
}

}  // namespace shell
