// Hand work back to the GTK main loop from any thread.
#pragma once

#include <functional>

namespace shell {

// Runs `task` on the thread that owns the default main context. When called
// on that thread it runs before returning; otherwise it is queued.
void run_on_main(std::function<void()> task);

// Queues `task` on the default main context, even when called from it.
void post_to_main(std::function<void()> task);

// Runs `work` on a shared pool of worker threads, then `done` on the main loop.
void run_in_background(std::function<void()> work, std::function<void()> done = {});

}  // namespace shell

#include "shell/command.h"

namespace shell {

// Runs `work` on a worker thread and sends its answer; for commands that
// touch files or other slow resources, so the main loop never waits.
void answer_in_background(Reply reply, std::function<Answer()> work);

}  // namespace shell
