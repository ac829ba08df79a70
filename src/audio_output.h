// Sounds and audio outputs. This platform plays no sound natively and cannot
// list or switch outputs, so the page falls back to the web view's own
// audio; the answers below are what that fall-back keys on.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/command.h"

namespace halvoren::audio_output {

struct AudioOutputDevice {
  std::uint32_t id = 0;
  std::string name;
  bool is_default = false;
};

// {"id", "name", "is_default"}, in that order.
nlohmann::ordered_json to_json(const AudioOutputDevice& device);

// False: nothing was played, the page plays the sound itself.
bool play_sound(const std::string& name);

// Always empty here.
std::vector<AudioOutputDevice> devices();

// The answer of audio_output_devices: a JSON array, never null.
nlohmann::json devices_answer();

// Switching outputs is not possible here: "unsupported".
shell::Answer set_device(std::uint32_t id);

}  // namespace halvoren::audio_output
