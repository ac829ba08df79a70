/*
 * Turns the page's HTTP commands into calls on transfers. A fetch is checked, started and filed
 * under a new request id; the later commands look the transfer up by id and calling window and
 * hand it their reply. One shared state holds the session, the cookie jar, the address policy and
 * the table of requests. Entries leave the table when a transfer reports its end, on a cancel
 * command, when the owning window closes, or at shutdown and destruction.
 */
#include "shell/extensions/http/http_extension.h"

#include <libsoup/soup.h>

#include <cstdint>
#include <map>
#include <utility>

#include "shell/application.h"
#include "shell/args.h"
#include "shell/extensions/http/address_policy.h"
#include "shell/extensions/http/client_config.h"
#include "shell/extensions/http/cookie_store.h"
#include "shell/extensions/http/transfer.h"
#include "shell/window.h"
#include "shell/window_destroyed.h"

namespace shell::http {
namespace {

std::string command_name(const std::string& command) { return command_key("http", command); }

std::optional<uint64_t> read_rid(const json& args, const std::string& command, std::string& error) {
  const auto it = args.find("rid");
  if (it == args.end() || it->is_null()) {
    error = args::missing(command, "rid");
    return std::nullopt;
  }
  // A whole number may be stored as signed or unsigned, so both forms pass if not negative: 7 is
  // accepted, -1 and 7.0 are refused.
  if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<long long>() >= 0)) {
    error = args::wrong_type(command, "rid", "a request id (a whole number)");
    return std::nullopt;
  }
  return it->get<uint64_t>();
}

// Browsers keep about six connections per server; libsoup's default of two
// would leave a third request waiting while two bodies are being read.
GObjectPtr<SoupSession> make_session() {
  // Timeout 0 turns off libsoup's socket timeout, so a body that pauses for long is not cut off.
  return adopt(soup_session_new_with_options("max-conns", 32, "max-conns-per-host", 6, "timeout", 0u, nullptr));
}

}  // namespace

struct HttpExtension::State : std::enable_shared_from_this<State> {
  struct Entry {
    std::string owner;  // label of the window that made the request
    std::shared_ptr<Transfer> transfer;
  };

  std::shared_ptr<const AddressPolicy> policy;
  GObjectPtr<SoupSession> session = make_session();
  GObjectPtr<SoupCookieJar> jar;
  std::map<uint64_t, Entry> requests;  // touched on the main loop only
  uint64_t next_rid = 1;

  explicit State(std::vector<std::string> server_patterns)
      : policy(std::make_shared<const AddressPolicy>(std::move(server_patterns))) {
    // A jar in memory serves until set_config_dir succeeds, and stays in use if that fails.
    use_jar(adopt(soup_cookie_jar_new()));
  }

  // The old jar is detached before its pointer is overwritten, otherwise the session would keep
  // both jars. Cookies already in the old one are not carried over.
  void use_jar(GObjectPtr<SoupCookieJar> next) {
    if (jar) soup_session_remove_feature(session.get(), SOUP_SESSION_FEATURE(jar.get()));
    jar = std::move(next);
    soup_session_add_feature(session.get(), SOUP_SESSION_FEATURE(jar.get()));
  }

  void fetch(const CallContext& ctx, const json& args, Reply reply) {
    std::string error;
    auto request = read_client_config(args, ctx.body, error);
    if (!request) return reply.err(error);
    // Holds its own scope and policy because the transfer runs it again on redirect targets, after
    // this call has returned.
    auto check = [scope = ctx.scope, policy = policy](const std::string& url) {
      auto refusal = url_refusal(scope, url);
      return refusal ? refusal : policy->host_refusal(url);
    };
    // Transfer::start sends without running the check on the first URL, so it has to happen here.
    if (auto refusal = check(request->url)) return reply.err(*refusal);

    const uint64_t rid = next_rid++;
    auto address_check = [policy = policy](const std::string& url, GInetAddress* address) {
      return policy->address_refusal(url, address);
    };
    // A strong pointer here would close a cycle: state, entry, transfer, callback, state.
    auto ended = [weak = weak_from_this(), rid] {
      if (auto state = weak.lock()) state->requests.erase(rid);
    };
    // A transfer can fail inside start, but it does not call `ended` until the failure has been
    // told to the page. So the entry stored below stays, and fetch_send finds it and answers the
    // error.
    auto transfer = Transfer::start(session.get(), rid, std::move(*request), std::move(check), std::move(address_check),
                                    std::move(ended));
    requests[rid] = Entry{ctx.window_label, std::move(transfer)};
    reply.ok(rid);
  }

