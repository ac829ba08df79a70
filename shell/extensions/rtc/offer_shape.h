// Our offers as every peer reads them. With max-bundle, webrtcbin marks
// each bundled section after the first "a=bundle-only" with port 0, as
// JSEP's first offer does; peers that are not complete there (werift, so
// the meeting forwarding unit, and many servers) read port 0 as a section
// turned down and answer it inactive, so the camera of a published pair
// never reaches them. The bundle group alone says the same to a peer that
// bundles, and webrtcbin still sends everything on the one transport.
#pragma once

#include <gst/gst.h>
#include <gst/sdp/sdp.h>

#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

// Gives each bundle-only section of `offer` the discard port 9 and drops
// its "a=bundle-only"; other sections are left as they are.
void open_bundle_only_sections(GstSDPMessage* offer);

// webrtcbin writes a section from the caps that reached its pad or, before
// any have (an encoder that has not given its first output: a microphone's
// first packet, a camera's first frame), from what the sender's caps query
// answers. Those named no stream (no a=ssrc, and peers that route by
// signalled stream only, werift so the meeting forwarding unit, drop the
// stream) and no Opus channel count ("OPUS/48000", and Chromium turns the
// section down). Fixing the caps of the sender's last element "rtp" to the
// whole of `rtp_caps(kind)` with `ssrc` (and that SSRC on its payloader
// "pay") writes the same section whenever the offer is made, and names the
// stream that is sent. False when the sender has no such elements.
bool fix_sender_caps(GstElement* sender, MediaKind kind, guint32 ssrc);

}  // namespace shell::rtc
