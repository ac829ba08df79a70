// Installing a verified update package with the system's package manager.
//
// The package is a .deb. A packaged program (run from /usr, outside
// /usr/local) installs it with "pkexec dpkg -i <file>": the desktop's
// authentication dialog asks for the administrator's consent, and dpkg runs
// as root on a file the updater has just verified. Any other program (a
// development build, a copy in the home folder, /usr/local) is not managed
// by dpkg, so installing the package would only put a second copy beside it:
// the updater refuses with a clear error instead.
//
// The command is run by a `CommandRunner`, so tests record it instead of
// running it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace shell::updater {

struct CommandOutcome {
  bool started = false;  // false: the program could not be run
  int exit_status = 0;   // when started
  std::string error;     // when not started
};

// Runs argv (argv[0] an absolute program path, never through a shell) and
// reports its outcome on the main loop.
using CommandRunner =
    std::function<void(const std::vector<std::string>& argv, std::function<void(CommandOutcome)> done)>;

// Runs the command as a child process, asynchronously.
CommandRunner subprocess_runner();

// The path of the running executable ("" when it cannot be read).
std::string own_executable();

// Whether a program at `executable` belongs to a system package.
bool is_packaged(const std::string& executable);

// The refusal for a program that is not packaged; nothing when it is.
std::optional<std::string> install_refusal(const std::string& executable);

// pkexec dpkg -i <package>
std::vector<std::string> install_command(const std::string& package);

// Nothing when the file starts as a Debian binary package does, else why not.
std::optional<std::string> check_debian_package(const std::string& path);

// The error text for a finished install command; nothing on success.
std::optional<std::string> describe_install_outcome(const CommandOutcome& outcome);

}  // namespace shell::updater
