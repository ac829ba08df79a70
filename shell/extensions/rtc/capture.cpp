/*
 * Captures a microphone, a camera or a test source and hands the media to whoever needs it. The
 * streaming thread of LocalTrack's pipeline pulls buffers from an appsink and pushes them into a
 * MediaFeed, which copies them to the appsrc of each attached sender and of the on-demand preview;
 * audio is measured for its level on the way. Events reach the main loop as posted tasks with weak
 * references, so none of them keeps a track alive. Opening blocks until the first media or a
 * failure, and stopping takes things down in a fixed order.
 */
#include "shell/extensions/rtc/capture.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

#include <atomic>
#include <cmath>

#include "shell/extensions/rtc/frame_stream.h"
#include "shell/extensions/rtc/test_media.h"
#include "shell/main_thread.h"

namespace shell::rtc {

// ---- MediaFeed ----------------------------------------------------------

void MediaFeed::attach(GstElement* appsrc) {
  std::lock_guard lock(mutex_);
  // A feed that has ended takes no new outputs, and an element other than an appsrc is ignored
  // without an error.
  if (ended_ || !GST_IS_APP_SRC(appsrc)) return;
  // The sender's description names no input format, so the feed's caps are set before any buffer
  // arrives.
  gst_app_src_set_caps(GST_APP_SRC(appsrc), caps_.get());
  outputs_.emplace_back(GST_ELEMENT(gst_object_ref(appsrc)));
}

void MediaFeed::detach(GstElement* appsrc) {
  // The same lock as in push(): once this returns, no further buffer goes to that appsrc.
  std::lock_guard lock(mutex_);
  std::erase_if(outputs_, [appsrc](const GstPtr<GstElement>& output) { return output.get() == appsrc; });
}

void MediaFeed::push(GstBuffer* buffer) {
  std::lock_guard lock(mutex_);
  for (const auto& output : outputs_) {
    // A shallow copy: the memory is shared, the times are the sender's own
    // (appsrc stamps unstamped buffers with its pipeline's running time).
    GstBuffer* copy = gst_buffer_copy(buffer);
    GST_BUFFER_PTS(copy) = GST_CLOCK_TIME_NONE;
    GST_BUFFER_DTS(copy) = GST_CLOCK_TIME_NONE;
    gst_app_src_push_buffer(GST_APP_SRC(output.get()), copy);  // takes the copy
  }
}

void MediaFeed::end() {
  std::lock_guard lock(mutex_);
  // Set under the lock together with the clearing, so an attach() that comes later cannot bring an
  // output back. A later push() then finds no outputs and does nothing.
  ended_ = true;
  outputs_.clear();
}

std::size_t MediaFeed::outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_.size();
}

// ---- LevelWindow --------------------------------------------------------

LevelWindow::LevelWindow(int rate, std::chrono::milliseconds every)
    : interval_(std::max<std::size_t>(1, static_cast<std::size_t>(rate) * every.count() / 1000)), ring_(kSamples, 0) {}

// Gives one level for every `interval_` samples, taken over the latest kSamples in the ring. The
// counters carry over between calls, so the size of the buffers does not matter: a call may return
// no level or several. The ring starts as zeros, so the first levels read low until it is full.
std::vector<double> LevelWindow::feed(std::span<const int16_t> samples) {
  std::vector<double> levels;
  for (int16_t sample : samples) {
    ring_[next_] = sample;
    next_ = (next_ + 1) % kSamples;
    // At 48000 Hz and 50 ms the interval is 48000 * 50 / 1000 = 2400 samples.
    if (++since_ < interval_) continue;
    since_ = 0;
    double sum = 0;
    for (int16_t s : ring_) {
      // Brings the sample into the range -1 to just under 1. A steady 16384 gives 0.5, its square
      // 0.25, and so a level of 0.5.
      const double x = s / 32768.0;
      sum += x * x;
    }
    levels.push_back(std::sqrt(sum / kSamples));
  }
  return levels;
}

// ---- senders ------------------------------------------------------------

