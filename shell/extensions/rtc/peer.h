// One WebRTC peer connection: a pipeline holding one webrtcbin (bundle
// policy max-bundle, Opus and VP8, trickle ICE) and the senders and
// receivers attached to it.
//
// Every method is called on the main loop, and every callback (the events
// and each operation's `done`) runs there too, never on GStreamer's
// threads. Each `done` runs exactly once and always after the call
// returns; once the connection is closed, pending ones answer
// InvalidStateError. close() (and the destructor) stops the pipeline and
// joins its threads before it returns.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/extensions/rtc/ice_servers.h"
#include "shell/extensions/rtc/types.h"
#include "shell/gobject_ptr.h"

typedef struct _GstElement GstElement;
typedef struct _GstDevice GstDevice;

namespace shell::rtc {

class MediaFeed;

struct PeerEvents {
  // A local candidate, as found; nothing once gathering is complete.
  std::function<void(const std::optional<LocalCandidate>&)> candidate;
  std::function<void(const std::string&)> connection_state;      // "new", "connecting", "connected", ...
  std::function<void(const std::string&)> ice_connection_state;  // "new", "checking", "connected", ...
  std::function<void(const std::string&)> signaling_state;       // "stable", "have-local-offer", ...
  std::function<void(const TrackInfo&)> track;
  std::function<void()> negotiation_needed;
  // A remote audio track's loudest channel RMS (0..1), every 200 ms.
  std::function<void(const std::string& track, double rms)> level;
  // The pipeline failed (an element's error message, already logged).
  std::function<void(const std::string&)> error;
};

struct PeerConfig {
  IceConfig ice;
  // Senders use the test tone and picture; without it a track needs a
  // capture device.
  bool test_media = false;
};

class Peer {
 public:
  static Result<std::unique_ptr<Peer>> create(const PeerConfig& config, PeerEvents events);
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  void create_offer(std::function<void(Result<Description>)> done);
  void create_answer(std::function<void(Result<Description>)> done);
  void set_local_description(const Description& description, std::function<void(Status)> done);
  void set_remote_description(const Description& description, std::function<void(Status)> done);
  void add_ice_candidate(const RemoteCandidate& candidate, std::function<void(Status)> done);

  // Adds a sending track of `kind`, on a transceiver the remote offer made
  // and nothing sends on yet when there is one (as the browser's addTrack).
  // The track is `feed` (a capture track's media) when given, else the
  // test tone or picture when the connection has test media.
  Result<TransceiverInfo> add_track(MediaKind kind, std::shared_ptr<MediaFeed> feed = nullptr);
  // A new transceiver; with `with_track` (or a `feed`) a local track sends on it.
  Result<TransceiverInfo> add_transceiver(MediaKind kind, Direction direction, bool with_track,
                                          std::shared_ptr<MediaFeed> feed = nullptr);
  // A disabled track sends silence or black frames.
  Status set_track_enabled(int transceiver, bool enabled);
  std::vector<TransceiverInfo> transceivers() const;
  // Deafens or undeafens: remote audio is played or silenced (its level is
  // still reported).
  void set_playback_muted(bool muted);
  // Plays remote audio on the playback device `output` (from find_output),
  // or with null on the desktop's default output: what plays now moves
  // over, and streams that arrive later play there too.
  void set_playback_output(GstDevice* output);

  // A stream of the VP8 frames of the remote video track `track` (see
  // frame_stream.h), starting at a key frame; it ends when the connection
  // closes. NotFoundError for a track that is not a remote video one.
  Result<GObjectPtr<GInputStream>> open_video(const std::string& track);

  // The browser's report list: inbound-rtp and outbound-rtp per stream,
  // and the selected candidate pair with its two candidates.
  void get_stats(std::function<void(Result<nlohmann::json>)> done);

  void close();
  bool closed() const;
  const std::string& connection_state() const;
  const std::string& ice_connection_state() const;
  const std::string& signaling_state() const;

  // The webrtcbin, for tests that watch its lifetime; null once closed.
  GstElement* element() const;

  // Defined with the engine; made by create() alone.
  struct Core;
  explicit Peer(std::shared_ptr<Core> core);

 private:
  void set_description(bool local, const Description& description, std::function<void(Status)> done);
  void create_description(bool offer, std::function<void(Result<Description>)> done);
  Result<TransceiverInfo> attach_source(MediaKind kind, Direction direction, std::optional<int> reuse,
                                        std::shared_ptr<MediaFeed> feed);

  std::shared_ptr<Core> core_;
};

}  // namespace shell::rtc
