/*
 * Turns SDP and candidate text into checked values, or into a Failure that names the first thing
 * found wrong. check_sdp works in stages that build on each other: line_error on the raw text,
 * GStreamer's parser, the checks on each section, then bundle_collision on the parsed message. The
 * section list it returns keeps the order of the m= lines, and candidate_mline searches such a
 * list to turn a candidate's mid or index into a media line. Nothing is kept between calls.
 */
#include "shell/extensions/rtc/sdp_check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace shell::rtc {
namespace {

// Far above any real offer (a few kilobytes), low enough that a hostile
// page cannot make the parser chew on megabytes.
constexpr std::size_t kMaxSdpBytes = 256 * 1024;

Failure refused(const std::string& why) { return Failure{"OperationError", why}; }

// The length cap lets callers pass the text on to std::stoi or std::stoull, which throw on empty
// or oversized input: 5 digits reach 99999 at most, 10 digits 9999999999. Signs and spaces fail
// too, so "-1" and "+5" are refused.
bool is_digits(const std::string& text, std::size_t max_len) {
  return !text.empty() && text.size() <= max_len &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Empty parts are dropped, so a run of separators counts as one and "a  b" gives two fields. Field
// indexes below therefore count non-empty fields.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, sep))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// The section's own attribute is looked up first, then the session's, which holds for every
// section.
bool has_attribute(const GstSDPMessage* message, const GstSDPMedia* media, const char* name) {
  return gst_sdp_media_get_attribute_val(media, name) || gst_sdp_message_get_attribute_val(message, name);
}

// Line syntax, before GStreamer's parser: it skips what it does not know.
std::optional<std::string> line_error(const std::string& sdp) {
  // The size comes first, so that no later step has to scan an oversized text.
  if (sdp.size() > kMaxSdpBytes) return "the session description is too large";
  if (sdp.rfind("v=0", 0) != 0) return "the session description does not start with v=0";
  if (sdp.find('\0') != std::string::npos) return "the session description holds a NUL character";
  bool origin = false, session = false, timing = false;
  std::istringstream in(sdp);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // getline cuts at the line feed only, so CRLF text leaves a carriage return here; both line
    // endings are accepted. Blank lines are skipped but still counted, which keeps the number in a
    // message equal to the line in the page's text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.size() < 2 || line[1] != '=' || !std::islower(static_cast<unsigned char>(line[0])))
      return "line " + std::to_string(number) + " is not <letter>=<value>";
    if (line[0] == 'o') origin = true;
    if (line[0] == 's') session = true;
    if (line[0] == 't') timing = true;
    if (line[0] == 'm') {
      // "m=audio 9 UDP/TLS/RTP/SAVPF 111" gives exactly four fields: kind, port, protocol and one
      // format, the least a media line can hold.
      auto fields = split(line.substr(2), ' ');
      if (fields.size() < 4) return "line " + std::to_string(number) + " is not a media line";
      // A port may carry a count, as in "5000/2"; only the part before the slash is checked.
      // Without a slash, find gives npos and substr keeps the whole field.
      const std::string port = fields[1].substr(0, fields[1].find('/'));
      // is_digits has to run before std::stoi. A port of 99999 passes the digit test and is
      // refused by the range.
      if (!is_digits(port, 5) || std::stoi(port) > 65535) return "line " + std::to_string(number) + " has a bad port";
    }
  }
  if (!origin || !session || !timing) return "the session description lacks its o=, s= or t= line";
  return std::nullopt;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// One transport carries a whole bundle, and its packets find their codec by
// payload type alone: a number that means two codecs there (as a forwarding
// unit's renegotiation may offer) would decode one stream as another and
// drop it without a word. Refused, as a browser refuses it.
std::optional<std::string> bundle_collision(const GstSDPMessage* message) {
  // The mids that BUNDLE groups name: "BUNDLE 0 1" adds "0" and "1", while groups of other kinds
  // are passed over.
  std::vector<std::string> bundled;
  for (guint i = 0; i < gst_sdp_message_attributes_len(message); ++i) {
    const GstSDPAttribute* attribute = gst_sdp_message_get_attribute(message, i);
    if (!attribute->key || std::string(attribute->key) != "group" || !attribute->value) continue;
    auto fields = split(attribute->value, ' ');
    if (fields.empty() || fields[0] != "BUNDLE") continue;
    bundled.insert(bundled.end(), fields.begin() + 1, fields.end());
  }
  std::map<std::string, std::pair<std::string, std::string>> codecs;  // payload type -> codec, mid
  for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
    const GstSDPMedia* media = gst_sdp_message_get_media(message, i);
    const char* mid = gst_sdp_media_get_attribute_val(media, "mid");
    // Port 0 normally marks a rejected section, which cannot collide with anything. A bundle-only
    // section also has port 0 but is in use on the bundle's transport, so it stays in the check.
    if (gst_sdp_media_get_port(media) == 0 && !gst_sdp_media_get_attribute_val(media, "bundle-only")) continue;
    // The null test must come before the search, which compares each string with `mid`.
    if (!mid || std::find(bundled.begin(), bundled.end(), mid) == bundled.end()) continue;
    for (guint a = 0; a < gst_sdp_media_attributes_len(media); ++a) {
      const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, a);
      if (!attribute->key || std::string(attribute->key) != "rtpmap" || !attribute->value) continue;
      const std::string value = attribute->value;
      // An rtpmap value is "<payload type> <codec>/<rate>[/<channels>]": "111 opus/48000/2" splits
      // into type "111" and codec "opus/48000/2".
      const auto space = value.find(' ');
      if (space == std::string::npos) continue;
      const std::string type = value.substr(0, space);
      // Name and clock rate: peers write Opus's channel count or leave it out ("opus/48000" beside
      // "OPUS/48000/2"), and one codec so written twice is no collision.
      std::string codec = lower(value.substr(space + 1));
      // For "opus/48000/2" the first slash is at 4 and the second at 10, leaving "opus/48000".
      // With no second slash the text stays whole.
      if (const auto rate = codec.find('/'); rate != std::string::npos)
        codec = codec.substr(0, codec.find('/', rate + 1));
      // try_emplace leaves an existing entry alone, so the first section to use a number fixes its
      // codec. Repeating 96 as "vp8/90000" is fine; 96 as "h264/90000" in a later section is
      // refused, with both sections named.
      auto [known, added] = codecs.try_emplace(type, codec, mid);
      if (!added && known->second.first != codec)
        return "payload type " + type + " is " + known->second.first + " in section " + known->second.second + " and " +
               codec + " in section " + mid + " of one bundle";
    }
  }
  return std::nullopt;
}

}  // namespace

