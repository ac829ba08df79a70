// The one shape every page-callable command has:
//   void handler(const CallContext&, const json& args, Reply)
// Extensions register their handlers under "plugin:<family>|<command>".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

typedef struct _GInputStream GInputStream;

namespace shell {

using json = nlohmann::json;

class Application;
class Window;

// Allow and deny values handed to a command by the grant check (merged from
// the command's own scope and its extension's global scope).
struct ScopeSet {
  std::vector<json> allow;
  std::vector<json> deny;
};

// Who called. Filled from the web view that sent the message, never from the
// page's arguments.
struct CallContext {
  Application* app = nullptr;
  Window* window = nullptr;  // null only in tests that call handlers directly
  std::string window_label;
  std::string origin;
  ScopeSet scope;
  // Raw bytes the page sent along with the arguments (file contents, HTTP
  // bodies); empty when none. Bytes never travel as JSON number arrays.
  std::shared_ptr<const std::string> body;
};

// The outcome of a command: a JSON value, or a plain error text.
struct Answer {
  bool ok = true;
  json value;
  std::string error;
  // When set, the page receives these raw bytes (an ArrayBuffer) instead of `value`.
  std::optional<std::string> bytes;
  // When set, the page receives a response whose body is read from this
  // stream as it comes (live media), until the stream ends.
  std::shared_ptr<GInputStream> stream;

  static Answer success(json value = nullptr) { return Answer{true, std::move(value), {}, std::nullopt, nullptr}; }
  static Answer failure(std::string text) { return Answer{false, nullptr, std::move(text), std::nullopt, nullptr}; }
  static Answer binary(std::string data) { return Answer{true, nullptr, {}, std::move(data), nullptr}; }
  static Answer streamed(std::shared_ptr<GInputStream> body) {
    return Answer{true, nullptr, {}, std::nullopt, std::move(body)};
  }
};

// Sends exactly one answer back to the page. Move-only; may be moved to a
// worker thread, and answering from there is safe (the answer is delivered
// on the main loop). A Reply destroyed without an answer rejects the call,
// so a forgotten path can never leave the page's promise hanging.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;

  Reply() = default;
  explicit Reply(Sink sink);
  Reply(Reply&&) noexcept = default;
  Reply& operator=(Reply&&) noexcept;
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply();

  void ok(json value = nullptr) { send(Answer::success(std::move(value))); }
  void err(std::string text) { send(Answer::failure(std::move(text))); }
  void bytes(std::string data) { send(Answer::binary(std::move(data))); }
  void send(Answer answer);
  bool answered() const { return !sink_; }

 private:
  std::unique_ptr<Sink> sink_;
};

using CommandHandler = std::function<void(const CallContext&, const json& args, Reply)>;

// Commands by full key ("plugin:sql|select").
class CommandRegistry {
 public:
  // A key added a second time keeps its first handler and is listed in
  // duplicates(): the application refuses to start with any.
  void add(const std::string& family, const std::string& command, CommandHandler handler);
  const CommandHandler* find(const std::string& key) const;
  std::vector<std::string> keys() const;
  const std::vector<std::string>& duplicates() const { return duplicates_; }

 private:
  std::map<std::string, CommandHandler> handlers_;
  std::vector<std::string> duplicates_;
};

std::string command_key(const std::string& family, const std::string& command);

// The program's own commands (those that are not "plugin:..."). Answers
// false when it does not know the name; the bridge then answers
// "Command <name> not found".
using AppCommandHandler = std::function<bool(const std::string& name, const CallContext&, const json& args, Reply&)>;

}  // namespace shell
