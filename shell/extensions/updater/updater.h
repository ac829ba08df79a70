// The "updater" extension: finds, downloads, verifies and installs a newer
// release of the program.
//
// Configuration (config.plugins["updater"]):
//   {"endpoints": [url], "pubkey": Base64 of a minisign public-key file}
// The first endpoint is used. Its placeholders are filled in before each
// check, percent-encoded: {{target}} = "linux" (or the check's `target`),
// {{arch}} = the processor architecture of the build ("x86_64"),
// {{current_version}} = the program's version.
//
// The update server answers GET <endpoint> with
//   204 No Content                                  no newer release
//   200 and JSON:
//     {"version":  "1.0.61",                        semantic version
//      "notes":    "What is new" | null,            optional
//      "pub_date": "2025-03-01T12:00:00Z" | null,   optional, RFC 3339
//      "platforms": {
//        "linux-x86_64": {"url": "https://.../halvoren-app-desktop_1.0.61_amd64.deb",
//                         "signature": "<the text of the .minisig file>"}}}
// The platform key is <target>-<arch>. A version that is not newer than the
// running one (semantic-version precedence) counts as no update.
//
// Commands (JSON arguments; `rid` is the number a check answered):
//
//   check {headers?: {name: value}, timeout?: ms, target?: text}
//       (headers are added to the request, except Host, Content-Length and
//       Transfer-Encoding; timeout limits the whole request)
//       -> null when there is no newer release, else
//          {rid, currentVersion, version, date, body, rawJson}
//       (date = pub_date, body = notes, each null when absent; rawJson = the
//       server's whole answer). A new check forgets the updates of earlier
//       checks that are not being downloaded or installed.
//
//   download {rid} -> null once the package is downloaded and its signature
//       verified. The package goes to a private temporary folder and nothing
//       else is written; a package whose signature does not verify against
//       the configured key is deleted and the answer is an error. While it
//       runs, the calling window receives the event "updater://progress":
//         {rid, event: "Started",  contentLength: n | null}
//         {rid, event: "Progress", chunkLength: n, contentLength: n | null}
//         {rid, event: "Finished"}   (downloaded and verified)
//
//   install {rid} -> null once the downloaded package is installed (see
//       installer.h: "pkexec dpkg -i", packaged programs only). The package
//       is verified once more right before the install command runs.
//
//   download_and_install {rid} -> both in one call; a program that cannot
//       install is refused before anything is downloaded.
//
// All network and file work runs off the main loop (libsoup and GIO async
// operations, worker threads for verification).
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "shell/config.h"
#include "shell/extension.h"
#include "shell/extensions/updater/endpoint.h"
#include "shell/extensions/updater/installer.h"

namespace shell::updater {

inline constexpr const char* kProgressEvent = "updater://progress";

struct UpdaterSettings {
  std::string endpoint;         // with its placeholders
  std::string pubkey;           // Base64 of the minisign public-key file
  std::string current_version;  // the running program's version
  std::string target = "linux";
  std::string arch = build_arch();

  // The settings the application configuration gives.
  static UpdaterSettings from_config(const AppConfig& config);
};

struct UpdaterOptions {
  // Runs the install command.
  CommandRunner run_command = subprocess_runner();
  // Decides whether this program may install packages (installer.h).
  std::string executable = own_executable();
  // Where the private folders of downloaded packages are made.
  std::string temp_root = g_get_tmp_dir();
  // Where progress events go; when unset, to the calling window.
  std::function<void(const std::string& window_label, const nlohmann::json& payload)> progress;
};

class UpdaterExtension : public Extension {
 public:
  explicit UpdaterExtension(UpdaterOptions options = {});
  ~UpdaterExtension() override;
  UpdaterExtension(const UpdaterExtension&) = delete;
  UpdaterExtension& operator=(const UpdaterExtension&) = delete;

  std::string name() const override { return "updater"; }
  void register_commands(CommandRegistry& registry) override;
  // Reads the endpoint, key and version from the application configuration.
  void initialize(Application& app) override;
  // Stops downloads and deletes downloaded packages.
  void shutdown(Application& app) override;

  // Uses these settings from now on (initialize() does this with the
  // configuration's). A setting that cannot be used makes every check
  // answer why.
  void configure(const UpdaterSettings& settings);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace shell::updater