// Rejected sections stay in the list: a section's position is its media line index, and leaving
// one out would shift the index of those after it.
std::vector<MediaSection> sections_of(const GstSDPMessage* message) {
  std::vector<MediaSection> sections;
  for (guint i = 0; i < gst_sdp_message_medias_len(message); ++i) {
    const GstSDPMedia* media = gst_sdp_message_get_media(message, i);
    MediaSection section;
    section.media = gst_sdp_media_get_media(media) ? gst_sdp_media_get_media(media) : "";
    const char* mid = gst_sdp_media_get_attribute_val(media, "mid");
    section.mid = mid ? mid : "";
    section.rejected = gst_sdp_media_get_port(media) == 0;
    sections.push_back(std::move(section));
  }
  return sections;
}

Result<CheckedSdp> check_sdp(const std::string& sdp) {
  if (auto error = line_error(sdp)) return refused(*error);
  GstSDPMessage* raw = nullptr;
  if (gst_sdp_message_new(&raw) != GST_SDP_OK) return refused("out of memory");
  GstSdpMessagePtr message(raw);
  // line_error has already capped the size at 256 KiB, so the cast to guint cannot cut it short.
  if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(sdp.data()), static_cast<guint>(sdp.size()),
                                   message.get()) != GST_SDP_OK)
    return refused("the session description cannot be parsed");

  std::vector<MediaSection> sections = sections_of(message.get());
  for (guint i = 0; i < sections.size(); ++i) {
    const GstSDPMedia* media = gst_sdp_message_get_media(message.get(), i);
    const std::string& kind = sections[i].media;
    // The kind is checked before the rejected sections are skipped, so an unknown kind is refused
    // even at port 0.
    if (kind != "audio" && kind != "video" && kind != "application")
      return refused("media section " + std::to_string(i) + " is of an unknown kind");
    // A rejected section carries no media, so it needs no ICE credentials or fingerprint.
    if (sections[i].rejected) continue;
    if (!has_attribute(message.get(), media, "ice-ufrag") || !has_attribute(message.get(), media, "ice-pwd"))
      return refused("media section " + std::to_string(i) + " has no ICE user fragment and password");
    if (!has_attribute(message.get(), media, "fingerprint"))
      return refused("media section " + std::to_string(i) + " has no DTLS fingerprint");
  }
  if (auto collision = bundle_collision(message.get())) return refused(*collision);
  return CheckedSdp{std::move(message), std::move(sections)};
}

