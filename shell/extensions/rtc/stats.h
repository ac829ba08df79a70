// webrtcbin's statistics in the browser's report shape: camelCase fields,
// `type` as the browser's text, and the candidate pair in use taken from
// the ICE agent (webrtcbin's own candidate-pair reports do not say which
// pair is selected, and their ids do not match its candidate reports).
#pragma once

#include <gst/gst.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

typedef struct _GstWebRTCICECandidateStats GstWebRTCICECandidateStats;

namespace shell::rtc {

// The reports of a "get-stats" reply, leaving out the candidate pairs and
// candidates, as a list of objects ({id, type, timestamp, ...}).
nlohmann::json rtp_reports(const GstStructure* reply);

// What a stream's SSRC says about it: the media section it belongs to.
struct StreamOwner {
  std::string kind;  // "audio" or "video"
  std::string mid;
};

// Sets `kind` and `mid` of every RTP report whose SSRC is in `owners` or in
// an encoder's codec report: webrtcbin 1.22 names the bundled streams by
// one section's kind.
void name_streams(nlohmann::json& reports, std::map<unsigned, StreamOwner> owners);

struct CandidateReport {
  std::string type;  // "host", "srflx", "prflx", "relay"
  std::string address;
  int port = 0;
  std::string protocol;  // "udp", "tcp"
};

CandidateReport to_candidate(const GstWebRTCICECandidateStats& stats);

// The selected pair: a "candidate-pair" report (state "succeeded",
// nominated and selected) naming a "local-candidate" and a
// "remote-candidate" report.
nlohmann::json pair_reports(const CandidateReport& local, const CandidateReport& remote);

}  // namespace shell::rtc