  // The caller's transfer for the call's rid; null with the answer already
  // given otherwise. Unknown ids are an error unless `unknown_ok`.
  std::shared_ptr<Transfer> find(const CallContext& ctx, const json& args, const std::string& command, Reply& reply,
                                 bool unknown_ok, uint64_t& rid) {
    std::string error;
    const auto id = read_rid(args, command, error);
    if (!id) {
      reply.err(error);
      return nullptr;
    }
    rid = *id;
    const auto it = requests.find(rid);
    if (it == requests.end()) {
      if (unknown_ok)
        reply.ok();
      else
        reply.err("unknown request id " + std::to_string(rid));
      return nullptr;
    }
    if (it->second.owner != ctx.window_label) {
      reply.err("request " + std::to_string(rid) + " belongs to another window");
      return nullptr;
    }
    return it->second.transfer;
  }

  void cancel(const CallContext& ctx, const json& args, const std::string& command, Reply reply) {
    uint64_t rid = 0;
    auto transfer = find(ctx, args, command, reply, true, rid);
    if (!transfer) return;
    // Transfer::cancel drops its `ended` callback without calling it, so the entry must be erased
    // here.
    requests.erase(rid);
    transfer->cancel();
    reply.ok();
  }

  // Without an owner, cancels every request. Entries are first moved out of the table, because
  // cancelling answers waiting replies and nothing they set off may disturb the iteration.
  void cancel_all(const std::optional<std::string>& owner) {
    std::vector<std::shared_ptr<Transfer>> doomed;
    for (auto it = requests.begin(); it != requests.end();) {
      if (owner && it->second.owner != *owner) {
        ++it;
        continue;
      }
      doomed.push_back(std::move(it->second.transfer));
      it = requests.erase(it);
    }
    for (const auto& transfer : doomed) transfer->cancel();
  }
};

HttpExtension::HttpExtension(std::vector<std::string> server_patterns)
    : state_(std::make_shared<State>(std::move(server_patterns))) {}

// Running operations hold their own transfers, so dropping the state alone would not stop them.
HttpExtension::~HttpExtension() { state_->cancel_all(std::nullopt); }

std::optional<std::string> HttpExtension::set_config_dir(const std::string& dir) {
  std::string error;
  auto jar = open_cookie_jar(dir, error);
  if (!jar) return error;
  state_->use_jar(std::move(jar));
  return std::nullopt;
}

void HttpExtension::initialize(Application& app) {
  if (auto error = set_config_dir(app.paths().config_dir))
    g_warning("cookies of the HTTP client will not be kept after this run: %s", error->c_str());
}

void HttpExtension::window_created(Application&, Window& window) {
  on_window_destroyed(window, [weak = std::weak_ptr<State>(state_)](const std::string& label) {
    if (auto state = weak.lock()) state->cancel_all(label);
  });
}

void HttpExtension::shutdown(Application&) { state_->cancel_all(std::nullopt); }

void HttpExtension::register_commands(CommandRegistry& registry) {
  // The handlers hold the state weakly, so the registry does not keep it alive past the extension.
  const std::weak_ptr<State> weak = state_;
  registry.add("http", "fetch", [weak](const CallContext& ctx, const json& args, Reply reply) {
    if (auto state = weak.lock()) state->fetch(ctx, args, std::move(reply));
  });
  registry.add("http", "fetch_send", [weak](const CallContext& ctx, const json& args, Reply reply) {
    uint64_t rid = 0;
    if (auto state = weak.lock())
      if (auto transfer = state->find(ctx, args, command_name("fetch_send"), reply, false, rid))
        transfer->take_response(std::move(reply));
  });
  registry.add("http", "fetch_read_body", [weak](const CallContext& ctx, const json& args, Reply reply) {
    uint64_t rid = 0;
    if (auto state = weak.lock())
      if (auto transfer = state->find(ctx, args, command_name("fetch_read_body"), reply, false, rid))
        transfer->read_chunk(std::move(reply));
  });
  // Both names do the same, since a transfer can be cancelled at any stage; the name only goes
  // into argument errors.
  for (const char* command : {"fetch_cancel", "fetch_cancel_body"}) {
    registry.add("http", command,
                 [weak, name = command_name(command)](const CallContext& ctx, const json& args, Reply reply) {
                   if (auto state = weak.lock()) state->cancel(ctx, args, name, std::move(reply));
                 });
  }
}

}  // namespace shell::http
