#include "src/native_notify.h"

#include <memory>

#include "shell/main_thread.h"

namespace halvoren::native_notify {
namespace {

void answer_unsupported(shell::Reply reply) {
  // Task functions must be copyable; the reply is not, so it travels shared.
  auto shared = std::make_shared<shell::Reply>(std::move(reply));
  shell::run_in_background([shared] { shared->err("unsupported"); });
}

}  // namespace

void permission(shell::Reply reply) { answer_unsupported(std::move(reply)); }

void show(const std::string& /*id*/, const std::string& /*title*/, const std::string& /*body*/, shell::Reply reply) {
  answer_unsupported(std::move(reply));
}

}  // namespace halvoren::native_notify
