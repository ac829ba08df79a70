/*
 * Runs the package installation and translates its result into error texts. install_refusal()
 * decides from the executable's path whether installing makes sense, check_debian_package() looks
 * at the file's first bytes, and install_command() gives the argv for a CommandRunner. The
 * runner's CommandOutcome then goes to describe_install_outcome(). In the functions that return an
 * optional text, nothing means success.
 */
#include "shell/extensions/updater/installer.h"

#include <gio/gio.h>
#include <glib.h>

#include <cstdio>
#include <memory>

#include "shell/gobject_ptr.h"

namespace shell::updater {
namespace {

constexpr const char* kPkexec = "/usr/bin/pkexec";
constexpr const char* kDpkg = "/usr/bin/dpkg";

// pkexec's own exit statuses.
constexpr int kNotAuthorised = 127;
constexpr int kDialogDismissed = 126;

struct FileClose {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};

// Keeps the process object and the callback alive between starting the command and its end; the
// wait callback owns and deletes it.
struct Waiting {
  GObjectPtr<GSubprocess> process;
  std::function<void(CommandOutcome)> done;
};

}  // namespace

CommandRunner subprocess_runner() {
  return [](const std::vector<std::string>& argv, std::function<void(CommandOutcome)> done) {
    // Borrows the strings of argv and ends with the null that g_subprocess_newv() requires. argv
    // must hold at least the program, since the error text reads its first element.
    std::vector<const gchar*> raw;
    for (const auto& arg : argv) raw.push_back(arg.c_str());
    raw.push_back(nullptr);
    GErrorPtr error;
    auto process = adopt(g_subprocess_newv(raw.data(), G_SUBPROCESS_FLAGS_NONE, error.out()));
    if (!process) {
      // Here `done` runs before the runner returns, so a caller must be ready for it during the
      // call.
      done(CommandOutcome{false, 0, "cannot run " + argv.front() + ": " + error.message()});
      return;
    }
    // Fetched before the move below, which leaves `process` empty.
    GSubprocess* raw_process = process.get();
    auto* waiting = std::make_unique<Waiting>(Waiting{std::move(process), std::move(done)}).release();
    g_subprocess_wait_async(
        raw_process, nullptr,
        [](GObject*, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Waiting> waiting(static_cast<Waiting*>(data));
          GErrorPtr failure;
          if (!g_subprocess_wait_finish(waiting->process.get(), result, failure.out())) {
            waiting->done(CommandOutcome{false, 0, failure.message()});
            return;
          }
          // A command killed by a signal has no exit status, so it gets the shell's convention:
          // signal 9 becomes 137, which can never look like success.
          CommandOutcome outcome{true, 0, {}};
          if (g_subprocess_get_if_exited(waiting->process.get()))
            outcome.exit_status = g_subprocess_get_exit_status(waiting->process.get());
          else
            outcome.exit_status = 128 + g_subprocess_get_term_sig(waiting->process.get());
          waiting->done(outcome);
        },
        waiting);
  };
}

// Linux appends " (deleted)" to this link once the running file was replaced; is_packaged() looks
// at the start of the path and still accepts it.
std::string own_executable() { return take_string(g_file_read_link("/proc/self/exe", nullptr)); }

// "/usr/bin/app" passes; "/usr/local/bin/app", "/usr/../home/app" and the empty path do not.
bool is_packaged(const std::string& executable) {
  return executable.rfind("/usr/", 0) == 0 && executable.rfind("/usr/local/", 0) != 0 &&
         executable.find("/../") == std::string::npos;
}

std::optional<std::string> install_refusal(const std::string& executable) {
  if (is_packaged(executable)) return std::nullopt;
  return "updates are installed only into the packaged program (installed under /usr); this program runs from " +
         (executable.empty() ? std::string("an unknown place") : executable) + ", so install the new version by hand";
}

// The path is one argv element, so spaces in it need no quoting.
std::vector<std::string> install_command(const std::string& package) { return {kPkexec, kDpkg, "-i", package}; }

std::optional<std::string> check_debian_package(const std::string& path) {
  // An ar archive whose first member is "debian-binary".
  static constexpr char kMagic[] = "!<arch>\ndebian-binary";
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
  if (!file) return "cannot read the downloaded package " + path;
  // 21 bytes: 8 for the archive mark with its newline and 13 for the member name, without the
  // literal's final NUL. A shorter file fails the read count and is refused.
  char head[sizeof kMagic - 1] = {};
  if (std::fread(head, 1, sizeof head, file.get()) != sizeof head ||
      std::string_view(head, sizeof head) != std::string_view(kMagic, sizeof kMagic - 1))
    return std::string("the update is not a Debian package");
  return std::nullopt;
}

std::optional<std::string> describe_install_outcome(const CommandOutcome& outcome) {
  if (!outcome.started) return "the package could not be installed: " + outcome.error;
  switch (outcome.exit_status) {
    case 0:
      return std::nullopt;
    case kDialogDismissed:
    case kNotAuthorised:
      return std::string("the installation was not authorised");
    default:
      return "the package installation failed (exit status " + std::to_string(outcome.exit_status) + ")";
  }
}

}  // namespace shell::updater
