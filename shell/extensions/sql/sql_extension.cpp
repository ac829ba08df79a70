/*
 * Serves the page's SQL commands by keeping a map from URL to database. A load puts an entry in
 * the map and opens the database asynchronously; the result is posted back to the main loop, where
 * finish_load marks the entry ready or removes it. Statements and batches are accepted only for
 * ready entries and passed on with their reply. Closing takes entries out of the map first and
 * destroys the databases on a pool thread, so the main loop does not wait for their queued work.
 */
#include "shell/extensions/sql/sql_extension.h"

#include <cstdint>
#include <set>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/sql/database.h"
#include "shell/extensions/sql/database_url.h"
#include "shell/main_thread.h"

namespace shell::sql {
namespace {

// A database the page has loaded or is loading.
struct Loaded {
  // Moved out by take or a failed finish_load just before the entry is erased, so the database can
  // outlive its entry.
  std::unique_ptr<Database> db;
  uint64_t id = 0;  // tells a reloaded URL apart from the load that was closed
  bool ready = false;
  // Holds the first load's reply as well as later ones, and finish_load or take answers them all.
  std::vector<Reply> waiting;  // loads of this URL waiting for it to open
};

std::string command_name(const std::string& command) { return command_key("sql", command); }

// Ends databases away from the main loop: each first runs the statements
// already given to it. `then` runs afterwards, on the pool thread.
void retire(std::vector<std::unique_ptr<Database>> databases, std::function<void()> then = {}) {
  // The shared box keeps the lambda copyable, which a captured vector of unique_ptr would not.
  // Clearing it destroys the databases before `then` runs, so `then` can report them as closed.
  auto box = std::make_shared<std::vector<std::unique_ptr<Database>>>(std::move(databases));
  run_in_background([box, then = std::move(then)] {
    box->clear();
    if (then) then();
  });
}

// An absent or null "values" means no bindings and gives an empty list. Any other type but a list
// sets `error` and gives nullopt, so callers can tell the two apart.
std::optional<json> values_arg(const json& args, const std::string& command, std::string& error) {
  auto it = args.find("values");
  if (it == args.end() || it->is_null()) return json::array();
  if (!it->is_array()) {
    error = args::wrong_type(command, "values", "a list");
    return std::nullopt;
  }
  return *it;
}

// The "statements" argument of a batch: a list of {query, values?}.
std::optional<std::vector<BatchStatement>> statements_arg(const json& args, const std::string& command,
                                                          std::string& error) {
  auto it = args.is_object() ? args.find("statements") : args.end();
  if (!args.is_object() || it == args.end()) {
    error = args::missing(command, "statements");
    return std::nullopt;
  }
  if (!it->is_array()) {
    error = args::wrong_type(command, "statements", "a list");
    return std::nullopt;
  }
  std::vector<BatchStatement> statements;
  // One bad entry refuses the whole batch before any of it runs: a list holding a valid query and
  // then the number 5 gives an error, not a shorter batch.
  for (const json& entry : *it) {
    auto query = entry.is_object() ? entry.find("query") : entry.end();
    if (!entry.is_object() || query == entry.end() || !query->is_string()) {
      error = args::wrong_type(command, "statements", "a list of {query, values}");
      return std::nullopt;
    }
    auto values = values_arg(entry, command, error);
    if (!values) return std::nullopt;
    statements.push_back({query->get<std::string>(), std::move(*values)});
  }
  return statements;
}

}  // namespace

// Held by shared_ptr so that command handlers and open callbacks can keep weak references and
// notice when the extension is gone.
struct SqlExtension::State : std::enable_shared_from_this<State> {
  MigrationSets migrations;
  std::string base_dir;
  std::string refused_dir;
  std::map<std::string, Loaded> databases;  // by URL; touched on the main loop only
  std::set<std::string> migrated;           // URLs whose migrations ran in this process
  // Grows with each new load and is not reset, so an id is not reused when the same URL is loaded
  // again.
  uint64_t next_id = 1;

