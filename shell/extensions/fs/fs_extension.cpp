/*
 * Answers a page's file commands: arguments are checked on the main loop, the blocking work runs
 * on a worker, and the result goes out through Reply. Commands on a path pass through
 * State::located, which resolves the path, refuses the shell's folder and what the scope does not
 * admit, and then runs the command's work. Commands on an open file look up a numbered entry that
 * belongs to one window. Workers share ownership of the file or reader they use, so closing an
 * entry does not end a call in progress. set_paths supplies the directories these checks rely on.
 */
#include "shell/extensions/fs/fs_extension.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <utility>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/fs/base_directory.h"
#include "shell/extensions/fs/file_handle.h"
#include "shell/extensions/fs/file_ops.h"
#include "shell/extensions/fs/locate.h"
#include "shell/main_thread.h"
#include "shell/scope_match.h"
#include "shell/window.h"
#include "shell/window_destroyed.h"

namespace shell::fs {
namespace {

// Large enough for any part of an upload, small enough that a read from a
// device that never ends cannot exhaust memory.
constexpr uint64_t kMaxRead = 256 * 1024 * 1024;

std::string command_name(const std::string& command) { return command_key("fs", command); }

// One snapshot of what the path checks need. It is shared as const and replaced whole by
// set_paths, so a worker keeps the one it started with.
struct Places {
  AppPaths paths;
  PathVariables vars;
  std::shared_ptr<const ChosenPaths> chosen;  // may be null: no choices admitted
  // The shell's own folder, as named and canonical: refused whatever the
  // scope says.
  std::string shell_dir_named;
  std::optional<std::string> shell_dir;
};

// True for the folder itself and for paths below it. The byte after the prefix must be a slash:
// with folder "/a/b", "/a/b/c" passes and "/a/bc" does not. The folder "/" already ends in its
// slash, so it is handled apart.
bool inside(const std::string& folder, const std::string& path) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
}

// Checks both the entry and where it leads, so a link elsewhere that points into the folder
// counts, and so does a link inside the folder that points out.
bool in_shell_dir(const Places& places, const Location& at) {
  if (!places.shell_dir) return false;
  return inside(*places.shell_dir, at.entry) || (at.target && inside(*places.shell_dir, *at.target));
}

// Where the shell's folder is once links are resolved; the folder named
// when it cannot be resolved.
std::optional<std::string> canonical_shell_dir(const std::string& dir) {
  if (dir.empty()) return std::nullopt;
  std::string error;
  const auto at = locate(dir, error);
  return at && at->target ? *at->target : dir;
}

// A path as the page gave it and as an absolute path.
struct PathRequest {
  std::string path;
  std::string absolute;
};

// Turns an exception on the worker, a failed allocation for example, into a failure answer, so
// that the page still gets a reply.
Answer guarded(const std::function<Answer()>& work) {
  try {
    return work();
  } catch (const std::exception& error) {
    return Answer::failure(std::string("file operation failed: ") + error.what());
  }
}

// Returns a reference into args or to one static empty object, so callers can look up keys without
// a null check, but args must outlive the result. A wrong type sets error and still gives the
// empty object, so callers have to look at error as well.
const json& options_of(const json& args, const std::string& command, std::string& error) {
  static const json kNone = json::object();
  const auto it = args.find("options");
  if (it == args.end() || it->is_null()) return kNone;
  if (!it->is_object()) {
    error = args::wrong_type(command, "options", "an object");
    return kNone;
  }
  return *it;
}

bool flag(const json& options, const char* key, bool fallback, const std::string& command, std::string& error) {
  return args::optional_bool(options, key, command, error).value_or(fallback);
}

mode_t read_mode(const json& options, mode_t fallback, const std::string& command, std::string& error) {
  const auto it = options.find("mode");
  if (it == options.end() || it->is_null()) return fallback;
  // Octal 07777 is 4095: the nine permission bits plus set-user-ID, set-group-ID and sticky. JSON
  // has no octal numbers, so a page sends 0644 as 420.
  if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 07777) {
    error = args::wrong_type(command, "mode", "a whole number from 0 to 0o7777");
    return fallback;
  }
  return static_cast<mode_t>(it->get<long long>());
}

