/*
 * Turns GStreamer's WebRTC statistics into JSON reports. rtp_reports flattens a reply into an
 * array, and name_streams then edits such an array in place, matching reports to media sections by
 * SSRC. Candidates take another path: to_candidate copies the ICE agent's C struct, and
 * pair_reports builds three linked reports from two such copies. The functions share no state.
 */
#include "shell/extensions/rtc/stats.h"

#include <gst/webrtc/webrtc.h>

#include <cctype>

namespace shell::rtc {
namespace {

using json = nlohmann::json;

// "packets-received" -> "packetsReceived"
std::string camel(const char* name) {
  std::string out;
  bool upper = false;
  for (const char* c = name; *c; ++c) {
    // A separator is dropped and only marks the next character, so a run of them acts as one and
    // one at the end leaves no trace.
    if (*c == '-' || *c == '_') {
      upper = true;
      continue;
    }
    out.push_back(upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c);
    upper = false;
  }
  return out;
}

// Types are compared exactly, so enums and nested structures give nullopt and the caller leaves
// the field out. A null string is a value of its own and becomes JSON null.
std::optional<json> plain_value(const GValue* value) {
  const GType type = G_VALUE_TYPE(value);
  if (type == G_TYPE_STRING) {
    const char* text = g_value_get_string(value);
    return text ? json(text) : json(nullptr);
  }
  // gboolean is an int; the comparison makes the JSON value true or false instead of a number.
  if (type == G_TYPE_BOOLEAN) return json(g_value_get_boolean(value) != FALSE);
  if (type == G_TYPE_INT) return json(g_value_get_int(value));
  if (type == G_TYPE_UINT) return json(g_value_get_uint(value));
  if (type == G_TYPE_INT64) return json(g_value_get_int64(value));
  if (type == G_TYPE_UINT64) return json(g_value_get_uint64(value));
  if (type == G_TYPE_DOUBLE) return json(g_value_get_double(value));
  return std::nullopt;
}

// There is no default label, so a compiler that checks enum switches can point out a new
// enumerator. A value outside the enum gives "".
const char* type_name(GstWebRTCStatsType type) {
  switch (type) {
    case GST_WEBRTC_STATS_CODEC:
      return "codec";
    case GST_WEBRTC_STATS_INBOUND_RTP:
      return "inbound-rtp";
    case GST_WEBRTC_STATS_OUTBOUND_RTP:
      return "outbound-rtp";
    case GST_WEBRTC_STATS_REMOTE_INBOUND_RTP:
      return "remote-inbound-rtp";
    case GST_WEBRTC_STATS_REMOTE_OUTBOUND_RTP:
      return "remote-outbound-rtp";
    case GST_WEBRTC_STATS_CSRC:
      return "csrc";
    case GST_WEBRTC_STATS_PEER_CONNECTION:
      return "peer-connection";
    case GST_WEBRTC_STATS_DATA_CHANNEL:
      return "data-channel";
    case GST_WEBRTC_STATS_STREAM:
      return "stream";
    case GST_WEBRTC_STATS_TRANSPORT:
      return "transport";
    case GST_WEBRTC_STATS_CANDIDATE_PAIR:
      return "candidate-pair";
    case GST_WEBRTC_STATS_LOCAL_CANDIDATE:
      return "local-candidate";
    case GST_WEBRTC_STATS_REMOTE_CANDIDATE:
      return "remote-candidate";
    case GST_WEBRTC_STATS_CERTIFICATE:
      return "certificate";
  }
  return "";
}

json candidate_report(const char* id, const char* type, const CandidateReport& candidate) {
  return json{{"id", id},
              {"type", type},
              {"candidateType", candidate.type},
              {"address", candidate.address},
              {"port", candidate.port},
              {"protocol", candidate.protocol}};
}

}  // namespace

json rtp_reports(const GstStructure* reply) {
  json reports = json::array();
  const int fields = gst_structure_n_fields(reply);
  for (int i = 0; i < fields; ++i) {
    const char* name = gst_structure_nth_field_name(reply, i);
    const GValue* value = gst_structure_get_value(reply, name);
    // Each nested structure of the reply is one report; fields of other types are passed over.
    if (!value || G_VALUE_TYPE(value) != GST_TYPE_STRUCTURE) continue;
    const GstStructure* stats = gst_value_get_structure(value);
    GstWebRTCStatsType type{};
    // A structure without a `type` of this enum cannot be classified and is skipped.
    if (!gst_structure_get_enum(stats, "type", GST_TYPE_WEBRTC_STATS_TYPE, reinterpret_cast<gint*>(&type))) continue;
    if (type == GST_WEBRTC_STATS_CANDIDATE_PAIR || type == GST_WEBRTC_STATS_LOCAL_CANDIDATE ||
        type == GST_WEBRTC_STATS_REMOTE_CANDIDATE)
      continue;
    json report = json::object();
    for (int f = 0; f < gst_structure_n_fields(stats); ++f) {
      const char* field = gst_structure_nth_field_name(stats, f);
      if (auto plain = plain_value(gst_structure_get_value(stats, field))) report[camel(field)] = *plain;
    }
    // plain_value leaves out the enum field, so the type is written here as text, after the loop
    // so that it has the last word.
    report["type"] = type_name(type);
    // The field's name in the reply stands in when the structure has no id of its own.
    if (!report.contains("id")) report["id"] = name;
    reports.push_back(std::move(report));
  }
  return reports;
}

// `owners` is taken by value, so the entries added here stay local to the call. Two passes are
// needed because a codec report may come after the stream report it describes.
void name_streams(json& reports, std::map<unsigned, StreamOwner> owners) {
  // The encoder's codec reports name each sent stream's media type.
  for (const json& report : reports) {
    if (report.value("type", "") != "codec" || !report.contains("ssrc") || !report["ssrc"].is_number_unsigned())
      continue;
    const std::string mime = report.value("mimeType", "");
    const std::string kind = mime.substr(0, mime.find('/'));
    // "video/VP8" gives kind "video". emplace does not replace an entry, so an owner given by the
    // caller, which may have a mid, wins over this one without a mid.
    if (kind == "audio" || kind == "video") owners.emplace(report["ssrc"].get<unsigned>(), StreamOwner{kind, ""});
  }
  for (json& report : reports) {
    auto ssrc = report.find("ssrc");
    if (ssrc == report.end() || !ssrc->is_number_unsigned()) continue;
    auto owner = owners.find(ssrc->get<unsigned>());
    if (owner == owners.end()) continue;
    // Codec reports supply the kind but are not labelled themselves.
    if (report.value("type", "") == "codec") continue;
    report["kind"] = owner->second.kind;
    if (!owner->second.mid.empty()) report["mid"] = owner->second.mid;
  }
}

// The strings are copied, so the result may outlive `stats`; a null string becomes an empty one.
CandidateReport to_candidate(const GstWebRTCICECandidateStats& stats) {
  CandidateReport out;
  out.type = stats.type ? stats.type : "";
  out.address = stats.ipaddr ? stats.ipaddr : "";
  out.port = static_cast<int>(stats.port);
  out.protocol = stats.proto ? stats.proto : "";
  return out;
}

// The pair points to the other two reports by id. Each of those ids is written twice here, and
// both places must change together or the link breaks.
json pair_reports(const CandidateReport& local, const CandidateReport& remote) {
  return json::array({json{{"id", "candidate-pair-selected"},
                           {"type", "candidate-pair"},
                           {"state", "succeeded"},
                           {"nominated", true},
                           {"selected", true},
                           {"localCandidateId", "local-candidate-selected"},
                           {"remoteCandidateId", "remote-candidate-selected"}},
                      candidate_report("local-candidate-selected", "local-candidate", local),
                      candidate_report("remote-candidate-selected", "remote-candidate", remote)});
}

}  // namespace shell::rtc
