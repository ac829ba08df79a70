/*
 * Lists capture and playback devices by running a GStreamer device monitor for one moment, then
 * picks one by id or by default. Data goes from probe() to listed(), which names, classifies and
 * sorts, and then to the public functions, which filter by kind. The probed list owns the devices
 * and the sorted entries only borrow them, so the list must outlive the entries. Nothing is kept
 * between calls: an id matches later because it is computed again from the same properties.
 */
#include "shell/extensions/rtc/devices.h"

#include <algorithm>
#include <memory>
#include <string_view>

namespace shell::rtc {
namespace {

struct DeviceListFree {
  void operator()(GList* list) const { g_list_free_full(list, gst_object_unref); }
};
using DeviceList = std::unique_ptr<GList, DeviceListFree>;

// The order decides the kind of a device that has several of these classes: kind_of takes the
// first match.
constexpr struct {
  const char* device_class;
  const char* kind;
} kClasses[] = {{"Audio/Source", "audioinput"}, {"Audio/Sink", "audiooutput"}, {"Video/Source", "videoinput"}};

const char* kind_of(GstDevice* device) {
  for (const auto& entry : kClasses)
    if (gst_device_has_classes(device, entry.device_class)) return entry.kind;
  return nullptr;
}

const char* input_kind(MediaKind kind) { return kind == MediaKind::audio ? "audioinput" : "videoinput"; }

// What names the device across listings: the provider's node or device
// name, never its display name alone (two cameras may share that).
std::string identity(GstDevice* device, const char* kind) {
  // The kind starts the key, so a device listed both as input and as output gets two ids. The
  // first property present wins and its name joins the key, as in "audioinput|node.name=x";
  // reordering the fields would change ids.
  std::string key = kind;
  GstStructurePtr properties(gst_device_get_properties(device));
  if (properties)
    for (const char* field : {"node.name", "device.path", "api.v4l2.path", "device.name", "udev.id"})
      if (const char* value = gst_structure_get_string(properties.get(), field)) return key + "|" + field + "=" + value;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(device), "internal-name")) {
    gchar* name = nullptr;
    g_object_get(device, "internal-name", &name, nullptr);
    if (name) return key + "|internal=" + take_string(name);
  }
  return key + "|name=" + take_string(gst_device_get_display_name(device));
}

// Opaque to the page: the identity says which server node or file a device
// is, which the page has no use for.
std::string opaque_id(const std::string& identity) {
  // The digest is 64 hex digits, of which the first 32 are kept.
  GCharPtr digest(g_compute_checksum_for_string(G_CHECKSUM_SHA256, identity.c_str(), -1));
  return std::string(digest.get()).substr(0, 32);
}

bool is_default(GstDevice* device) {
  GstStructurePtr properties(gst_device_get_properties(device));
  gboolean value = FALSE;
  return properties && gst_structure_get_boolean(properties.get(), "is-default", &value) && value;
}

struct Listed {
  DeviceInfo info;
  GstDevice* device;  // borrowed from the listing
};

// The devices the providers know now. The monitor is started for the
// listing alone: a running one keeps a connection to the sound server.
// With `outputs_only`, the playback devices alone.
DeviceList probe(bool outputs_only = false) {
  if (!gst_is_initialized()) gst_init(nullptr, nullptr);
  GstPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
  for (const auto& entry : kClasses)
    if (!outputs_only || std::string_view(entry.kind) == "audiooutput")
      gst_device_monitor_add_filter(monitor.get(), entry.device_class, nullptr);
  // Only a successful start is paired with a stop. The returned list holds its own references, so
  // the devices outlive the monitor.
  const bool started = gst_device_monitor_start(monitor.get());
  DeviceList list(gst_device_monitor_get_devices(monitor.get()));
  if (started) gst_device_monitor_stop(monitor.get());
  return list;
}

std::vector<Listed> listed(GList* devices) {
  std::vector<Listed> out;
  for (GList* item = devices; item; item = item->next) {
    auto* device = GST_DEVICE(item->data);
    const char* kind = kind_of(device);
    if (!kind) continue;
    Listed entry{DeviceInfo{opaque_id(identity(device, kind)), kind, take_string(gst_device_get_display_name(device)),
                            is_default(device)},
                 device};
    out.push_back(std::move(entry));
  }
  // Kinds sort alphabetically (audioinput, audiooutput, videoinput), defaults first within each.
  // The stable sort leaves the rest in the providers' order, and choose_device relies on the
  // default being in front.
  std::stable_sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
    if (a.info.kind != b.info.kind) return a.info.kind < b.info.kind;
    return a.info.is_default && !b.info.is_default;
  });
  return out;
}

