/*
 * Records the paths a user picked and answers whether a given path is among them or inside a
 * picked folder. add() resolves choices into exact files and folder roots, which admits() tests.
 * Regular files kept across runs also enter a list that save() writes as JSON and load() reads
 * back at construction. trim() bounds that list by age and count, and relies on it running from
 * oldest to newest. A mutex guards this state; load(), trim() and save() do not lock, so they run
 * under add()'s lock or in the constructor.
 */
#include "shell/chosen_paths.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

#include "shell/gobject_ptr.h"

namespace shell {
namespace {

using json = nlohmann::json;

// Resolves links, "." and ".."; nothing when the path does not exist or cannot be reached.
std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

std::optional<mode_t> file_type(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mode & S_IFMT;
}

// The type test has to come first: get_ref() throws on a value that is not a string.
bool absolute(const json& value) {
  return value.is_string() && !value.get_ref<const std::string&>().empty() &&
         value.get_ref<const std::string&>().front() == '/';
}

int64_t seconds(std::chrono::system_clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::seconds>(at.time_since_epoch()).count();
}

}  // namespace

ChosenPaths::ChosenPaths(std::string store, Clock clock) : store_(std::move(store)), clock_(std::move(clock)) {
  // Runs last, since it needs both the store path and the clock. No lock is needed while no other
  // thread can hold the object.
  load();
}

void ChosenPaths::add(const std::vector<std::string>& paths, Keep keep) {
  // Gathered locally so that resolving paths on disk happens before the lock is taken.
  std::set<std::string, std::less<>> files, folders;
  std::vector<Remembered> remembered;
  for (std::string path : paths) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (path.empty() || path.front() != '/') continue;
    const auto slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    // The last name is kept unresolved below, so "." or ".." there would not be a canonical entry.
    if (name == "." || name == "..") continue;
    // Only the parent is resolved. If /tmp/link points to /data, "/tmp/link/a.txt/" gives the
    // entry "/data/a.txt", even when a.txt is itself a link or does not exist yet.
    const auto parent = real_path(slash == 0 ? "/" : path.substr(0, slash));
    if (!parent) continue;
    // The entry as named: a link among the chosen is itself admitted, as is
    // a file that a save is about to create.
    const std::string entry = name.empty() ? *parent : (*parent == "/" ? "" : *parent) + "/" + name;
    files.insert(entry);
    const auto target = real_path(entry);
    // A file still to be created is admitted by its entry alone and is not remembered for later
    // runs.
    if (!target) continue;
    const auto type = file_type(*target);
    (type == S_IFDIR ? folders : files).insert(*target);
    // Folders and special files last for this run only. The 0 is replaced by the time of choice
    // once the lock is held.
    if (keep == Keep::across_runs && type == S_IFREG) remembered.push_back({entry, *target, 0});
  }
  const std::lock_guard lock(mutex_);
  files_.merge(files);
  folders_.merge(folders);
  if (store_.empty() || remembered.empty()) return;
  const int64_t now = seconds(clock_());
  for (Remembered& choice : remembered) {
    // Chosen again: remembered from now, once.
    std::erase_if(remembered_, [&](const Remembered& old) { return old.entry == choice.entry; });
    choice.chosen_at = now;
    // Removing the old record and appending the new one keeps the latest choice at the back, where
    // trim() reaches it last.
    remembered_.push_back(std::move(choice));
  }
  // Trimming shortens the remembered list but not files_, so a dropped file stays admitted until
  // the run ends.
  trim();
  save();
}

// Compares text without touching the disk, so the caller must pass a path already resolved; one
// containing a link or ".." would be judged by its spelling.
bool ChosenPaths::admits(std::string_view canonical_path) const {
  const std::lock_guard lock(mutex_);
  if (files_.find(canonical_path) != files_.end()) return true;
  for (const std::string& folder : folders_) {
    if (canonical_path == folder) return true;
    // The slash test after the prefix keeps siblings out: /home/a admits /home/a/x but not
    // /home/ab. For the root the prefix is empty, so that the slash at index 0 matches.
    const std::string_view prefix = folder == "/" ? std::string_view() : std::string_view(folder);
    if (canonical_path.size() > prefix.size() && canonical_path.substr(0, prefix.size()) == prefix &&
        canonical_path[prefix.size()] == '/')
      return true;
  }
  return false;
}

