// The page's ICE server list ({urls, username?, credential?} entries), read
// into what webrtcbin takes: one STUN server and any number of TURN ones.
// Only stun:, turn: and turns: URLs are accepted; anything else refuses the
// whole list, as the browser does.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

struct IceConfig {
  // "stun://host:port": webrtcbin uses one STUN server, the first given.
  std::optional<std::string> stun;
  // "turn://user:password@host:port" or "turns://...", with ?transport=
  // kept when the entry named one.
  std::vector<std::string> turn;
};

// `servers` is the iceServers value of the configuration (null or absent:
// none). Failures are named as the browser names them: TypeError for a
// wrong shape, SyntaxError for a URL that is not one of the three kinds,
// InvalidAccessError for a TURN URL without user name and credential.
Result<IceConfig> read_ice_servers(const nlohmann::json& servers);

}  // namespace shell::rtc
