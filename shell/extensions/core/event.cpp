// Events between windows. Listening happens in the page (the bridge keeps
// the handlers); these commands only carry events to other windows.
#include <atomic>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/core/core.h"

namespace shell {
namespace {

// "main", or {"kind": "...", "label": "main"}.
std::optional<std::string> target_label(const json& target) {
  // "main" and {"kind": "x", "label": "main"} both give "main"; `kind` is not looked at. An object
  // without a text label gives nullopt, which emit_to reports as a wrong type.
  if (target.is_string()) return target.get<std::string>();
  if (target.is_object() && target.contains("label") && target["label"].is_string())
    return target["label"].get<std::string>();
  return std::nullopt;
}

// Keeps no record of listeners: the one thing remembered between calls is the next id.
class EventExtension : public Extension {
 public:
  std::string name() const override { return "event"; }
  void register_commands(CommandRegistry& registry) override {
    registry.add("event", "listen", [this](const CallContext& ctx, const json& args, Reply reply) {
      std::string error;
      if (!args::string(args, "event", "plugin:event|listen", error)) return reply.err(error);
      (void)ctx;
      // Ids start at 1 and come from one counter for all windows, so two windows never get the
      // same one.
      reply.ok(next_id_++);
    });
    // With nothing stored by `listen`, there is nothing to remove; only the event name is checked.
    registry.add("event", "unlisten", [](const CallContext&, const json& args, Reply reply) {
      std::string error;
      if (!args::string(args, "event", "plugin:event|unlisten", error)) return reply.err(error);
      reply.ok();
    });
    registry.add("event", "emit", [](const CallContext& ctx, const json& args, Reply reply) {
      std::string error;
      auto event = args::string(args, "event", "plugin:event|emit", error);
      if (!event) return reply.err(error);
      // A payload left out is sent as null. value() throws unless args is an object, which
      // dispatch_command() has checked before the handler runs.
      ctx.app->emit(*event, args.value("payload", json()));
      reply.ok();
    });
    registry.add("event", "emit_to", [](const CallContext& ctx, const json& args, Reply reply) {
      std::string error;
      auto event = args::string(args, "event", "plugin:event|emit_to", error);
      if (!event) return reply.err(error);
      auto it = args.find("target");
      // A missing target and one of the wrong shape get different error texts.
      if (it == args.end()) return reply.err(args::missing("plugin:event|emit_to", "target"));
      auto label = target_label(*it);
      if (!label) return reply.err(args::wrong_type("plugin:event|emit_to", "target", "a window label"));
      ctx.app->emit(*event, args.value("payload", json()), *label);
      reply.ok();
    });
  }

 private:
  // Atomic, so that calls on different threads would still draw distinct ids.
  std::atomic<long long> next_id_{1};
};

}  // namespace

std::unique_ptr<Extension> make_event_extension() { return std::make_unique<EventExtension>(); }

}  // namespace shell