std::optional<uint64_t> read_whole_number(const json& args, const char* key, const std::string& command,
                                          std::string& error) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) {
    error = args::missing(command, key);
    return std::nullopt;
  }
  // The JSON library stores parsed non-negative integers as unsigned, while a value built from a
  // signed integer is not, so both forms are taken. 3.0 is a float and is refused.
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<long long>() >= 0)) {
    error = args::wrong_type(command, key, "a whole number");
    return std::nullopt;
  }
  return it->get<uint64_t>();
}

// What a command that follows links works on; an error for a broken link.
const std::string* followed(const Location& at, std::string& error) {
  if (!at.target) error = "path is a broken symbolic link: " + at.entry;
  // The pointer leads into the Location, so it must not outlive it; the work functions use it
  // within a single call.
  return at.target ? &*at.target : nullptr;
}

Answer failed(const std::string& error) { return Answer::failure(error); }

}  // namespace

// Held by shared_ptr, so that commands and background callbacks can keep weak pointers and find
// out when the extension is gone.
struct FsExtension::State : std::enable_shared_from_this<State> {
  // The command that opens an entry sets either file or lines and leaves the other null, which
  // tells later commands what kind of handle it is.
  struct Entry {
    std::string owner;  // label of the window that opened it
    std::shared_ptr<FileHandle> file;
    std::shared_ptr<LineReader> lines;
  };

  std::shared_ptr<const Places> places = std::make_shared<Places>();
  std::map<uint64_t, Entry> handles;  // touched on the main loop only
  // Only counted up, so the number of a closed file is not handed out again and a late call on it
  // finds nothing.
  uint64_t next_rid = 1;

  std::optional<PathRequest> parse_path(const json& args, const std::string& command, std::string& error) const {
    auto path = args::string(args, "path", command, error);
    const json& options = options_of(args, command, error);
    auto base_name = args::optional_string(options, "baseDir", command, error);
    if (!error.empty()) return std::nullopt;
    std::optional<std::string> base;
    if (base_name) {
      base = base_directory(places->paths, *base_name);
      if (!base) {
        error = "unknown or unavailable directory: " + *base_name;
        return std::nullopt;
      }
    }
    auto absolute = absolute_path(*path, base, error);
    if (!absolute) return std::nullopt;
    return PathRequest{*path, *absolute};
  }

  // On a worker: resolve the path, check the scope, then run `work`.
  static std::function<Answer()> located(const CallContext& ctx, std::shared_ptr<const Places> places,
                                         PathRequest request, std::function<Answer(const Location&)> work) {
    // Captures copies rather than ctx: the function runs later on a worker, when the caller's
    // references may no longer hold.
    return [scope = ctx.scope, places = std::move(places), request = std::move(request), work = std::move(work)] {
      return guarded([&] {
        // Refused before the disk is looked at, so an answer tells nothing
        // of what the shell's folder holds.
        if (!places->shell_dir_named.empty() && inside(places->shell_dir_named, request.absolute))
          return failed(scope_refusal(request.path));
        std::string error;
        // locate() settles links, so the check for the shell's folder after it sees where a path
        // really leads, which the comparison by name above cannot.
        auto at = locate(request.absolute, error);
        if (!at) return failed(error);
        if (in_shell_dir(*places, *at) || !admitted(scope, *at, places->vars, places->chosen.get()))
          return failed(scope_refusal(request.path));
        return work(*at);
      });
    };
  }

  // The main-loop half of the commands on a path. prepare reads the options and returns the work;
  // if error is set by then, the work is dropped and nothing starts. prepare is called before this
  // returns, so it may capture the caller's locals by reference, but the work it gives back runs
  // later and must own what it uses.
  void run_on_path(const CallContext& ctx, const json& args, const std::string& command, Reply reply,
                   const std::function<std::function<Answer(const Location&)>(std::string& error)>& prepare) {
    std::string error;
    auto request = parse_path(args, command, error);
    if (!request) return reply.err(error);
    auto work = prepare(error);
    if (!error.empty()) return reply.err(error);
    answer_in_background(std::move(reply), located(ctx, places, std::move(*request), std::move(work)));
  }

