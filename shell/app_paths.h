// Per-user directories of the application, named after its identifier.
#pragma once

#include <string>

namespace shell {

struct AppPaths {
  std::string config_dir;  // $XDG_CONFIG_HOME/<identifier>
  std::string data_dir;    // $XDG_DATA_HOME/<identifier>
  std::string cache_dir;   // $XDG_CACHE_HOME/<identifier>
  std::string local_data_dir;
  std::string log_dir;
  // The shell's own files (data_dir + "/shell"): no page command reaches
  // them, though the page's scope takes in the rest of data_dir.
  std::string shell_dir;

  static AppPaths for_identifier(const std::string& identifier);
};

}  // namespace shell
