/*
 * Turns the update server's JSON answer into a Release, or into one error text. parse_release()
 * checks the version, the optional fields and then the entry for the requested platform, and stops
 * at the first problem. Entries for other platforms are not examined, so a malformed one does no
 * harm. The signature is only required to be a non-empty text here; nothing is verified with it.
 */
#include "shell/extensions/updater/release.h"

#include <glib.h>

#include "shell/extensions/updater/endpoint.h"
#include "shell/gobject_ptr.h"

namespace shell::updater {
namespace {

using json = nlohmann::json;

// An optional text field: absent or null gives nothing; another type is an error.
bool optional_text(const json& object, const char* key, std::optional<std::string>& out, std::string& error) {
  // True means no error, not that the field was found: for an absent or null field `out` stays as
  // it was.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) {
    error = std::string("the update answer's `") + key + "` is not a text";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool required_text(const json& object, const std::string& where, const char* key, std::string& out,
                   std::string& error) {
  auto it = object.find(key);
  // Absent, null, another type and the empty text all give the same error. The type test must come
  // before get_ref, which throws on a mismatch.
  if (it == object.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    error = "the update answer lacks the text `" + where + key + "`";
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool is_rfc3339(const std::string& text) {
  // Without a default time zone, GLib gives null for a time that has neither "Z" nor an offset, so
  // such a date is refused.
  const GDateTimePtr parsed(g_date_time_new_from_iso8601(text.c_str(), nullptr));
  return parsed != nullptr;
}

}  // namespace

std::optional<Release> parse_release(std::string_view body, const std::string& platform, std::string& error) {
  // The last argument turns exceptions off: malformed JSON gives a discarded value, caught by the
  // check below.
  json answer = json::parse(body, nullptr, false);
  if (answer.is_discarded() || !answer.is_object()) {
    error = "the update answer is not a JSON object";
    return std::nullopt;
  }
  Release release;
  if (!required_text(answer, "", "version", release.version, error)) return std::nullopt;
  auto parsed = SemanticVersion::parse(release.version);
  if (!parsed) {
    error = "the update answer's version is not a semantic version: " + release.version;
    return std::nullopt;
  }
  // Both forms are kept: the text as the server sent it and the parsed version.
  release.parsed = *parsed;
  if (!optional_text(answer, "notes", release.notes, error) ||
      !optional_text(answer, "pub_date", release.pub_date, error))
    return std::nullopt;
  if (release.pub_date && !is_rfc3339(*release.pub_date)) {
    error = "the update answer's pub_date is not an RFC 3339 date: " + *release.pub_date;
    return std::nullopt;
  }
  auto platforms = answer.find("platforms");
  if (platforms == answer.end() || !platforms->is_object()) {
    error = "the update answer lacks the object `platforms`";
    return std::nullopt;
  }
  auto entry = platforms->find(platform);
  if (entry == platforms->end() || !entry->is_object()) {
    error = "the update server offers no package for " + platform;
    return std::nullopt;
  }
  // Used only in error texts: for the platform "linux-x86_64" a missing URL is reported as
  // `platforms.linux-x86_64.url`.
  const std::string where = "platforms." + platform + ".";
  if (!required_text(*entry, where, "url", release.url, error) ||
      !required_text(*entry, where, "signature", release.signature, error))
    return std::nullopt;
  if (!is_web_url(release.url)) {
    error = "the package URL is not an http or https URL: " + release.url;
    return std::nullopt;
  }
  // Moved last, because `platforms` and `entry` point into `answer`; the texts taken from it are
  // already copies.
  release.raw = std::move(answer);
  return release;
}

}  // namespace shell::updater
