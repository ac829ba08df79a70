#include "shell/extensions/rtc/peer.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>

#include "shell/extensions/rtc/capture.h"
#include "shell/extensions/rtc/frame_stream.h"
#include "shell/extensions/rtc/gst_ptr.h"
#include "shell/extensions/rtc/offer_shape.h"
#include "shell/extensions/rtc/receiver.h"
#include "shell/extensions/rtc/sdp_check.h"
#include "shell/extensions/rtc/stats.h"
#include "shell/extensions/rtc/test_media.h"
#include "shell/main_thread.h"

namespace shell::rtc {

struct Sender {
  GstElement* source = nullptr;  // owned by the pipeline
  MediaKind kind = MediaKind::audio;
  std::shared_ptr<MediaFeed> feed;  // a capture track's media; none for test media
};

struct Peer::Core {
  GstPtr<GstElement> pipeline;
  GstElement* webrtc = nullptr;  // owned by the pipeline
  PeerEvents events;
  bool test_media = false;

  bool closed = false;                // main loop only
  std::atomic<bool> stopping{false};  // read by GStreamer's threads
  std::vector<gulong> handlers;
  std::string connection_state = "new";
  std::string ice_state = "new";
  std::string signaling_state = "stable";
  std::vector<MediaSection> local_sections;
  std::vector<MediaSection> remote_sections;
  bool has_remote = false;
  std::map<GstWebRTCRTPTransceiver*, Sender> senders;  // borrowed keys: the transceivers live as long as webrtcbin
  std::set<guint32> sent_streams;                      // the SSRCs our senders were given
  std::atomic<int> next_track{1};                      // counted on the streaming threads
  std::atomic<bool> playback_muted{false};
  std::mutex receivers_mutex;
  GstPtr<GstDevice> output;                                // where remote audio plays; null: the default
  std::vector<GstElement*> receivers;                      // owned by the pipeline; added on the streaming threads
  std::map<std::string, std::shared_ptr<VideoTap>> video;  // remote video tracks' frames, by track id
  std::map<unsigned, StreamOwner> received;                // the streams that arrived, by SSRC

  // Operations waiting for webrtcbin, by id: each fails at once on close.
  std::map<uint64_t, std::function<void()>> pending;
  uint64_t next_op = 1;
};

namespace {

using json = nlohmann::json;
using CorePtr = std::shared_ptr<Peer::Core>;
using WeakCore = std::weak_ptr<Peer::Core>;

Failure closed_failure() { return Failure{"InvalidStateError", "the connection is closed"}; }

const char* peer_state_name(GstWebRTCPeerConnectionState state) {
  switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW:
      return "new";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING:
      return "connecting";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED:
      return "connected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED:
      return "disconnected";
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED:
      return "failed";
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED:
      return "closed";
  }
  return "new";
}

const char* ice_state_name(GstWebRTCICEConnectionState state) {
  switch (state) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW:
      return "new";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING:
      return "checking";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED:
      return "connected";
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED:
      return "completed";
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED:
      return "failed";
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED:
      return "disconnected";
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED:
      return "closed";
  }
  return "new";
}

const char* signaling_state_name(GstWebRTCSignalingState state) {
  switch (state) {
    case GST_WEBRTC_SIGNALING_STATE_STABLE:
      return "stable";
    case GST_WEBRTC_SIGNALING_STATE_CLOSED:
      return "closed";
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER:
      return "have-local-offer";
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_OFFER:
      return "have-remote-offer";
    case GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_PRANSWER:
      return "have-local-pranswer";
    case GST_WEBRTC_SIGNALING_STATE_HAVE_REMOTE_PRANSWER:
      return "have-remote-pranswer";
  }
  return "stable";
}

GstWebRTCRTPTransceiverDirection gst_direction(Direction direction) {
  switch (direction) {
    case Direction::sendrecv:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV;
    case Direction::sendonly:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY;
    case Direction::recvonly:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY;
    case Direction::inactive:
      return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
  }
  return GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
}

Direction our_direction(GstWebRTCRTPTransceiverDirection direction) {
  switch (direction) {
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV:
      return Direction::sendrecv;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY:
      return Direction::sendonly;
    case GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY:
      return Direction::recvonly;
    default:
      return Direction::inactive;
  }
}

