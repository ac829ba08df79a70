/*
 * Builds the bins that produce test audio and video as RTP, and switches them between normal and
 * muted output. make_test_source parses one of two fixed pipeline texts, and
 * set_test_source_enabled later finds the elements "gate" and "picture" in the bin by name, so the
 * texts and the lookups must change together.
 */
#include "shell/extensions/rtc/test_media.h"

#include <string>

namespace shell::rtc {
namespace {

// Fixed texts, never built from input.
constexpr const char* kToneBin =
    "audiotestsrc is-live=true wave=sine freq=440 ! audioconvert ! audioresample ! volume name=gate ! queue ! "
    "opusenc ! rtpopuspay name=pay pt=111 ! "
    "capsfilter name=rtp caps=application/x-rtp,media=audio,encoding-name=OPUS,payload=111";
// Payload type 96 stands in both the payloader and the caps here and again in rtp_caps; all must
// agree, as must 111 for audio.
constexpr const char* kPictureBin =
    "videotestsrc is-live=true pattern=ball name=picture ! video/x-raw,width=640,height=480,framerate=30/1 ! "
    "videoconvert ! queue ! vp8enc deadline=1 ! rtpvp8pay name=pay pt=96 ! "
    "capsfilter name=rtp caps=application/x-rtp,media=video,encoding-name=VP8,payload=96";

// Plain ints, because g_object_set is variadic and reads an enum property as an int.
constexpr int kPatternBall = 18;
constexpr int kPatternBlack = 2;
// Big-endian ARGB: an opaque slate blue, well clear of black and of the white ball.
constexpr guint kFieldColour = 0xff3d6e9eu;

}  // namespace

GstCapsPtr rtp_caps(MediaKind kind) {
  return GstCapsPtr(kind == MediaKind::audio
                        ? gst_caps_from_string("application/x-rtp,media=audio,encoding-name=OPUS,payload=111,"
                                               "clock-rate=48000,encoding-params=(string)2")
                        : gst_caps_from_string("application/x-rtp,media=video,encoding-name=VP8,payload=96,"
                                               "clock-rate=90000"));
}

void show_test_picture(GstElement* videotestsrc) {
  if (!videotestsrc) return;
  g_object_set(videotestsrc, "pattern", kPatternBall, "background-color", kFieldColour, nullptr);
}

GstElement* make_test_source(MediaKind kind, std::string& error) {
  GErrorPtr parse_error;
  // TRUE exposes the last element's unlinked pad as the bin's own source pad.
  GstElement* bin =
      gst_parse_bin_from_description(kind == MediaKind::audio ? kToneBin : kPictureBin, TRUE, parse_error.out());
  if (parse_error) {
    error = "the test " + std::string(to_string(kind)) + " source cannot be built: " + parse_error.message();
    // The parser may return a bin along with an error. Its reference is floating, so it is sunk
    // first and then released.
    if (bin) gst_object_unref(gst_object_ref_sink(bin));
    return nullptr;
  }
  if (kind == MediaKind::video)
    if (GstPtr<GstElement> picture{gst_bin_get_by_name(GST_BIN(bin), "picture")}) show_test_picture(picture.get());
  return bin;
}

// The source keeps running while disabled, so RTP goes on flowing, with silence or black in it.
// Anything but a bin is ignored.
void set_test_source_enabled(GstElement* source, MediaKind kind, bool enabled) {
  if (!GST_IS_BIN(source)) return;
  if (kind == MediaKind::audio) {
    if (GstPtr<GstElement> gate{gst_bin_get_by_name(GST_BIN(source), "gate")})
      g_object_set(gate.get(), "mute", enabled ? FALSE : TRUE, nullptr);
  } else if (GstPtr<GstElement> picture{gst_bin_get_by_name(GST_BIN(source), "picture")}) {
    g_object_set(picture.get(), "pattern", enabled ? kPatternBall : kPatternBlack, nullptr);
  }
}

}  // namespace shell::rtc
