// The loopback sign-in listener: a one-shot HTTP server on 127.0.0.1 that
// the browser is redirected to after sign-in. It answers the redirect with
// the completion page, hands the full callback URL to `emit`, and ends.
// Every other request gets a 404 and the listener keeps waiting, for at most
// ten minutes.
//
// One OAuthListener lives for the whole run. Only the newest listener
// counts: starting another one, or stop(), tells the running one to end
// (it notices within about 100 ms, without announcing anything).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "src/native_services.h"
#include "src/oauth_done_page.h"

namespace halvoren {

// Receives "http://127.0.0.1:<port><path as requested>". Called on the
// listener's own thread, so it must be safe to call from any thread.
using CallbackEmitter = std::function<void(std::string url)>;

class OAuthListener {
 public:
  OAuthListener() = default;
  // The running listener, if any, ends with its owner.
  ~OAuthListener() { stop(); }
  OAuthListener(const OAuthListener&) = delete;
  OAuthListener& operator=(const OAuthListener&) = delete;

  // Ends the current listener, binds a free port on 127.0.0.1 and serves it
  // from a new thread. Answers the port, or the system's reason for failing
  // (then no listener runs).
  ListenerStart start(const OAuthDonePage& page, CallbackEmitter emit);

  // Ends the current listener, if any.
  void stop();

 private:
  using StopFlag = std::atomic<bool>;

  // Takes the current listener's flag out of the slot and raises it.
  void stop_current();

  std::mutex mutex_;
  // The newest listener's stop flag; that listener's thread holds the other
  // reference. Empty when none was started or the last one was stopped.
  std::shared_ptr<StopFlag> current_;
};

}  // namespace halvoren