// Runs `task` on the main loop if the connection is still open then.
void post(const WeakCore& weak, std::function<void(Peer::Core&)> task) {
  post_to_main([weak, task = std::move(task)] {
    if (auto core = weak.lock(); core && !core->closed) task(*core);
  });
}

// Signal handlers get a weak reference of their own, freed with the handler.
template <typename Callback>
void connect(Peer::Core& core, const CorePtr& self, GObject* object, const char* signal, Callback callback) {
  auto* data = std::make_unique<WeakCore>(self).release();  // freed with the handler
  core.handlers.push_back(g_signal_connect_data(
      object, signal, G_CALLBACK(callback), data,
      [](gpointer weak, GClosure*) { std::unique_ptr<WeakCore>(static_cast<WeakCore*>(weak)); },
      static_cast<GConnectFlags>(0)));
}

WeakCore& weak_of(gpointer data) { return *static_cast<WeakCore*>(data); }

// A promise whose reply is read by `read` on the thread that gives it, and
// whose outcome reaches `done` on the main loop, exactly once: a promise
// dropped unreplied, or a connection closed meanwhile, answers
// InvalidStateError.
template <typename T>
struct Operation {
  std::function<Result<T>(const GstStructure*)> read;
  std::function<void(Result<T>)> done;
  std::atomic<bool> answered{false};
  WeakCore core;
  uint64_t id = 0;

  void finish(Result<T> outcome) {
    if (answered.exchange(true)) return;
    post_to_main([core = core, id = id, done = std::move(done), outcome = std::move(outcome)]() mutable {
      auto alive = core.lock();
      if (alive) alive->pending.erase(id);
      if (!alive || alive->closed) return done(closed_failure());
      done(std::move(outcome));
    });
  }
};

template <typename T>
GstPromisePtr make_promise(Peer::Core& core, const CorePtr& self, std::function<Result<T>(const GstStructure*)> read,
                           std::function<void(Result<T>)> done) {
  auto op = std::make_shared<Operation<T>>();
  op->read = std::move(read);
  op->done = std::move(done);
  op->core = self;
  op->id = core.next_op++;
  core.pending[op->id] = [weak = std::weak_ptr<Operation<T>>(op)] {
    if (auto live = weak.lock()) live->finish(closed_failure());
  };
  auto* holder = std::make_unique<std::shared_ptr<Operation<T>>>(op).release();  // freed with the promise
  return GstPromisePtr(gst_promise_new_with_change_func(
      [](GstPromise* promise, gpointer data) {
        auto& op = **static_cast<std::shared_ptr<Operation<T>>*>(data);
        if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED)
          return op.finish(Failure{"OperationError", "the operation was interrupted"});
        op.finish(op.read(gst_promise_get_reply(promise)));
      },
      holder,
      [](gpointer data) {
        std::unique_ptr<std::shared_ptr<Operation<T>>> owned(static_cast<std::shared_ptr<Operation<T>>*>(data));
        (*owned)->finish(closed_failure());
      }));
}

// The error a webrtcbin reply carries, if any.
std::optional<Failure> reply_error(const GstStructure* reply, const char* what) {
  if (!reply || !gst_structure_has_field(reply, "error")) return std::nullopt;
  GErrorPtr error;
  gst_structure_get(reply, "error", G_TYPE_ERROR, error.out(), nullptr);
  std::string text = std::string(what) + ": " + (error ? error.message() : "failed");
  g_warning("rtc: %s", text.c_str());
  return Failure{"OperationError", text};
}

std::optional<GstWebRTCSDPType> sdp_type(const std::string& type) {
  if (type == "offer") return GST_WEBRTC_SDP_TYPE_OFFER;
  if (type == "answer") return GST_WEBRTC_SDP_TYPE_ANSWER;
  if (type == "pranswer") return GST_WEBRTC_SDP_TYPE_PRANSWER;
  return std::nullopt;
}

std::vector<GstWebRTCRTPTransceiver*> list_transceivers(GstElement* webrtc) {
  std::vector<GstWebRTCRTPTransceiver*> out;
  GArray* raw = nullptr;
  g_signal_emit_by_name(webrtc, "get-transceivers", &raw);
  GArrayPtr array(raw);
  if (!array) return out;
  for (guint i = 0; i < array->len; ++i) out.push_back(g_array_index(array.get(), GstWebRTCRTPTransceiver*, i));
  return out;  // borrowed: webrtcbin keeps every transceiver until it goes
}

