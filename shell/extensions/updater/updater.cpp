/*
 * Carries an update from the server's answer to an installed package. A check turns the answer
 * into an Update with a fresh rid; the other commands look that rid up in the State's map and move
 * the Update through its stages. Longer steps run in the background and continue in callbacks that
 * hold the State weakly, so a result arriving after the extension is destroyed finds nothing to
 * change. The stage is the guard between commands: it is set before background work starts and
 * moved back when that work fails. configure() must have accepted the settings before a check can
 * run.
 */
#include "shell/extensions/updater/updater.h"

#include <glib.h>
#include <libsoup/soup.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/updater/check_request.h"
#include "shell/extensions/updater/download.h"
#include "shell/extensions/updater/minisign.h"
#include "shell/extensions/updater/release.h"
#include "shell/extensions/updater/version.h"
#include "shell/gobject_ptr.h"
#include "shell/main_thread.h"

namespace shell::updater {
namespace {

using json = nlohmann::json;

using Done = std::function<void(std::optional<std::string> error)>;
using ProgressSink = std::function<void(const json& payload)>;

// One update a check found, from its announcement to its installation.
struct Update {
  // Available and Downloaded are resting stages, in which a newly found release may replace the
  // update. Downloading and Installing mean that a callback is still to come and the package must
  // stay in place. A failed download or verification leads back to Available, a failed install
  // command to Downloaded.
  enum class Stage { Available, Downloading, Downloaded, Installing };

  uint64_t rid = 0;
  Release release;
  MinisignSignature signature;
  Stage stage = Stage::Available;
  std::string folder;   // the private temporary folder of the package, "" when none
  std::string package;  // the downloaded package inside it
  std::shared_ptr<Download> download;
};

// Deletes a package folder off the main loop.
void discard_folder(std::string folder) {
  // No folder was made, so no worker is needed.
  if (folder.empty()) return;
  run_in_background([folder = std::move(folder)] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
}

// Leaves the stage alone, so the caller must set it or remove the update. std::exchange empties
// the folder name, which makes a second call harmless: discard_folder gets an empty path and
// returns.
void drop_package(Update& update) {
  discard_folder(std::exchange(update.folder, {}));
  update.package.clear();
  update.download.reset();
}

// Headers the HTTP client sets itself.
bool is_transport_header(const std::string& name) {
  // Header names compare without regard to case, so "host" is refused like "Host".
  for (const char* own : {"Host", "Content-Length", "Transfer-Encoding"})
    if (g_ascii_strcasecmp(name.c_str(), own) == 0) return true;
  return false;
}

std::optional<uint64_t> read_rid(const json& args, const std::string& command, std::string& error) {
  auto it = args.find("rid");
  if (it == args.end() || it->is_null()) {
    error = args::missing(command, "rid");
    return std::nullopt;
  }
  // The JSON library counts unsigned values as integers too, so only signed ones need the test for
  // a negative value. 3 passes, while -1, 3.0 and "3" are wrong types.
  if (!it->is_number_integer() || (!it->is_number_unsigned() && it->get<int64_t>() < 0)) {
    error = args::wrong_type(command, "rid", "an update id from check");
    return std::nullopt;
  }
  return it->get<uint64_t>();
}

}  // namespace

// Must be owned by a shared_ptr: weak_from_this() would otherwise give an empty pointer, and the
// callbacks would all return early.
struct UpdaterExtension::State : std::enable_shared_from_this<UpdaterExtension::State> {
  UpdaterOptions options;
  UpdaterSettings settings;
  std::optional<SemanticVersion> current;
  std::optional<MinisignKey> key;
  // The gate for check(), which returns this text as its error before it reads any argument.
  std::string unusable;  // why checks cannot run; "" when they can
  GObjectPtr<SoupSession> session = adopt(soup_session_new());
  // Only counts up, so the rid of a superseded update cannot come to mean a later one.
  uint64_t next_rid = 1;
  std::map<uint64_t, std::shared_ptr<Update>> updates;

