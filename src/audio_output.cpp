#include "src/audio_output.h"

namespace halvoren::audio_output {

nlohmann::ordered_json to_json(const AudioOutputDevice& device) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = device.id;
  out["name"] = device.name;
  out["is_default"] = device.is_default;
  return out;
}

bool play_sound(const std::string& /*name*/) { return false; }

std::vector<AudioOutputDevice> devices() { return {}; }

nlohmann::json devices_answer() {
  // The shell's answer type keeps object keys sorted, so a non-empty list
  // would lose the field order; the page reads the fields by name.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& device : devices()) list.push_back(nlohmann::json(to_json(device)));
  return list;
}

shell::Answer set_device(std::uint32_t /*id*/) { return shell::Answer::failure("unsupported"); }

}  // namespace halvoren::audio_output