std::optional<MediaKind> transceiver_kind(GstWebRTCRTPTransceiver* transceiver) {
  GstWebRTCKind kind = GST_WEBRTC_KIND_UNKNOWN;
  g_object_get(transceiver, "kind", &kind, nullptr);
  if (kind == GST_WEBRTC_KIND_AUDIO) return MediaKind::audio;
  if (kind == GST_WEBRTC_KIND_VIDEO) return MediaKind::video;
  return std::nullopt;
}

// The media of the caps a transceiver was added with, if any.
std::optional<MediaKind> preferred_kind(GstWebRTCRTPTransceiver* transceiver) {
  GstCaps* raw = nullptr;
  g_object_get(transceiver, "codec-preferences", &raw, nullptr);
  GstCapsPtr caps(raw);
  if (!caps || gst_caps_get_size(caps.get()) == 0) return std::nullopt;
  const char* media = gst_structure_get_string(gst_caps_get_structure(caps.get(), 0), "media");
  return media ? media_kind(media) : std::nullopt;
}

// A new SSRC for one of our senders: random, as RTP wants, and never one
// another of our senders has.
guint32 new_stream(Peer::Core& core) {
  guint32 ssrc = 0;
  while (ssrc == 0 || core.sent_streams.count(ssrc)) ssrc = g_random_int();
  core.sent_streams.insert(ssrc);
  return ssrc;
}

TransceiverInfo describe(const Peer::Core& core, GstWebRTCRTPTransceiver* transceiver, int index) {
  TransceiverInfo info;
  info.index = index;
  // webrtcbin learns a transceiver's kind from negotiation: before that, the
  // track we attached, or the caps it was made with, tell it.
  std::optional<MediaKind> kind = transceiver_kind(transceiver);
  if (auto sender = core.senders.find(transceiver); !kind && sender != core.senders.end()) kind = sender->second.kind;
  if (!kind) kind = preferred_kind(transceiver);
  info.kind = kind.value_or(MediaKind::audio);
  GstWebRTCRTPTransceiverDirection direction = GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_INACTIVE;
  gchar* mid = nullptr;
  guint mline = G_MAXUINT;
  g_object_get(transceiver, "direction", &direction, "mid", &mid, "mlineindex", &mline, nullptr);
  info.direction = our_direction(direction);
  if (mid) info.mid = take_string(mid);
  // webrtcbin leaves the mid of a transceiver in our own applied offer unset; the offer's section names it,
  // and a peer that is told which mid carries which track needs it before the answer comes.
  const size_t section = mline != G_MAXUINT ? mline : static_cast<size_t>(index);
  for (const auto* sections : {&core.local_sections, &core.remote_sections}) {
    if (info.mid || section >= sections->size() || (*sections)[section].mid.empty()) continue;
    info.mid = (*sections)[section].mid;
  }
  info.sending_track = core.senders.count(transceiver) > 0;
  return info;
}

// The stream of the connection's one (bundled) ICE transport, if it exists yet.
GObjectPtr<GstWebRTCICEStream> ice_stream(GstElement* webrtc) {
  for (GstWebRTCRTPTransceiver* transceiver : list_transceivers(webrtc)) {
    GstWebRTCRTPReceiver* receiver = nullptr;
    g_object_get(transceiver, "receiver", &receiver, nullptr);
    GstPtr<GstWebRTCRTPReceiver> owned_receiver(receiver);
    if (!receiver) continue;
    GstWebRTCDTLSTransport* dtls = nullptr;
    g_object_get(receiver, "transport", &dtls, nullptr);
    GstPtr<GstWebRTCDTLSTransport> owned_dtls(dtls);
    if (!dtls) continue;
    GstWebRTCICETransport* ice = nullptr;
    g_object_get(dtls, "transport", &ice, nullptr);
    GstPtr<GstWebRTCICETransport> owned_ice(ice);
    if (!ice || !g_object_class_find_property(G_OBJECT_GET_CLASS(ice), "stream")) continue;
    GstWebRTCICEStream* stream = nullptr;
    g_object_get(ice, "stream", &stream, nullptr);
    if (stream) return GObjectPtr<GstWebRTCICEStream>(stream);
  }
  return nullptr;
}

