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

namespace shell::rtc {

// Gives each bundle-only section of `offer` the discard port 9 and drops
// its "a=bundle-only"; other sections are left as they are.
void open_bundle_only_sections(GstSDPMessage* offer);

// Peers that route by signalled stream only (werift, so the meeting
// forwarding unit) drop a stream no a=ssrc names. webrtcbin writes a
// section's a=ssrc from the caps that reached its pad, or, before any have,
// from what the sender's caps query answers, which names no stream: an
// offer made before the encoder's first output (a microphone's first
// packet, a camera's first frame) left the stream unnamed. Fixing `ssrc`
// in the caps of the sender's last element "rtp" (and on its payloader
// "pay") names it in every offer, and it is the stream that is sent.
// False when the sender has no such elements.
bool fix_sender_stream(GstElement* sender, guint32 ssrc);

}  // namespace shell::rtc
