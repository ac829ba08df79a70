// Files and folders the user handed to the page during this run: chosen in a
// file dialog or dropped onto a window. The file access extension admits
// them beside its scope, so the page can read what the user picked and
// write where the user chose to save, and nowhere else outside its own
// folders.
//
// A path is recorded in canonical form when it is chosen: both the entry as
// named (its folder resolved) and, when it exists, what it leads to. A
// chosen folder admits everything below it; a file admits itself only. One
// list per application, shared by its extensions; safe to use from worker
// threads.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class ChosenPaths {
 public:
  // Records absolute paths. Looks at the disk (realpath, stat): call it off
  // the main loop. Relative paths and paths whose folder does not resolve
  // are skipped.
  void add(const std::vector<std::string>& paths);

  // Whether a canonical absolute path is a chosen file or lies in a chosen
  // folder.
  bool admits(std::string_view canonical_path) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::string, std::less<>> files_;
  std::set<std::string, std::less<>> folders_;
};

}  // namespace shell