  // The label is copied because the sink is still called after the command handler, and with it
  // the context reference, has ended. A configured progress function wins over the application's
  // events; with neither, payloads are dropped.
  ProgressSink sink_for(const CallContext& ctx) const {
    if (options.progress)
      return [progress = options.progress, label = ctx.window_label](const json& payload) { progress(label, payload); };
    if (Application* app = ctx.app)
      return [app, label = ctx.window_label](const json& payload) { app->emit(kProgressEvent, payload, label); };
    return [](const json&) {};
  }

  // Hands out shared ownership, so callbacks that captured an update can still use it after it has
  // left the map.
  std::shared_ptr<Update> find(const json& args, const std::string& command, std::string& error) const {
    auto rid = read_rid(args, command, error);
    if (!rid) return nullptr;
    auto it = updates.find(*rid);
    if (it == updates.end()) {
      error = "unknown update id " + std::to_string(*rid) + " (check again)";
      return nullptr;
    }
    return it->second;
  }

  // The outcome of a check that found `release`.
  json announce(Release release, MinisignSignature signature) {
    // Updates of earlier checks that are not in use are superseded.
    for (auto it = updates.begin(); it != updates.end();) {
      const auto stage = it->second->stage;
      // If rid 1 is Downloaded and rid 2 is Downloading, a newly found release removes rid 1 with
      // its package, keeps rid 2 and becomes rid 3. A check that finds nothing newer does not get
      // here and leaves both.
      if (stage == Update::Stage::Available || stage == Update::Stage::Downloaded) {
        drop_package(*it->second);
        // erase returns the next iterator; incrementing the erased one would be invalid.
        it = updates.erase(it);
      } else {
        ++it;
      }
    }
    auto update = std::make_shared<Update>();
    update->rid = next_rid++;
    update->release = std::move(release);
    update->signature = std::move(signature);
    updates[update->rid] = update;
    const Release& r = update->release;
    return json{{"rid", update->rid},
                {"currentVersion", settings.current_version},
                {"version", r.version},
                {"date", r.pub_date ? json(*r.pub_date) : json(nullptr)},
                {"body", r.notes ? json(*r.notes) : json(nullptr)},
                {"rawJson", r.raw}};
  }

  void check(const json& args, Reply reply) {
    static const std::string command = "plugin:updater|check";
    if (!unusable.empty()) return reply.err(unusable);
    std::string error;
    CheckQuery query;
    if (auto it = args.find("headers"); it != args.end() && !it->is_null()) {
      if (!it->is_object()) return reply.err(args::wrong_type(command, "headers", "an object of header texts"));
      for (const auto& [name, value] : it->items()) {
        // The type test comes first because get<std::string>() throws on a value that is not a
        // text. One bad header fails the whole check instead of being left out silently.
        if (!value.is_string() || !is_header_name(name) || !is_header_value(value.get<std::string>()) ||
            is_transport_header(name))
          return reply.err("invalid header for the update check: " + name);
        query.headers.emplace_back(name, value.get<std::string>());
      }
    }
    auto timeout = args::optional_number(args, "timeout", command, error);
    // The error text tells a wrong timeout from an absent one, so it is tested before the value.
    if (!error.empty()) return reply.err(error);
    if (timeout) {
      // NaN would pass both range comparisons, hence the isfinite test. The upper limit is one
      // day, 86,400,000 ms, which also keeps the cast below within unsigned; 1500.7 becomes 1500.
      if (!std::isfinite(*timeout) || *timeout < 1 || *timeout > 24.0 * 3600 * 1000)
        return reply.err(args::wrong_type(command, "timeout", "a positive number of milliseconds"));
      query.timeout_ms = static_cast<unsigned>(*timeout);
    }
    auto target = args::optional_string(args, "target", command, error);
    if (!error.empty()) return reply.err(error);
    if (target && target->empty()) return reply.err(args::wrong_type(command, "target", "a non-empty text"));
    // One name fills both the endpoint's placeholder and the platform key: "linux" with "x86_64"
    // looks for "linux-x86_64" in the answer.
    const std::string os = target.value_or(settings.target);

    auto url = endpoint_url(settings.endpoint, {os, settings.arch, settings.current_version}, error);
    if (!url) return reply.err(error);
    query.url = *url;

    const std::string platform = os + "-" + settings.arch;
    std::weak_ptr<State> weak = weak_from_this();
    // The shared pointer lets every copy of the callback answer through the same reply. From here
    // on `reply` is moved from and must not be used.
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    send_check(session.get(), query, [weak, platform, shared_reply](CheckAnswer answer) {
      auto self = weak.lock();
      if (!self) return;
      if (answer.error) return shared_reply->err(*answer.error);
      if (answer.no_update) return shared_reply->ok(nullptr);
      std::string failure;
      auto release = parse_release(answer.body, platform, failure);
      if (!release) return shared_reply->err(failure);
      // An equal or older version counts as no update: running 1.0.60, an offer of 1.0.60 compares
      // as 0 and answers null, before its signature is even read.
      if (compare_versions(release->parsed, *self->current) <= 0) return shared_reply->ok(nullptr);
      // Parsed before announce(), so a rid is given out only for an update whose signature can be
      // read.
      auto signature = parse_signature(release->signature, failure);
      if (!signature) return shared_reply->err("the update's signature cannot be read: " + failure);
      shared_reply->ok(self->announce(std::move(*release), std::move(*signature)));
    });
  }

