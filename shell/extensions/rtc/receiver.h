// What a received stream flows into. Remote audio is decoded, its level
// measured every 200 ms and played on the chosen playback device or the
// desktop's default sound output (or, when none opens, a sink that always
// works, so the call goes on). Remote video
// is depayloaded to VP8 frames, which go to the pages that watch it.
#pragma once

#include <gst/gst.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/extensions/rtc/frame_stream.h"
#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

// A floating bin named `track_id` with one "sink" pad for RTP; nullptr with
// `error` set when an element is missing. A video receiver's frames go to
// `video`, whose key frame requests reach the remote sender; an audio one
// plays on `output` (null: the desktop's default).
GstElement* make_receiver(MediaKind kind, const std::string& track_id, const std::shared_ptr<VideoTap>& video,
                          GstDevice* output, std::string& error);

// A sink for received audio (floating): one of the playback device `output`
// when it opens, else the desktop's default output, else one that plays
// nothing. Null only when not even that exists.
GstElement* make_audio_output(GstDevice* output);

// Moves an audio receiver's playback onto `sink` (floating or owned; the
// receiver takes its own reference), while the stream flows: the sink it
// played on is stopped and dropped. False when `receiver` plays no audio.
bool replace_receiver_output(GstElement* receiver, GstElement* sink);

// True for a receiver that plays audio (one replace_receiver_output moves).
bool plays_audio(GstElement* receiver);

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
