// Keeps the size, position, maximised, decorated and fullscreen state of
// windows across runs. Visibility is never kept.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/extension.h"

namespace shell {

struct WindowGeometry {
  int width = 0, height = 0;
  std::optional<int> x, y;
  bool maximized = false;
  bool decorated = true;
  bool fullscreen = false;

  nlohmann::json to_json() const;
  static std::optional<WindowGeometry> from_json(const nlohmann::json& value);
};

class WindowStateExtension : public Extension {
 public:
  using Filter = std::function<bool(const std::string& label)>;
  static constexpr const char* kFileName = ".window-state.json";

  explicit WindowStateExtension(Filter filter) : filter_(std::move(filter)) {}

  std::string name() const override { return "window-state"; }
  void register_commands(CommandRegistry& registry) override;
  void initialize(Application& app) override;
  void window_created(Application& app, Window& window) override;
  void shutdown(Application& app) override;

  // Parses a state file; unreadable entries are dropped, never fatal.
  static std::map<std::string, WindowGeometry> parse(const std::string& text);

 private:
  void capture(Window& window);
  void restore(Window& window) const;
  void schedule_save();
  void save_now(bool blocking);

  Filter filter_;
  std::string path_;
  std::map<std::string, WindowGeometry> states_;
  std::mutex file_mutex_;  // one writer at a time; writes run off the main loop
  unsigned save_source_ = 0;
};

}  // namespace shell