  // Downloads and verifies the package of `update` into a private folder.
  void download(const std::shared_ptr<Update>& update, ProgressSink sink, Done done) {
    // Set before the background work starts, so that a second download call arriving meanwhile is
    // refused.
    update->stage = Update::Stage::Downloading;
    // An update that is already Downloaded may be downloaded again; its old folder goes first.
    drop_package(*update);
    // These two strings carry the worker's result to the completion function. The worker touches
    // neither the State nor the Update.
    auto folder = std::make_shared<std::string>();
    auto failure = std::make_shared<std::string>();
    std::weak_ptr<State> weak = weak_from_this();
    run_in_background(
        [folder, failure, root = options.temp_root] {
          std::string name = root + "/halvoren-update-XXXXXX";
          // Replaces the X's in `name` in place with a unique ending and creates the folder with
          // access for the owner only.
          if (g_mkdtemp_full(name.data(), 0700)) {
            *folder = name;
          } else {
            *failure = "cannot make a folder for the download in " + root + ": " + g_strerror(errno);
          }
        },
        [weak, update, folder, failure, sink = std::move(sink), done = std::move(done)]() mutable {
          auto self = weak.lock();
          // With the State gone nothing would refer to the new folder any more, so it is deleted
          // here.
          if (!self) return discard_folder(*folder);
          if (!failure->empty()) {
            // Back to Available, so the caller can try the same rid again.
            update->stage = Update::Stage::Available;
            return done(*failure);
          }
          update->folder = *folder;
          update->package = *folder + "/update.deb";
          self->fetch(update, std::move(sink), std::move(done));
        });
  }

  void fetch(const std::shared_ptr<Update>& update, ProgressSink sink, Done done) {
    const uint64_t rid = update->rid;
    // Filled by the started event and read by each chunk event, so every Progress payload can
    // repeat the total. It stays null when no length is known.
    auto total = std::make_shared<std::optional<uint64_t>>();
    auto length_json = [total] { return *total ? json(**total) : json(nullptr); };
    Download::Events events;
    events.started = [sink, total, rid, length_json](std::optional<uint64_t> length) {
      *total = length;
      sink({{"rid", rid}, {"event", "Started"}, {"contentLength", length_json()}});
    };
    events.chunk = [sink, rid, length_json](uint64_t length) {
      sink({{"rid", rid}, {"event", "Progress"}, {"chunkLength", length}, {"contentLength", length_json()}});
    };
    std::weak_ptr<State> weak = weak_from_this();
    events.done = [weak, update, sink, done = std::move(done)](std::optional<std::string> error) mutable {
      auto self = weak.lock();
      if (!self) return;
      if (error) {
        // A partial file is of no use to a later attempt, which makes a new folder.
        drop_package(*update);
        update->stage = Update::Stage::Available;
        return done(error);
      }
      // The end of the transfer is not yet success: the stage stays Downloading until verification
      // has passed, so install cannot start on an unverified file.
      self->verify(update, [update, sink, done = std::move(done)](std::optional<std::string> failure) {
        if (failure) {
          drop_package(*update);
          update->stage = Update::Stage::Available;
          return done("the downloaded update was refused, nothing was installed: " + *failure);
        }
        update->download.reset();
        // Must precede done(), because download_and_install calls install() from inside it; set
        // afterwards, this would overwrite the Installing stage.
        update->stage = Update::Stage::Downloaded;
        sink({{"rid", update->rid}, {"event", "Finished"}});
        done(std::nullopt);
      });
    };
    // The handle is kept in the update so that stop() can cancel the transfer.
    update->download = Download::start(session.get(), update->release.url, update->package, std::move(events));
  }