namespace {

// Fixed texts, never built from input.
constexpr const char* kVoiceSender =
    "appsrc name=feed is-live=true format=time do-timestamp=true ! queue ! audioconvert ! audioresample ! "
    "volume name=gate ! opusenc ! rtpopuspay name=pay pt=111 ! "
    "capsfilter name=rtp caps=application/x-rtp,media=audio,encoding-name=OPUS,payload=111";
// The element names are a contract with the code below: feed_input() looks up "feed" and
// set_feed_sender_enabled() looks up "gate". The short leaky queue lets go of old pictures when
// the encoder falls behind.
constexpr const char* kPictureSender =
    "appsrc name=feed is-live=true format=time do-timestamp=true ! queue max-size-buffers=2 leaky=downstream ! "
    "videoconvert ! videobalance name=gate ! vp8enc deadline=1 ! rtpvp8pay name=pay pt=96 ! "
    "capsfilter name=rtp caps=application/x-rtp,media=video,encoding-name=VP8,payload=96";

}  // namespace

// Builds a bin whose open end is exposed as a pad, which is what TRUE asks for, so it links like a
// single element. The bin is returned floating; whoever adds it to a pipeline takes it over. On
// failure the result is null and `error` is set.
GstElement* make_feed_sender(MediaKind kind, std::string& error) {
  GErrorPtr parse_error;
  GstElement* bin =
      gst_parse_bin_from_description(kind == MediaKind::audio ? kVoiceSender : kPictureSender, TRUE, parse_error.out());
  // The parser can return an element and an error together; that counts as a failure as well.
  if (parse_error || !bin) {
    error = "a " + std::string(to_string(kind)) + " sender cannot be built" +
            (parse_error ? ": " + std::string(parse_error.message()) : "");
    // A floating reference has to be sunk first, so that the unref releases a real one.
    if (bin) gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  // A stalled encoder drops the oldest media instead of queueing it all.
  if (GstElement* feed = feed_input(bin)) {
    gst_util_set_object_arg(G_OBJECT(feed), "leaky-type", "downstream");
    // The property is 64 bits wide and g_object_set takes variable arguments, so the cast is
    // needed for the right size to be passed.
    g_object_set(feed, "max-buffers", static_cast<guint64>(kind == MediaKind::audio ? 16 : 2), nullptr);
  }
  return bin;
}

GstElement* feed_input(GstElement* sender) {
  if (!GST_IS_BIN(sender)) return nullptr;
  GstPtr<GstElement> feed(gst_bin_get_by_name(GST_BIN(sender), "feed"));
  // The result is borrowed and valid only as long as the bin holds the element; callers must not
  // unref it.
  return feed.get();  // the bin keeps its own reference
}

// Switching off does not stop the stream: it goes on with silence or black pictures. `kind` must
// be the one the sender was made with, since the two gates have different properties.
void set_feed_sender_enabled(GstElement* sender, MediaKind kind, bool enabled) {
  if (!GST_IS_BIN(sender)) return;
  GstPtr<GstElement> gate(gst_bin_get_by_name(GST_BIN(sender), "gate"));
  if (!gate) return;
  if (kind == MediaKind::audio)
    g_object_set(gate.get(), "mute", enabled ? FALSE : TRUE, nullptr);
  else  // no contrast, no colour, all the way dark: black
    g_object_set(gate.get(), "contrast", enabled ? 1.0 : 0.0, "brightness", enabled ? 0.0 : -1.0, "saturation",
                 enabled ? 1.0 : 0.0, nullptr);
}

// ---- LocalTrack ---------------------------------------------------------

namespace {

// Used for both the capture caps and the level window, which have to agree for the interval to be
// right.
constexpr int kCaptureRate = 48000;
// Names the message by which on_sample() tells the waiting open() that media has arrived.
constexpr const char* kFirstMedia = "halvoren-first-media";

// Fixed texts, never built from input; the sizes go in as caps values.
constexpr const char* kAudioChain =
    "audioconvert ! audioresample ! capsfilter name=format ! appsink name=out sync=false drop=true max-buffers=8";
// A camera may deliver compressed pictures, hence the decodebin; the test source is raw and uses
// the chain below. open() finds "format" and "out" by name. The sink drops old buffers instead of
// holding up the device.
constexpr const char* kCameraChain =
    "decodebin ! videoconvert ! videoscale ! videorate ! capsfilter name=format ! "
    "appsink name=out sync=false drop=true max-buffers=2";
constexpr const char* kPictureChain =
    "videoconvert ! videoscale ! videorate ! capsfilter name=format ! "
    "appsink name=out sync=false drop=true max-buffers=2";

// The feed announces the same format to its senders. Audio is fixed to interleaved 16-bit mono,
// because on_sample() reads the mapped bytes as plain int16_t samples. A frame rate of 30 becomes
// the fraction 30/1.
GstCapsPtr capture_caps(const CaptureRequest& request) {
  if (request.kind == MediaKind::audio)
    return GstCapsPtr(gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT,
                                          kCaptureRate, "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING,
                                          "interleaved", nullptr));
  return GstCapsPtr(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width", G_TYPE_INT,
                                        request.width, "height", G_TYPE_INT, request.height, "framerate",
                                        GST_TYPE_FRACTION, request.frame_rate, 1, "pixel-aspect-ratio",
                                        GST_TYPE_FRACTION, 1, 1, nullptr));
}

