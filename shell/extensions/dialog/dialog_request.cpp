/*
 * Turns the page's JSON arguments into checked dialog requests, and works out a file chooser's
 * start folder, proposed name and final answer. The parse functions return nothing on bad input
 * and leave the reason in the error string, which they clear first. For a file dialog the request
 * then goes through the check for a needed disk look, whose result the caller feeds to the
 * placement; the chosen paths are finally shaped into the JSON reply. The disk itself is never
 * touched here, so that look is left to the caller.
 */
#include "shell/extensions/dialog/dialog_request.h"

#include <glib.h>

#include <cstring>

#include "shell/args.h"
#include "shell/gobject_ptr.h"

namespace shell::dialog {
namespace {

std::string key(const std::string& command) { return "plugin:dialog|" + command; }

// An absent or null "filters" gives an empty list, which is a success; only std::nullopt means
// failure. One bad filter or extension rejects the whole request, so no filter is dropped
// silently.
std::optional<std::vector<FileFilter>> parse_filters(const json& args, const std::string& command, std::string& error) {
  std::vector<FileFilter> filters;
  auto it = args.find("filters");
  if (it == args.end() || it->is_null()) return filters;
  if (!it->is_array()) {
    error = args::wrong_type(command, "filters", "a list of {name, extensions}");
    return std::nullopt;
  }
  for (const auto& item : *it) {
    if (!item.is_object()) {
      error = args::wrong_type(command, "filters", "a list of {name, extensions}");
      return std::nullopt;
    }
    FileFilter filter;
    auto name = args::string(item, "name", command, error);
    if (!name) return std::nullopt;
    filter.name = *name;
    auto extensions = item.find("extensions");
    // A filter without extensions would have no patterns and so match nothing.
    if (extensions == item.end() || !extensions->is_array() || extensions->empty()) {
      error = args::wrong_type(command, "filters", "a non-empty list of extensions for filter \"" + filter.name + "\"");
      return std::nullopt;
    }
    for (const auto& extension : *extensions) {
      auto pattern = extension.is_string() ? extension_pattern(extension.get<std::string>()) : std::nullopt;
      if (!pattern) {
        // dump() prints the rejected value as JSON, so a number or an object can be shown in the
        // message as well as a string.
        error = args::wrong_type(
            command, "filters",
            "file extensions as plain names (\"png\") in filter \"" + filter.name + "\", not " + extension.dump());
        return std::nullopt;
      }
      filter.patterns.push_back(*pattern);
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

std::optional<FileRequest> parse_common(const json& args, const std::string& command, std::string& error) {
  // An optional argument comes back empty both when absent and when of the wrong type. Only the
  // error string tells the two apart, so it must start out empty and be tested after each read.
  error.clear();
  FileRequest request;
  request.title = args::optional_string(args, "title", command, error);
  if (!error.empty()) return std::nullopt;
  auto filters = parse_filters(args, command, error);
  if (!filters) return std::nullopt;
  request.filters = std::move(*filters);
  request.default_path = args::optional_string(args, "defaultPath", command, error);
  if (!error.empty()) return std::nullopt;
  // An empty path is treated as not given, so later code needs to test only whether the optional
  // holds a value.
  if (request.default_path && request.default_path->empty()) request.default_path.reset();
  return request;
}

// GLib returns newly allocated strings from both path functions, hence take_string.
std::string dirname_of(const std::string& path) { return take_string(g_path_get_dirname(path.c_str())); }
std::string basename_of(const std::string& path) { return take_string(g_path_get_basename(path.c_str())); }

bool ends_with_slash(const std::string& path) { return !path.empty() && path.back() == '/'; }

}  // namespace

std::optional<FileRequest> parse_open(const json& args, std::string& error) {
  auto request = parse_common(args, key("open"), error);
  if (!request) return std::nullopt;
  auto multiple = args::optional_bool(args, "multiple", key("open"), error);
  if (!error.empty()) return std::nullopt;
  auto directory = args::optional_bool(args, "directory", key("open"), error);
  if (!error.empty()) return std::nullopt;
  request->multiple = multiple.value_or(false);
  request->directory = directory.value_or(false);
  return request;
}

std::optional<FileRequest> parse_save(const json& args, std::string& error) {
  auto request = parse_common(args, key("save"), error);
  if (!request) return std::nullopt;
  // This flag separates the two kinds of request later: it affects both the placement and the form
  // of the answer.
  request->save = true;
  return request;
}

// Each ASCII letter becomes a two-letter set and other characters stay as they are: "7z" gives
// "*.7[zZ]" and "tar.gz" gives "*.[tT][aA][rR].[gG][zZ]". One leading dot is dropped, so ".png"
// and "png" are equal, while "" and "." give nothing.
std::optional<std::string> extension_pattern(const std::string& extension) {
  if (extension == "*") return "*";
  std::string name = extension;
  if (!name.empty() && name.front() == '.') name.erase(0, 1);
  if (name.empty()) return std::nullopt;
  std::string pattern = "*.";
  // With a signed char, UTF-8 bytes above 0x7f would be negative and fail the control character
  // test; as unsigned they pass through unchanged.
  for (unsigned char c : name) {
    // Glob characters, separators and control characters have no place in
    // a name ending; refusing them keeps the pattern exactly what was meant.
    if (c < 0x20 || std::strchr("*?[]\\/", c)) return std::nullopt;
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += static_cast<char>(g_ascii_tolower(c));
      pattern += static_cast<char>(g_ascii_toupper(c));
      pattern += ']';
    } else {
      pattern += static_cast<char>(c);
    }
  }
  return pattern;
}

// A relative path gives no folder to look for, and a trailing slash already marks one, so only an
// absolute path without it is ambiguous: "/home/u/docs" may be a folder or a file.
bool needs_directory_check(const FileRequest& request) {
  return request.default_path && g_path_is_absolute(request.default_path->c_str()) &&
         !ends_with_slash(*request.default_path);
}

// For a save, "/home/u/a.txt" gives folder "/home/u" and name "a.txt", while plain "a.txt" keeps
// save_folder and proposes "a.txt". If "/home/u/docs" is a folder, the chooser starts inside it
// with no name proposed.
Placement place(const FileRequest& request, bool default_path_is_directory, const std::string& save_folder) {
  Placement placement;
  // Set first as a fallback; an absolute default path overwrites it further down.
  if (request.save && !save_folder.empty()) placement.folder = save_folder;
  if (!request.default_path) return placement;
  const std::string& path = *request.default_path;
  const bool absolute = g_path_is_absolute(path.c_str());
  if (absolute && (default_path_is_directory || ends_with_slash(path))) {
    placement.folder = path;
    return placement;
  }
  if (!request.save) {
    // An open dialog starts beside the proposed file; a relative path says
    // nothing about where to look.
    if (absolute) placement.folder = dirname_of(path);
    return placement;
  }
  if (absolute) placement.folder = dirname_of(path);
  const std::string name = basename_of(path);
  // GLib answers "." or "/" where a path has no usable last part, and neither can serve as a file
  // name.
  if (!name.empty() && name != "." && name != "/") placement.name = name;
  return placement;
}

json file_answer(const FileRequest& request, const std::vector<std::string>& paths) {
  if (paths.empty()) return nullptr;
  // The form depends on the request, not on the count: with multiple set, a single chosen file is
  // still answered as a list of one.
  if (request.multiple && !request.save) return paths;
  return paths.front();
}

std::optional<MessageRequest> parse_message(const std::string& command, const json& args, std::string& error) {
  error.clear();
  const std::string name = key(command);
  MessageRequest request;
  auto message = args::string(args, "message", name, error);
  if (!message) return std::nullopt;
  request.message = *message;
  request.title = args::optional_string(args, "title", name, error);
  if (!error.empty()) return std::nullopt;
  auto kind = args::optional_string(args, "kind", name, error);
  if (!error.empty()) return std::nullopt;
  // Without a kind the request keeps its default, info. An unknown word is an error, not a silent
  // fallback.
  if (kind) {
    if (*kind == "info")
      request.kind = MessageKind::info;
    else if (*kind == "warning")
      request.kind = MessageKind::warning;
    else if (*kind == "error")
      request.kind = MessageKind::error;
    else {
      error = args::wrong_type(name, "kind", "\"info\", \"warning\" or \"error\"");
      return std::nullopt;
    }
  }
  auto ok = args::optional_string(args, "okLabel", name, error);
  if (!error.empty()) return std::nullopt;
  auto cancel = args::optional_string(args, "cancelLabel", name, error);
  if (!error.empty()) return std::nullopt;
  // An empty label would leave a button nobody can read.
  if (ok && ok->empty()) ok.reset();
  if (cancel && cancel->empty()) cancel.reset();
  // The command decides the buttons. Both questions always get a cancel label, by default "No" or
  // "Cancel".
  if (command == "ask") {
    request.ok_label = ok.value_or("Yes");
    request.cancel_label = cancel.value_or("No");
  } else if (command == "confirm") {
    request.ok_label = ok.value_or("Ok");
    request.cancel_label = cancel.value_or("Cancel");
  } else {
    // A cancelLabel sent with a plain message is checked for its type and then ignored; leaving
    // cancel_label empty is what marks a dialog with one button.
    request.ok_label = ok.value_or("Ok");
  }
  return request;
}

// Doubling the underscore makes GTK show a single one: "save_as" becomes "save__as" and appears as
// "save_as".
std::string literal_label(const std::string& label) {
  std::string out;
  for (char c : label) {
    if (c == '_') out += '_';
    out += c;
  }
  return out;
}

}  // namespace shell::dialog