json selected_pair(GstElement* webrtc) {
  GstWebRTCICE* raw_agent = nullptr;
  g_object_get(webrtc, "ice-agent", &raw_agent, nullptr);
  GstPtr<GstWebRTCICE> agent(raw_agent);
  auto stream = ice_stream(webrtc);
  if (!agent || !stream) return json::array();
  GstWebRTCICECandidateStats* local = nullptr;
  GstWebRTCICECandidateStats* remote = nullptr;
  if (!gst_webrtc_ice_get_selected_pair(agent.get(), stream.get(), &local, &remote)) return json::array();
  CandidateStatsPtr owned_local(local), owned_remote(remote);
  if (!local || !remote) return json::array();
  return pair_reports(to_candidate(*local), to_candidate(*remote));
}

void on_pad_added(GstElement*, GstPad* pad, gpointer data) {
  auto core = weak_of(data).lock();
  if (!core || core->stopping || GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  std::optional<unsigned> ssrc;
  std::optional<MediaKind> media;
  if (GstCapsPtr caps{gst_pad_get_current_caps(pad)}; caps && gst_caps_get_size(caps.get()) > 0) {
    const GstStructure* structure = gst_caps_get_structure(caps.get(), 0);
    guint value = 0;
    if (gst_structure_get_uint(structure, "ssrc", &value)) ssrc = value;
    if (const char* name = gst_structure_get_string(structure, "media")) media = media_kind(name);
  }
  const MediaKind kind = media.value_or(MediaKind::audio);
  const std::string track_id = "remote-" + std::string(to_string(kind)) + "-" + std::to_string(core->next_track++);

  std::string error;
  auto video = kind == MediaKind::video ? std::make_shared<VideoTap>() : nullptr;
  GstPtr<GstDevice> output;
  {
    std::lock_guard lock(core->receivers_mutex);
    if (core->output) output.reset(GST_DEVICE(gst_object_ref(core->output.get())));
  }
  GstElement* receiver = make_receiver(kind, track_id, video, output.get(), error);
  if (!receiver) {
    g_warning("rtc: %s", error.c_str());
    return;
  }
  set_receiver_muted(receiver, core->playback_muted);
  gst_bin_add(GST_BIN(core->pipeline.get()), receiver);
  {
    std::lock_guard lock(core->receivers_mutex);
    core->receivers.push_back(receiver);
    if (video) core->video[track_id] = video;
    // Another output was chosen while this one was being made.
    if (kind == MediaKind::audio && core->output.get() != output.get())
      replace_receiver_output(receiver, make_audio_output(core->output.get()));
  }
  gst_element_sync_state_with_parent(receiver);
  GstPtr<GstPad> receiver_sink(gst_element_get_static_pad(receiver, "sink"));
  if (gst_pad_link(pad, receiver_sink.get()) != GST_PAD_LINK_OK) g_warning("rtc: a received stream cannot be linked");

  GstWebRTCRTPTransceiver* transceiver = nullptr;
  g_object_get(pad, "transceiver", &transceiver, nullptr);
  GObjectPtr<GstWebRTCRTPTransceiver> owned(transceiver);
  post(weak_of(data), [transceiver = transceiver, ssrc, kind, track_id](Peer::Core& core) {
    const auto all = list_transceivers(core.webrtc);
    TrackInfo track;
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == transceiver) {
        TransceiverInfo info = describe(core, transceiver, static_cast<int>(i));
        track.kind = info.kind;
        track.mid = info.mid;
        track.transceiver = info.index;
      }
    track.kind = kind;
    track.id = track_id;
    if (ssrc) core.received[*ssrc] = StreamOwner{to_string(track.kind), track.mid.value_or("")};
    if (core.events.track) core.events.track(track);
  });
}

void on_ice_candidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  post(weak_of(data), [mline, line = std::string(candidate ? candidate : "")](Peer::Core& core) {
    LocalCandidate found{line, "", static_cast<int>(mline)};
    if (mline < core.local_sections.size()) found.mid = core.local_sections[mline].mid;
    if (core.events.candidate) core.events.candidate(found);
  });
}

void on_negotiation_needed(GstElement*, gpointer data) {
  post(weak_of(data), [](Peer::Core& core) {
    if (core.events.negotiation_needed) core.events.negotiation_needed();
  });
}

