// The program's own page commands (the ones that are not "plugin:..."):
//   secure_get, secure_set, secure_delete, open_devtools, close_devtools,
//   play_sound, set_tray_badge, set_tray_labels, relaunch_visible,
//   native_notify_show, native_notify_permission, oauth_listener_start,
//   oauth_listener_stop, audio_output_devices, set_audio_output_device,
//   convert_heic_to_jpeg (HEIC photos as JPEG, inside the program's cache).
// Names match exactly (letter case included). Any other name is declined,
// and the bridge answers "Command <name> not found".
//
// Usable as the shell's AppCommandHandler:
//   builder.app_commands(CommandRouter(config.identifier, services));
#pragma once

#include <memory>
#include <string>

#include "shell/app_paths.h"
#include "shell/command.h"
#include "src/native_services.h"
#include "src/secret_store.h"

namespace halvoren {

class CommandRouter {
 public:
  // `identifier`: the application identifier, the secret store's service.
  // `services` may be filled in later (for example once the tray exists);
  // the router reads the hooks at every call.
  CommandRouter(std::string identifier, std::shared_ptr<const NativeServices> services);

  // Decodes the arguments and runs the command. Takes the reply (and answers
  // through it, now or later) only when the name is one of ours; otherwise
  // leaves it untouched and answers false.
  bool operator()(const std::string& name, const shell::CallContext& ctx, const shell::json& args,
                  shell::Reply& reply) const;

  static bool knows(const std::string& name);

 private:
  // The program's cache folder (the shell's own, from the same identifier).
  std::string cache_dir_;
  SecretStore secrets_;
  std::shared_ptr<const NativeServices> services_;
};

}  // namespace halvoren
