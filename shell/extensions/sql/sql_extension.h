// The "sql" extension: SQLite databases for the page, named by URLs such as
// "sqlite:halvoren.db" (a file in the application's configuration
// directory). Commands:
//   load    {db}                  -> db           (opens; migrates on the first load in the process)
//   execute {db, query, values?}  -> [rows affected, last insert id]
//   select  {db, query, values?}  -> [{column: value}, ...]
//   close   {db?}                 -> true when something was closed (no db: all)
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/extension.h"
#include "shell/extensions/sql/migration.h"

namespace shell::sql {

// Migrations per database URL, applied when that URL is first loaded.
using MigrationSets = std::map<std::string, std::vector<Migration>>;

class SqlExtension : public Extension {
 public:
  explicit SqlExtension(MigrationSets migrations);
  ~SqlExtension() override;

  std::string name() const override { return "sql"; }
  void register_commands(CommandRegistry& registry) override;
  void initialize(Application& app) override;
  void shutdown(Application& app) override;

  // The directory database files live in; initialize() sets it to the
  // application's configuration directory.
  void set_base_dir(std::string dir);
  // A folder no database file may lie in; initialize() sets it to the
  // shell's own folder, which the configuration directory could take in
  // when the user's data and configuration homes are one.
  void set_refused_dir(std::string dir);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell::sql
