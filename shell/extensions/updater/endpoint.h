// The update server's URL for this program: the configured endpoint with
// its placeholders filled in.
#pragma once

#include <optional>
#include <string>

namespace shell::updater {

// The processor architecture this program was built for, as the update
// server names it ("x86_64", "aarch64", ...).
std::string build_arch();

struct EndpointValues {
  std::string target;           // {{target}}, the operating system: "linux"
  std::string arch;             // {{arch}}
  std::string current_version;  // {{current_version}}
};

// Replaces every {{target}}, {{arch}} and {{current_version}} in `pattern`
// with its value, percent-encoded so that a value can never add a path
// piece, query or fragment of its own. Nothing, with `error` set, when the
// result is not an http or https URL with a host.
std::optional<std::string> endpoint_url(const std::string& pattern, const EndpointValues& values, std::string& error);

// Whether `url` is an http or https URL with a host.
bool is_web_url(const std::string& url);

}  // namespace shell::updater
