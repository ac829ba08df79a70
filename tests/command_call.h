// Test helper: calls one of the program's commands the way the bridge does,
// then drives the default main context until its one answer arrives.
#pragma once

#include <glib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "shell/command.h"
#include "src/command_router.h"

namespace halvoren::testing {

struct Called {
  bool handled = false;
  // Whether the router left the reply in the caller's hands (it must when
  // it declines the name).
  bool reply_left = false;
  // Whether the answer was already there when the router returned.
  bool answered_at_return = false;
  std::optional<shell::Answer> answer;  // empty when none came in time
};

// Holds the default main context for the current thread, as a running main
// loop does. Answers sent from worker threads are then queued on it instead
// of being delivered on the worker.
class OwnMainContext {
 public:
  OwnMainContext() : owned_(g_main_context_acquire(nullptr)) {}
  OwnMainContext(const OwnMainContext&) = delete;
  OwnMainContext& operator=(const OwnMainContext&) = delete;
  ~OwnMainContext() {
    if (owned_) g_main_context_release(nullptr);
  }
  bool owned() const { return owned_; }

 private:
  bool owned_;
};

// Runs the default main context until `done()` or the deadline.
template <typename Done>
bool drive_main_context(Done done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

inline Called call(const CommandRouter& router, const std::string& name, const shell::json& args,
                   const shell::CallContext& ctx = {}) {
  OwnMainContext main_context;
  auto answer = std::make_shared<std::optional<shell::Answer>>();
  Called called;
  {
    shell::Reply reply([answer](shell::Answer a) { *answer = std::move(a); });
    called.handled = router(name, ctx, args, reply);
    called.reply_left = !reply.answered();
    called.answered_at_return = answer->has_value();
    if (!called.handled) return called;  // the reply is left to the caller, as the bridge would have it
  }
  drive_main_context([&] { return answer->has_value(); });
  called.answer = *answer;
  return called;
}

}  // namespace halvoren::testing