GstElement* test_source(MediaKind kind) {
  GstElement* source = gst_element_factory_make(kind == MediaKind::audio ? "audiotestsrc" : "videotestsrc", nullptr);
  if (!source) return nullptr;
  // The sinks do not sync to the clock, so without this the source would produce as fast as it
  // can.
  g_object_set(source, "is-live", TRUE, nullptr);
  if (kind == MediaKind::audio)
    gst_util_set_object_arg(G_OBJECT(source), "freq", "440");
  else
    show_test_picture(source);
  return source;
}

// The browser's name for a device that fails to open or to give media.
Failure device_failure(GstMessage* message, const std::string& what) {
  GErrorPtr error;
  gchar* debug = nullptr;
  gst_message_parse_error(message, error.out(), &debug);
  GCharPtr owned_debug(debug);
  const std::string text = "the " + what + " cannot be read: " + (error ? error.message() : "failed");
  g_warning("rtc: %s (%s)", text.c_str(), debug ? debug : "");
  // Codes have a meaning only within their domain, so that is compared first. Whatever matches
  // neither case below ends as NotReadableError.
  if (error && error.get()->domain == GST_RESOURCE_ERROR) {
    if (error.get()->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED) return Failure{"NotAllowedError", text};
    if (error.get()->code == GST_RESOURCE_ERROR_NOT_FOUND) return Failure{"NotFoundError", text};
  }
  return Failure{"NotReadableError", text};
}

}  // namespace

// The own picture as the page draws it: encoded on demand, beside any
// sender the track feeds.
struct Preview {
  GstPtr<GstElement> pipeline;
  // Kept for stop_preview(), which needs it to detach from the feed.
  GstElement* input = nullptr;  // the appsrc, owned by the pipeline
  std::shared_ptr<VideoTap> tap;
};

// Fixed text, never built from input.
constexpr const char* kPreviewChain =
    "appsrc name=feed is-live=true format=time do-timestamp=true max-buffers=2 ! "
    "queue max-size-buffers=2 leaky=downstream ! videoconvert ! vp8enc deadline=1 ! "
    "appsink name=frames sync=false async=false max-buffers=4 drop=true";

// What the track shares with its streaming threads. LocalTrack owns it, while the callbacks hold
// weak pointers: strong ones would form a cycle, as Core owns the pipeline that owns the
// callbacks.
struct LocalTrack::Core {
  GstPtr<GstElement> pipeline;
  std::unique_ptr<Preview> preview;  // main loop only
  std::shared_ptr<MediaFeed> feed;
  DeviceInfo device;
  MediaKind kind = MediaKind::audio;
  TrackEvents events;
  // Set once by stop(); callbacks on other threads look at it and give up.
  std::atomic<bool> stopped{false};
  // Makes the first buffer alone announce itself to open().
  std::atomic<bool> first{false};
  // Lets one error or end of stream through, so `ended` is reported once at most.
  std::atomic<bool> ended{false};
  LevelWindow levels{kCaptureRate};  // the streaming thread's alone
};

