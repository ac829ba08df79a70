/*
 * Keeps a map from the notification service's numeric ids to the page's ids and window labels, and
 * uses it both ways: page ids become service ids for replacing and closing, and service signals
 * become events for the right window. Showing a notification is a chain of asynchronous steps: get
 * the bus, subscribe to the signals, ask for the capabilities, send Notify, then record the id it
 * answers. The chain and the signal handlers hold weak references that they lock at each step, so
 * the object must be owned by a shared_ptr.
 */
#include "shell/extensions/notification/desktop_notifications.h"

#include <memory>

#include "shell/extensions/notification/bus_call.h"

namespace shell::notification {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

constexpr const char* kBus = "org.freedesktop.DBus";
constexpr const char* kBusPath = "/org/freedesktop/DBus";

using Weak = std::weak_ptr<DesktopNotifications>;

// Signal callbacks hold a weak reference, so a late signal after the owner
// is gone does nothing.
void free_weak(gpointer data) { std::unique_ptr<Weak> owned(static_cast<Weak*>(data)); }

gpointer new_weak(const Weak& weak) { return std::make_unique<Weak>(weak).release(); }  // free_weak owns it

// `result` must have the type (as), which the calls leading here request as their reply type.
// g_variant_get allocates the iterator, so `owned` frees it; "&s" only borrows each string from
// `result`, so the items need no freeing.
bool list_has(GVariant* result, const char* wanted) {
  GVariantIter* iter = nullptr;
  g_variant_get(result, "(as)", &iter);
  const GVariantIterPtr owned(iter);
  bool found = false;
  const gchar* item = nullptr;
  while (g_variant_iter_next(iter, "&s", &item))
    if (g_strcmp0(item, wanted) == 0) found = true;
  return found;
}

// A reference to the bus that callbacks (copyable functions) can share.
std::shared_ptr<GDBusConnection> share(GDBusConnection* bus) { return retain(bus); }

}  // namespace

DesktopNotifications::DesktopNotifications(Sender sender, EventSink sink)
    : sender_(std::move(sender)), sink_(std::move(sink)) {}

DesktopNotifications::~DesktopNotifications() { stop(); }

void DesktopNotifications::stop() {
  // An empty `bus_` means there are no subscriptions, so a second call, such as the destructor's
  // after an explicit stop(), does nothing. Unsubscribing also lets GIO release each Weak through
  // free_weak.
  if (!bus_) return;
  if (action_subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), action_subscription_);
  if (closed_subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), closed_subscription_);
  action_subscription_ = closed_subscription_ = 0;
  bus_.reset();
}

void DesktopNotifications::listen(GDBusConnection* bus) {
  // Every notify() comes through here, and a second pair of subscriptions would deliver each click
  // to the page twice.
  if (bus_) return;
  bus_ = retain(bus);
  action_subscription_ = g_dbus_connection_signal_subscribe(
      bus, kService, kInterface, "ActionInvoked", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        auto self = static_cast<Weak*>(data)->lock();
        // A signal carries whatever arguments its sender put in, and g_variant_get needs a
        // matching format, so the type is checked before unpacking.
        if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
        guint32 id = 0;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        self->action_invoked(id, action);
      },
      new_weak(weak_from_this()), free_weak);
  closed_subscription_ = g_dbus_connection_signal_subscribe(
      bus, kService, kInterface, "NotificationClosed", kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
         gpointer data) {
        auto self = static_cast<Weak*>(data)->lock();
        if (!self || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
        guint32 id = 0, reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        // The entry goes whatever the reason, so active() stops listing it and its page id no
        // longer finds a notification to replace.
        self->closed(id);
      },
      new_weak(weak_from_this()), free_weak);
}

void DesktopNotifications::action_invoked(guint32 service_id, const std::string& action) const {
  auto it = shown_.find(service_id);
  if (it == shown_.end() || !sink_) return;  // another program's notification
  // Only the page decides what a click does; the shell reveals nothing.
  sink_(kActionEvent, json{{"id", it->second.id}, {"actionId", action}}, it->second.label);
}

// Searches the values, since the map is keyed by the service's id. JSON type counts in the
// comparison: the number 7 and the string "7" are different page ids.
std::optional<guint32> DesktopNotifications::service_id_of(const json& id) const {
  for (const auto& [service_id, shown] : shown_)
    if (shown.id == id) return service_id;
  return std::nullopt;
}

