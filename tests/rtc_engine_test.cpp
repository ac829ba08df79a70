// Two engine connections in one process, with the test tone and picture:
// negotiation, trickle ICE, media both ways, refusals of malformed input,
// and closing in the middle of a negotiation.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "shell/extensions/rtc/capture.h"
#include "shell/extensions/rtc/peer.h"
#include "tests/command_call.h"
#include "tests/rtc_network.h"
#include "tests/thread_count.h"

namespace {

using halvoren::testing::drive_main_context;
using halvoren::testing::has_non_loopback_address;
using halvoren::testing::OwnMainContext;
using halvoren::testing::thread_count;
using shell::rtc::Description;
using shell::rtc::Failure;
using shell::rtc::LocalCandidate;
using shell::rtc::MediaKind;
using shell::rtc::Peer;
using shell::rtc::PeerConfig;
using shell::rtc::PeerEvents;
using shell::rtc::RemoteCandidate;
using shell::rtc::Result;
using shell::rtc::Status;
using json = nlohmann::json;

// Generous: only catches a hang.
constexpr auto kLimit = std::chrono::seconds(30);

template <typename T>
::testing::AssertionResult succeeded(const Result<T>& result) {
  if (result) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << result.failure().name << ": " << result.failure().message;
}

template <typename T>
T wait_for(std::function<void(std::function<void(T)>)> start) {
  std::optional<T> slot;
  start([&slot](T value) { slot.emplace(std::move(value)); });
  EXPECT_TRUE(drive_main_context([&] { return slot.has_value(); }, kLimit)) << "no answer";
  if (!slot) std::abort();
  return std::move(*slot);
}

Result<Description> make(Peer& peer, bool offer) {
  return wait_for<Result<Description>>(
      [&](auto done) { offer ? peer.create_offer(std::move(done)) : peer.create_answer(std::move(done)); });
}

Status apply(Peer& peer, bool local, const Description& description) {
  return wait_for<Status>([&](auto done) {
    local ? peer.set_local_description(description, std::move(done))
          : peer.set_remote_description(description, std::move(done));
  });
}

Status add_candidate(Peer& peer, const RemoteCandidate& candidate) {
  return wait_for<Status>([&](auto done) { peer.add_ice_candidate(candidate, std::move(done)); });
}

json stats(Peer& peer) {
  auto result = wait_for<Result<json>>([&](auto done) { peer.get_stats(std::move(done)); });
  EXPECT_TRUE(result) << (result ? "" : result.failure().message);
  return result ? result.value() : json::array();
}

// One side of a call: its connection, and the candidates the other side
// found before this one had a remote description (trickled on as the page
// would, once it has).
struct Side {
  std::unique_ptr<Peer> peer;
  Side* other = nullptr;
  std::deque<LocalCandidate> early;
  bool remote_set = false;
  std::string connection = "new";
  int tracks = 0;
  double loudest = 0;  // of the remote audio levels reported
  std::vector<std::string> refused;

