// The update server's answer: which release is current and where this
// platform's package and signature are. The format is described at the top
// of shell/extensions/updater/updater.h.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "shell/config.h"

namespace shell::updater {

struct Release {
  std::string version;                  // as the server wrote it
  SemanticVersion parsed;               // the same, parsed
  std::optional<std::string> notes;     // release notes for the user
  std::optional<std::string> pub_date;  // RFC 3339 date of publication
  std::string url;                      // the package for this platform
  std::string signature;                // its .minisig text
  nlohmann::json raw;                   // the whole answer
};

// Reads the answer for `platform` ("linux-x86_64"). Nothing, with `error`
// set, when the answer is not that format or offers no package for the
// platform.
std::optional<Release> parse_release(std::string_view body, const std::string& platform, std::string& error);

}  // namespace shell::updater
