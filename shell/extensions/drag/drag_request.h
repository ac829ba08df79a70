// The arguments of start_drag, checked before anything touches the disk or
// the pointer.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell::drag {

struct DragRequest {
  std::vector<std::string> paths;    // absolute, in the page's order
  std::optional<std::string> image;  // a data URL or an absolute path
  bool move = false;                 // options.mode "move"; "copy" otherwise
};

// {item: [paths], image?, options?: {mode?: "copy" | "move"}}.
std::optional<DragRequest> parse_start_drag(const nlohmann::json& args, std::string& error);

}  // namespace shell::drag