  void take(const LocalCandidate& candidate) {
    if (!remote_set) return early.push_back(candidate);
    peer->add_ice_candidate({candidate.candidate, candidate.mid, candidate.mline}, [this](Status status) {
      if (status) refused.push_back(status->message);
    });
  }
  void remote_ready() {
    remote_set = true;
    while (!early.empty()) {
      take(early.front());
      early.pop_front();
    }
  }
};

std::unique_ptr<Peer> make_peer(Side& side) {
  PeerEvents events;
  events.candidate = [&side](const std::optional<LocalCandidate>& found) {
    if (found) side.other->take(*found);
  };
  events.connection_state = [&side](const std::string& state) { side.connection = state; };
  events.track = [&side](const shell::rtc::TrackInfo&) { ++side.tracks; };
  events.level = [&side](const std::string& track, double rms) {
    EXPECT_EQ(track.rfind("remote-audio-", 0), 0u) << track;
    side.loudest = std::max(side.loudest, rms);
  };
  auto peer = Peer::create(PeerConfig{{}, true}, std::move(events));
  EXPECT_TRUE(peer) << (peer ? "" : peer.failure().message);
  return peer ? std::move(peer.value()) : nullptr;
}

// Offers with a tone and a picture from `a`, answers with both from `b`;
// the offer is kept in `offer_sdp` when given.
void negotiate(Side& a, Side& b, std::string* offer_sdp = nullptr) {
  ASSERT_TRUE(succeeded(a.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(a.peer->add_track(MediaKind::video)));
  auto offer = make(*a.peer, true);
  ASSERT_TRUE(offer) << offer.failure().message;
  if (offer_sdp) *offer_sdp = offer.value().sdp;
  ASSERT_FALSE(apply(*a.peer, true, offer.value()));
  ASSERT_FALSE(apply(*b.peer, false, offer.value()));
  b.remote_ready();
  ASSERT_TRUE(succeeded(b.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(b.peer->add_track(MediaKind::video)));
  auto answer = make(*b.peer, false);
  ASSERT_TRUE(answer) << answer.failure().message;
  ASSERT_FALSE(apply(*b.peer, true, answer.value()));
  ASSERT_FALSE(apply(*a.peer, false, answer.value()));
  a.remote_ready();
}

const json* find_report(const json& reports, const std::string& type, const std::string& kind = {}) {
  for (const json& report : reports)
    if (report.value("type", "") == type && (kind.empty() || report.value("kind", "") == kind)) return &report;
  return nullptr;
}

bool media_flows(const json& reports) {
  for (const char* kind : {"audio", "video"}) {
    const json* in = find_report(reports, "inbound-rtp", kind);
    const json* out = find_report(reports, "outbound-rtp", kind);
    if (!in || !out || in->value("packetsReceived", 0) <= 0 || in->value("bytesReceived", 0) <= 0 ||
        out->value("packetsSent", 0) <= 0 || out->value("bytesSent", 0) <= 0)
      return false;
  }
  return true;
}

class RtcEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    a_.other = &b_;
    b_.other = &a_;
    a_.peer = make_peer(a_);
    b_.peer = make_peer(b_);
    ASSERT_TRUE(a_.peer && b_.peer);
  }

  OwnMainContext main_context_;
  Side a_, b_;
};

TEST_F(RtcEngine, TwoConnectionsNegotiateConnectAndSendToneAndPictureBothWays) {
  if (!has_non_loopback_address()) GTEST_SKIP() << "ICE needs an address on an interface other than loopback";
  negotiate(a_, b_);
  ASSERT_TRUE(drive_main_context([&] { return a_.connection == "connected" && b_.connection == "connected"; }, kLimit))
      << a_.connection << " / " << b_.connection;
  EXPECT_TRUE(a_.refused.empty() && b_.refused.empty());

  json a_stats, b_stats;
  ASSERT_TRUE(drive_main_context(
      [&] {
        a_stats = stats(*a_.peer);
        b_stats = stats(*b_.peer);
        return media_flows(a_stats) && media_flows(b_stats);
      },
      kLimit))
      << a_stats.dump(1) << "\n"
      << b_stats.dump(1);
  // A remote track is announced when its first packets leave the jitter buffer.
  EXPECT_TRUE(drive_main_context([&] { return a_.tracks == 2 && b_.tracks == 2; }, kLimit))
      << a_.tracks << " / " << b_.tracks;

  for (const json* reports : {&a_stats, &b_stats}) {
    const json* pair = find_report(*reports, "candidate-pair");
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->value("state", ""), "succeeded");
    const json* local = find_report(*reports, "local-candidate");
    ASSERT_TRUE(local);
    EXPECT_EQ(local->value("id", ""), pair->value("localCandidateId", "-"));
    EXPECT_EQ(local->value("candidateType", ""), "host");
    EXPECT_EQ(find_report(*reports, "remote-candidate")->value("id", ""), pair->value("remoteCandidateId", "-"));
  }
  for (const auto& t : a_.peer->transceivers()) EXPECT_TRUE(t.mid.has_value());

  // The remote tone is heard (or measured, where no sound output opens),
  // and deafening silences playback, not the measurement.
  a_.peer->set_playback_muted(true);
  a_.loudest = b_.loudest = 0;
  EXPECT_TRUE(drive_main_context([&] { return a_.loudest > 0.1 && b_.loudest > 0.1; }, kLimit))
      << a_.loudest << " / " << b_.loudest;
}