void on_state_notify(GObject* object, GParamSpec* spec, gpointer data) {
  const std::string property = g_param_spec_get_name(spec);
  int value = 0;
  g_object_get(object, property.c_str(), &value, nullptr);
  post(weak_of(data), [property, value](Peer::Core& core) {
    const auto update = [](std::string& stored, const char* name, const std::function<void(const std::string&)>& fire) {
      if (stored == name) return;
      stored = name;
      if (fire) fire(stored);
    };
    if (property == "connection-state")
      update(core.connection_state, peer_state_name(static_cast<GstWebRTCPeerConnectionState>(value)),
             core.events.connection_state);
    else if (property == "ice-connection-state")
      update(core.ice_state, ice_state_name(static_cast<GstWebRTCICEConnectionState>(value)),
             core.events.ice_connection_state);
    else if (property == "signaling-state")
      update(core.signaling_state, signaling_state_name(static_cast<GstWebRTCSignalingState>(value)),
             core.events.signaling_state);
    else if (property == "ice-gathering-state" && value == GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE &&
             core.events.candidate)
      core.events.candidate(std::nullopt);
  });
}

GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer data) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    GErrorPtr error;
    gchar* debug = nullptr;
    gst_message_parse_error(message, error.out(), &debug);
    GCharPtr owned_debug(debug);
    std::string text = error ? error.message() : "pipeline error";
    g_warning("rtc: %s (%s)", text.c_str(), debug ? debug : "");
    post(weak_of(data), [text](Peer::Core& core) {
      if (core.events.error) core.events.error(text);
    });
  }
  if (auto level = receiver_level(message))
    post(weak_of(data), [level = *level](Peer::Core& core) {
      if (core.events.level) core.events.level(level.track, level.rms);
    });
  return GST_BUS_PASS;
}

}  // namespace

Result<std::unique_ptr<Peer>> Peer::create(const PeerConfig& config, PeerEvents events) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  auto core = std::make_shared<Core>();
  core->events = std::move(events);
  core->test_media = config.test_media;
  core->pipeline = sink_ref(gst_pipeline_new(nullptr));
  core->webrtc = gst_element_factory_make("webrtcbin", nullptr);
  if (!core->webrtc)
    return Failure{"NotSupportedError", "webrtcbin is missing (GStreamer's bad plugins and gstreamer1.0-nice)"};
  gst_bin_add(GST_BIN(core->pipeline.get()), core->webrtc);
  g_object_set(core->webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  if (config.ice.stun) g_object_set(core->webrtc, "stun-server", config.ice.stun->c_str(), nullptr);
  for (const std::string& turn : config.ice.turn) {
    gboolean added = FALSE;
    g_signal_emit_by_name(core->webrtc, "add-turn-server", turn.c_str(), &added);
    if (!added) return Failure{"SyntaxError", "the TURN server is refused"};
  }

  // Keepalives that expect an answer: a peer that went away (closed, or
  // its program ended) fails the connection here too, as consent checks
  // do in a browser, instead of leaving it "connected" for ever.
  GstWebRTCICE* raw_ice = nullptr;
  g_object_get(core->webrtc, "ice-agent", &raw_ice, nullptr);
  GstPtr<GstWebRTCICE> ice(raw_ice);
  if (ice && g_object_class_find_property(G_OBJECT_GET_CLASS(ice.get()), "agent")) {
    GObject* raw_agent = nullptr;
    g_object_get(ice.get(), "agent", &raw_agent, nullptr);
    GObjectPtr<GObject> agent(raw_agent);
    if (agent && g_object_class_find_property(G_OBJECT_GET_CLASS(agent.get()), "keepalive-conncheck"))
      g_object_set(agent.get(), "keepalive-conncheck", TRUE, nullptr);
  }

  GObject* webrtc = G_OBJECT(core->webrtc);
  connect(*core, core, webrtc, "pad-added", on_pad_added);
  connect(*core, core, webrtc, "on-ice-candidate", on_ice_candidate);
  connect(*core, core, webrtc, "on-negotiation-needed", on_negotiation_needed);
  for (const char* property : {"notify::connection-state", "notify::ice-connection-state", "notify::signaling-state",
                               "notify::ice-gathering-state"})
    connect(*core, core, webrtc, property, on_state_notify);
  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(core->pipeline.get())));
  gst_bus_set_sync_handler(bus.get(), on_bus_message, std::make_unique<WeakCore>(core).release(),
                           [](gpointer weak) { std::unique_ptr<WeakCore>(static_cast<WeakCore*>(weak)); });

  if (gst_element_set_state(core->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    Peer failed(core);  // closes what was built
    return Failure{"OperationError", "the connection's pipeline does not start"};
  }
  return std::make_unique<Peer>(std::move(core));
}