namespace {

using WeakTrack = std::weak_ptr<LocalTrack::Core>;

// Looks at `stopped` again on the main loop, so an event queued before stop() is not delivered
// after it.
void post_event(const WeakTrack& weak, std::function<void(LocalTrack::Core&)> task) {
  post_to_main([weak, task = std::move(task)] {
    if (auto core = weak.lock(); core && !core->stopped) task(*core);
  });
}

// Runs on the streaming thread for each new sample. `data` is a weak pointer owned by the sink's
// callbacks, which free it.
GstFlowReturn on_sample(GstAppSink* sink, gpointer data) {
  const WeakTrack& weak = *static_cast<WeakTrack*>(data);
  GstSample* raw = gst_app_sink_pull_sample(sink);
  // No sample means that the sink has reached the end or is being shut down.
  if (!raw) return GST_FLOW_EOS;
  GstSamplePtr sample(raw);
  auto core = weak.lock();
  if (!core || core->stopped) return GST_FLOW_FLUSHING;
  GstBuffer* buffer = gst_sample_get_buffer(raw);
  if (!buffer) return GST_FLOW_OK;
  // Posted on the bus, where it wakes the wait in open(). The exchange makes sure that this
  // happens once, whatever the number of buffers.
  if (!core->first.exchange(true))
    gst_element_post_message(GST_ELEMENT(sink),
                             gst_message_new_application(GST_OBJECT(sink), gst_structure_new_empty(kFirstMedia)));
  if (core->kind == MediaKind::audio) {
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const auto levels = core->levels.feed(
          std::span<const int16_t>(reinterpret_cast<const int16_t*>(map.data), map.size / sizeof(int16_t)));
      // The levels are values of their own by now, so the buffer can be released before the events
      // are posted.
      gst_buffer_unmap(buffer, &map);
      for (double rms : levels)
        post_event(weak, [rms](LocalTrack::Core& track) {
          if (track.events.level) track.events.level(rms);
        });
    }
  }
  core->feed->push(buffer);
  return GST_FLOW_OK;
}

// Called on whichever thread posts the message. All messages are dropped here, because once open()
// has returned nobody reads the queue and it would grow.
GstBusSyncReply on_track_bus(GstBus*, GstMessage* message, gpointer data) {
  const WeakTrack& weak = *static_cast<WeakTrack*>(data);
  const auto type = GST_MESSAGE_TYPE(message);
  if (type != GST_MESSAGE_ERROR && type != GST_MESSAGE_EOS) return GST_BUS_DROP;
  auto core = weak.lock();
  // The exchange comes last, so the flag is used up only by a message of a live track.
  if (!core || core->stopped || core->ended.exchange(true)) return GST_BUS_DROP;
  std::string reason = "the device stopped";
  if (type == GST_MESSAGE_ERROR) reason = device_failure(message, core->device.label).message;
  // The feed is closed before the owner hears of it. The capture pipeline itself stays until
  // stop().
  post_event(weak, [reason](LocalTrack::Core& track) {
    track.feed->end();
    if (track.events.ended) track.events.ended(reason);
  });
  return GST_BUS_DROP;
}

}  // namespace