// The mids of an SDP's media sections, in order.
std::vector<std::string> section_mids(const std::string& sdp) {
  std::vector<std::string> mids;
  std::size_t at = 0;
  while ((at = sdp.find("a=mid:", at)) != std::string::npos) {
    at += 6;
    mids.push_back(sdp.substr(at, sdp.find_first_of("\r\n", at) - at));
  }
  return mids;
}

// A peer told which mid carries which track (a forwarding server, say) needs
// the mids of our own offer before any answer arrives.
TEST_F(RtcEngine, AnAppliedOwnOfferNamesEachTransceiversMidBeforeTheAnswer) {
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::video)));
  auto offer = make(*a_.peer, true);
  ASSERT_TRUE(offer) << offer.failure().message;
  ASSERT_FALSE(apply(*a_.peer, true, offer.value()));

  const auto mids = section_mids(offer.value().sdp);
  const auto transceivers = a_.peer->transceivers();
  ASSERT_EQ(transceivers.size(), 2u);
  ASSERT_EQ(mids.size(), 2u) << offer.value().sdp;
  for (std::size_t i = 0; i < transceivers.size(); ++i) EXPECT_EQ(transceivers[i].mid.value_or("(none)"), mids[i]);
}

// Peers that read port 0 as a section turned down (werift, so the meeting
// forwarding unit) must still get the camera: every section of a bundled
// offer has a port, none is bundle-only, and the group names them all.
TEST_F(RtcEngine, AnOfferGivesEveryBundledSectionAPort) {
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::video)));
  for (int round = 0; round < 2; ++round) {
    auto offer = make(*a_.peer, true);
    ASSERT_TRUE(offer) << offer.failure().message;
    const std::string& sdp = offer.value().sdp;
    EXPECT_EQ(sdp.find("a=bundle-only"), std::string::npos) << sdp;
    EXPECT_EQ(sdp.find("m=video 0 "), std::string::npos) << sdp;
    EXPECT_EQ(sdp.find("m=audio 0 "), std::string::npos) << sdp;
    EXPECT_NE(sdp.find("a=group:BUNDLE audio0 video1"), std::string::npos) << sdp;
    // Set as made, as the page does; the next offer is a renegotiation's.
    ASSERT_FALSE(apply(*a_.peer, true, offer.value()));
    if (round == 0) {
      ASSERT_FALSE(apply(*b_.peer, false, offer.value()));
      auto answer = make(*b_.peer, false);
      ASSERT_TRUE(answer) << answer.failure().message;
      ASSERT_FALSE(apply(*b_.peer, true, answer.value()));
      ASSERT_FALSE(apply(*a_.peer, false, answer.value()));
    }
  }
}

// One codec written with and without its channel count ("OPUS/48000" beside
// "OPUS/48000/2", as our own offer of two microphones, or a forwarding unit's
// renegotiation, writes it) keeps its one payload type in a bundle.
TEST_F(RtcEngine, ABundleMayNameOneCodecWithAndWithoutItsChannelCount) {
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::audio)));
  auto offer = make(*a_.peer, true);
  ASSERT_TRUE(offer) << offer.failure().message;
  const Status applied = apply(*b_.peer, false, offer.value());
  EXPECT_FALSE(applied) << applied->message << "\n" << offer.value().sdp;
}

// The page keys its transceivers by kind (a meeting names "mic" and "cam"
// by them): each is of its own kind from the start, not once negotiated.
TEST_F(RtcEngine, TransceiversTellTheirKindBeforeNegotiation) {
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(a_.peer->add_transceiver(MediaKind::video, shell::rtc::Direction::sendonly, true)));
  ASSERT_TRUE(succeeded(a_.peer->add_transceiver(MediaKind::video, shell::rtc::Direction::recvonly, false)));
  const auto listed = a_.peer->transceivers();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0].kind, MediaKind::audio);
  EXPECT_EQ(listed[1].kind, MediaKind::video);
  EXPECT_EQ(listed[2].kind, MediaKind::video);
}

