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

// The parameters of org.freedesktop.Notifications.Notify, (susssasa{sv}i),
// as a floating value.
GVariant* notify_parameters(const NotifyRequest& request, const std::string& app_name, guint32 replaces_id,
                            bool service_reads_markup);

}  // namespace shell::notification