// choose_device indexes this list: 0 must stay the audio source and 1 the video source.
std::vector<DeviceInfo> test_devices() {
  return {DeviceInfo{kTestToneId, "audioinput", "Test tone", true},
          DeviceInfo{kTestPictureId, "videoinput", "Test picture", true}};
}

}  // namespace

std::vector<DeviceInfo> list_devices(bool test_media) {
  if (test_media) return test_devices();
  DeviceList devices = probe();
  std::vector<DeviceInfo> out;
  for (Listed& entry : listed(devices.get())) out.push_back(std::move(entry.info));
  return out;
}

Result<ChosenDevice> choose_device(MediaKind kind, const std::optional<std::string>& wanted, bool exact,
                                   bool test_media) {
  const std::string what = kind == MediaKind::audio ? "microphone" : "camera";
  if (test_media) {
    DeviceInfo info = test_devices()[kind == MediaKind::audio ? 0 : 1];
    // Without `exact`, an unknown id is ignored and the test source is used.
    if (exact && wanted && *wanted != info.id)
      return Failure{"OverconstrainedError", "no " + what + " has the asked device id"};
    return ChosenDevice{std::move(info), nullptr};
  }
  DeviceList devices = probe();
  std::vector<Listed> inputs;
  for (Listed& entry : listed(devices.get()))
    if (entry.info.kind == input_kind(kind)) inputs.push_back(std::move(entry));
  // Points into `inputs`, which must not change from here on.
  const Listed* chosen = nullptr;
  if (wanted)
    for (const Listed& entry : inputs)
      if (entry.info.id == *wanted) chosen = &entry;
  // `exact` matters only together with an id. A camera's id asked for as a microphone counts as
  // missing, since `inputs` holds one kind only.
  if (!chosen && wanted && exact) {
    if (inputs.empty()) return Failure{"NotFoundError", "no " + what};
    return Failure{"OverconstrainedError", "no " + what + " has the asked device id"};
  }
  if (!chosen && !inputs.empty()) chosen = &inputs.front();  // the default comes first
  if (!chosen) return Failure{"NotFoundError", "no " + what};
  GstElement* element = gst_device_create_element(chosen->device, nullptr);
  if (!element) return Failure{"NotReadableError", "the " + what + " cannot be opened"};
  return ChosenDevice{chosen->info, sink_ref(element)};
}

// Success with an empty optional means the default output, unlike a failure. The index counts
// every device, not just outputs: for a microphone followed by speakers A and B, the id of B gives
// 2.
Result<std::optional<std::size_t>> output_for(const std::vector<DeviceInfo>& devices, const std::string& id) {
  if (id.empty()) return std::optional<std::size_t>();
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (devices[i].kind == "audiooutput" && devices[i].id == id) return std::optional<std::size_t>(i);
  return Failure{"NotFoundError", "no audio output has that device id"};
}

std::vector<DeviceInfo> list_outputs() {
  DeviceList devices = probe(true);
  std::vector<DeviceInfo> out;
  for (Listed& entry : listed(devices.get()))
    if (entry.info.kind == "audiooutput") out.push_back(std::move(entry.info));
  return out;
}

Result<GstPtr<GstDevice>> find_output(const std::string& id) {
  if (id.empty()) return GstPtr<GstDevice>();
  DeviceList devices = probe(true);
  std::vector<Listed> all = listed(devices.get());
  std::vector<DeviceInfo> infos;
  for (const Listed& entry : all) infos.push_back(entry.info);
  // `infos` has the same order as `all`, so the index fits both. An empty id returned earlier, so
  // a successful result holds an index here.
  auto chosen = output_for(infos, id);
  if (!chosen) return chosen.failure();
  GstDevice* device = all[*chosen.value()].device;
  // The listing drops its references on return, so the caller gets one of its own.
  return GstPtr<GstDevice>(GST_DEVICE(gst_object_ref(device)));
}

}  // namespace shell::rtc