std::string without_lines(std::string sdp, const std::string& prefix) {
  std::string out;
  std::size_t start = 0;
  while (start < sdp.size()) {
    std::size_t end = sdp.find('\n', start);
    end = end == std::string::npos ? sdp.size() : end + 1;
    if (sdp.compare(start, prefix.size(), prefix) != 0) out += sdp.substr(start, end - start);
    start = end;
  }
  return out;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct BadDescription {
  const char* name;
  std::function<Description(const std::string& offer)> make;
  const char* error;
};

TEST_F(RtcEngine, MalformedRemoteDescriptionsAreRefusedAndTheConnectionGoesOn) {
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::video)));
  auto offer = make(*a_.peer, true);
  ASSERT_TRUE(succeeded(offer));
  const std::string sdp = offer.value().sdp;

  const BadDescription cases[] = {
      {"empty",
       [](const std::string&) {
         return Description{"offer", ""};
       },
       "OperationError"},
      {"not SDP",
       [](const std::string&) {
         return Description{"offer", "hello\r\nworld\r\n"};
       },
       "OperationError"},
      {"no o= line",
       [](const std::string& o) {
         return Description{"offer", without_lines(o, "o=")};
       },
       "OperationError"},
      {"no ICE credentials",
       [](const std::string& o) {
         return Description{"offer", without_lines(o, "a=ice-ufrag")};
       },
       "OperationError"},
      {"no fingerprint",
       [](const std::string& o) {
         return Description{"offer", without_lines(o, "a=fingerprint")};
       },
       "OperationError"},
      {"media line port",
       [](const std::string& o) {
         return Description{"offer", replaced(o, "m=audio 9", "m=audio x")};
       },
       "OperationError"},
      {"unknown media",
       [](const std::string& o) {
         return Description{"offer", replaced(o, "m=audio", "m=smell")};
       },
       "OperationError"},
      {"NUL inside",
       [](const std::string& o) {
         return Description{"offer", replaced(o, "s=", std::string("s=\0", 3))};
       },
       "OperationError"},
      {"huge",
       [](const std::string& o) {
         return Description{"offer", o + std::string(300 * 1024, 'a')};
       },
       "OperationError"},
      // One transport, one payload type for two codecs: a stream would
      // be decoded as the other kind and dropped without a word.
      {"payload type of two codecs in one bundle",
       [](const std::string& o) {
         return Description{"offer",
                            replaced(replaced(o, "m=video 9 UDP/TLS/RTP/SAVPF 96", "m=video 9 UDP/TLS/RTP/SAVPF 111"),
                                     "a=rtpmap:96 VP8/90000", "a=rtpmap:111 VP8/90000")};
       },
       "OperationError"},
      {"unknown type",
       [](const std::string& o) {
         return Description{"bogus", o};
       },
       "TypeError"},
      {"rollback",
       [](const std::string& o) {
         return Description{"rollback", o};
       },
       "OperationError"},
      // Well formed, but an answer to nothing: webrtcbin itself refuses it.
      {"answer without offer",
       [](const std::string& o) {
         return Description{"answer", o};
       },
       "OperationError"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    Status status = apply(*b_.peer, false, bad.make(sdp));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->name, bad.error) << status->message;
  }
  EXPECT_FALSE(apply(*b_.peer, false, offer.value())) << "the connection still takes a good offer";
}

struct BadCandidate {
  const char* name;
  RemoteCandidate candidate;
  const char* error;
};

