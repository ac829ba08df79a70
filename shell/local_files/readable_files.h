// Which local files the endpoint may hand to the page: exactly those its
// file access commands could read (the program's own folders and what the
// user chose in a dialog or dropped on a window), never the shell's own
// folder. Without this, anything able to run script in the page could read
// every file of the user's through the endpoint.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_paths.h"
#include "shell/chosen_paths.h"
#include "shell/command.h"

namespace shell::local_files {

// Given an absolute path from a request, the canonical path of the file to
// open, or nothing when it may not be served. Touches the disk: called on a
// worker thread.
using FileAdmission = std::function<std::optional<std::string>(const std::string& path)>;

// `scope`: the file access extension's global scope; `chosen` may be null.
FileAdmission page_readable_files(const AppPaths& paths, ScopeSet scope, std::shared_ptr<const ChosenPaths> chosen);

}  // namespace shell::local_files
