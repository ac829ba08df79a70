#include "shell/main_thread.h"

#include <glib.h>

#include <memory>
#include <mutex>

namespace shell {
namespace {

gboolean run_task(gpointer data) {
  std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
  (*task)();
  return G_SOURCE_REMOVE;
}

struct BackgroundJob {
  std::function<void()> work;
  std::function<void()> done;
};

void run_job(gpointer data, gpointer /*pool_data*/) {
  std::unique_ptr<BackgroundJob> job(static_cast<BackgroundJob*>(data));
  job->work();
  if (job->done) post_to_main(std::move(job->done));
}

GThreadPool* worker_pool() {
  // The pool lives for the whole process: worker threads may still be
  // finishing a job while the main loop shuts down.
  static GThreadPool* pool = g_thread_pool_new(run_job, nullptr, 8, FALSE, nullptr);
  return pool;
}

}  // namespace

void run_on_main(std::function<void()> task) {
  // g_main_context_invoke would run the task on a worker thread whenever no
  // loop holds the context (before the loop starts, after it ends); only the
  // thread that owns the main context may run it directly.
  if (g_main_context_is_owner(g_main_context_default())) {
    task();
    return;
  }
  post_to_main(std::move(task));
}

void post_to_main(std::function<void()> task) {
  auto* heap = std::make_unique<std::function<void()>>(std::move(task)).release();  // run_task owns it
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, heap, nullptr);
}

void run_in_background(std::function<void()> work, std::function<void()> done) {
  auto* job =
      std::make_unique<BackgroundJob>(BackgroundJob{std::move(work), std::move(done)}).release();  // run_job owns it
  g_thread_pool_push(worker_pool(), job, nullptr);
}

}  // namespace shell

namespace shell {

void answer_in_background(Reply reply, std::function<Answer()> work) {
  auto shared = std::make_shared<Reply>(std::move(reply));
  run_in_background([shared, work = std::move(work)] { shared->send(work()); });
}

}  // namespace shell