Peer::Peer(std::shared_ptr<Core> core) : core_(std::move(core)) {}

Peer::~Peer() { close(); }

void Peer::close() {
  Core& core = *core_;
  if (core.closed) return;
  core.closed = true;
  core.stopping = true;
  for (gulong handler : core.handlers) g_signal_handler_disconnect(core.webrtc, handler);
  core.handlers.clear();
  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(core.pipeline.get())));
  gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
  // The tracks live on after the connection: they stop feeding it first.
  for (auto& [transceiver, sender] : core.senders)
    if (sender.feed) sender.feed->detach(feed_input(sender.source));
  // Stopping joins the streaming threads and webrtcbin's own; unreferencing
  // frees the ICE agent and its thread.
  gst_element_set_state(core.pipeline.get(), GST_STATE_NULL);
  core.senders.clear();
  std::map<std::string, std::shared_ptr<VideoTap>> video;
  {
    std::lock_guard lock(core.receivers_mutex);
    core.receivers.clear();
    video.swap(core.video);
  }
  // The pages watching the remote video read the end of their streams.
  for (auto& [track, tap] : video) tap->close();
  core.webrtc = nullptr;
  core.pipeline.reset();
  auto pending = std::move(core.pending);
  for (auto& [id, fail] : pending) fail();
  core.connection_state = "closed";
  core.ice_state = "closed";
  core.signaling_state = "closed";
}

bool Peer::closed() const { return core_->closed; }
const std::string& Peer::connection_state() const { return core_->connection_state; }
const std::string& Peer::ice_connection_state() const { return core_->ice_state; }
const std::string& Peer::signaling_state() const { return core_->signaling_state; }
GstElement* Peer::element() const { return core_->webrtc; }

void Peer::create_offer(std::function<void(Result<Description>)> done) { create_description(true, std::move(done)); }
void Peer::create_answer(std::function<void(Result<Description>)> done) { create_description(false, std::move(done)); }

void Peer::create_description(bool offer, std::function<void(Result<Description>)> done) {
  if (core_->closed) return post_to_main([done = std::move(done)] { done(closed_failure()); });
  const char* field = offer ? "offer" : "answer";
  auto promise = make_promise<Description>(
      *core_, core_,
      [field, offer](const GstStructure* reply) -> Result<Description> {
        if (auto failure = reply_error(reply, offer ? "the offer cannot be made" : "the answer cannot be made"))
          return *failure;
        GstWebRTCSessionDescription* raw = nullptr;
        if (!reply || !gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &raw, nullptr) || !raw)
          return Failure{"OperationError", std::string("no ") + field + " was made"};
        SessionDescriptionPtr description(raw);
        if (offer) open_bundle_only_sections(description->sdp);
        return Description{field, take_string(gst_sdp_message_as_text(description->sdp))};
      },
      std::move(done));
  g_signal_emit_by_name(core_->webrtc, offer ? "create-offer" : "create-answer", nullptr, promise.get());
}

void Peer::set_local_description(const Description& description, std::function<void(Status)> done) {
  set_description(true, description, std::move(done));
}

void Peer::set_remote_description(const Description& description, std::function<void(Status)> done) {
  set_description(false, description, std::move(done));
}

void Peer::set_description(bool local, const Description& description, std::function<void(Status)> done) {
  const auto answer_now = [&done](Failure failure) {
    g_warning("rtc: %s", failure.message.c_str());
    post_to_main([done = std::move(done), failure = std::move(failure)] { done(failure); });
  };
  if (core_->closed) return answer_now(closed_failure());
  if (description.type == "rollback") return answer_now(Failure{"OperationError", "rollback is not supported"});
  auto type = sdp_type(description.type);
  if (!type) return answer_now(Failure{"TypeError", "not a description type: " + description.type});
  auto checked = check_sdp(description.sdp);
  if (!checked) return answer_now(checked.failure());

  auto sections = checked.value().sections;
  SessionDescriptionPtr session(gst_webrtc_session_description_new(*type, checked.value().message.release()));
  auto promise = make_promise<bool>(
      *core_, core_,
      [local](const GstStructure* reply) -> Result<bool> {
        if (auto failure =
                reply_error(reply, local ? "the local description is refused" : "the remote description is refused"))
          return *failure;
        return true;
      },
      [weak = WeakCore(core_), local, sections, done = std::move(done)](Result<bool> outcome) {
        if (!outcome) return done(outcome.failure());
        if (auto core = weak.lock()) {
          (local ? core->local_sections : core->remote_sections) = sections;
          if (!local) core->has_remote = true;
        }
        done(std::nullopt);
      });
  g_signal_emit_by_name(core_->webrtc, local ? "set-local-description" : "set-remote-description", session.get(),
                        promise.get());
}

