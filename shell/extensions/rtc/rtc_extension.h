// The "rtc" extension: the page's peer connections, each a webrtcbin
// connection of the engine (peer.h), owned by the window that made it.
//
// Commands (every one but create takes the connection's `id`):
//   create {iceServers?}                      -> {id}
//   create_offer, create_answer {id}           -> {type, sdp}
//   set_local_description, set_remote_description {id, description: {type, sdp}} -> null
//   add_ice_candidate {id, candidate: {candidate, sdpMid?, sdpMLineIndex?}} -> null
//   add_track {id, kind?, track?}             -> transceiver
//   add_transceiver {id, kind, direction, track?: bool | track id} -> transceiver
//   set_track_enabled {id, transceiver, enabled} -> null   (mute)
//   set_playback_muted {id, muted}             -> null   (deafen)
//   set_playback_device {id, device}           -> null   remote audio plays on the
//       audio output `device` (an audio_outputs id; "" the desktop's default)
//   get_transceivers {id}                      -> [transceiver]
//   get_stats {id}                             -> [report]
//   close {id}                                 -> null
// and the window's own media (no connection id):
//   enumerate_devices {}                       -> [{deviceId, kind, label, groupId}]
//   audio_outputs {}                           -> [{deviceId, label, isDefault}]
//   get_user_media {audio?, video?}            -> [{id, kind, label, deviceId}]
//       each false, true or {deviceId?, exact?, width?, height?, frameRate?}
//   stop_track {track}                         -> null
// and the pictures, as streams of VP8 frames (frame_stream.h) read by
// invokeStream, to the window that owns the track only:
//   open_video {id, track}    a remote video track of the connection `id`
//   open_video {track}        the window's own camera track (its preview)
// A `track` given to add_track or add_transceiver is a get_user_media id;
// without one a track is the test media (below).
// A transceiver is {index, kind, direction, mid (null until negotiated),
// sending}. Failures are texts "<ErrorName>: <message>", with the browser's
// error names, so the page can raise the DOMException the browser would.
//
// Events, to the owning window only, as "rtc://event" with {id, type, ...}:
//   icecandidate {candidate: {candidate, sdpMid, sdpMLineIndex} | null},
//   connectionstatechange {state}, iceconnectionstatechange {state},
//   signalingstatechange {state}, track {track: {id, kind, mid, transceiver}},
//   negotiationneeded {}, level {track, level: RMS 0..1 every 200 ms, of
//   each remote audio track}, error {message};
// and as "rtc://track" with {track, type, ...} for the window's own tracks:
//   level {level: RMS 0..1 of the last 256 samples, every 200 ms; audio},
//   ended {reason} (the device failed or went away).
//
// Devices are the desktop's (PipeWire, PulseAudio, V4L2); when the program
// runs under automation with --test-media, the test tone and picture alone.
// A window's connections and tracks go when it closes or loads a new page.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/extension.h"

namespace shell::rtc {

class RtcExtension : public Extension {
 public:
  using EventSink = std::function<void(const std::string& event, const json& payload, const std::string& label)>;
  struct Settings {
    std::optional<bool> test_media;  // empty: automation mode with --test-media
    EventSink emit;                  // empty: the application's windows
  };

  RtcExtension();
  explicit RtcExtension(Settings settings);
  ~RtcExtension() override;

  std::string name() const override { return "rtc"; }
  void register_commands(CommandRegistry& registry) override;
  void initialize(Application& app) override;
  void window_created(Application& app, Window& window) override;
  void shutdown(Application& app) override;

  // Closes every connection of the window labelled `label`.
  void close_window(const std::string& label);
  std::size_t connection_count() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell::rtc