  // Checks the downloaded package against the configured key (and that it
  // is a Debian package) on a worker thread.
  void verify(const std::shared_ptr<Update>& update, Done done) {
    auto failure = std::make_shared<std::optional<std::string>>();
    std::weak_ptr<State> weak = weak_from_this();
    run_in_background(
        [failure, key = *key, signature = update->signature, package = update->package] {
          *failure = verify_file(key, signature, package);
          // The package format is examined only after the signature matched. The first failure is
          // the one reported.
          if (!*failure) *failure = check_debian_package(package);
        },
        [weak, failure, done = std::move(done)] {
          if (weak.lock()) done(*failure);
        });
  }

  // Installs the downloaded package of `update`.
  void install(const std::shared_ptr<Update>& update, Done done) {
    // Refused before the stage changes, so the update stays Downloaded and keeps its package.
    if (auto refusal = install_refusal(options.executable)) return done(refusal);
    // From here a new check no longer drops this update, whose package file the install command
    // needs.
    update->stage = Update::Stage::Installing;
    std::weak_ptr<State> weak = weak_from_this();
    // The file has been lying on disk since the download and may have changed, so the earlier
    // result is not relied on.
    verify(update, [weak, update, done = std::move(done)](std::optional<std::string> failure) mutable {
      auto self = weak.lock();
      if (!self) return;
      if (failure) {
        drop_package(*update);
        update->stage = Update::Stage::Available;
        return done("the downloaded update was refused, nothing was installed: " + *failure);
      }
      self->options.run_command(install_command(update->package),
                                [weak, update, done = std::move(done)](CommandOutcome outcome) {
                                  auto self = weak.lock();
                                  if (!self) return;
                                  if (auto error = describe_install_outcome(outcome)) {
                                    // The package itself was fine, so it is kept: install can be
                                    // called again with the same rid without another download.
                                    update->stage = Update::Stage::Downloaded;
                                    return done(error);
                                  }
                                  drop_package(*update);
                                  // The rid is spent; using it again gives the "unknown update id"
                                  // error.
                                  self->updates.erase(update->rid);
                                  done(std::nullopt);
                                });
    });
  }