void DesktopNotifications::available(Reply reply) {
  // The reply is shared because std::function callbacks must be copyable, and whichever step of
  // the chain finishes the question answers it.
  auto shared = std::make_shared<Reply>(std::move(reply));
  with_session_bus([shared](GDBusConnection* bus, const std::string&) {
    if (!bus) return shared->ok(false);  // no bus, so no service either
    auto held = share(bus);
    // Asks first whether the service's name has an owner now, and only if not whether the bus
    // could start it. A service that is installed but idle therefore still gives true, while a
    // failed question gives an error rather than false.
    bus_call(bus, kBus, kBusPath, kBus, "NameHasOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"),
             [shared, held](GVariantPtr owned, const std::string& error) {
               if (!owned) return shared->err("cannot ask the session bus for the notification service: " + error);
               gboolean has_owner = FALSE;
               g_variant_get(owned.get(), "(b)", &has_owner);
               if (has_owner) return shared->ok(true);
               // Not running yet, but the bus may start it on the first call.
               bus_call(held.get(), kBus, kBusPath, kBus, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"),
                        [shared](GVariantPtr names, const std::string& error) {
                          if (!names) return shared->err("cannot list the session bus services: " + error);
                          shared->ok(list_has(names.get(), kService));
                        });
             });
  });
}

void DesktopNotifications::notify(NotifyRequest request, std::string label, Reply reply) {
  auto shared = std::make_shared<Reply>(std::move(reply));
  Weak weak = weak_from_this();
  with_session_bus([shared, weak, request = std::move(request), label = std::move(label)](GDBusConnection* bus,
                                                                                          const std::string& error) {
    auto self = weak.lock();
    if (!self) return;  // the reply rejects the call when dropped
    if (!bus) return shared->err(error);
    // Subscribing before Notify is sent means that a click or close following it at once is not
    // missed.
    self->listen(bus);
    auto held = share(bus);
    // Whether the service reads markup decides how the body is sent, so ask
    // each time: the service may have been replaced since the last call.
    bus_call(bus, kService, kPath, kInterface, "GetCapabilities", nullptr, G_VARIANT_TYPE("(as)"),
             [shared, weak, held, request, label](GVariantPtr capabilities, const std::string& error) {
               auto self = weak.lock();
               if (!self) return;
               if (!capabilities) return shared->err("no notification service: " + error);
               const bool markup = list_has(capabilities.get(), "body-markup");
               // A page id that is still shown replaces that notification
               // instead of stacking a second one.
               const auto previous = request.id.is_null() ? std::nullopt : self->service_id_of(request.id);
               // A replaces id of 0 asks for a new notification. If the page id "chat" is shown as
               // 12, 12 is sent instead and the service updates that one. The returned variant is
               // floating, and bus_call consumes it.
               GVariant* parameters = notify_parameters(request, self->sender_, previous.value_or(0), markup);
               bus_call(held.get(), kService, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                        [shared, weak, request, label, previous](GVariantPtr answer, const std::string& error) {
                          auto self = weak.lock();
                          if (!self) return;
                          if (!answer) return shared->err("the notification was not shown: " + error);
                          guint32 service_id = 0;
                          g_variant_get(answer.get(), "(u)", &service_id);
                          // The old entry goes before the new one is stored, because the service
                          // may answer with another number. If 12 is answered again, the
                          // assignment below puts 12 back with the new text and label.
                          if (previous) self->shown_.erase(*previous);
                          // Without a page id the service's number becomes the page's id too, so
                          // the page can pass the answered value to close().
                          const json id = request.id.is_null() ? json(service_id) : request.id;
                          self->shown_[service_id] = Shown{id, label, request.title, request.body};
                          shared->ok(id);
                        });
             });
  });
}

void DesktopNotifications::close(const std::vector<json>& ids, Reply reply) {
  std::vector<guint32> service_ids;
  for (const auto& id : ids)
    if (auto service_id = service_id_of(id)) {
      service_ids.push_back(*service_id);
      // Erasing now, before the service answers, means an id repeated in `ids` does not send a
      // second close for the same notification. The NotificationClosed signal that follows then
      // finds nothing left to erase.
      shown_.erase(*service_id);
    }
  if (service_ids.empty() || !bus_) return reply.ok();

  // One answer once every close has been answered; the first failure wins.
  struct Pending {
    Reply reply;
    size_t left;
    std::string error;
  };
  // `left` starts at the number of closes sent. With three, where the second fails, its text is
  // kept, `left` goes 3, 2, 1, 0, and the third answer sends that error.
  auto pending = std::make_shared<Pending>(Pending{std::move(reply), service_ids.size(), {}});
  for (guint32 service_id : service_ids)
    bus_call(bus_.get(), kService, kPath, kInterface, "CloseNotification", g_variant_new("(u)", service_id), nullptr,
             [pending](GVariantPtr, const std::string& error) {
               if (!error.empty() && pending->error.empty()) pending->error = "cannot close a notification: " + error;
               if (--pending->left > 0) return;
               if (pending->error.empty())
                 pending->reply.ok();
               else
                 pending->reply.err(pending->error);
             });
}

json DesktopNotifications::active() const {
  // Starting from an explicit array gives the page [] rather than null when nothing is shown. The
  // order is that of the service's ids, ascending.
  json list = json::array();
  for (const auto& [service_id, shown] : shown_)
    list.push_back({{"id", shown.id}, {"title", shown.title}, {"body", shown.body}});
  return list;
}

}  // namespace shell::notification