  void load(const std::string& url, Reply reply);
  void finish_load(const std::string& url, uint64_t id, Status error, bool ran_migrations);
  void statement(const std::string& command, const json& args, Reply reply);
  void batch(const json& args, Reply reply);
  // The loaded database named by `url`, or the error text.
  Database* ready_database(const std::string& url, std::string& error);
  // Takes the named database (or all of them) out of use; answers the loads
  // still waiting for them.
  std::vector<std::unique_ptr<Database>> take(const std::optional<std::string>& url);
};

// Answers at once for a ready database, joins the waiting list of one still opening, or starts a
// new open. The resolved path serves only as a check here; the database gets the directory and the
// name separately.
void SqlExtension::State::load(const std::string& url, Reply reply) {
  auto path = resolve_database_url(url, base_dir);
  if (!path) return reply.err(path.error());
  if (auto it = databases.find(url); it != databases.end()) {
    if (it->second.ready) return reply.ok(url);
    it->second.waiting.push_back(std::move(reply));
    return;
  }

  std::vector<Migration> pending;
  // After a load that ran migrations has succeeded, later loads of the same URL pass an empty
  // list.
  if (!migrated.count(url))
    if (auto it = migrations.find(url); it != migrations.end()) pending = it->second;
  const bool ran_migrations = !pending.empty();

  // The entry, its id and the reply are in place before open is called, so the completion has
  // something to find.
  Loaded& loaded = databases[url];
  loaded.db = std::make_unique<Database>();
  loaded.id = next_id++;
  loaded.waiting.push_back(std::move(reply));
  // The callback must not keep State alive; if State is gone by the time the result arrives, the
  // result is dropped.
  std::weak_ptr<State> weak = weak_from_this();
  // The name past "sqlite:", which resolve_database_url has checked.
  std::string name = url.substr(url.find(':') + 1);
  loaded.db->open(base_dir, refused_dir, std::move(name), std::move(pending),
                  [weak, url, id = loaded.id, ran_migrations](Status error) {
                    // State belongs to the main loop, so the result is carried there instead of
                    // being handled where open reports it.
                    post_to_main([weak, url, id, ran_migrations, error = std::move(error)]() mutable {
                      if (auto state = weak.lock()) state->finish_load(url, id, std::move(error), ran_migrations);
                    });
                  });
}

void SqlExtension::State::finish_load(const std::string& url, uint64_t id, Status error, bool ran_migrations) {
  auto it = databases.find(url);
  // Suppose a load with id 1 is closed and the URL loaded again with id 2. The late result of 1
  // finds id 2 in the map and is ignored, so it cannot mark the new database ready.
  if (it == databases.end() || it->second.id != id) return;  // closed while it was opening
  // Moved out first, because erasing the entry on failure would destroy the replies with it.
  auto waiting = std::move(it->second.waiting);
  if (error) {
    std::vector<std::unique_ptr<Database>> failed;
    failed.push_back(std::move(it->second.db));
    // The entry goes before the replies are sent, so a page that tries again starts a new load.
    databases.erase(it);
    retire(std::move(failed));
    for (auto& reply : waiting) reply.err(*error);
    return;
  }
  it->second.ready = true;
  if (ran_migrations) migrated.insert(url);
  for (auto& reply : waiting) reply.ok(url);
}

void SqlExtension::State::statement(const std::string& command, const json& args, Reply reply) {
  const std::string name = command_name(command);
  std::string error;
  // Each argument is read only if the one before it was good, so `error` keeps the first problem.
  // It also means that url and query hold values whenever `values` does.
  auto url = args::string(args, "db", name, error);
  auto query = url ? args::string(args, "query", name, error) : std::nullopt;
  auto values = query ? values_arg(args, name, error) : std::nullopt;
  if (!values) return reply.err(error);

  Database* db = ready_database(*url, error);
  if (db == nullptr) return reply.err(error);
  if (command == "execute")
    db->execute(std::move(*query), std::move(*values), std::move(reply));
  else
    db->select(std::move(*query), std::move(*values), std::move(reply));
}

void SqlExtension::State::batch(const json& args, Reply reply) {
  const std::string name = command_name("batch");
  std::string error;
  auto url = args::string(args, "db", name, error);
  // Follows the same chain as statement: no statements means `error` is set, and a result means
  // url is set.
  auto statements = url ? statements_arg(args, name, error) : std::nullopt;
  if (!statements) return reply.err(error);
  Database* db = ready_database(*url, error);
  if (db == nullptr) return reply.err(error);
  db->batch(std::move(*statements), std::move(reply));
}

Database* SqlExtension::State::ready_database(const std::string& url, std::string& error) {
  auto it = databases.find(url);
  if (it == databases.end()) {
    error = "database " + url + " is not loaded";
    return nullptr;
  }
  if (!it->second.ready) {
    error = "database " + url + " is still loading";
    return nullptr;
  }
  // The map keeps ownership. The pointer is good only until the entry is taken or erased, so use
  // it at once and do not store it.
  return it->second.db.get();
}

// Without a URL every entry matches. The caller receives the databases and picks where they end:
// shutdown destroys them in place, close hands them to retire.
std::vector<std::unique_ptr<Database>> SqlExtension::State::take(const std::optional<std::string>& url) {
  std::vector<std::unique_ptr<Database>> taken;
  for (auto it = databases.begin(); it != databases.end();) {
    if (url && it->first != *url) {
      ++it;
      continue;
    }
    for (auto& reply : it->second.waiting) reply.err("database " + it->first + " was closed while it was loading");
    taken.push_back(std::move(it->second.db));
    it = databases.erase(it);
  }
  return taken;
}

SqlExtension::SqlExtension(MigrationSets migrations) : state_(std::make_shared<State>()) {
  state_->migrations = std::move(migrations);
}

SqlExtension::~SqlExtension() = default;

void SqlExtension::set_base_dir(std::string dir) { state_->base_dir = std::move(dir); }

void SqlExtension::set_refused_dir(std::string dir) { state_->refused_dir = std::move(dir); }

void SqlExtension::initialize(Application& app) {
  set_base_dir(app.paths().config_dir);
  set_refused_dir(app.paths().shell_dir);
}

void SqlExtension::shutdown(Application&) {
  // At exit, wait here for the statements already given to finish.
  state_->take(std::nullopt).clear();
}

void SqlExtension::register_commands(CommandRegistry& registry) {
  std::weak_ptr<State> weak = state_;
  // Wraps a handler so that a command arriving after the extension is destroyed gets an error
  // instead of touching a dead State. The locked pointer keeps State alive for the length of the
  // call.
  auto with_state = [weak](auto handler) {
    return [weak, handler](const CallContext&, const json& args, Reply reply) {
      auto state = weak.lock();
      if (!state) return reply.err("the sql extension has shut down");
      handler(*state, args, std::move(reply));
    };
  };
  registry.add("sql", "load", with_state([](State& state, const json& args, Reply reply) {
                 std::string error;
                 auto url = args::string(args, "db", command_name("load"), error);
                 if (!url) return reply.err(error);
                 state.load(*url, std::move(reply));
               }));
  registry.add("sql", "execute", with_state([](State& state, const json& args, Reply reply) {
                 state.statement("execute", args, std::move(reply));
               }));
  registry.add("sql", "select", with_state([](State& state, const json& args, Reply reply) {
                 state.statement("select", args, std::move(reply));
               }));
  registry.add("sql", "batch",
               with_state([](State& state, const json& args, Reply reply) { state.batch(args, std::move(reply)); }));
  registry.add("sql", "close", with_state([](State& state, const json& args, Reply reply) {
                 std::string error;
                 auto url = args::optional_string(args, "db", command_name("close"), error);
                 // No URL is a valid request to close everything, so only the error text reveals a
                 // "db" of the wrong type.
                 if (!error.empty()) return reply.err(error);
                 auto taken = state.take(url);
                 if (taken.empty()) return reply.ok(false);
                 // std::function needs a copyable callable, so the reply is shared instead of
                 // moved into the lambda. It answers true only once the databases have been
                 // destroyed.
                 auto shared_reply = std::make_shared<Reply>(std::move(reply));
                 retire(std::move(taken), [shared_reply] { shared_reply->ok(true); });
               }));
}

}  // namespace shell::sql
