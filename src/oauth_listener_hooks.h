// Connects the command router's oauth_listener_start / oauth_listener_stop
// to the one OAuthListener of the run. The callback URL is sent to every
// window of the calling application as "halvoren:oauth-callback".
//
//   auto services = std::make_shared<NativeServices>();
//   install_oauth_listener(*services, std::make_shared<OAuthListener>());
#pragma once

#include <memory>

#include "shell/application.h"
#include "src/native_services.h"
#include "src/oauth_listener.h"

namespace halvoren {

inline constexpr const char* kOAuthCallbackEvent = "halvoren:oauth-callback";

// Safe to call from any thread: the event is sent from the main loop.
// `app` must outlive the listener (it lives for the whole run).
CallbackEmitter emit_to_every_window(shell::Application& app);

void install_oauth_listener(NativeServices& services, std::shared_ptr<OAuthListener> listener);

}  // namespace halvoren
