// What a received stream flows into. Remote audio is decoded, its level
// measured every 200 ms and played on the desktop's sound output (or, when
// none opens, a sink that always works, so the call goes on). Remote video
// ends in a sink for now, keeping its packets flowing and counted.
#pragma once

#include <gst/gst.h>

#include <optional>
#include <string>

#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

// A floating bin named `track_id` with one "sink" pad for RTP; nullptr with
// `error` set when an element is missing.
GstElement* make_receiver(MediaKind kind, const std::string& track_id, std::string& error);

// Silences (or restores) what a receiver plays; its level is still measured.
void set_receiver_muted(GstElement* receiver, bool muted);

// The track and its loudest channel's RMS (0..1) from a level message of a
// receiver; nothing for any other message.
struct Level {
  std::string track;
  double rms = 0;
};
std::optional<Level> receiver_level(GstMessage* message);

}  // namespace shell::rtc