void Peer::add_ice_candidate(const RemoteCandidate& candidate, std::function<void(Status)> done) {
  Status outcome;
  if (core_->closed) {
    outcome = closed_failure();
  } else if (!core_->has_remote) {
    outcome = Failure{"InvalidStateError", "a candidate came before the remote description"};
  } else if (!candidate.candidate.empty()) {
    auto mline = candidate_mline(candidate, core_->remote_sections);
    auto line = check_candidate(candidate.candidate);
    if (!mline)
      outcome = mline.failure();
    else if (!line)
      outcome = line.failure();
    else
      g_signal_emit_by_name(core_->webrtc, "add-ice-candidate", static_cast<guint>(mline.value()),
                            line.value().c_str());
  }
  // An empty candidate ends the remote ones; libnice needs no word of it.
  if (outcome) g_warning("rtc: candidate refused: %s", outcome->message.c_str());
  post_to_main([done = std::move(done), outcome = std::move(outcome)] { done(outcome); });
}

Result<TransceiverInfo> Peer::add_track(MediaKind kind, std::shared_ptr<MediaFeed> feed) {
  if (core_->closed) return closed_failure();
  // As the browser does: a transceiver the remote side offered, of the same
  // kind, that nothing sends on yet.
  const auto all = list_transceivers(core_->webrtc);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (core_->senders.count(all[i]) || transceiver_kind(all[i]) != kind) continue;
    guint mline = G_MAXUINT;
    g_object_get(all[i], "mlineindex", &mline, nullptr);
    if (mline == G_MAXUINT) continue;
    return attach_source(kind, Direction::sendrecv, static_cast<int>(mline), std::move(feed));
  }
  return attach_source(kind, Direction::sendrecv, std::nullopt, std::move(feed));
}

Result<TransceiverInfo> Peer::add_transceiver(MediaKind kind, Direction direction, bool with_track,
                                              std::shared_ptr<MediaFeed> feed) {
  if (core_->closed) return closed_failure();
  if (with_track || feed) return attach_source(kind, direction, std::nullopt, std::move(feed));
  GstCapsPtr caps = rtp_caps(kind);
  GstWebRTCRTPTransceiver* raw = nullptr;
  g_signal_emit_by_name(core_->webrtc, "add-transceiver", gst_direction(direction), caps.get(), &raw);
  GObjectPtr<GstWebRTCRTPTransceiver> transceiver(raw);
  if (!transceiver) return Failure{"OperationError", "the transceiver cannot be added"};
  const auto all = list_transceivers(core_->webrtc);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == raw) return describe(*core_, raw, static_cast<int>(i));
  return Failure{"OperationError", "the transceiver went missing"};
}

Result<TransceiverInfo> Peer::attach_source(MediaKind kind, Direction direction, std::optional<int> reuse,
                                            std::shared_ptr<MediaFeed> feed) {
  if (feed && feed->kind() != kind) return Failure{"TypeError", "the track is not of that kind"};
  if (!feed && !core_->test_media)
    return Failure{"NotFoundError", std::string("no ") + (kind == MediaKind::audio ? "microphone" : "camera")};
  std::string error;
  GstElement* source = feed ? make_feed_sender(kind, error) : make_test_source(kind, error);
  if (!source) return Failure{"NotReadableError", error};
  if (!fix_sender_caps(source, kind, new_stream(*core_))) {
    gst_object_unref(gst_object_ref_sink(source));
    return Failure{"OperationError", "the track's stream cannot be named"};
  }
  gst_bin_add(GST_BIN(core_->pipeline.get()), source);  // takes the floating reference

  const std::string pad_name = reuse ? "sink_" + std::to_string(*reuse) : "sink_%u";
  GstPtr<GstPad> sink(gst_element_request_pad_simple(core_->webrtc, pad_name.c_str()));
  GstPtr<GstPad> source_pad(gst_element_get_static_pad(source, "src"));
  if (!sink || !source_pad || gst_pad_link(source_pad.get(), sink.get()) != GST_PAD_LINK_OK) {
    gst_element_set_state(source, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(core_->pipeline.get()), source);
    if (sink) gst_element_release_request_pad(core_->webrtc, sink.get());
    return Failure{"OperationError", "the track cannot be attached"};
  }
  GstWebRTCRTPTransceiver* raw = nullptr;
  g_object_get(sink.get(), "transceiver", &raw, nullptr);
  GObjectPtr<GstWebRTCRTPTransceiver> transceiver(raw);
  if (transceiver) {
    g_object_set(raw, "direction", gst_direction(direction), nullptr);
    core_->senders[raw] = Sender{source, kind, feed};
  }
  gst_element_sync_state_with_parent(source);
  if (feed) feed->attach(feed_input(source));
  const auto all = list_transceivers(core_->webrtc);
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == raw) return describe(*core_, raw, static_cast<int>(i));
  return Failure{"OperationError", "the track's transceiver went missing"};
}

