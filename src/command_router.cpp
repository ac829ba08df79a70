/*
 * Maps a command name from the page to a handler function and runs it with its arguments, reply
 * and services. The call operator looks the name up in `kRoutes`, takes over the reply, and passes
 * everything to the handler in a `Call`. Handlers share one pattern: read the arguments, refuse on
 * the first failure, then do the work and answer. Some answer before returning, while others move
 * the reply on to the secret store, the notifier or a background worker. Hooks in `NativeServices`
 * may be empty, so handlers test them before calling.
 */
#include "src/command_router.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "shell/main_thread.h"
#include "src/audio_output.h"
#include "src/command_args.h"
#include "src/devtools.h"
#include "src/heic_to_jpeg.h"
#include "src/native_notify.h"

namespace halvoren {
namespace {

// What one command sees: its decoded-on-demand arguments and its collaborators.
struct Call {
  const shell::CallContext& ctx;
  CommandArgs& in;
  shell::Reply& reply;
  const SecretStore& secrets;
  const NativeServices& services;
  const std::string& cache_dir;
};

void unavailable(const std::string& name, shell::Reply& reply) {
  reply.err("command " + name + " is not available in this run");
}

void secure_get(Call c) {
  auto key = c.in.string("key");
  if (!key) return c.in.refuse(c.reply);
  c.secrets.get(*key, std::move(c.reply));
}

void secure_set(Call c) {
  // Both reads run before the check. If both are missing, the error names `key`, since the reader
  // keeps the first failure.
  auto key = c.in.string("key");
  auto value = c.in.string("value");
  if (!key || !value) return c.in.refuse(c.reply);
  c.secrets.set(*key, *value, std::move(c.reply));
}

void secure_delete(Call c) {
  auto key = c.in.string("key");
  if (!key) return c.in.refuse(c.reply);
  c.secrets.remove(*key, std::move(c.reply));
}

void open_devtools_command(Call c) {
  // There is no argument to read, but arguments that are neither null nor an object, such as an
  // array, are still refused here.
  if (!c.in.ok()) return c.in.refuse(c.reply);
  open_devtools(c.ctx.window);
  c.reply.ok(nullptr);
}

void close_devtools_command(Call c) {
  if (!c.in.ok()) return c.in.refuse(c.reply);
  close_devtools(c.ctx.window);
  c.reply.ok(nullptr);
}

void play_sound(Call c) {
  auto name = c.in.string("name");
  if (!name) return c.in.refuse(c.reply);
  c.reply.ok(audio_output::play_sound(*name));
}

void set_tray_badge(Call c) {
  auto on = c.in.boolean("on");
  if (!on) return c.in.refuse(c.reply);
  // Without a tray there is no badge: nothing happens.
  if (c.services.set_tray_badge) c.services.set_tray_badge(c.ctx, *on);
  c.reply.ok(nullptr);
}

void set_tray_labels(Call c) {
  auto show = c.in.string("show");
  auto quit = c.in.string("quit");
  if (!show || !quit) return c.in.refuse(c.reply);
  if (!c.services.set_tray_labels) return unavailable("set_tray_labels", c.reply);
  // The hook returns an error text on failure and nothing on success.
  if (auto failure = c.services.set_tray_labels(c.ctx, *show, *quit)) return c.reply.err(*failure);
  c.reply.ok(nullptr);
}

void relaunch_visible(Call c) {
  if (!c.in.ok()) return c.in.refuse(c.reply);
  if (!c.services.relaunch_visible) return unavailable("relaunch_visible", c.reply);
  c.services.relaunch_visible(c.ctx);
  // Only reached when the restart did not happen.
  c.reply.err("relaunch_visible could not restart the program");
}

void native_notify_show(Call c) {
  auto id = c.in.string("id");
  auto title = c.in.string("title");
  auto body = c.in.string("body");
  if (!id || !title || !body) return c.in.refuse(c.reply);
  native_notify::show(*id, *title, *body, std::move(c.reply));
}

void native_notify_permission(Call c) {
  if (!c.in.ok()) return c.in.refuse(c.reply);
  native_notify::permission(std::move(c.reply));
}

void oauth_listener_start(Call c) {
  auto page = c.in.done_page("page");
  if (!page) return c.in.refuse(c.reply);
  if (!c.services.oauth_listener_start) return unavailable("oauth_listener_start", c.reply);
  const ListenerStart started = c.services.oauth_listener_start(c.ctx, *page);
  // The result holds either the port the listener got or an error text; the port itself is the
  // answer.
  if (const auto* port = std::get_if<std::uint16_t>(&started)) return c.reply.ok(*port);
  c.reply.err(std::get<std::string>(started));
}

void oauth_listener_stop(Call c) {
  if (!c.in.ok()) return c.in.refuse(c.reply);
  // Stopping never fails; with no listener there is nothing to stop.
  if (c.services.oauth_listener_stop) c.services.oauth_listener_stop(c.ctx);
  c.reply.ok(nullptr);
}

void audio_output_devices(Call c) {
  if (!c.in.ok()) return c.in.refuse(c.reply);
  c.reply.ok(audio_output::devices_answer());
}

void set_audio_output_device(Call c) {
  auto id = c.in.u32("id");
  if (!id) return c.in.refuse(c.reply);
  c.reply.send(audio_output::set_device(*id));
}

// Decoding a large photo takes a while: it runs on a worker, the answer comes back on the main loop.
void convert_heic_to_jpeg_command(Call c) {
  auto path = c.in.string("path");
  auto edge = c.in.u32("edge");
  if (!path || !edge) return c.in.refuse(c.reply);
  // The captures are copies because `cache_dir`, `path` and `edge` are gone or may be gone by the
  // time the worker runs. Capturing `c` would leave it with dangling references.
  shell::answer_in_background(std::move(c.reply), [cache = c.cache_dir, input = *path, max_edge = *edge] {
    auto converted = convert_heic_to_jpeg(cache, input, max_edge);
    if (auto* failure = std::get_if<std::string>(&converted)) return shell::Answer::failure(*failure);
    const auto& jpeg = std::get<ConvertedJpeg>(converted);
    return shell::Answer::success({{"path", jpeg.path}, {"width", jpeg.width}, {"height", jpeg.height}});
  });
}

struct Route {
  std::string_view name;
  void (*run)(Call);
};

// The size must equal the number of entries. A larger one would add routes with an empty name and
// a null `run`, and an empty command name would then match and call through null.
constexpr std::array<Route, 16> kRoutes = {{
    {"secure_get", secure_get},
    {"secure_set", secure_set},
    {"secure_delete", secure_delete},
    {"open_devtools", open_devtools_command},
    {"close_devtools", close_devtools_command},
    {"play_sound", play_sound},
    {"set_tray_badge", set_tray_badge},
    {"set_tray_labels", set_tray_labels},
    {"relaunch_visible", relaunch_visible},
    {"native_notify_show", native_notify_show},
    {"native_notify_permission", native_notify_permission},
    {"oauth_listener_start", oauth_listener_start},
    {"oauth_listener_stop", oauth_listener_stop},
    {"audio_output_devices", audio_output_devices},
    {"set_audio_output_device", set_audio_output_device},
    {"convert_heic_to_jpeg", convert_heic_to_jpeg_command},
}};

// The pointer leads into the constant table, so it stays valid for the whole run. The search is
// linear, and the first match wins.
const Route* route_for(const std::string& name) {
  auto it = std::find_if(kRoutes.begin(), kRoutes.end(), [&](const Route& r) { return r.name == name; });
  return it == kRoutes.end() ? nullptr : &*it;
}

}  // namespace

// Members are initialised in the order the class declares them, so `cache_dir_` reads `identifier`
// before `secrets_` moves it away. Declaring them the other way round would build the path from a
// moved-from string. Null `services` is replaced by a default object, so the call operator can
// dereference `services_` without a test.
CommandRouter::CommandRouter(std::string identifier, std::shared_ptr<const NativeServices> services)
    : cache_dir_(shell::AppPaths::for_identifier(identifier).cache_dir),
      secrets_(std::move(identifier)),
      services_(services ? std::move(services) : std::make_shared<const NativeServices>()) {}

bool CommandRouter::knows(const std::string& name) { return route_for(name) != nullptr; }

bool CommandRouter::operator()(const std::string& name, const shell::CallContext& ctx, const shell::json& args,
                               shell::Reply& reply) const {
  const Route* route = route_for(name);
  if (!route) return false;
  // Moved only once the name is known, so a declined call leaves the caller's reply usable. From
  // here on the handler has to answer through `mine` or pass it on.
  shell::Reply mine = std::move(reply);
  CommandArgs in(name, args);
  route->run(Call{ctx, in, mine, secrets_, *services_, cache_dir_});
  return true;
}

}  // namespace halvoren
