#include "shell/extensions/rtc/offer_shape.h"

#include <cstring>

#include "shell/extensions/rtc/gst_ptr.h"
#include "shell/extensions/rtc/test_media.h"

namespace shell::rtc {

void open_bundle_only_sections(GstSDPMessage* offer) {
  for (guint i = 0; i < gst_sdp_message_medias_len(offer); ++i) {
    // The message owns its sections; changing one in place is what its API offers.
    auto* media = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(offer, i));
    bool bundle_only = false;
    for (guint a = gst_sdp_media_attributes_len(media); a-- > 0;) {
      const GstSDPAttribute* attribute = gst_sdp_media_get_attribute(media, a);
      if (attribute && attribute->key && std::strcmp(attribute->key, "bundle-only") == 0) {
        gst_sdp_media_remove_attribute(media, a);
        bundle_only = true;
      }
    }
    if (bundle_only && gst_sdp_media_get_port(media) == 0)
      gst_sdp_media_set_port_info(media, 9, gst_sdp_media_get_num_ports(media));
  }
}

bool fix_sender_caps(GstElement* sender, MediaKind kind, guint32 ssrc) {
  if (!GST_IS_BIN(sender)) return false;
  GstPtr<GstElement> filter(gst_bin_get_by_name(GST_BIN(sender), "rtp"));
  GstPtr<GstElement> payloader(gst_bin_get_by_name(GST_BIN(sender), "pay"));
  if (!filter || !payloader) return false;
  GstCapsPtr caps = rtp_caps(kind);
  gst_caps_set_simple(caps.get(), "ssrc", G_TYPE_UINT, ssrc, nullptr);
  g_object_set(filter.get(), "caps", caps.get(), nullptr);
  g_object_set(payloader.get(), "ssrc", ssrc, nullptr);
  return true;
}

}  // namespace shell::rtc