Status Peer::set_track_enabled(int transceiver, bool enabled) {
  if (core_->closed) return closed_failure();
  const auto all = list_transceivers(core_->webrtc);
  if (transceiver < 0 || transceiver >= static_cast<int>(all.size()))
    return Failure{"InvalidStateError", "no such transceiver"};
  auto it = core_->senders.find(all[transceiver]);
  if (it == core_->senders.end()) return Failure{"InvalidStateError", "nothing sends on that transceiver"};
  if (it->second.feed)
    set_feed_sender_enabled(it->second.source, it->second.kind, enabled);
  else
    set_test_source_enabled(it->second.source, it->second.kind, enabled);
  return std::nullopt;
}

void Peer::set_playback_muted(bool muted) {
  core_->playback_muted = muted;
  std::lock_guard lock(core_->receivers_mutex);
  for (GstElement* receiver : core_->receivers) set_receiver_muted(receiver, muted);
}

void Peer::set_playback_output(GstDevice* output) {
  std::lock_guard lock(core_->receivers_mutex);
  core_->output.reset(output ? GST_DEVICE(gst_object_ref(output)) : nullptr);
  if (core_->closed) return;
  for (GstElement* receiver : core_->receivers)
    if (plays_audio(receiver)) replace_receiver_output(receiver, make_audio_output(output));
}

Result<GObjectPtr<GInputStream>> Peer::open_video(const std::string& track) {
  if (core_->closed) return closed_failure();
  std::shared_ptr<VideoTap> tap;
  {
    std::lock_guard lock(core_->receivers_mutex);
    if (auto it = core_->video.find(track); it != core_->video.end()) tap = it->second;
  }
  if (!tap) return Failure{"NotFoundError", "no remote video track " + track};
  auto stream = FrameStream::open();
  if (!stream) return stream.failure();
  auto input = stream.value()->take_input();
  tap->add(std::move(stream.value()));
  return input;
}

std::vector<TransceiverInfo> Peer::transceivers() const {
  std::vector<TransceiverInfo> out;
  if (core_->closed) return out;
  const auto all = list_transceivers(core_->webrtc);
  for (std::size_t i = 0; i < all.size(); ++i) out.push_back(describe(*core_, all[i], static_cast<int>(i)));
  return out;
}

void Peer::get_stats(std::function<void(Result<json>)> done) {
  if (core_->closed) return post_to_main([done = std::move(done)] { done(closed_failure()); });
  auto promise = make_promise<json>(
      *core_, core_,
      [](const GstStructure* reply) -> Result<json> {
        if (!reply) return Failure{"OperationError", "no statistics"};
        return rtp_reports(reply);
      },
      [weak = WeakCore(core_), done = std::move(done)](Result<json> outcome) {
        auto core = weak.lock();
        if (outcome && core && core->webrtc) {
          // The SSRC lines of webrtcbin's answers are incomplete: the
          // received streams' caps and the encoders' codec reports are not.
          name_streams(outcome.value(), core->received);
          for (json& report : selected_pair(core->webrtc)) outcome.value().push_back(std::move(report));
        }
        done(std::move(outcome));
      });
  g_signal_emit_by_name(core_->webrtc, "get-stats", nullptr, promise.get());
}

}  // namespace shell::rtc