// Chooses a device, builds source and chain into one pipeline, starts it and blocks the caller
// until media flows, something fails or `limit` has passed. A returned track has therefore already
// delivered at least one buffer.
Result<std::unique_ptr<LocalTrack>> LocalTrack::open(const CaptureRequest& request, bool test_media, TrackEvents events,
                                                     std::chrono::milliseconds limit) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  auto chosen = choose_device(request.kind, request.device, request.exact, test_media);
  if (!chosen) return chosen.failure();
  const std::string what = request.kind == MediaKind::audio ? "microphone" : "camera";

  auto core = std::make_shared<Core>();
  core->kind = request.kind;
  core->device = chosen.value().info;
  core->events = std::move(events);
  GstCapsPtr caps = capture_caps(request);
  // The feed gets a copy of the caps, apart from those set on the filter further down.
  core->feed = std::make_shared<MediaFeed>(request.kind, GstCapsPtr(gst_caps_copy(caps.get())));
  core->pipeline = sink_ref(gst_pipeline_new(nullptr));
  LocalTrack track(core);  // stops what is built on every early return

  // A device's element is ours already; a test source comes floating.
  GstPtr<GstElement> source = std::move(chosen.value().element);
  if (!source) source = sink_ref(test_source(request.kind));
  if (!source) return Failure{"NotReadableError", "the " + what + " has no source element"};
  gst_bin_add(GST_BIN(core->pipeline.get()), source.get());  // the pipeline takes a reference of its own
  const char* chain_text = request.kind == MediaKind::audio ? kAudioChain : (test_media ? kPictureChain : kCameraChain);
  GErrorPtr parse_error;
  // TRUE exposes the chain's open input as a pad of the bin, so that the source can be linked to
  // the chain as to one element.
  GstElement* chain = gst_parse_bin_from_description(chain_text, TRUE, parse_error.out());
  if (parse_error || !chain) {
    if (chain) gst_object_unref(gst_object_ref_sink(chain));
    return Failure{"NotReadableError", "the " + what + " has no capture chain"};
  }
  gst_bin_add(GST_BIN(core->pipeline.get()), chain);
  if (!gst_element_link(source.get(), chain)) return Failure{"NotReadableError", "the " + what + " cannot be linked"};
  GstPtr<GstElement> format(gst_bin_get_by_name(GST_BIN(chain), "format"));
  GstPtr<GstElement> sink(gst_bin_get_by_name(GST_BIN(chain), "out"));
  if (!format || !sink) return Failure{"NotReadableError", "the " + what + " chain is incomplete"};
  // Has to happen before the pipeline starts, or the first buffers could come in another format.
  g_object_set(format.get(), "caps", caps.get(), nullptr);
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = on_sample;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks,
                             std::make_unique<WeakTrack>(core).release(),  // freed with the callbacks
                             [](gpointer weak) { std::unique_ptr<WeakTrack>(static_cast<WeakTrack*>(weak)); });

  // Wait for the first media or the first failure, never longer than `limit`.
  GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(core->pipeline.get())));
  const auto watched = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_APPLICATION);
  // A refused start often leaves its reason on the bus. The wait below is then zero, which picks
  // up a queued error and otherwise falls through to "gives no media".
  const bool refused = gst_element_set_state(core->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE;
  const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(limit).count();
  std::optional<Failure> failure;
  for (bool started = false; !started && !failure;) {
    // Worked out anew for each round, so messages that decide nothing do not extend the wait: with
    // a limit of 5 s and such a message after 1.2 s, 3.8 s are left.
    const gint64 left = refused ? 0 : std::max<gint64>(0, deadline - g_get_monotonic_time());
    // The remaining time is in microseconds, and GST_USECOND turns it into the nanoseconds
    // GStreamer expects.
    GstMessage* raw = gst_bus_timed_pop_filtered(bus.get(), static_cast<GstClockTime>(left) * GST_USECOND, watched);
    GstMessagePtr message(raw);
    if (!raw) {
      g_warning("rtc: the %s gives no media", what.c_str());
      failure = Failure{"NotReadableError", "the " + what + " gives no media"};
    } else if (GST_MESSAGE_TYPE(raw) == GST_MESSAGE_ERROR) {
      failure = device_failure(raw, what);
    } else if (GST_MESSAGE_TYPE(raw) == GST_MESSAGE_EOS) {
      failure = Failure{"NotReadableError", "the " + what + " ended at once"};
    } else if (const GstStructure* s = gst_message_get_structure(raw); s && gst_structure_has_name(s, kFirstMedia)) {
      started = true;
    }
  }
  // Leaving here destroys the local track, whose stop() shuts the pipeline down.
  if (failure) return *failure;
  // From now on the bus only tells of a device that fails or ends.
  gst_bus_set_sync_handler(bus.get(), on_track_bus, std::make_unique<WeakTrack>(core).release(),
                           [](gpointer weak) { std::unique_ptr<WeakTrack>(static_cast<WeakTrack*>(weak)); });
  gst_bus_set_flushing(bus.get(), TRUE);  // drops what queued meanwhile
  gst_bus_set_flushing(bus.get(), FALSE);
  // Takes the core out of the local track, so that its destructor finds nothing to stop.
  return std::make_unique<LocalTrack>(std::exchange(track.core_, nullptr));
}

LocalTrack::LocalTrack(std::shared_ptr<Core> core) : core_(std::move(core)) {}

LocalTrack::~LocalTrack() { stop(); }

