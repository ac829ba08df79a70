// Scoped owners for the GStreamer handles the engine keeps, beside the
// GLib ones of shell/gobject_ptr.h.
#pragma once

#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <memory>

#include "shell/gobject_ptr.h"

namespace shell::rtc {

struct GstObjectUnref {
  void operator()(gpointer object) const {
    if (object) gst_object_unref(object);
  }
};

// Owns one reference to a GstObject (elements, pads, buses).
template <typename T>
using GstPtr = std::unique_ptr<T, GstObjectUnref>;

// Elements come floating from their factories; a pipeline held by us alone
// takes that reference over.
template <typename T>
GstPtr<T> sink_ref(T* object) {
  if (object) gst_object_ref_sink(object);
  return GstPtr<T>(object);
}

inline void unref_caps(GstCaps* caps) { gst_caps_unref(caps); }
inline void unref_promise(GstPromise* promise) { gst_promise_unref(promise); }
inline void free_sdp(GstSDPMessage* message) { gst_sdp_message_free(message); }
inline void unref_sample(GstSample* sample) { gst_sample_unref(sample); }
inline void unref_message(GstMessage* message) { gst_message_unref(message); }

using GstCapsPtr = GBoxedPtr<GstCaps, unref_caps>;
using GstPromisePtr = GBoxedPtr<GstPromise, unref_promise>;
using GstStructurePtr = GBoxedPtr<GstStructure, gst_structure_free>;
using GstSdpMessagePtr = GBoxedPtr<GstSDPMessage, free_sdp>;
using SessionDescriptionPtr = GBoxedPtr<GstWebRTCSessionDescription, gst_webrtc_session_description_free>;
using CandidateStatsPtr = GBoxedPtr<GstWebRTCICECandidateStats, gst_webrtc_ice_candidate_stats_free>;
using GArrayPtr = GBoxedPtr<GArray, g_array_unref>;
using GstSamplePtr = GBoxedPtr<GstSample, unref_sample>;
using GstMessagePtr = GBoxedPtr<GstMessage, unref_message>;

}  // namespace shell::rtc
