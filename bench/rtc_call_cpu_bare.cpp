// The floor for the call CPU benchmark (e2e/bench/rtcCallCpu.run.ts): two
// bare webrtcbin pipelines in one process calling each other, each sending
// the engine's test tone and 640 x 480 picture with the engine's encoders
// (the same pipeline texts as shell/extensions/rtc/test_media.cpp) and
// decoding what it receives (Opus to a clocked sink, VP8 to frames). Prints
// "connected" once both are, and on SIGTERM or SIGINT the frames each side
// decoded; the benchmark reads its CPU time from /proc meanwhile.
#include <glib-unix.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <string>

namespace {

// is-live=true makes the source follow the clock; without it the chain would run as fast as the
// CPU allows and the measured load would mean little. webrtcbin takes media kind, codec and
// payload type from the caps on its sink pad, so the capsfilter must name the payloader's own
// number: 111 here, 96 for the picture.
constexpr const char* kTone =
    "audiotestsrc is-live=true wave=sine freq=440 ! audioconvert ! audioresample ! volume ! queue ! "
    "opusenc ! rtpopuspay pt=111 ! "
    "capsfilter caps=application/x-rtp,media=audio,encoding-name=OPUS,payload=111";
constexpr const char* kPicture =
    "videotestsrc is-live=true pattern=ball ! video/x-raw,width=640,height=480,framerate=30/1 ! "
    "videoconvert ! queue ! vp8enc deadline=1 ! rtpvp8pay pt=96 ! "
    "capsfilter caps=application/x-rtp,media=video,encoding-name=VP8,payload=96";
// The level interval is in nanoseconds, so 200000000 means five measurements a second. sync=true
// holds each buffer until its time on the clock, as a sound card would.
constexpr const char* kHearing =
    "queue ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! "
    "level interval=200000000 post-messages=true ! fakesink sync=true";
constexpr const char* kSeeing = "queue ! rtpvp8depay ! vp8dec name=decoder ! fakesink sync=false";

// One end of the call. The callbacks keep its address and follow other, so a Side must stay where
// it is while its pipeline runs. frames and connected are atomic because GStreamer's threads write
// them while the main thread reads them.
struct Side {
  GstElement* pipeline = nullptr;
  GstElement* webrtc = nullptr;
  Side* other = nullptr;
  std::atomic<int> frames{0};
  std::atomic<bool> connected{false};
  const char* name = "";
};

std::array<Side, 2> sides;
GMainLoop* loop = nullptr;

void fail(const std::string& what) {
  std::fprintf(stderr, "rtc_call_cpu_bare: %s\n", what.c_str());
  std::exit(1);
}

// TRUE makes ghost pads of the chain's unlinked ends, so the bin can be linked like a single
// element. The pipeline takes over the new bin, and the returned pointer is borrowed from it.
GstElement* add_bin(GstElement* pipeline, const char* text) {
  GError* error = nullptr;
  GstElement* bin = gst_parse_bin_from_description(text, TRUE, &error);
  if (error || !bin) fail(std::string("a chain cannot be built: ") + (error ? error->message : text));
  gst_bin_add(GST_BIN(pipeline), bin);
  return bin;
}

void on_answer(GstPromise* promise, gpointer data) {
  auto* side = static_cast<Side*>(data);  // the answering side
  GstWebRTCSessionDescription* answer = nullptr;
  // gst_structure_get hands out a copy, so the promise can go before the description is used, and
  // the copy is freed at the end.
  gst_structure_get(gst_promise_get_reply(promise), "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
  gst_promise_unref(promise);
  if (!answer) fail("no answer");
  g_signal_emit_by_name(side->webrtc, "set-local-description", answer, nullptr);
  g_signal_emit_by_name(side->other->webrtc, "set-remote-description", answer, nullptr);
  gst_webrtc_session_description_free(answer);
}

void on_offer(GstPromise* promise, gpointer data) {
  auto* side = static_cast<Side*>(data);  // the offering side
  GstWebRTCSessionDescription* offer = nullptr;
  gst_structure_get(gst_promise_get_reply(promise), "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &offer, nullptr);
  gst_promise_unref(promise);
  if (!offer) fail("no offer");
  g_signal_emit_by_name(side->webrtc, "set-local-description", offer, nullptr);
  g_signal_emit_by_name(side->other->webrtc, "set-remote-description", offer, nullptr);
  gst_webrtc_session_description_free(offer);
  // Comes after the offer has been set as the other side's remote description, because an answer
  // is made from it. on_answer gets the answering side as its data.
  g_signal_emit_by_name(side->other->webrtc, "create-answer", nullptr,
                        gst_promise_new_with_change_func(on_answer, side->other, nullptr));
}

void on_negotiation_needed(GstElement* webrtc, gpointer data) {
  auto* side = static_cast<Side*>(data);
  // Both sides have sources linked and so both can raise this signal; two offers at once would
  // collide.
  if (side != &sides[0]) return;  // one side offers
  g_signal_emit_by_name(webrtc, "create-offer", nullptr, gst_promise_new_with_change_func(on_offer, side, nullptr));
}

// Both ends live in one process, so a candidate needs no signalling channel and goes straight to
// the other side.
void on_candidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto* side = static_cast<Side*>(data);
  g_signal_emit_by_name(side->other->webrtc, "add-ice-candidate", mline, candidate);
}

GstPadProbeReturn count_frame(GstPad*, GstPadProbeInfo*, gpointer data) {
  ++static_cast<Side*>(data)->frames;
  return GST_PAD_PROBE_OK;
}

void on_pad_added(GstElement*, GstPad* pad, gpointer data) {
  auto* side = static_cast<Side*>(data);
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // The string belongs to the caps, so it is compared before they are released. Missing caps count
  // as sound.
  const char* media = caps ? gst_structure_get_string(gst_caps_get_structure(caps, 0), "media") : nullptr;
  const bool video = media && std::string(media) == "video";
  if (caps) gst_caps_unref(caps);
  GstElement* bin = add_bin(side->pipeline, video ? kSeeing : kHearing);
  // The pipeline is already running, and a bin added to it stays stopped until told to catch up;
  // it would refuse the data.
  gst_element_sync_state_with_parent(bin);
  GstPad* sink = gst_element_get_static_pad(bin, "sink");
  if (gst_pad_link(pad, sink) != GST_PAD_LINK_OK) fail("a received stream cannot be linked");
  gst_object_unref(sink);
  if (video) {
    GstElement* decoder = gst_bin_get_by_name(GST_BIN(bin), "decoder");
    GstPad* out = gst_element_get_static_pad(decoder, "src");
    gst_pad_add_probe(out, GST_PAD_PROBE_TYPE_BUFFER, count_frame, side, nullptr);
    gst_object_unref(out);
    gst_object_unref(decoder);
  }
}

void on_ice_state(GObject* webrtc, GParamSpec*, gpointer data) {
  auto* side = static_cast<Side*>(data);
  GstWebRTCICEConnectionState state{};
  g_object_get(webrtc, "ice-connection-state", &state, nullptr);
  if (state != GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED && state != GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED) return;
  // CONNECTED can be followed by COMPLETED; exchange then returns true, so each side queues the
  // check below once.
  if (side->connected.exchange(true)) return;
  // Told once, from the main loop, when both are.
  g_idle_add(
      [](gpointer) -> gboolean {
        // Needs no lock, since idle callbacks run on the main thread. If the caller connects
        // first, its check finds the callee false and prints nothing; the callee's later check
        // prints.
        static bool told = false;
        if (!told && sides[0].connected && sides[1].connected) {
          told = true;
          std::printf("connected\n");
          std::fflush(stdout);
        }
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

void build(Side& side) {
  side.pipeline = gst_pipeline_new(side.name);
  side.webrtc = gst_element_factory_make("webrtcbin", nullptr);
  if (!side.webrtc) fail("webrtcbin is missing");
  g_object_set(side.webrtc, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  gst_bin_add(GST_BIN(side.pipeline), side.webrtc);
  for (const char* text : {kTone, kPicture}) {
    GstElement* source = add_bin(side.pipeline, text);
    if (!gst_element_link(source, side.webrtc)) fail("a source cannot be linked");
  }
  g_signal_connect(side.webrtc, "on-negotiation-needed", G_CALLBACK(on_negotiation_needed), &side);
  g_signal_connect(side.webrtc, "on-ice-candidate", G_CALLBACK(on_candidate), &side);
  g_signal_connect(side.webrtc, "pad-added", G_CALLBACK(on_pad_added), &side);
  g_signal_connect(side.webrtc, "notify::ice-connection-state", G_CALLBACK(on_ice_state), &side);
}

gboolean stop(gpointer) {
  g_main_loop_quit(loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gst_init(&argc, &argv);
  sides[0].name = "caller";
  sides[1].name = "callee";
  sides[0].other = &sides[1];
  // Must be set before the pipelines start, since the callbacks follow other without a check.
  sides[1].other = &sides[0];
  for (Side& side : sides) build(side);
  // The callee starts first: it must be ready for the caller's offer.
  for (Side* side : {&sides[1], &sides[0]})
    if (gst_element_set_state(side->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
      fail("a pipeline does not start");
  loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGTERM, stop, nullptr);
  g_unix_signal_add(SIGINT, stop, nullptr);
  g_main_loop_run(loop);
  std::printf("frames decoded: caller %d, callee %d\n", sides[0].frames.load(), sides[1].frames.load());
  for (Side& side : sides) {
    // A pipeline must be back in NULL before its last reference goes; this also ends its streaming
    // threads.
    gst_element_set_state(side.pipeline, GST_STATE_NULL);
    gst_object_unref(side.pipeline);
  }
  g_main_loop_unref(loop);
  return 0;
}