namespace {

// The order matters. Detaching first keeps new pictures out, going to NULL ends the threads that
// write to the tap, and only then is the tap closed and the preview freed. For the main loop only,
// like the field it clears.
void stop_preview(LocalTrack::Core& core) {
  if (!core.preview) return;
  core.feed->detach(core.preview->input);
  gst_element_set_state(core.preview->pipeline.get(), GST_STATE_NULL);  // joins its threads
  core.preview->tap->close();                                           // the pages read the end of their streams
  core.preview.reset();
}

// Builds the encoder pipeline for the page's picture, but leaves storing it in the core to the
// caller. Attaching to the feed comes last, so a failure on the way has nothing to detach.
Result<std::unique_ptr<Preview>> start_preview(const std::shared_ptr<LocalTrack::Core>& core) {
  GErrorPtr parse_error;
  GstElement* raw = gst_parse_launch(kPreviewChain, parse_error.out());
  GstPtr<GstElement> pipeline = sink_ref(raw);
  if (parse_error || !pipeline) return Failure{"NotReadableError", "the camera preview cannot be built"};
  auto preview = std::make_unique<Preview>();
  preview->pipeline = std::move(pipeline);
  preview->tap = std::make_shared<VideoTap>();
  GstPtr<GstElement> input(gst_bin_get_by_name(GST_BIN(preview->pipeline.get()), "feed"));
  GstPtr<GstElement> frames(gst_bin_get_by_name(GST_BIN(preview->pipeline.get()), "frames"));
  if (!input || !frames) return Failure{"NotReadableError", "the camera preview is incomplete"};
  gst_util_set_object_arg(G_OBJECT(input.get()), "leaky-type", "downstream");
  preview->input = input.get();  // the pipeline keeps its own reference
  // A borrowed pointer for the key-frame request; the pipeline in the same Preview owns the
  // element.
  GstElement* sink = frames.get();
  // Asked for only while the pipeline runs: by a stream added to the open
  // tap (main loop) or by a frame (its streaming thread).
  preview->tap->request_key = [sink] { ask_key_frame(sink); };
  // Nobody watching: the encoder stops.
  preview->tap->emptied = [weak = WeakTrack(core)] {
    // Posted, because stop_preview() waits for the preview's threads and so must not run on one of
    // them. A new viewer may have joined by then, hence the second look at the count.
    post_to_main([weak] {
      if (auto alive = weak.lock(); alive && alive->preview && alive->preview->tap->viewers() == 0)
        stop_preview(*alive);
    });
  };
  feed_tap_from(sink, preview->tap);
  if (gst_element_set_state(preview->pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    // GStreamer wants an element in the NULL state before its last reference goes, even after a
    // failed start.
    gst_element_set_state(preview->pipeline.get(), GST_STATE_NULL);
    return Failure{"NotReadableError", "the camera preview does not start"};
  }
  core->feed->attach(preview->input);
  return preview;
}

}  // namespace

// The first viewer starts the preview; later ones join the same tap, so the picture is encoded
// once for all of them. The caller gets the reading end of the new stream.
Result<GObjectPtr<GInputStream>> LocalTrack::open_video() {
  if (stopped()) return Failure{"InvalidStateError", "the track has ended"};
  if (core_->kind != MediaKind::video) return Failure{"NotFoundError", "an audio track has no picture"};
  if (!core_->preview) {
    auto started = start_preview(core_);
    if (!started) return started.failure();
    core_->preview = std::move(started.value());
  }
  auto stream = FrameStream::open();
  if (!stream) return stream.failure();
  // Taken out before the stream itself moves into the tap.
  auto input = stream.value()->take_input();
  core_->preview->tap->add(std::move(stream.value()));
  return input;
}

bool LocalTrack::previewing() const { return core_ && core_->preview != nullptr; }

void LocalTrack::stop() {
  // Makes repeated calls harmless, the destructor's included, and also covers a track whose core
  // was moved out by open().
  if (!core_ || core_->stopped.exchange(true)) return;
  // The preview goes first, while the feed it has to detach from still works; then the feed lets
  // go of its outputs, and the capture pipeline comes last.
  stop_preview(*core_);
  core_->feed->end();
  if (core_->pipeline) {
    GstPtr<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(core_->pipeline.get())));
    // Removing the handler frees its weak pointer and keeps the shutdown from being reported as an
    // ended device.
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    gst_element_set_state(core_->pipeline.get(), GST_STATE_NULL);  // joins the streaming threads
    core_->pipeline.reset();
  }
}

bool LocalTrack::stopped() const { return !core_ || core_->stopped; }
// Unlike stopped(), this and the two getters below need a core, so they must not be called on a
// track whose core was moved out.
MediaKind LocalTrack::kind() const { return core_->kind; }
const DeviceInfo& LocalTrack::device() const { return core_->device; }
std::shared_ptr<MediaFeed> LocalTrack::feed() const { return core_->feed; }

}  // namespace shell::rtc
