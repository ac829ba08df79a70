// Our offers as every peer reads them. With max-bundle, webrtcbin marks
// each bundled section after the first "a=bundle-only" with port 0, as
// JSEP's first offer does; peers that are not complete there (werift, so
// the meeting forwarding unit, and many servers) read port 0 as a section
// turned down and answer it inactive, so the camera of a published pair
// never reaches them. The bundle group alone says the same to a peer that
// bundles, and webrtcbin still sends everything on the one transport.
#pragma once

#include <gst/sdp/sdp.h>

namespace shell::rtc {

// Gives each bundle-only section of `offer` the discard port 9 and drops
// its "a=bundle-only"; other sections are left as they are.
void open_bundle_only_sections(GstSDPMessage* offer);

}  // namespace shell::rtc
