// Checks on session descriptions and candidates from the page, before
// webrtcbin sees them: its SDP parser takes almost any text, and a
// candidate it cannot use is dropped without a word. A refusal is a
// Failure value the page receives as the browser's OperationError.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/extensions/rtc/gst_ptr.h"
#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

// The media sections of a description, in order.
struct MediaSection {
  std::string media;      // "audio", "video", "application"
  std::string mid;        // empty when the section names none
  bool rejected = false;  // port 0
};

struct CheckedSdp {
  GstSdpMessagePtr message;
  std::vector<MediaSection> sections;
};

// Parses and checks an SDP text: "v=0" first, every line "<letter>=<value>",
// the o=, s= and t= lines, well-formed m= lines, and for every section in use
// an ICE user fragment and password and a DTLS fingerprint (at session or
// media level), as a WebRTC peer must send them.
Result<CheckedSdp> check_sdp(const std::string& sdp);

// The sections of a description webrtcbin made itself (no checks).
std::vector<MediaSection> sections_of(const GstSDPMessage* message);

// Checks a candidate line ("candidate:<foundation> <component> <transport>
// <priority> <address> <port> typ <type> ...", with or without "a=") and
// answers it without the "a=" prefix.
Result<std::string> check_candidate(const std::string& candidate);

// The media line a remote candidate belongs to, from its mid (which wins,
// as in the browser; an empty one counts as none) or its line index, among
// `sections`.
Result<int> candidate_mline(const RemoteCandidate& candidate, const std::vector<MediaSection>& sections);

}  // namespace shell::rtc
