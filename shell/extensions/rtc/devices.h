// The desktop's capture and playback devices, as the device providers of
// GStreamer see them (PipeWire, PulseAudio, V4L2). No sound server or no
// camera is ordinary: the list is then short or empty, never a failure.
#pragma once

#include <gst/gst.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/extensions/rtc/gst_ptr.h"
#include "shell/extensions/rtc/types.h"

namespace shell::rtc {

struct DeviceInfo {
  std::string id;    // opaque and stable while the device stays
  std::string kind;  // "audioinput", "audiooutput" or "videoinput"
  std::string label;
  bool is_default = false;
};

// The ids of the tone and the moving picture that stand in for a
// microphone and a camera under automation with test media.
inline constexpr const char* kTestToneId = "test-tone";
inline constexpr const char* kTestPictureId = "test-picture";

// Every device, the default one of each kind first; with `test_media` the
// test tone and picture alone. Asks the providers and may wait on a sound
// server: call it off the main loop.
std::vector<DeviceInfo> list_devices(bool test_media);

// A capture device of `kind` opened as an element: the one with id `wanted`
// when given and present, else (unless `exact`) the default one, else the
// first. NotFoundError when there is none, OverconstrainedError when an
// exact id is missing. With `test_media` the element is null and the info
// names the test source. Off the main loop, as list_devices.
struct ChosenDevice {
  DeviceInfo info;
  GstPtr<GstElement> element;
};
Result<ChosenDevice> choose_device(MediaKind kind, const std::optional<std::string>& wanted, bool exact,
                                   bool test_media);

// Where received audio plays for the choice `id` among `devices` (as
// list_devices gives them): "" is the desktop's default output (nothing
// chosen); an id of a playback device picks it; any other id, of a device
// gone or of another kind, is NotFoundError.
Result<std::optional<std::size_t>> output_for(const std::vector<DeviceInfo>& devices, const std::string& id);

// The playback devices alone, the default first. Test media stand in for
// capture only: received audio plays on the desktop's real outputs either
// way, so these are listed with or without them. Off the main loop, as
// list_devices.
std::vector<DeviceInfo> list_outputs();

// The playback device `id` (as output_for among list_outputs), kept so that
// a sink can be made on it for each received stream; null for the default
// output. Off the main loop, as list_devices.
Result<GstPtr<GstDevice>> find_output(const std::string& id);

}  // namespace shell::rtc
