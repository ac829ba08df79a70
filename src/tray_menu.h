// The tray menu's entries: a fixed id each, and a text the page changes
// with the interface language. The menu shows exactly [show_item,
// quit_item], both enabled, no accelerators, no separator.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvoren {

inline constexpr const char* kShowItemId = "show";
inline constexpr const char* kQuitItemId = "quit";

class TrayMenuItem {
 public:
  TrayMenuItem(std::string id, std::string text) : id_(std::move(id)), text_(std::move(text)) {}
  TrayMenuItem(const TrayMenuItem&) = delete;
  TrayMenuItem& operator=(const TrayMenuItem&) = delete;

  const std::string& id() const { return id_; }
  const std::string& text() const { return text_; }

  // Replaces the text and tells the listener. A text the menu cannot carry
  // (not UTF-8, or holding a NUL character) is refused with the reason and
  // changes nothing.
  std::optional<std::string> set_text(std::string text);

  // The one listener for text changes (the exported menu).
  void on_change(std::function<void(const TrayMenuItem&)> listener) { listener_ = std::move(listener); }

 private:
  std::string id_;
  std::string text_;
  std::function<void(const TrayMenuItem&)> listener_;
};

// The items in menu order.
using TrayMenu = std::vector<std::shared_ptr<TrayMenuItem>>;

struct TrayMenuItems {
  std::shared_ptr<TrayMenuItem> show_item;
  std::shared_ptr<TrayMenuItem> quit_item;

  TrayMenu menu() const { return {show_item, quit_item}; }
};

// "show" / "Open Halvoren" and "quit" / "Quit".
TrayMenuItems make_tray_menu_items();

}  // namespace halvoren
