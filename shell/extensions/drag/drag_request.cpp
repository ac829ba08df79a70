/*
 * Turns the JSON arguments of start_drag into a request, or into an error text and no request.
 * Item, image and options are checked in that order, and the first failure ends the parse. Whether
 * the files exist is not tested here.
 */
#include "shell/extensions/drag/drag_request.h"

#include <glib.h>

#include "shell/args.h"

namespace shell::drag {
namespace {

constexpr const char* kCommand = "plugin:drag|start_drag";

}  // namespace

std::optional<DragRequest> parse_start_drag(const nlohmann::json& args, std::string& error) {
  // The checks after optional_string take any text in error as a failure, so old text would refuse
  // a valid call.
  error.clear();
  DragRequest request;
  auto item = args.find("item");
  if (item == args.end() || item->is_null()) {
    error = args::missing(kCommand, "item");
    return std::nullopt;
  }
  if (!item->is_array() || item->empty()) {
    error = args::wrong_type(kCommand, "item", "a non-empty list of file paths");
    return std::nullopt;
  }
  for (const auto& path : *item) {
    // The type is tested first, since get<std::string>() throws on other JSON values.
    if (!path.is_string() || !g_path_is_absolute(path.get<std::string>().c_str())) {
      error = args::wrong_type(kCommand, "item", "absolute file paths, not " + path.dump());
      return std::nullopt;
    }
    request.paths.push_back(path.get<std::string>());
  }
  request.image = args::optional_string(args, "image", kCommand, error);
  if (!error.empty()) return std::nullopt;
  // An empty image counts as none, which lets load_icon fall back to the body.
  if (request.image && request.image->empty()) request.image.reset();

  if (auto options = args.find("options"); options != args.end() && !options->is_null()) {
    if (!options->is_object()) {
      error = args::wrong_type(kCommand, "options", "an object");
      return std::nullopt;
    }
    auto mode = args::optional_string(*options, "mode", kCommand, error);
    if (!error.empty()) return std::nullopt;
    if (mode && *mode != "copy" && *mode != "move") {
      error = args::wrong_type(kCommand, "mode", "\"copy\" or \"move\"");
      return std::nullopt;
    }
    request.move = mode && *mode == "move";
  }
  return request;
}

}  // namespace shell::drag