TEST_F(RtcEngine, MalformedCandidatesAreRefusedAndGoodOnesTaken) {
  const RemoteCandidate good{"candidate:1 1 UDP 2015363327 192.0.2.77 40000 typ host", "audio0", std::nullopt};
  Status early = add_candidate(*b_.peer, good);
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ(early->name, "InvalidStateError") << "before any remote description";

  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::audio)));
  auto offer = make(*a_.peer, true);
  ASSERT_TRUE(succeeded(offer));
  ASSERT_FALSE(apply(*b_.peer, false, offer.value()));

  const std::string host = "candidate:1 1 UDP 2015363327 192.0.2.77 40000 typ ";
  const BadCandidate cases[] = {
      {"not a candidate", {"hello", "audio0", 0}, "OperationError"},
      {"prefix only", {"candidate:", "audio0", 0}, "OperationError"},
      {"no type", {"candidate:1 1 UDP 2015363327 192.0.2.77 40000", "audio0", 0}, "OperationError"},
      {"unknown type", {host + "wormhole", "audio0", 0}, "OperationError"},
      {"port too large", {"candidate:1 1 UDP 2015363327 192.0.2.77 70000 typ host", "audio0", 0}, "OperationError"},
      {"priority not a number", {"candidate:1 1 UDP high 192.0.2.77 40000 typ host", "audio0", 0}, "OperationError"},
      {"control character", {host + "host\x01", "audio0", 0}, "OperationError"},
      {"unknown mid", {host + "host", "nowhere", std::nullopt}, "OperationError"},
      {"line index out of range", {host + "host", std::nullopt, 9}, "OperationError"},
      {"neither mid nor index", {host + "host", std::nullopt, std::nullopt}, "TypeError"},
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    Status status = add_candidate(*b_.peer, bad.candidate);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->name, bad.error) << status->message;
  }
  const RemoteCandidate accepted[] = {
      good,
      {"a=" + host + "srflx raddr 10.0.0.1 rport 5000", std::nullopt, 0},
      {host + "host", "", 0},            // an empty mid: the index counts
      {"", std::nullopt, std::nullopt},  // the end of the candidates
  };
  for (const auto& candidate : accepted) EXPECT_FALSE(add_candidate(*b_.peer, candidate)) << candidate.candidate;
}

// The media sections of an SDP, each as its lines from "m=" on.
std::vector<std::string> media_sections(const std::string& sdp) {
  std::vector<std::string> sections;
  std::size_t at = sdp.find("m=");
  while (at != std::string::npos) {
    const std::size_t next = sdp.find("\nm=", at);
    sections.push_back(sdp.substr(at, next == std::string::npos ? std::string::npos : next + 1 - at));
    at = next == std::string::npos ? next : next + 1;
  }
  return sections;
}

// The streams (a=ssrc) a media section names.
std::set<unsigned long> ssrcs_of(const std::string& section) {
  std::set<unsigned long> ssrcs;
  for (std::size_t at = section.find("a=ssrc:"); at != std::string::npos; at = section.find("a=ssrc:", at + 1))
    ssrcs.insert(std::stoul(section.substr(at + 7)));
  return ssrcs;
}

// How a sending section gets its media: the test tone and picture, or a
// captured track's feed, on a sendrecv transceiver (a call) or a send-only
// one (a meeting publishing).
struct SenderCase {
  const char* name;
  bool captured;
  bool send_only;
};

// An offer made the moment the tracks are added is the offer made later:
// each sending section names its stream (peers that route by signalled
// stream only, werift so the meeting forwarding unit, drop one it does
// not) and Opus its two channels (a browser turns down "OPUS/48000").
TEST(RtcOffer, EveryOfferNamesEachSendersStreamAndCodecInFull) {
  OwnMainContext main_context;
  shell::rtc::CaptureRequest microphone, camera;
  camera.kind = MediaKind::video;
  auto voice = shell::rtc::LocalTrack::open(microphone, true, {});
  auto picture = shell::rtc::LocalTrack::open(camera, true, {});
  ASSERT_TRUE(succeeded(voice));
  ASSERT_TRUE(succeeded(picture));
  const SenderCase cases[] = {
      {"test media, sendrecv", false, false},
      {"captured, sendrecv", true, false},
      {"captured, send-only", true, true},
  };
  constexpr int kRounds = 12;
  for (const SenderCase& c : cases) {
    for (int round = 0; round < kRounds; ++round) {
      SCOPED_TRACE(std::string(c.name) + ", round " + std::to_string(round));
      Side side;
      side.other = &side;
      side.peer = make_peer(side);
      ASSERT_TRUE(side.peer);
      for (auto* track : {&voice.value(), &picture.value()}) {
        const MediaKind kind = (*track)->kind();
        auto feed = c.captured ? (*track)->feed() : nullptr;
        ASSERT_TRUE(succeeded(c.send_only
                                  ? side.peer->add_transceiver(kind, shell::rtc::Direction::sendonly, true, feed)
                                  : side.peer->add_track(kind, feed)));
      }
      auto offer = make(*side.peer, true);
      ASSERT_TRUE(succeeded(offer));
      const std::string& sdp = offer.value().sdp;
      const auto sections = media_sections(sdp);
      ASSERT_EQ(sections.size(), 2u) << sdp;
      const auto audio = ssrcs_of(sections[0]), video = ssrcs_of(sections[1]);
      EXPECT_EQ(audio.size(), 1u) << "the microphone's stream\n" << sdp;
      EXPECT_EQ(video.size(), 1u) << "the camera's stream\n" << sdp;
      if (!audio.empty() && !video.empty()) {
        EXPECT_NE(*audio.begin(), *video.begin());
      }
      EXPECT_NE(sections[0].find("a=rtpmap:111 OPUS/48000/2\r\n"), std::string::npos) << sdp;
      EXPECT_NE(sections[1].find("a=rtpmap:96 VP8/90000\r\n"), std::string::npos) << sdp;
      side.peer->close();
    }
  }
  voice.value()->stop();
  picture.value()->stop();
}