  // Called from both shutdown() and the destructor. The second call finds an empty map and does
  // nothing.
  void stop() {
    for (auto& [rid, update] : updates) {
      if (update->download) update->download->cancel();
      update->download.reset();
      // The process is ending: delete the packages now rather than on a worker.
      if (!update->folder.empty()) {
        // With an error_code, remove_all reports a failure there instead of throwing, so one
        // stubborn folder does not keep the others from being deleted.
        std::error_code ignored;
        std::filesystem::remove_all(update->folder, ignored);
        update->folder.clear();
      }
    }
    updates.clear();
  }
};

UpdaterSettings UpdaterSettings::from_config(const AppConfig& config) {
  UpdaterSettings settings;
  settings.current_version = config.version;
  // The conditional yields a temporary json, which the reference keeps alive to the end of the
  // function.
  const json& updater = config.plugins.contains("updater") ? config.plugins.at("updater") : json::object();
  // A missing or malformed entry is not an error here. The field stays empty, and configure()
  // turns that into the message a check answers.
  if (auto endpoints = updater.find("endpoints");
      endpoints != updater.end() && endpoints->is_array() && !endpoints->empty() && endpoints->front().is_string())
    settings.endpoint = endpoints->front().get<std::string>();
  if (auto pubkey = updater.find("pubkey"); pubkey != updater.end() && pubkey->is_string())
    settings.pubkey = pubkey->get<std::string>();
  return settings;
}

UpdaterExtension::UpdaterExtension(UpdaterOptions options) : state_(std::make_shared<State>()) {
  state_->options = std::move(options);
  // A caller may pass an empty function, which would throw when install() calls it.
  if (!state_->options.run_command) state_->options.run_command = subprocess_runner();
  // Holds until configure() runs, so an earlier check gets an answer that says why.
  state_->unusable = "the updater is not configured";
}

UpdaterExtension::~UpdaterExtension() { state_->stop(); }

void UpdaterExtension::configure(const UpdaterSettings& settings) {
  State& s = *state_;
  s.settings = settings;
  // Cleared first, so good settings end an earlier refusal. Of several problems only the first in
  // the order below is reported.
  s.unusable.clear();
  s.current = SemanticVersion::parse(settings.current_version);
  std::string error;
  if (settings.endpoint.empty())
    s.unusable = "no update endpoint is configured";
  else if (!s.current)
    s.unusable = "the program's version is not a semantic version: " + settings.current_version;
  else if (settings.pubkey.empty())
    s.unusable = "no updater public key is configured, so no update could be verified";
  else if (s.key = parse_public_key_base64(settings.pubkey, error); !s.key)
    s.unusable = "the configured updater public key is unusable: " + error;
}

void UpdaterExtension::initialize(Application& app) { configure(UpdaterSettings::from_config(app.config())); }

void UpdaterExtension::shutdown(Application&) { state_->stop(); }

void UpdaterExtension::register_commands(CommandRegistry& registry) {
  // The handlers hold the State weakly, so the registry does not keep it alive after the extension
  // is destroyed.
  std::weak_ptr<State> weak = state_;
  registry.add("updater", "check", [weak](const CallContext&, const json& args, Reply reply) {
    // All arguments of check are optional, so anything but an object is treated as an empty one.
    if (auto self = weak.lock()) self->check(args.is_object() ? args : json::object(), std::move(reply));
  });

  registry.add("updater", "download", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto self = weak.lock();
    if (!self) return;
    std::string error;
    auto update = self->find(args, "plugin:updater|download", error);
    if (!update) return reply.err(error);
    if (update->stage == Update::Stage::Downloading || update->stage == Update::Stage::Installing)
      return reply.err("this update is being downloaded or installed already");
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    self->download(update, self->sink_for(ctx), [shared_reply](std::optional<std::string> failure) {
      failure ? shared_reply->err(*failure) : shared_reply->ok(nullptr);
    });
  });

  registry.add("updater", "install", [weak](const CallContext&, const json& args, Reply reply) {
    auto self = weak.lock();
    if (!self) return;
    std::string error;
    auto update = self->find(args, "plugin:updater|install", error);
    if (!update) return reply.err(error);
    // Install needs a verified package, so every other stage is refused, with a text that says
    // whether to download or to wait.
    if (update->stage != Update::Stage::Downloaded)
      return reply.err(update->stage == Update::Stage::Available
                           ? "this update has not been downloaded yet"
                           : "this update is being downloaded or installed already");
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    self->install(update, [shared_reply](std::optional<std::string> failure) {
      failure ? shared_reply->err(*failure) : shared_reply->ok(nullptr);
    });
  });

  registry.add("updater", "download_and_install", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto self = weak.lock();
    if (!self) return;
    std::string error;
    auto update = self->find(args, "plugin:updater|download_and_install", error);
    if (!update) return reply.err(error);
    if (update->stage == Update::Stage::Downloading || update->stage == Update::Stage::Installing)
      return reply.err("this update is being downloaded or installed already");
    // install() repeats this test; made here, it saves a download that could not be used.
    if (auto refusal = install_refusal(self->options.executable)) return reply.err(*refusal);
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    self->download(update, self->sink_for(ctx), [weak, update, shared_reply](std::optional<std::string> failure) {
      auto self = weak.lock();
      if (!self) return;
      // A failed download answers here and ends the chain; otherwise install()'s callback answers,
      // so the reply is used once.
      if (failure) return shared_reply->err(*failure);
      self->install(update, [shared_reply](std::optional<std::string> failure) {
        failure ? shared_reply->err(*failure) : shared_reply->ok(nullptr);
      });
    });
  });
}

}  // namespace shell::updater
