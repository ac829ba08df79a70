/*
 * Carries a command's answer to the main loop from whichever thread finishes it, and keeps the
 * table of handlers by full key. A Reply owns its sink until send() takes it, so an empty sink
 * marks the call as answered.
 */
#include "shell/command.h"

#include "shell/main_thread.h"

namespace shell {

Reply::Reply(Sink sink) : sink_(std::make_unique<Sink>(std::move(sink))) {}

// The call still held here is rejected before its sink is replaced, or its promise would never
// settle.
Reply& Reply::operator=(Reply&& other) noexcept {
  if (this != &other) {
    if (sink_) send(Answer::failure("command was cancelled"));
    sink_ = std::move(other.sink_);
  }
  return *this;
}

Reply::~Reply() {
  if (sink_) send(Answer::failure("command ended without an answer"));
}

void Reply::send(Answer answer) {
  if (!sink_) return;
  // Emptying sink_ first turns a second send() and the destructor's check into no-ops.
  auto sink = std::move(sink_);
  run_on_main([sink = std::shared_ptr<Sink>(std::move(sink)), answer = std::move(answer)]() mutable {
    (*sink)(std::move(answer));
  });
}

std::string command_key(const std::string& family, const std::string& command) {
  return "plugin:" + family + "|" + command;
}

void CommandRegistry::add(const std::string& family, const std::string& command, CommandHandler handler) {
  const std::string key = command_key(family, command);
  if (!handlers_.emplace(key, std::move(handler)).second) duplicates_.push_back(key);
}

const CommandHandler* CommandRegistry::find(const std::string& key) const {
  auto it = handlers_.find(key);
  return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::keys() const {
  std::vector<std::string> out;
  out.reserve(handlers_.size());
  for (const auto& [key, _] : handlers_) out.push_back(key);
  return out;
}

}  // namespace shell
