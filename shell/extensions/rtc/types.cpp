/*
 * Maps media kinds and directions to their SDP words and back; parsing is exact and
 * case-sensitive, and unknown text gives nullopt.
 */
#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

const char* to_string(MediaKind kind) { return kind == MediaKind::audio ? "audio" : "video"; }

const char* to_string(Direction direction) {
  switch (direction) {
    case Direction::sendrecv:
      return "sendrecv";
    case Direction::sendonly:
      return "sendonly";
    case Direction::recvonly:
      return "recvonly";
    case Direction::inactive:
      return "inactive";
  }
  // Reached only by a value outside the enum.
  return "inactive";
}

std::optional<MediaKind> media_kind(const std::string& text) {
  if (text == "audio") return MediaKind::audio;
  if (text == "video") return MediaKind::video;
  return std::nullopt;
}

std::optional<Direction> direction(const std::string& text) {
  // Comparing with to_string keeps one spelling for both ways of the mapping.
  for (Direction d : {Direction::sendrecv, Direction::sendonly, Direction::recvonly, Direction::inactive})
    if (text == to_string(d)) return d;
  return std::nullopt;
}

}  // namespace shell::rtc
