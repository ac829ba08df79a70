#include "shell/extensions/rtc/receiver.h"

#include <cmath>
#include <functional>
#include <memory>

#include "shell/extensions/rtc/gst_ptr.h"

namespace shell::rtc {
namespace {

// Fixed texts, never built from input.
constexpr const char* kAudioChain =
    "queue name=head ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! "
    "level name=level interval=200000000 post-messages=true ! volume name=deafen ! queue name=tail";
constexpr const char* kVideoChain =
    "queue name=head ! rtpvp8depay name=depay ! appsink name=frames sync=false async=false max-buffers=4 drop=true";

GstElement* by_name(GstElement* bin, const char* name) {
  GstPtr<GstElement> child(gst_bin_get_by_name(GST_BIN(bin), name));
  return child.get();  // the bin keeps its own reference
}

// The element (owned) when it opens; else null, the element dropped.
GstElement* opened(GstElement* element) {
  if (!element) return nullptr;
  gst_object_ref_sink(element);
  if (gst_element_set_state(element, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) return element;
  gst_element_set_state(element, GST_STATE_NULL);
  gst_object_unref(element);
  return nullptr;
}

// The sink that plays on: the one named "output" of the receiver.
constexpr const char* kOutputName = "output";

// Sets a property the element may not have in every GStreamer version.
void set_if_known(GstElement* element, const char* property, gboolean value) {
  if (element && g_object_class_find_property(G_OBJECT_GET_CLASS(element), property))
    g_object_set(element, property, value, nullptr);
}

// Asks for a key frame through a sink that may be gone by then.
std::function<void()> key_requester(GstElement* sink) {
  struct Weak {
    GWeakRef ref;
    explicit Weak(GstElement* element) { g_weak_ref_init(&ref, element); }
    ~Weak() { g_weak_ref_clear(&ref); }
  };
  auto weak = std::make_shared<Weak>(sink);
  return [weak] {
    GstPtr<GstElement> alive(static_cast<GstElement*>(g_weak_ref_get(&weak->ref)));
    if (alive) ask_key_frame(alive.get());
  };
}

}  // namespace

GstElement* make_audio_output(GstDevice* output) {
  // The device's provider makes the sink that plays on it (pulsesink or
  // pipewiresink with that device set).
  if (output) {
    if (GstElement* chosen = opened(gst_device_create_element(output, nullptr))) return chosen;
    g_message("rtc: the chosen sound output does not open; remote audio plays on the default one");
  }
  if (GstElement* automatic = opened(gst_element_factory_make("autoaudiosink", nullptr))) return automatic;
  g_message("rtc: no sound output opens; remote audio is not played");
  GstElement* fallback = gst_element_factory_make("fakesink", nullptr);
  if (fallback) {
    gst_object_ref_sink(fallback);
    g_object_set(fallback, "sync", TRUE, nullptr);
  }
  return fallback;
}

GstElement* make_receiver(MediaKind kind, const std::string& track_id, const std::shared_ptr<VideoTap>& video,
                          GstDevice* output_device, std::string& error) {
  GErrorPtr parse_error;
  GstElement* bin =
      gst_parse_bin_from_description(kind == MediaKind::audio ? kAudioChain : kVideoChain, FALSE, parse_error.out());
  if (parse_error || !bin) {
    error = "a received " + std::string(to_string(kind)) + " stream has no chain: " + parse_error.message();
    if (bin) gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  gst_object_set_name(GST_OBJECT(bin), track_id.c_str());
  if (kind == MediaKind::audio) {
    GstElement* output = make_audio_output(output_device);
    if (!output) {
      error = "no sink for received audio";
      gst_object_unref(gst_object_ref_sink(bin));
      return nullptr;
    }
    gst_object_set_name(GST_OBJECT(output), kOutputName);
    gst_bin_add(GST_BIN(bin), output);  // the bin takes our reference over
    gst_object_unref(output);
    gst_element_link(by_name(bin, "tail"), output);
  }
  if (kind == MediaKind::video && video) {
    GstElement* frames = by_name(bin, "frames");
    // A decoder can start only at a key frame; lost packets ask for one.
    set_if_known(by_name(bin, "depay"), "wait-for-keyframe", TRUE);
    set_if_known(by_name(bin, "depay"), "request-keyframe", TRUE);
    video->request_key = key_requester(frames);
    feed_tap_from(frames, video);
  }
  GstPtr<GstPad> head(gst_element_get_static_pad(by_name(bin, "head"), "sink"));
  gst_element_add_pad(bin, gst_ghost_pad_new("sink", head.get()));
  return bin;
}

bool replace_receiver_output(GstElement* receiver, GstElement* sink) {
  if (!GST_IS_BIN(receiver) || !sink) return false;
  GstPtr<GstElement> tail(gst_bin_get_by_name(GST_BIN(receiver), "tail"));
  if (!tail || !GstPtr<GstElement>(gst_bin_get_by_name(GST_BIN(receiver), kOutputName))) return false;
  struct Swap {
    GstElement* receiver;
    GstElement* tail;
    GstElement* sink;
    ~Swap() {
      for (GstElement* element : {receiver, tail, sink}) gst_object_unref(element);
    }
  };
  gst_object_ref_sink(sink);
  auto swap = std::make_unique<Swap>(GST_ELEMENT(gst_object_ref(receiver)), tail.release(), sink);
  GstPtr<GstPad> from(gst_element_get_static_pad(swap->tail, "src"));
  // The swap waits until no buffer is on its way to the sink: at once when
  // none is, else right after the one being pushed (on that thread). The
  // sink is looked up then, so swaps asked in a row each replace the last.
  gst_pad_add_probe(
      from.get(), GST_PAD_PROBE_TYPE_IDLE,
      +[](GstPad*, GstPadProbeInfo*, gpointer data) -> GstPadProbeReturn {
        auto* s = static_cast<Swap*>(data);
        if (GstPtr<GstElement> old{gst_bin_get_by_name(GST_BIN(s->receiver), kOutputName)}) {
          gst_element_unlink(s->tail, old.get());
          gst_element_set_state(old.get(), GST_STATE_NULL);
          gst_bin_remove(GST_BIN(s->receiver), old.get());
        }
        gst_object_set_name(GST_OBJECT(s->sink), kOutputName);
        gst_bin_add(GST_BIN(s->receiver), s->sink);  // the bin adds its own reference
        if (!gst_element_link(s->tail, s->sink)) g_warning("rtc: received audio cannot go to the new output");
        gst_element_sync_state_with_parent(s->sink);
        return GST_PAD_PROBE_REMOVE;
      },
      swap.release(),  // freed with the probe
      +[](gpointer data) { std::unique_ptr<Swap>(static_cast<Swap*>(data)); });
  return true;
}

bool plays_audio(GstElement* receiver) {
  return GST_IS_BIN(receiver) && GstPtr<GstElement>(gst_bin_get_by_name(GST_BIN(receiver), kOutputName));
}

void set_receiver_muted(GstElement* receiver, bool muted) {
  if (!GST_IS_BIN(receiver)) return;
  if (GstPtr<GstElement> deafen{gst_bin_get_by_name(GST_BIN(receiver), "deafen")})
    g_object_set(deafen.get(), "mute", muted ? TRUE : FALSE, nullptr);
}

std::optional<Level> receiver_level(GstMessage* message) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) return std::nullopt;
  const GstStructure* structure = gst_message_get_structure(message);
  if (!structure || !gst_structure_has_name(structure, "level")) return std::nullopt;
  GstPtr<GstObject> parent(gst_object_get_parent(GST_MESSAGE_SRC(message)));
  if (!parent) return std::nullopt;
  Level level;
  level.track = take_string(gst_object_get_name(parent.get()));
  const GValue* rms = gst_structure_get_value(structure, "rms");
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // level reports its channels as a GValueArray, deprecated but the one it has.
  if (!rms || !G_VALUE_HOLDS(rms, g_value_array_get_type())) return std::nullopt;
  const GValueArray* channels = static_cast<const GValueArray*>(g_value_get_boxed(rms));
  for (guint i = 0; channels && i < channels->n_values; ++i) {
    const double db = g_value_get_double(g_value_array_get_nth(const_cast<GValueArray*>(channels), i));
    level.rms = std::max(level.rms, std::pow(10.0, db / 20.0));
  }
  G_GNUC_END_IGNORE_DEPRECATIONS
  return level;
}

}  // namespace shell::rtc
