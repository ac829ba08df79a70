// The desktop's notification service (org.freedesktop.Notifications) as
// the page sees it: notifications it sent, by the page's own ids, and the
// clicks on them as events to the window that sent them.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shell/command.h"
#include "shell/extensions/notification/notify_request.h"
#include "shell/gobject_ptr.h"

namespace shell::notification {

// Delivers an event to the page of the window labelled `label`.
using EventSink = std::function<void(const std::string& event, const json& payload, const std::string& label)>;

class DesktopNotifications : public std::enable_shared_from_this<DesktopNotifications> {
 public:
  // Sent when the user clicks a notification or one of its buttons:
  // {"id": the page's id, "actionId": "default" or another action key}.
  static constexpr const char* kActionEvent = "notification://action-performed";

  DesktopNotifications(Sender sender, EventSink sink);
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Answers true when a notification service runs or can be started.
  void available(Reply reply);
  // Shows one notification and answers its id: the page's own, or the
  // service's when the page gave none.
  void notify(NotifyRequest request, std::string label, Reply reply);
  // Withdraws the shown notifications with these page ids; unknown ids are
  // skipped.
  void close(const std::vector<json>& ids, Reply reply);
  // [{id, title, body}] of the notifications still shown.
  json active() const;
  // Stops listening to the service.
  void stop();

 private:
  struct Shown {
    json id;
    std::string label;
    std::string title;
    std::string body;
  };

  void listen(GDBusConnection* bus);
  void action_invoked(guint32 service_id, const std::string& action) const;
  void closed(guint32 service_id) { shown_.erase(service_id); }
  std::optional<guint32> service_id_of(const json& id) const;

  Sender sender_;
  EventSink sink_;
  GObjectPtr<GDBusConnection> bus_;  // set once a call has reached the bus
  guint action_subscription_ = 0;
  guint closed_subscription_ = 0;
  std::map<guint32, Shown> shown_;  // by the service's id
};

}  // namespace shell::notification
