// A desktop notification as the page asks for it, checked before anything
// reaches the notification service.
#pragma once

#include <glib.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell::notification {

using json = nlohmann::json;

struct NotifyRequest {
  json id;  // the page's own id (an integer or a text); null when it gave none
  std::string title;
  std::string body;
  std::string icon;  // an icon name or a file URI; empty for none
  std::optional<std::string> sound_name;
  std::optional<std::string> sound_file;
};

// Reads `options` of notify / show. Nothing on bad input, with `error` set.
std::optional<NotifyRequest> parse_notify(const json& args, const std::string& command, std::string& error);

// Reads `ids` of cancel / remove_active: a list of page ids.
std::optional<std::vector<json>> parse_ids(const json& args, const std::string& command, std::string& error);

// The body as the service must receive it: services that read markup get
// the text escaped, so a message can never be shown as markup.
std::string body_for_service(const std::string& body, bool service_reads_markup);

// Who the notifications come from, as the service is told.
struct Sender {
  std::string app_name;
  // The program's desktop file name without ".desktop": the desktop ties the
  // notifications to the program's entry (its name, icon and settings) by it.
  // Empty: no such hint.
  std::string desktop_entry;
  // The icon shown when the page gives none: an icon name; empty for none.
  std::string icon;
};

// The parameters of org.freedesktop.Notifications.Notify, (susssasa{sv}i),
// as a floating value.
GVariant* notify_parameters(const NotifyRequest& request, const Sender& sender, guint32 replaces_id,
                            bool service_reads_markup);

}  // namespace shell::notification
