// The one shape of a page message on either channel (the script message
// handler and the IPC scheme): {"cmd": "<name>", "args": {...}}.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

// Far deeper than any command's arguments (the deepest, an event payload
// carrying a message record, stays below 15 levels), and shallow enough
// that copying or printing the arguments recursively is always safe.
inline constexpr std::size_t kMaxMessageDepth = 64;

struct BridgeMessage {
  std::string cmd;
  nlohmann::json args;
};

// Whether arrays and objects in `text` nest deeper than `limit`. Counts
// without recursion, so it is safe on any input; call it before parsing.
bool nested_deeper_than(std::string_view text, std::size_t limit);

// Reads one message. On failure `error` holds the text for the page.
std::optional<BridgeMessage> parse_bridge_message(std::string_view raw, std::string& error);

}  // namespace shell
