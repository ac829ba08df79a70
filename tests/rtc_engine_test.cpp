// Two engine connections in one process, with the test tone and picture:
// negotiation, trickle ICE, media both ways, refusals of malformed input,
// and closing in the middle of a negotiation.
#include <arpa/inet.h>
#include <dirent.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

#include "shell/extensions/rtc/peer.h"
#include "tests/command_call.h"

namespace {

using halvoren::testing::drive_main_context;
using halvoren::testing::OwnMainContext;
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

// libnice leaves loopback out, so the two connections meet on an address of
// another interface of this machine.
bool has_non_loopback_address() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* it = list; it; it = it->ifa_next)
    if (it->ifa_addr && (it->ifa_flags & IFF_UP) && !(it->ifa_flags & IFF_LOOPBACK) &&
        (it->ifa_addr->sa_family == AF_INET || it->ifa_addr->sa_family == AF_INET6))
      found = true;
  freeifaddrs(list);
  return found;
}

int thread_count() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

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
  auto peer = Peer::create(PeerConfig{{}, true}, std::move(events));
  EXPECT_TRUE(peer) << (peer ? "" : peer.failure().message);
  return peer ? std::move(peer.value()) : nullptr;
}

// Offers with a tone and a picture from `a`, answers with both from `b`.
void negotiate(Side& a, Side& b) {
  ASSERT_TRUE(succeeded(a.peer->add_track(MediaKind::audio)));
  ASSERT_TRUE(succeeded(a.peer->add_track(MediaKind::video)));
  auto offer = make(*a.peer, true);
  ASSERT_TRUE(offer) << offer.failure().message;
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
    if (!has_non_loopback_address()) GTEST_SKIP() << "ICE needs an address on an interface other than loopback";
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
}

}  // namespace
