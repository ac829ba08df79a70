/*
 * Turns the page's JSON arguments into checked values, and those values into the argument tuple of
 * the service's Notify call. The parsers stop at the first problem, put its text in `error` and
 * return nothing, so a caller never gets a half-filled request. Escaping for the service is left
 * to the second half, because it depends on capabilities known only at sending time.
 */
#include "shell/extensions/notification/notify_request.h"

#include "shell/args.h"
#include "shell/gobject_ptr.h"

namespace shell::notification {
namespace {

// The freedesktop sound theme's name for an incoming message.
constexpr const char* kDefaultSound = "message-new-instant";

// Fractional numbers are refused as well: 3 and "3" pass, 3.0 does not.
bool valid_id(const json& id) { return id.is_number_integer() || id.is_string(); }

// An absolute path becomes a file URI; names and URIs pass unchanged.
std::optional<std::string> icon_reference(const std::string& icon) {
  if (!g_path_is_absolute(icon.c_str())) return icon;
  gchar* uri = g_filename_to_uri(icon.c_str(), nullptr, nullptr);
  if (!uri) return std::nullopt;
  return take_string(uri);
}

}  // namespace

std::optional<NotifyRequest> parse_notify(const json& args, const std::string& command, std::string& error) {
  // An absent optional field and a badly typed one both come back empty, so the checks below tell
  // them apart by `error`. Text left from an earlier call would look like a failure here.
  error.clear();
  auto it = args.find("options");
  if (it == args.end() || it->is_null()) {
    error = args::missing(command, "options");
    return std::nullopt;
  }
  if (!it->is_object()) {
    error = args::wrong_type(command, "options", "an object");
    return std::nullopt;
  }
  const json& options = *it;
  NotifyRequest request;
  auto title = args::string(options, "title", command, error);
  if (!title) return std::nullopt;
  request.title = *title;
  auto body = args::optional_string(options, "body", command, error);
  if (!error.empty()) return std::nullopt;
  request.body = body.value_or("");

  // A null id counts as none given. The request's id then stays null, which notify() reads as a
  // wish for a new notification.
  if (auto id = options.find("id"); id != options.end() && !id->is_null()) {
    if (!valid_id(*id)) {
      error = args::wrong_type(command, "id", "an integer or a string");
      return std::nullopt;
    }
    request.id = *id;
  }
  auto icon = args::optional_string(options, "icon", command, error);
  if (!error.empty()) return std::nullopt;
  // An empty icon is treated like a missing one, so notify_parameters falls back to the sender's
  // icon.
  if (icon && !icon->empty()) {
    auto reference = icon_reference(*icon);
    if (!reference) {
      error = args::wrong_type(command, "icon", "an icon name, a file URI or a valid absolute path");
      return std::nullopt;
    }
    request.icon = *reference;
  }
  auto sound = args::optional_string(options, "sound", command, error);
  if (!error.empty()) return std::nullopt;
  // One of the two sound fields is set at most: "default" maps to the theme name above, an
  // absolute path goes to `sound_file`, and other text is taken as a theme name. An empty string
  // sets neither.
  if (sound && !sound->empty()) {
    if (*sound == "default")
      request.sound_name = kDefaultSound;
    else if (g_path_is_absolute(sound->c_str()))
      request.sound_file = *sound;
    else
      request.sound_name = *sound;
  }
  return request;
}

std::optional<std::vector<json>> parse_ids(const json& args, const std::string& command, std::string& error) {
  error.clear();
  auto it = args.find("ids");
  if (it == args.end() || it->is_null()) {
    error = args::missing(command, "ids");
    return std::nullopt;
  }
  if (!it->is_array()) {
    error = args::wrong_type(command, "ids", "a list of notification ids");
    return std::nullopt;
  }
  std::vector<json> ids;
  // One bad entry rejects the whole list, so nothing is closed for a partly valid request. An
  // empty list is valid and yields an empty vector.
  for (const auto& id : *it) {
    if (!valid_id(id)) {
      error = args::wrong_type(command, "ids", "a list of integers or strings");
      return std::nullopt;
    }
    ids.push_back(id);
  }
  return ids;
}

std::string body_for_service(const std::string& body, bool service_reads_markup) {
  // Plain-text services would show the escapes literally. For one that reads markup, escaping
  // makes a body such as "a < b" appear as written instead of being parsed as a tag.
  if (!service_reads_markup) return body;
  return take_string(g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size())));
}

GVariant* notify_parameters(const NotifyRequest& request, const Sender& sender, guint32 replaces_id,
                            bool service_reads_markup) {
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // Actions are a flat list of pairs, key before label. The key "default" stands for a click on
  // the notification itself and comes back in ActionInvoked.
  g_variant_builder_add(&actions, "s", "default");
  g_variant_builder_add(&actions, "s", "Open");

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (request.sound_name)
    g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(request.sound_name->c_str()));
  if (request.sound_file)
    g_variant_builder_add(&hints, "{sv}", "sound-file", g_variant_new_string(request.sound_file->c_str()));
  if (!sender.desktop_entry.empty())
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(sender.desktop_entry.c_str()));

  const std::string body = body_for_service(request.body, service_reads_markup);
  const std::string& icon = request.icon.empty() ? sender.icon : request.icon;
  // The values must follow the signature's order. g_variant_new consumes both builders and copies
  // the strings, so the local `body` only has to last until here. The final -1 leaves the display
  // time to the service, and the result is floating.
  return g_variant_new("(susssasa{sv}i)", sender.app_name.c_str(), replaces_id, icon.c_str(), request.title.c_str(),
                       body.c_str(), &actions, &hints, -1);
}

}  // namespace shell::notification