  // Opens a handle on a worker, then registers it for the caller's window.
  void open_handle(const CallContext& ctx, PathRequest request, Reply reply,
                   std::function<std::optional<Entry>(const Location&, std::string& error)> make) {
    auto made = std::make_shared<std::optional<Entry>>();
    auto outcome = std::make_shared<Answer>(Answer::success());
    auto work = located(ctx, places, std::move(request), [made, make = std::move(make)](const Location& at) {
      std::string error;
      *made = make(at, error);
      return *made ? Answer::success() : failed(error);
    });
    // The callback's lambda is not mutable, so its captures are const; behind a shared pointer the
    // Reply can still be sent and the outcome moved from.
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    run_in_background([outcome, work = std::move(work)] { *outcome = work(); },
                      [weak = weak_from_this(), owner = ctx.window_label, made, outcome, shared_reply] {
                        if (!outcome->ok) return shared_reply->send(std::move(*outcome));
                        auto state = weak.lock();
                        // If the State is gone, nothing registers the new entry, and its
                        // descriptor closes when the last holder of made goes.
                        if (!state || !*made) return shared_reply->err("the file extension has shut down");
                        (*made)->owner = owner;
                        const uint64_t rid = state->next_rid++;
                        state->handles.emplace(rid, std::move(**made));
                        shared_reply->ok(rid);
                      });
  }

  // The caller's entry for the call's rid; null with the answer given otherwise.
  Entry* find(const CallContext& ctx, const json& args, const std::string& command, Reply& reply, uint64_t& rid) {
    std::string error;
    const auto id = read_whole_number(args, "rid", command, error);
    if (!id) {
      reply.err(error);
      return nullptr;
    }
    rid = *id;
    const auto it = handles.find(rid);
    if (it == handles.end()) {
      reply.err("unknown file handle " + std::to_string(rid));
      return nullptr;
    }
    // Numbers run in one sequence for all windows, so knowing a number is not enough: the caller
    // must also be the window that opened the file.
    if (it->second.owner != ctx.window_label) {
      reply.err("file handle " + std::to_string(rid) + " belongs to another window");
      return nullptr;
    }
    // The pointer leads into the map and holds only until the entry is erased, so callers copy the
    // shared pointer out of it before they start work in the background.
    return &it->second;
  }

  // Where this returns null the reply has already been given, so the caller must simply return and
  // not answer again.
  std::shared_ptr<FileHandle> find_file(const CallContext& ctx, const json& args, const std::string& command,
                                        Reply& reply) {
    uint64_t rid = 0;
    Entry* entry = find(ctx, args, command, reply, rid);
    if (entry && !entry->file) reply.err("handle " + std::to_string(rid) + " is not an open file");
    return entry ? entry->file : nullptr;
  }

  // No owner means every entry, which is what shutdown asks for. erase gives the next iterator, so
  // the loop never steps from an erased one. Only the map's share is dropped: a file that a worker
  // is using closes when that call ends.
  void close_owned_by(const std::optional<std::string>& owner) {
    for (auto it = handles.begin(); it != handles.end();)
      it = !owner || it->second.owner == *owner ? handles.erase(it) : std::next(it);
  }

  void register_commands(CommandRegistry& registry);
};

FsExtension::FsExtension() : state_(std::make_shared<State>()) {}

FsExtension::~FsExtension() = default;

// Resolves the shell's folder once, here, and keeps it both as named and canonical, because a
// request is compared by name before links are resolved and by canonical path afterwards. Work
// already under way goes on with the earlier Places.
void FsExtension::set_paths(const AppPaths& paths, std::shared_ptr<const ChosenPaths> chosen) {
  state_->places = std::make_shared<const Places>(
      Places{paths, path_variables(paths), std::move(chosen), paths.shell_dir, canonical_shell_dir(paths.shell_dir)});
}