void ChosenPaths::load() {
  gchar* raw = nullptr;
  gsize length = 0;
  GErrorPtr error;
  if (!g_file_get_contents(store_.c_str(), &raw, &length, error.out())) {
    // A missing store is normal on a first run and gets a plain message; other read errors get a
    // warning. Either way the list starts empty.
    if (g_error_matches(error.get(), G_FILE_ERROR, G_FILE_ERROR_NOENT))
      g_message("no files remembered from earlier runs (%s does not exist yet)", store_.c_str());
    else
      g_warning("the files chosen in earlier runs are forgotten: %s", error.message().c_str());
    return;
  }
  const GCharPtr contents(raw);
  const json stored = json::parse(std::string_view(contents.get(), length), nullptr, false);
  const auto files = stored.is_object() ? stored.find("files") : stored.end();
  if (!stored.is_object() || files == stored.end() || !files->is_array()) {
    g_warning("the files chosen in earlier runs are forgotten: %s is not a list of files", store_.c_str());
    return;
  }
  for (const json& file : *files) {
    // A missing key yields null and fails the test. A bad record is skipped by itself, leaving the
    // rest of the list in use.
    if (!file.is_object() || !absolute(file.value("path", json())) || !absolute(file.value("target", json())) ||
        !file.value("chosenAt", json()).is_number_integer())
      continue;
    remembered_.push_back(
        {file["path"].get<std::string>(), file["target"].get<std::string>(), file["chosenAt"].get<int64_t>()});
  }
  // The file's order is not relied on; trim() drops from the front, so the oldest must come first.
  std::stable_sort(remembered_.begin(), remembered_.end(),
                   [](const Remembered& a, const Remembered& b) { return a.chosen_at < b.chosen_at; });
  const std::size_t read = remembered_.size();
  trim();
  // Done after trimming, so expired records are not admitted. Both the entry and its target go in,
  // as add() does.
  for (const Remembered& file : remembered_) {
    files_.insert(file.entry);
    files_.insert(file.target);
  }
  // The store is rewritten only when trimming dropped something.
  if (remembered_.size() != read) save();
}

void ChosenPaths::trim() {
  const int64_t oldest = seconds(clock_() - kRememberedFor);
  // A record exactly at the age limit is kept. Age goes first, so expired records do not count
  // towards the size limit.
  std::erase_if(remembered_, [oldest](const Remembered& file) { return file.chosen_at < oldest; });
  // Drops just the excess from the front: three records over the limit remove the three oldest.
  if (remembered_.size() > kRememberedFiles)
    remembered_.erase(remembered_.begin(),
                      remembered_.begin() + static_cast<std::ptrdiff_t>(remembered_.size() - kRememberedFiles));
}

void ChosenPaths::save() const {
  json files = json::array();
  for (const Remembered& file : remembered_)
    files.push_back({{"path", file.entry}, {"target", file.target}, {"chosenAt", file.chosen_at}});
  const std::string text = json{{"files", std::move(files)}}.dump();
  const GCharPtr folder(g_path_get_dirname(store_.c_str()));
  // A folder that already exists counts as success. On failure the choices still hold for this
  // run.
  if (g_mkdir_with_parents(folder.get(), 0700) != 0) {
    g_warning("the chosen files cannot be remembered: cannot create %s: %s", folder.get(), std::strerror(errno));
    return;
  }
  // Written beside the store and renamed over it: a run that ends midway
  // leaves the previous list whole.
  GErrorPtr error;
  // Mode 0600 leaves the list readable by its owner alone. A failed write is logged and not
  // reported to the caller.
  if (!g_file_set_contents_full(store_.c_str(), text.data(), static_cast<gssize>(text.size()),
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, error.out()))
    g_warning("the chosen files cannot be remembered: %s", error.message().c_str());
}

}  // namespace shell
