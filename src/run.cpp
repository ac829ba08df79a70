/*
 * Takes the process from its arguments to its exit code. run() sets up painting, the script engine
 * and GTK, wires a builder, has the context built on a helper thread and runs the application made
 * from both. When the thread, the context or the application cannot be created, the reason goes to
 * stderr and the process ends with code 101.
 */
#include "src/run.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "context/app_context.h"
#include "shell/application.h"
#include "shell/paint_mode.h"
#include "shell/script_heap.h"
#include "shell/script_tiers.h"
#include "src/program.h"

namespace halvoren {
namespace {

constexpr size_t kContextStackSize = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<shell::Context> context;
  std::string error;
};

// The context holds the large generated tables; it is built on its own
// thread with a generous stack, never on the start-up thread.
shell::Context build_context_on_thread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackSize);
  pthread_t thread;
  // The thread gets the address of a local, which works because the join below waits for it before
  // job is read or goes out of scope.
  const int rc = pthread_create(
      &thread, &attr,
      [](void* data) -> void* {
        pthread_setname_np(pthread_self(), "gen-context");
        auto* job = static_cast<ContextJob*>(data);
        job->context = build_app_context(job->error);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "shell: the generated context failed during creation: %s\n", job.error.c_str());
    std::exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

void run(int argc, char** argv) {
  // Copied before gtk_init(), which may take GTK's own options out of argc and argv.
  std::vector<std::string> args(argv, argv + argc);
  shell::prefer_cpu_painting_without_gpu();
  shell::leave_out_optimising_script_tiers();
  shell::collect_whole_script_heap();
  gtk_init(&argc, &argv);

  shell::Builder builder(args);
  wire_program(builder);

  auto context = build_context_on_thread();
  std::string error;
  auto app = builder.build(std::move(context), error);
  if (!app) {
    std::fprintf(stderr, "shell: the application failed to run: %s\n", error.c_str());
    std::exit(101);
  }
  const int code = app->run();
  // std::exit() destroys no locals, so the application has to be torn down by hand first.
  app.reset();
  std::exit(code);
}

}  // namespace halvoren