void FsExtension::initialize(Application& app) { set_paths(app.paths(), app.chosen_paths()); }

void FsExtension::window_created(Application&, Window& window) {
  on_window_destroyed(window, [weak = std::weak_ptr<State>(state_)](const std::string& label) {
    if (auto state = weak.lock()) state->close_owned_by(label);
  });
}

void FsExtension::shutdown(Application&) { state_->close_owned_by(std::nullopt); }

void FsExtension::register_commands(CommandRegistry& registry) { state_->register_commands(registry); }

void FsExtension::State::register_commands(CommandRegistry& registry) {
  // The commands hold the State weakly, since a strong pointer would keep it and its open files
  // alive for as long as the registry keeps the commands.
  const std::weak_ptr<State> weak = weak_from_this();
  using Prepare = std::function<std::function<Answer(const Location&)>(const json& options, const std::string& command,
                                                                       std::string& error)>;
  // A command on one path: `prepare` reads the options on the main loop and
  // gives the work to run on the located path.
  const auto on_path = [&registry, weak](const std::string& command, Prepare prepare) {
    registry.add("fs", command,
                 [weak, name = command_name(command), prepare](const CallContext& ctx, const json& args, Reply reply) {
                   auto state = weak.lock();
                   if (!state) return reply.err("the file extension has shut down");
                   state->run_on_path(ctx, args, name, std::move(reply), [&](std::string& error) {
                     const json& options = options_of(args, name, error);
                     return prepare(options, name, error);
                   });
                 });
  };

  on_path("exists", [](const json&, const std::string&, std::string&) {
    // A broken link answers false rather than an error, unlike the commands that go through
    // followed().
    return [](const Location& at) { return Answer::success(at.target.has_value() && at.exists); };
  });

  on_path("stat", [](const json&, const std::string&, std::string&) {
    return [](const Location& at) {
      std::string error;
      auto info = stat_entry(at, error);
      return info ? Answer::success(std::move(*info)) : failed(error);
    };
  });

  on_path("read_dir", [](const json&, const std::string&, std::string&) {
    return [](const Location& at) {
      std::string error;
      const std::string* dir = followed(at, error);
      if (!dir) return failed(error);
      auto list = list_directory(*dir, error);
      return list ? Answer::success(std::move(*list)) : failed(error);
    };
  });

  on_path("mkdir", [](const json& options, const std::string& command, std::string& error) {
    const bool recursive = flag(options, "recursive", false, command, error);
    const mode_t mode = read_mode(options, 0777, command, error);
    return [recursive, mode](const Location& at) {
      std::string error;
      const std::string* dir = followed(at, error);
      if (!dir || !make_directory(*dir, recursive, mode, error)) return failed(error);
      return Answer::success();
    };
  });

  on_path("remove", [](const json& options, const std::string& command, std::string& error) {
    const bool recursive = flag(options, "recursive", false, command, error);
    return [recursive](const Location& at) {
      std::string error;
      // Works on the entry and skips followed(), so that a link is removed rather than its target,
      // and a broken link can be removed too.
      if (!remove_entry(at.entry, recursive, error)) return failed(error);
      return Answer::success();
    };
  });

  on_path("read_file", [](const json&, const std::string&, std::string&) {
    return [](const Location& at) {
      std::string error;
      const std::string* file = followed(at, error);
      auto data = file ? read_whole(*file, error) : std::nullopt;
      return data ? Answer::binary(std::move(*data)) : failed(error);
    };
  });

  on_path("read_text_file", [](const json&, const std::string&, std::string&) {
    return [](const Location& at) {
      std::string error;
      const std::string* file = followed(at, error);
      auto data = file ? read_whole(*file, error) : std::nullopt;
      // The answer is JSON text, so invalid bytes are replaced here; read_file sends its bytes as
      // they are in a binary answer.
      return data ? Answer::success(valid_utf8(*data)) : failed(error);
    };
  });

  // Registered directly rather than through on_path, whose prepare is not given ctx, because the
  // work needs the request body.
  registry.add("fs", "write_file", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the file extension has shut down");
    const std::string name = command_name("write_file");
    state->run_on_path(ctx, args, name, std::move(reply), [&](std::string& error) {
      const json& options = options_of(args, name, error);
      const bool append = flag(options, "append", false, name, error);
      // Without append an existing file is emptied on opening, so a shorter text leaves no old
      // tail behind it. A failure during the write can therefore leave the file empty or cut
      // short.
      OpenOptions open{.write = true,
                       .append = append,
                       .truncate = !append,
                       .create = flag(options, "create", true, name, error),
                       .create_new = flag(options, "createNew", false, name, error),
                       .mode = read_mode(options, 0666, name, error)};
      // The work keeps its own copy of ctx.body, as ctx may be gone when it runs. A call without a
      // body writes no bytes, yet still creates the file or empties it as the options say.
      return [open, body = ctx.body](const Location& at) {
        std::string error;
        const std::string* file = followed(at, error);
        auto fd = file ? open_file(*file, open, error, "write") : std::nullopt;
        if (!fd || !write_all(fd->get(), body ? std::string_view(*body) : std::string_view(), *file, error))
          return failed(error);
        return Answer::success();
      };
    });
  });

  registry.add("fs", "open", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the file extension has shut down");
    const std::string name = command_name("open");
    std::string error;
    auto request = state->parse_path(args, name, error);
    const json& options = options_of(args, name, error);
    OpenOptions open{.read = flag(options, "read", false, name, error),
                     .write = flag(options, "write", false, name, error),
                     .append = flag(options, "append", false, name, error),
                     .truncate = flag(options, "truncate", false, name, error),
                     .create = flag(options, "create", false, name, error),
                     .create_new = flag(options, "createNew", false, name, error),
                     .mode = read_mode(options, 0666, name, error)};
    // The options are read even when the path was refused; request and error are checked together
    // here, before a value from either is used.
    if (!request || !error.empty()) return reply.err(error);
    const bool writes = open.write || open.append;
    // These three create or empty a file, so they are refused for a handle that could only read.
    if (!writes && (open.create || open.create_new || open.truncate))
      return reply.err("invalid args `options` for command `" + name +
                       "`: create, createNew and truncate need write or append");
    // With neither write nor append the handle can only read, so a call without options gives a
    // reading handle, even if the page passed read as false.
    if (!writes) open.read = true;
    state->open_handle(ctx, std::move(*request), std::move(reply),
                       [open](const Location& at, std::string& error) -> std::optional<Entry> {
                         const std::string* file = followed(at, error);
                         auto fd = file ? open_file(*file, open, error) : std::nullopt;
                         if (!fd) return std::nullopt;
                         return Entry{{}, std::make_shared<FileHandle>(std::move(*fd), *file), nullptr};
                       });
  });

  registry.add("fs", "read_text_file_lines", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the file extension has shut down");
    std::string error;
    auto request = state->parse_path(args, command_name("read_text_file_lines"), error);
    if (!request) return reply.err(error);
    state->open_handle(ctx, std::move(*request), std::move(reply),
                       [](const Location& at, std::string& error) -> std::optional<Entry> {
                         const std::string* file = followed(at, error);
                         auto fd = file ? open_regular_file(*file, error) : std::nullopt;
                         if (!fd) return std::nullopt;
                         return Entry{{}, nullptr, std::make_shared<LineReader>(std::move(*fd), *file)};
                       });
  });

  registry.add("fs", "read_text_file_lines_next", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the file extension has shut down");
    uint64_t rid = 0;
    Entry* entry = state->find(ctx, args, command_name("read_text_file_lines_next"), reply, rid);
    if (!entry) return;
    if (!entry->lines) return reply.err("handle " + std::to_string(rid) + " is not a line reader");
    // This copy keeps the reader alive for the worker if the entry is closed in the meantime.
    auto reader = entry->lines;
    auto outcome = std::make_shared<Answer>(Answer::success());
    auto shared_reply = std::make_shared<Reply>(std::move(reply));
    // The callback must not use entry, which may have been erased while the worker ran. It looks
    // up rid afresh and erases only an entry that still holds this reader, which also covers two
    // calls that both find the end.
    run_in_background(
        [reader, outcome] {
          *outcome = guarded([&] {
            std::string error;
            auto batch = reader->next(error);
            if (!batch) return failed(error);
            return Answer::success(json{{"lines", std::move(batch->lines)}, {"done", batch->done}});
          });
        },
        [weak, rid, reader, outcome, shared_reply] {
          // A finished or failed reader is forgotten, so its file closes.
          if (!outcome->ok || outcome->value.value("done", false))
            if (auto state = weak.lock())
              if (auto it = state->handles.find(rid); it != state->handles.end() && it->second.lines == reader)
                state->handles.erase(it);
          shared_reply->send(std::move(*outcome));
        });
  });

  registry.add("fs", "read", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the file extension has shut down");
    const std::string name = command_name("read");
    auto file = state->find_file(ctx, args, name, reply);
    if (!file) return;
    std::string error;
    const auto len = read_whole_number(args, "len", name, error);
    if (!len) return reply.err(error);
    // A length of 0 is refused because its empty answer would look the same as the end of the
    // file.
    if (*len == 0 || *len > kMaxRead)
      return reply.err(args::wrong_type(name, "len", "a number of bytes from 1 to " + std::to_string(kMaxRead)));
    answer_in_background(std::move(reply), [file, size = static_cast<size_t>(*len)] {
      return guarded([&] {
        std::string error;
        auto data = file->read(size, error);
        return data ? Answer::binary(std::move(*data)) : failed(error);
      });
    });
  });

  registry.add("fs", "write", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the file extension has shut down");
    auto file = state->find_file(ctx, args, command_name("write"), reply);
    if (!file) return;
    answer_in_background(std::move(reply), [file, body = ctx.body] {
      return guarded([&] {
        std::string error;
        auto written = file->write(body ? std::string_view(*body) : std::string_view(), error);
        return written ? Answer::success(*written) : failed(error);
      });
    });
  });

  registry.add("fs", "seek", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("the file extension has shut down");
    const std::string name = command_name("seek");
    auto file = state->find_file(ctx, args, name, reply);
    if (!file) return;
    const auto offset = args.find("offset");
    if (offset == args.end() || offset->is_null()) return reply.err(args::missing(name, "offset"));
    // Negative offsets are let through: with whence "end" and offset -10 the position lands 10
    // bytes before the end.
    if (!offset->is_number_integer()) return reply.err(args::wrong_type(name, "offset", "a whole number"));
    std::string error;
    const std::string whence_name = args::optional_string(args, "whence", name, error).value_or("start");
    if (!error.empty()) return reply.err(error);
    const std::map<std::string, int> kWhence = {{"start", SEEK_SET}, {"current", SEEK_CUR}, {"end", SEEK_END}};
    const auto whence = kWhence.find(whence_name);
    if (whence == kWhence.end())
      return reply.err(args::wrong_type(name, "whence", "\"start\", \"current\" or \"end\""));
    // offset and whence are iterators into args and a local map, so their values are copied out
    // before the worker runs.
    answer_in_background(std::move(reply), [file, at = offset->get<int64_t>(), whence = whence->second] {
      std::string error;
      auto position = file->seek(at, whence, error);
      return position ? Answer::success(*position) : failed(error);
    });
  });

  // File handles are the only resources this shell hands out by number, so
  // the general close command lives here.
  registry.add("resources", "close", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    // With the State gone its table is gone too, so the close counts as done. An unknown number is
    // answered the same way below, so closing a handle twice succeeds both times.
    if (!state) return reply.ok();
    std::string error;
    const auto rid = read_whole_number(args, "rid", "plugin:resources|close", error);
    if (!rid) return reply.err(error);
    const auto it = state->handles.find(*rid);
    if (it == state->handles.end()) return reply.ok();
    if (it->second.owner != ctx.window_label)
      return reply.err("file handle " + std::to_string(*rid) + " belongs to another window");
    state->handles.erase(it);  // the file closes once no call on it is still running
    reply.ok();
  });
}

}  // namespace shell::fs
