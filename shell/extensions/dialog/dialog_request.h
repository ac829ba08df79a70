// What the page asks of a file or message dialog, checked before any
// dialog opens. Nothing here needs a display.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell::dialog {

using json = nlohmann::json;

struct FileFilter {
  std::string name;
  std::vector<std::string> patterns;  // glob patterns for the file chooser
};

struct FileRequest {
  bool save = false;
  bool directory = false;  // open folders instead of files
  bool multiple = false;
  std::optional<std::string> title;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

// Arguments of open {title, filters, multiple, directory, defaultPath} and
// save {title, filters, defaultPath}. Nothing on bad input, with `error` set.
std::optional<FileRequest> parse_open(const json& args, std::string& error);
std::optional<FileRequest> parse_save(const json& args, std::string& error);

// The chooser pattern for a file extension: "png" -> "*.[pP][nN][gG]", so
// that "PHOTO.PNG" is offered too; "*" -> "*". Nothing for an extension
// that would not be a plain name ending.
std::optional<std::string> extension_pattern(const std::string& extension);

// Where the chooser starts and what name it proposes.
struct Placement {
  std::optional<std::string> folder;
  std::optional<std::string> name;  // save dialogs only
};

// Whether the default path needs a look at the disk to place the chooser.
bool needs_directory_check(const FileRequest& request);
// `save_folder` is where a save dialog starts when the default path names
// no folder (a bare name, or nothing): the user's downloads folder. Without
// it the chooser would start in the program's working directory.
Placement place(const FileRequest& request, bool default_path_is_directory, const std::string& save_folder = {});

// The answer for the chosen paths: null when none, a list when several may
// be chosen, else the one path.
json file_answer(const FileRequest& request, const std::vector<std::string>& paths);

enum class MessageKind { info, warning, error };

struct MessageRequest {
  std::string message;
  std::optional<std::string> title;
  MessageKind kind = MessageKind::info;
  std::string ok_label;
  std::optional<std::string> cancel_label;  // none: a message with one button
};

// `command` is "message", "ask" or "confirm"; the two questions have a
// cancel button and answer a boolean.
std::optional<MessageRequest> parse_message(const std::string& command, const json& args, std::string& error);

// A button label shown as given: GTK would read "_" as a mnemonic marker.
std::string literal_label(const std::string& label);

}  // namespace shell::dialog
