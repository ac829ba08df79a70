// The tone and the moving picture that stand in for a microphone and a
// camera when the program runs under automation with test media: a bin
// whose one source pad gives RTP, ready for webrtcbin.
#pragma once

#include <gst/gst.h>

#include "shell/extensions/rtc/gst_ptr.h"
#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

// The payload types the engine's own media use.
constexpr int kOpusPayload = 111;
constexpr int kVp8Payload = 96;

// Caps of the RTP that a sender of `kind` gives (Opus or VP8). Opus names
// its two channels, as RFC 7587 has every description write it
// ("OPUS/48000/2"): a browser turns down a section that leaves them out.
GstCapsPtr rtp_caps(MediaKind kind);

// A floating bin; nullptr with `error` set when an element is missing.
GstElement* make_test_source(MediaKind kind, std::string& error);

// Makes a videotestsrc the test camera: a white ball moving over a lit
// field. On black, a tile cropped to its own shape often showed no part of
// the ball, and a working picture could not be told from a dark one.
void show_test_picture(GstElement* videotestsrc);

// A disabled track sends silence or black frames, as in the browser.
void set_test_source_enabled(GstElement* source, MediaKind kind, bool enabled);

}  // namespace shell::rtc
