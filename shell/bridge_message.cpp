#include "shell/bridge_message.h"

namespace shell {

bool nested_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Text that closes more than it opened is malformed: the parser stops
      // there, so the count never needs to go below zero.
      --depth;
    }
  }
  return false;
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view raw, std::string& error) {
  // The JSON library parses, copies and prints nested values recursively, so
  // a deep message would exhaust the stack: refuse it before any of that.
  if (nested_deeper_than(raw, kMaxMessageDepth)) {
    error = "bridge message refused: it is nested deeper than " + std::to_string(kMaxMessageDepth) + " levels";
    return std::nullopt;
  }
  auto parsed = nlohmann::json::parse(raw, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
    error = "malformed bridge message";
    return std::nullopt;
  }
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) {
    error = "malformed bridge message";
    return std::nullopt;
  }
  BridgeMessage message;
  message.cmd = cmd->get<std::string>();
  auto args = parsed.find("args");
  message.args = args == parsed.end() ? nlohmann::json::object() : std::move(*args);
  return message;
}

}  // namespace shell