// The stream an offer names is the one that arrives.
TEST_F(RtcEngine, TheStreamsAnOfferNamesAreTheOnesThatArrive) {
  if (!has_non_loopback_address()) GTEST_SKIP() << "ICE needs an address on an interface other than loopback";
  std::string offer;
  negotiate(a_, b_, &offer);
  std::set<unsigned long> named;
  for (const auto& section : media_sections(offer)) named.merge(ssrcs_of(section));
  std::set<unsigned long> arrived;
  json reports;
  ASSERT_TRUE(drive_main_context(
      [&] {
        arrived.clear();
        reports = stats(*b_.peer);
        for (const json& report : reports)
          if (report.value("type", "") == "inbound-rtp" && report.value("packetsReceived", 0) > 0)
            arrived.insert(report.value("ssrc", 0ul));
        return arrived.size() == 2;
      },
      kLimit))
      << reports.dump(1);
  EXPECT_EQ(arrived, named) << offer;
}

// Closing while an answer is being made and candidates are being checked
// stops every pipeline, answers what was pending, and leaves no thread.
TEST_F(RtcEngine, ClosingMidNegotiationLeavesNoPipelineOrThread) {
  // GStreamer starts a few threads of its own once (the system clock's):
  // one full connection first, then count.
  a_.peer->close();
  b_.peer->close();
  const auto settle = [] {
    g_thread_pool_stop_unused_threads();
    drive_main_context([] { return false; }, std::chrono::milliseconds(50));
  };
  settle();
  const int before = thread_count();

  a_.peer = make_peer(a_);
  b_.peer = make_peer(b_);
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(a_.peer->add_track(MediaKind::video)));
  auto offer = make(*a_.peer, true);
  ASSERT_TRUE(succeeded(offer));
  ASSERT_FALSE(apply(*a_.peer, true, offer.value()));
  ASSERT_FALSE(apply(*b_.peer, false, offer.value()));
  b_.remote_ready();
  ASSERT_TRUE(succeeded(b_.peer->add_track(MediaKind::video)));
  EXPECT_GT(thread_count(), before);

  GWeakRef webrtc_a, webrtc_b;
  g_weak_ref_init(&webrtc_a, a_.peer->element());
  g_weak_ref_init(&webrtc_b, b_.peer->element());
  std::optional<Result<Description>> answer;
  b_.peer->create_answer([&answer](Result<Description> made) { answer.emplace(std::move(made)); });
  b_.peer->close();
  a_.peer->close();

  ASSERT_TRUE(drive_main_context([&] { return answer.has_value(); }, kLimit));
  ASSERT_FALSE(*answer);
  EXPECT_EQ(answer->failure().name, "InvalidStateError");
  EXPECT_EQ(g_weak_ref_get(&webrtc_a), nullptr);
  EXPECT_EQ(g_weak_ref_get(&webrtc_b), nullptr);
  g_weak_ref_clear(&webrtc_a);
  g_weak_ref_clear(&webrtc_b);
  EXPECT_EQ(a_.peer->connection_state(), "closed");
  EXPECT_FALSE(a_.peer->add_track(MediaKind::audio));

  int after = 0;
  EXPECT_TRUE(drive_main_context(
      [&] {
        settle();
        after = thread_count();
        return after <= before;
      },
      kLimit))
      << before << " threads before, " << after << " after";
}

}  // namespace
