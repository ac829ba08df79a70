// Files and folders the user handed to the page: chosen in a file dialog or
// dropped onto a window. The file access extension admits them beside its
// scope, so the page can read what the user picked and write where the user
// chose to save, and nowhere else outside its own folders.
//
// A path is recorded in canonical form when it is chosen: both the entry as
// named (its folder resolved) and, when it exists, what it leads to. A
// chosen folder admits everything below it; a file admits itself only. One
// list per application, shared by its extensions; safe to use from worker
// threads.
//
// Choices last for the run. With a store file, the files picked to open or
// dropped are also remembered across runs, so that a send cut short by the
// end of the program can read them again after a restart: the newest
// kRememberedFiles, each for kRememberedFor after it was last chosen. Only
// the shell writes the store, and only from the user's own choices; it
// lives in the shell's folder, which no page command reaches. Folders and
// save targets stay for the run only.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class ChosenPaths {
 public:
  static constexpr std::size_t kRememberedFiles = 500;
  static constexpr std::chrono::hours kRememberedFor{24 * 30};

  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // How long a choice admits its paths.
  enum class Keep {
    run,         // until the program ends
    across_runs  // its regular files also remembered in the store, when there is one
  };

  // Choices for this run only.
  ChosenPaths() = default;
  // Reads the files remembered in `store` (a JSON file the shell alone
  // writes) and remembers later choices there. A missing or unreadable
  // store is an empty list, logged.
  explicit ChosenPaths(std::string store, Clock clock = std::chrono::system_clock::now);

  // Records absolute paths. Looks at the disk (realpath, stat) and may
  // write the store: call it off the main loop. Relative paths and paths
  // whose folder does not resolve are skipped.
  void add(const std::vector<std::string>& paths, Keep keep = Keep::run);

  // Whether a canonical absolute path is a chosen file or lies in a chosen
  // folder.
  bool admits(std::string_view canonical_path) const;

 private:
  struct Remembered {
    std::string entry;
    std::string target;     // where the entry led when chosen; the entry itself when not a link
    int64_t chosen_at = 0;  // seconds since the epoch
  };

  void load();
  // Drops what is too old or beyond the newest kRememberedFiles.
  void trim();
  void save() const;

  std::string store_;
  Clock clock_;
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> files_;
  std::set<std::string, std::less<>> folders_;
  std::vector<Remembered> remembered_;  // oldest first
};

}  // namespace shell