Result<std::string> check_candidate(const std::string& candidate) {
  std::string line = candidate;
  // Only a leading "a=" and trailing line ends are taken off. A carriage return or line feed
  // further in is caught by the control character check, so the answer is always a single line.
  if (line.rfind("a=", 0) == 0) line.erase(0, 2);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.size() > 1024) return refused("the candidate is too long");
  if (line.rfind("candidate:", 0) != 0) return refused("not a candidate line: " + candidate);
  if (std::any_of(line.begin(), line.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
    return refused("the candidate holds control characters");

  // "candidate:" is 10 characters long, so field 0 is the foundation, and the type stands at index
  // 7.
  const auto fields = split(line.substr(10), ' ');
  // foundation component transport priority address port "typ" type
  if (fields.size() < 8) return refused("the candidate has too few fields: " + candidate);
  const auto ice_char = [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '/'; };
  if (fields[0].size() > 32 || !std::all_of(fields[0].begin(), fields[0].end(), ice_char))
    return refused("the candidate's foundation is malformed");
  if (!is_digits(fields[1], 3) || std::stoi(fields[1]) < 1 || std::stoi(fields[1]) > 256)
    return refused("the candidate's component is malformed");
  // Ten digits can exceed 32 bits, hence stoull: 4294967295 is accepted and 4294967296 refused.
  if (!is_digits(fields[3], 10) || std::stoull(fields[3]) > 0xffffffffULL)
    return refused("the candidate's priority is malformed");
  if (!is_digits(fields[5], 5) || std::stoi(fields[5]) > 65535) return refused("the candidate's port is malformed");
  if (fields[6] != "typ") return refused("the candidate has no type");
  static const char* const kTypes[] = {"host", "srflx", "prflx", "relay"};
  // Fields after the type, such as a related address, are not looked at and stay in the returned
  // line.
  if (std::none_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return fields[7] == t; }))
    return refused("the candidate's type is unknown: " + fields[7]);
  return line;
}

Result<int> candidate_mline(const RemoteCandidate& candidate, const std::vector<MediaSection>& sections) {
  // An empty mid is what a peer without mids sends: the line index counts then.
  if (candidate.mid && !candidate.mid->empty()) {
    // A mid that matches no section is refused even when the candidate also has a line index;
    // there is no falling back to the index.
    for (std::size_t i = 0; i < sections.size(); ++i)
      if (sections[i].mid == *candidate.mid) return static_cast<int>(i);
    return refused("no media section has the candidate's mid " + *candidate.mid);
  }
  if (!candidate.mline) return Failure{"TypeError", "a candidate needs sdpMid or sdpMLineIndex"};
  // With two sections, 0 and 1 pass. With an empty list, every index is refused.
  if (*candidate.mline < 0 || *candidate.mline >= static_cast<int>(sections.size()))
    return refused("no media section has the candidate's line index " + std::to_string(*candidate.mline));
  return *candidate.mline;
}

}  // namespace shell::rtc
