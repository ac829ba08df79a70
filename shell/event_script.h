// The script that hands one event to a page's listeners.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace shell {

// JSON is dumped with non-ASCII escaped, so the payload can never break out
// of the call expression whatever text it carries.
inline std::string event_script(const std::string& event, const nlohmann::json& payload) {
  const auto dump = [](const nlohmann::json& value) {
    return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  };
  return "window.__SHELL_INTERNALS__&&window.__SHELL_INTERNALS__.__emit(" + dump(event) + "," + dump(payload) + ");";
}

}  // namespace shell
