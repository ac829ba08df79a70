// The "fs" extension: file access for the page, held to the paths of the
// command's scope.
//
// Paths. Every `path` is absolute, or relative to `options.baseDir`, a
// directory name as plugin:path|resolve_directory knows them ("AppCache",
// "AppConfig", "AppData", "AppLocalData", "AppLog", "Cache", "Config",
// "Data", "LocalData", "Home", "Temp", "Runtime", "Desktop", "Document",
// "Download", "Audio", "Picture", "Public", "Template", "Video"). ".."
// segments are refused. Before anything is touched the path is made
// canonical (realpath of what exists, the missing rest appended) and the
// scope, or the paths the user chose (shell/chosen_paths.h), must admit
// both the named entry and, for a symbolic link, where it leads, and
// neither may lie in the shell's own folder (AppPaths::shell_dir), whatever
// the scope says; otherwise the answer is "path not allowed on the
// configured scope: " + path and nothing happens. Errors name the path and
// the reason ("cannot read /a/b.txt: No such file or directory").
//
// Commands (arguments JSON; "bytes" means the raw body of invokeBytes, in
// either direction):
//
//   exists {path, options?: {baseDir}}                      -> true | false
//       Follows symbolic links: a broken link does not exist.
//   stat {path, options?: {baseDir}}
//       -> {isFile, isDirectory, isSymlink, size, mtime, atime, birthtime,
//           readonly, mode}
//       Describes what the path leads to; isSymlink says whether the entry
//       itself is a link. Times are milliseconds since the epoch (birthtime
//       null where the file system keeps none); readonly: no write
//       permission bit set; mode: the whole st_mode.
//   read_dir {path, options?: {baseDir}}
//       -> [{name, isDirectory, isFile, isSymlink}] sorted by name
//   mkdir {path, options?: {baseDir, recursive?, mode?}}    -> null
//       Without recursive the parent must exist and the directory must not.
//   remove {path, options?: {baseDir, recursive?}}          -> null
//       Removes the entry itself (a link, never its target); a directory
//       only when empty unless recursive.
//   read_file {path, options?: {baseDir}}                   -> bytes
//   read_text_file {path, options?: {baseDir}}              -> string
//       Regular files only. Invalid UTF-8 becomes U+FFFD.
//   write_file {path, options?: {baseDir, append?, create? (default true),
//               createNew?, mode?}} + bytes                 -> null
//       Replaces the contents, or appends with append. createNew fails when
//       the file exists.
//   open {path, options?: {baseDir, read?, write?, append?, truncate?,
//         create?, createNew?, mode?}}                      -> rid
//       Without read, write or append the file opens for reading. create,
//       createNew and truncate need write or append.
//   read {rid, len}                          -> bytes (at most len; empty at the end)
//   write {rid} + bytes                      -> number of bytes written (all of them)
//   seek {rid, offset, whence?: "start" | "current" | "end"} -> new position
//   read_text_file_lines {path, options?: {baseDir}}        -> rid
//   read_text_file_lines_next {rid}          -> {lines: [string], done}
//       Up to 1000 lines (or about 64 KiB) per call. Once done is true the
//       rid is forgotten.
//   plugin:resources|close {rid}             -> null
//       Closes a handle of open or read_text_file_lines. Unknown ids
//       (closed already) are not an error.
//
// `mode` is a whole number from 0 to 0o7777 (the umask still applies).
// Handles belong to the window that opened them: another window's rid is
// refused, and closing a window closes its handles. All file work runs on
// worker threads.
#pragma once

#include <memory>
#include <string>

#include "shell/app_paths.h"
#include "shell/chosen_paths.h"
#include "shell/extension.h"

namespace shell::fs {

class FsExtension : public Extension {
 public:
  FsExtension();
  ~FsExtension() override;
  FsExtension(const FsExtension&) = delete;
  FsExtension& operator=(const FsExtension&) = delete;

  std::string name() const override { return "fs"; }
  void register_commands(CommandRegistry& registry) override;
  // Takes the application's directories for baseDir names and $APPCACHE
  // and the like in scope patterns, and its list of chosen paths.
  void initialize(Application& app) override;
  void window_created(Application& app, Window& window) override;
  void shutdown(Application& app) override;

  // What initialize() does, for callers without an application.
  void set_paths(const AppPaths& paths, std::shared_ptr<const ChosenPaths> chosen = nullptr);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell::fs
