#include "src/oauth_listener_hooks.h"

#include <string>
#include <utility>

#include "shell/main_thread.h"

namespace halvoren {

CallbackEmitter emit_to_every_window(shell::Application& app) {
  return [&app](std::string url) {
    shell::run_on_main([&app, url = std::move(url)] { app.emit(kOAuthCallbackEvent, url); });
  };
}

void install_oauth_listener(NativeServices& services, std::shared_ptr<OAuthListener> listener) {
  services.oauth_listener_start = [listener](const shell::CallContext& ctx,
                                             const OAuthDonePage& page) -> ListenerStart {
    // Without an application the callback could reach no window; the page
    // then falls back to its custom-scheme redirect.
    if (!ctx.app) return std::string("oauth_listener_start: no application to announce the sign-in to");
    return listener->start(page, emit_to_every_window(*ctx.app));
  };
  services.oauth_listener_stop = [listener](const shell::CallContext&) { listener->stop(); };
}

}  // namespace halvoren
