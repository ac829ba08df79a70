// The page's HTTP client against a real libsoup server on 127.0.0.1.
#include "shell/extensions/http/http_extension.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <libsoup/soup.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "context/grant_table.h"
#include "shell/extensions/http/address_policy.h"
#include "shell/extensions/http/cookie_store.h"
#include "shell/extensions/http/redirect.h"
#include "shell/extensions/http/transfer.h"
#include "tests/command_call.h"

namespace {

using shell::Answer;
using shell::GCharPtr;
using shell::json;
using shell::ScopeSet;
using namespace std::chrono_literals;

// The tests put the refused URL straight after this text and compare the whole message for
// equality, so the wording and the trailing space both count.
constexpr const char* kRefused = "url not allowed on the configured scope: ";

// The scope every program window has for the HTTP commands.
ScopeSet web_scope() { return halvoren::halvoren_grant_table().scopes.at(2); }

// Each object makes its own directory, since g_dir_make_tmp replaces the X characters with a
// unique ending, and removes it with all its content when it goes out of scope. Cookie files
// written by one test therefore never show up in another.
class TempDir {
 public:
  TempDir() : path_(shell::take_string(g_dir_make_tmp("halvoren-http-XXXXXX", nullptr))) {}
  ~TempDir() {
    // This overload reports a failure through the variable instead of a filesystem_error. An
    // exception leaving a destructor would end the whole test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// ---- a real HTTP server -------------------------------------------------

struct Seen {
  std::string method;
  // A list of pairs keeps the order of arrival and repeated names, which a map keyed by name would
  // lose.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Compares names without regard to case, as HTTP does, and returns the first match. A missing
  // header gives nullopt while an empty one gives "", so a test can tell a dropped header from a
  // blank one.
  std::optional<std::string> header(const std::string& name) const {
    for (const auto& [n, v] : headers)
      if (g_ascii_strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return std::nullopt;
  }
};

// Runs in the test's own thread: requests are handled while the test drives the main context, so
// the counters need no lock and a blocking client call would never be answered. libsoup holds the
// address of this object and of its routes, so an instance must stay where it was built.
class TestServer {
 public:
  using Handler = std::function<void(SoupServerMessage*, GHashTable* query)>;

  TestServer() : server_(shell::adopt(soup_server_new(nullptr, nullptr))) {
    shell::GErrorPtr error;
    // Port 0 lets the system pick a free port, so parallel runs do not collide. ADD_FAILURE is
    // used because gtest's fatal assertions cannot be used in a constructor; after a failure the
    // object still exists, with port 0.
    if (!soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, error.out()))
      ADD_FAILURE() << "cannot listen: " << error.message();
    // The caller owns both the list and the GUri objects in it, so the port is read before
    // everything is freed together.
    GSList* uris = soup_server_get_uris(server_.get());
    port_ = uris ? g_uri_get_port(static_cast<GUri*>(uris->data)) : 0;
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    // The leading plus turns the lambda into a plain function pointer, which the G_CALLBACK cast
    // needs. The signal fires when a client goes away before its response is complete, and the
    // cancel test waits for that count.
    g_signal_connect(server_.get(), "request-aborted", G_CALLBACK(+[](SoupServer*, SoupServerMessage*, gpointer self) {
                       ++static_cast<TestServer*>(self)->aborted_;
                     }),
                     this);
  }
  // The signal handler holds a bare pointer to this object, so it is disconnected before the
  // members go. Otherwise a signal raised while the server is released could reach a
  // half-destroyed object.
  ~TestServer() { g_signal_handlers_disconnect_by_data(server_.get(), this); }

  // Registering a path a second time replaces its handler but keeps the hit count and the last
  // request, because the map entry is reused. The address of that entry goes to libsoup as
  // callback data.
  void handle(const std::string& path, Handler handler) {
    Route& route = routes_[path];
    route.owner = this;
    route.path = path;
    route.handler = std::move(handler);
    soup_server_add_handler(server_.get(), path.c_str(), &TestServer::dispatch, &route, nullptr);
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // The server as one of the program's configured servers names it.
  std::string origin_pattern() const { return url("/**"); }
  int port() const { return port_; }
  // Asking about an unregistered path gives 0 and leaves the map unchanged, so a test may ask
  // about a path that has no handler.
  int hits(const std::string& path) const { return routes_.count(path) ? routes_.at(path).hits : 0; }
  // The reference points at the stored record, which the next request to the same path overwrites,
  // so check it before sending another. For an unregistered path it creates an empty entry, which
  // is why the method is not const.
  const Seen& last(const std::string& path) { return routes_[path].last; }
  // Counts requests to registered paths; one to another path reaches no route and is not included.
  int total_hits() const {
    int total = 0;
    for (const auto& [_, route] : routes_) total += route.hits;
    return total;
  }
  int aborted() const { return aborted_; }

 private:
  struct Route {
    TestServer* owner = nullptr;
    std::string path;
    Handler handler;
    int hits = 0;
    Seen last;
  };

  // Records the request first and runs the handler last. The count therefore goes up even when the
  // handler pauses the message and sends nothing, which is how a test learns that a stalled
  // request has arrived.
  static void dispatch(SoupServer*, SoupServerMessage* msg, const char*, GHashTable* query, gpointer data) {
    auto* route = static_cast<Route*>(data);
    ++route->hits;
    // A new record replaces the old one; appending to the previous one would mix the headers of
    // two requests.
    route->last = Seen{soup_server_message_get_method(msg), {}, {}};
    soup_message_headers_foreach(
        soup_server_message_get_request_headers(msg),
        [](const char* name, const char* value, gpointer seen) {
          static_cast<Seen*>(seen)->headers.emplace_back(name, value);
        },
        &route->last);
    shell::GBytesPtr body(soup_message_body_flatten(soup_server_message_get_request_body(msg)));
    gsize size = 0;
    const auto* bytes = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
    // For an empty body the data pointer can be null, which std::string does not accept, so ""
    // stands in for it. Passing the size keeps NUL bytes that a C string copy would stop at.
    route->last.body.assign(bytes ? bytes : "", size);
    route->handler(msg, query);
  }

  shell::GObjectPtr<SoupServer> server_;
  int port_ = 0;
  int aborted_ = 0;
  std::map<std::string, Route> routes_;  // nodes stay put: the server holds pointers to them
};

void respond(SoupServerMessage* msg, int status, const std::string& body, const char* type = "text/plain") {
  // A null reason makes libsoup fill in the standard phrase for the status, so 404 arrives as "Not
  // Found", the text a test expects.
  soup_server_message_set_status(msg, status, nullptr);
  // The bytes are copied because callers pass temporaries that are gone before the main loop
  // writes the response.
  soup_server_message_set_response(msg, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

// ---- a resolver that knows a few made-up names -------------------------

// Names of the ".test" domain that resolve without DNS: GIO asks the default
// resolver, so libsoup sees them as any name a DNS server might answer.
const std::map<std::string, std::string>& made_up_names() {
  // The mapped address is of the IPv6 family for GIO although it embeds an IPv4 one. A lookup of
  // mapped.test limited to IPv4 therefore finds nothing, while loopback.test answers there.
  static const std::map<std::string, std::string> names = {
      {"loopback.test", "127.0.0.1"}, {"mapped.test", "::ffff:127.0.0.1"}, {"metadata.test", "169.254.169.254"}};
  return names;
}

// Returns a list of one address that the caller must free, or null with the error set. Names
// outside the table fail as not found instead of going to DNS, so no other name resolves while
// this resolver is the default.
GList* made_up_lookup(const char* host, GResolverNameLookupFlags flags, GError** error) {
  const auto it = made_up_names().find(host);
  GInetAddress* address = it == made_up_names().end() ? nullptr : g_inet_address_new_from_string(it->second.c_str());
  // A caller may ask for one family at a time and must not be given the other. For example,
  // metadata.test with the IPv6-only flag finds an IPv4 address, so the address is released and
  // the lookup fails.
  const bool wrong_family = address && (((flags & G_RESOLVER_NAME_LOOKUP_FLAGS_IPV4_ONLY) &&
                                         g_inet_address_get_family(address) != G_SOCKET_FAMILY_IPV4) ||
                                        ((flags & G_RESOLVER_NAME_LOOKUP_FLAGS_IPV6_ONLY) &&
                                         g_inet_address_get_family(address) != G_SOCKET_FAMILY_IPV6));
  if (!address || wrong_family) {
    if (address) g_object_unref(address);
    g_set_error(error, G_RESOLVER_ERROR, G_RESOLVER_ERROR_NOT_FOUND, "no address for %s", host);
    return nullptr;
  }
  // The list takes over the reference to the address, so nothing is released on this path.
  return g_list_append(nullptr, address);
}

// GObject casts freely between an instance and its parent, so the parent must be the first member;
// the same holds for the class structure below.
struct MadeUpResolver {
  GResolver parent;
};
struct MadeUpResolverClass {
  GResolverClass parent_class;
};

// Generates made_up_resolver_get_type and expects the init and class_init functions under exactly
// these prefixed names.
G_DEFINE_TYPE(MadeUpResolver, made_up_resolver, G_TYPE_RESOLVER)

void made_up_resolver_init(MadeUpResolver*) {}

// The result is known at once but still travels through a GTask, so the callback comes from the
// main context as callers of an asynchronous lookup expect. The task takes over the address list
// or the error, and a pending return keeps its own reference, so dropping ours at the end is
// correct.
void answer_task(GResolver* resolver, const char* host, GResolverNameLookupFlags flags, GCancellable* cancellable,
                 GAsyncReadyCallback callback, gpointer data) {
  GTask* task = g_task_new(resolver, cancellable, callback, data);
  GError* error = nullptr;
  if (GList* found = made_up_lookup(host, flags, &error))
    g_task_return_pointer(task, found, reinterpret_cast<GDestroyNotify>(g_resolver_free_addresses));
  else
    g_task_return_error(task, error);
  g_object_unref(task);
}

// Fills in the plain and the flagged lookup, each in a blocking and an asynchronous form, so that
// whichever one GIO picks is answered from the table and does not fall through to the base class.
void made_up_resolver_class_init(MadeUpResolverClass* klass) {
  GResolverClass* resolver = G_RESOLVER_CLASS(klass);
  resolver->lookup_by_name = [](GResolver*, const gchar* host, GCancellable*, GError** error) {
    return made_up_lookup(host, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, error);
  };
  resolver->lookup_by_name_with_flags = [](GResolver*, const gchar* host, GResolverNameLookupFlags flags, GCancellable*,
                                           GError** error) { return made_up_lookup(host, flags, error); };
  resolver->lookup_by_name_async = [](GResolver* self, const gchar* host, GCancellable* cancellable,
                                      GAsyncReadyCallback callback, gpointer data) {
    answer_task(self, host, G_RESOLVER_NAME_LOOKUP_FLAGS_DEFAULT, cancellable, callback, data);
  };
  resolver->lookup_by_name_with_flags_async = answer_task;
  // One finish function serves both asynchronous forms, because both results are tasks made by
  // answer_task. Propagating the pointer hands the list to the caller.
  const auto finish = [](GResolver*, GAsyncResult* result, GError** error) {
    return static_cast<GList*>(g_task_propagate_pointer(G_TASK(result), error));
  };
  resolver->lookup_by_name_finish = finish;
  resolver->lookup_by_name_with_flags_finish = finish;
}

// Makes the made-up names resolvable while it lives.
class MadeUpNames {
 public:
  // Getting the default resolver returns a reference of its own, which keeps the previous one
  // alive until it is put back.
  MadeUpNames() : previous_(g_resolver_get_default()) {
    const auto made = shell::adopt(G_RESOLVER(g_object_new(made_up_resolver_get_type(), nullptr)));
    // GIO takes its own reference here, so the local one may end with the constructor.
    g_resolver_set_default(made.get());
  }
  // The default resolver is shared by the whole process. Without this step later tests would keep
  // resolving from the table.
  ~MadeUpNames() { g_resolver_set_default(previous_.get()); }
  // A copy would put the previous resolver back when it died, while the original still counted on
  // the made-up names.
  MadeUpNames(const MadeUpNames&) = delete;
  MadeUpNames& operator=(const MadeUpNames&) = delete;

 private:
  shell::GObjectPtr<GResolver> previous_;
};

// libsoup passes a null table when the URL has no query. The returned text belongs to the table
// and is valid during the handler call.
const char* query_value(GHashTable* query, const char* key) {
  return query ? static_cast<const char*>(g_hash_table_lookup(query, key)) : nullptr;
}

// ---- calling the extension as the bridge does ---------------------------

using Slot = std::shared_ptr<std::optional<Answer>>;

// Gives each test its own server, cookie directory and extension. A call looks up the handler in
// the registry, passes it a reply that fills a slot, and drives the main context until the slot is
// full; client and server make progress in that same loop.
class HttpExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so nothing runs without the main
    // context that both sides depend on.
    ASSERT_TRUE(main_context_.owned());
    make_extension();
    // Sends the request body back unchanged and adds X-Multi twice. Appending makes two header
    // lines, where replacing would leave one.
    server_.handle("/echo", [](SoupServerMessage* msg, GHashTable*) {
      shell::GBytesPtr body(soup_message_body_flatten(soup_server_message_get_request_body(msg)));
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
      SoupMessageHeaders* out = soup_server_message_get_response_headers(msg);
      soup_message_headers_append(out, "X-Multi", "a");
      soup_message_headers_append(out, "X-Multi", "b");
      respond(msg, 200, std::string(data ? data : "", size), "application/octet-stream");
    });
    server_.handle("/missing", [](SoupServerMessage* msg, GHashTable*) { respond(msg, 404, "no such thing"); });
    // The query decides the answer: `status` defaults to 302 and `to` becomes the Location header,
    // which is left out when `to` is missing. libsoup has already decoded the query, so an escaped
    // URL arrives here in its plain form.
    server_.handle("/redirect", [](SoupServerMessage* msg, GHashTable* query) {
      const char* status = query_value(query, "status");
      soup_server_message_set_status(msg, status ? std::atoi(status) : 302, nullptr);
      if (const char* to = query_value(query, "to"))
        soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Location", to);
    });
    server_.handle("/loop", [](SoupServerMessage* msg, GHashTable*) {
      soup_server_message_set_status(msg, 302, nullptr);
      soup_message_headers_replace(soup_server_message_get_response_headers(msg), "Location", "/loop");
    });
    server_.handle("/forbidden", [](SoupServerMessage* msg, GHashTable*) { respond(msg, 200, "secret"); });
    // Chunked encoding needs no length in advance. The body is not completed here, so after
    // "part-1" libsoup waits until a test appends more through streaming_ and unpauses the
    // message.
    server_.handle("/stream", [this](SoupServerMessage* msg, GHashTable*) {
      soup_server_message_set_status(msg, 200, nullptr);
      soup_message_headers_set_encoding(soup_server_message_get_response_headers(msg), SOUP_ENCODING_CHUNKED);
      soup_message_body_append(soup_server_message_get_response_body(msg), SOUP_MEMORY_COPY, "part-1", 6);
      streaming_ = msg;
    });
    // A paused message sends nothing, not even the head, so a client waiting for the head stays
    // waiting.
    server_.handle("/stall", [](SoupServerMessage* msg, GHashTable*) { soup_server_message_pause(msg); });
    // Max-Age makes this a persistent cookie. A cookie without a lifetime belongs to one session,
    // and the test that builds a second extension would not find it in the file.
    server_.handle("/set-cookie", [](SoupServerMessage* msg, GHashTable*) {
      soup_message_headers_append(soup_server_message_get_response_headers(msg), "Set-Cookie",
                                  "session=abc123; Max-Age=3600; Path=/; HttpOnly");
      respond(msg, 200, "set");
    });
    server_.handle("/show-cookie", [](SoupServerMessage* msg, GHashTable*) {
      const char* cookie = soup_message_headers_get_one(soup_server_message_get_request_headers(msg), "Cookie");
      respond(msg, 200, cookie ? cookie : "");
    });
  }

  void TearDown() override {
    // Destroying the extension cancels what is still running. The predicate below is never true,
    // so the loop spends its full 50 ms on the callbacks that follow.
    extension_.reset();
    // Let cancelled operations finish before the server goes away.
    halvoren::testing::drive_main_context([] { return false; }, 50ms);
  }

  // The test server stands in for one of the program's servers, so the
  // client may reach it on the loopback network; `more` adds others.
  void make_extension(std::vector<std::string> more = {}) {
    // The old extension is gone before the new one exists, so two of them never use the same
    // cookie directory at once. A second call therefore acts like a restart of the program.
    extension_.reset();
    // An empty registry leaves no handlers of the destroyed extension behind.
    registry_ = shell::CommandRegistry();
    // The pattern of the fixture's own server is added on each call, so `more` extends the list
    // and cannot replace it.
    more.push_back(server_.origin_pattern());
    extension_ = std::make_unique<shell::http::HttpExtension>(std::move(more));
    extension_->register_commands(registry_);
    ASSERT_EQ(extension_->set_config_dir(config_.path()), std::nullopt);
  }

  // Calls a command without waiting for its answer.
  Slot invoke(const std::string& command, const json& args, const std::string& label = "main",
              const std::string& body = {}, const ScopeSet& scope = web_scope()) {
    // The reply holds its own reference to the slot, so an answer that comes after the test has
    // dropped it still writes to valid memory.
    auto slot = std::make_shared<std::optional<Answer>>();
    // Commands are registered under the plugin's prefix: "fetch" is looked up as
    // "plugin:http|fetch".
    const shell::CommandHandler* handler = registry_.find("plugin:http|" + command);
    if (!handler) {
      // The slot returned here stays empty; a caller that waits on it gets a second failure after
      // the time limit rather than a null call.
      ADD_FAILURE() << "no command " << command;
      return slot;
    }
    shell::CallContext ctx;
    ctx.window_label = label;
    ctx.origin = "shell://localhost";
    ctx.scope = scope;
    ctx.body = std::make_shared<const std::string>(body);
    (*handler)(ctx, args, shell::Reply([slot](Answer answer) { *slot = std::move(answer); }));
    return slot;
  }

  // Drives the main context until the answer is there or 10 seconds have passed. On a timeout it
  // records a failure and returns a failed answer, so callers never read an empty optional.
  static Answer wait(const Slot& slot) {
    EXPECT_TRUE(halvoren::testing::drive_main_context([&] { return slot->has_value(); }, 10s)) << "no answer";
    return slot->value_or(Answer::failure("no answer"));
  }

  Answer call(const std::string& command, const json& args, const std::string& label = "main",
              const std::string& body = {}, const ScopeSet& scope = web_scope()) {
    return wait(invoke(command, args, label, body, scope));
  }

  // Builds the arguments of a fetch. Headers become an array of [name, value] pairs, and `extra`
  // is merged last, so it can add a key such as maxRedirections or override one set here.
  static json config(const std::string& method, const std::string& url, const shell::http::HeaderList& headers = {},
                     json extra = json::object()) {
    json pairs = json::array();
    for (const auto& [name, value] : headers) pairs.push_back(json::array({name, value}));
    json cfg = {{"method", method}, {"url", url}, {"headers", std::move(pairs)}};
    cfg.update(extra);
    return json{{"clientConfig", std::move(cfg)}};
  }

  // Starts a request that must be accepted; its rid.
  uint64_t start(const json& args, const std::string& body = {}, const ScopeSet& scope = web_scope()) {
    // A request is begun by "fetch", which answers with its id; the response head comes from
    // "fetch_send". Scope and input errors appear at this first step, while failures of the
    // connection or of a redirect appear at the second.
    const Answer answer = call("fetch", args, "main", body, scope);
    EXPECT_TRUE(answer.ok) << answer.error;
    // The type is checked because get would throw on any other JSON value. After a failure the
    // result is 0, and the test goes on to report the later calls as well.
    return answer.ok && answer.value.is_number_unsigned() ? answer.value.get<uint64_t>() : 0;
  }

  json head(uint64_t rid) {
    const Answer answer = call("fetch_send", {{"rid", rid}});
    EXPECT_TRUE(answer.ok) << answer.error;
    return answer.value;
  }

  // Reads the body to its end; the chunks as they came.
  std::vector<std::string> read_all(uint64_t rid) {
    std::vector<std::string> chunks;
    // The limit ends the test if the end of the body is never reported.
    for (int guard = 0; guard < 10000; ++guard) {
      const Answer answer = call("fetch_read_body", {{"rid", rid}});
      if (!answer.ok) {
        ADD_FAILURE() << answer.error;
        break;
      }
      // The end of the body is an answer without bytes whose value is {"done": true}. Any other
      // value is reported as a failure and also ends the loop.
      if (!answer.bytes) {
        EXPECT_EQ(answer.value, json({{"done", true}}));
        break;
      }
      EXPECT_FALSE(answer.bytes->empty()) << "a chunk is never empty";
      // The chunk size is an upper limit; a chunk may be shorter when fewer bytes have arrived.
      EXPECT_LE(answer.bytes->size(), shell::http::kChunkSize);
      chunks.push_back(*answer.bytes);
    }
    return chunks;
  }

  static std::string joined(const std::vector<std::string>& chunks) {
    std::string all;
    for (const auto& chunk : chunks) all += chunk;
    return all;
  }

  // Goes through all pairs and needs name and value to match in the same one, so it can find the
  // second of two headers with one name. The name ignores case, the value does not.
  static bool has_header(const json& head, const std::string& name, const std::string& value) {
    for (const auto& pair : head["headers"])
      if (g_ascii_strcasecmp(pair[0].get<std::string>().c_str(), name.c_str()) == 0 && pair[1] == value) return true;
    return false;
  }

  // Declared first so that it exists before the server starts to listen and is destroyed after the
  // server and the extension, which both run on it.
  halvoren::testing::OwnMainContext main_context_;
  TempDir config_;
  TestServer server_;
  shell::CommandRegistry registry_;
  std::unique_ptr<shell::http::HttpExtension> extension_;
  SoupServerMessage* streaming_ = nullptr;  // the open /stream response, owned by the server
};

// ---- requests and responses ---------------------------------------------

TEST_F(HttpExtensionTest, GetSendsThePageHeadersAndAnswersTheResponseHead) {
  const uint64_t rid = start(config("GET", server_.url("/echo?q=1"), {{"X-Test", "one"}, {"Accept", "text/plain"}}));
  const json response = head(rid);
  EXPECT_EQ(response["status"], 200);
  EXPECT_EQ(response["statusText"], "OK");
  EXPECT_EQ(response["url"], server_.url("/echo?q=1"));
  EXPECT_EQ(response["rid"], rid);
  EXPECT_TRUE(has_header(response, "X-Multi", "a")) << response.dump();
  EXPECT_TRUE(has_header(response, "X-Multi", "b")) << "repeated headers stay separate";
  // The body is empty, so the first read already reports the end. That read still matters: it
  // finishes the request, and the check for a forgotten id below depends on it.
  EXPECT_EQ(joined(read_all(rid)), "");

  const Seen& seen = server_.last("/echo");
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.header("X-Test"), "one");
  EXPECT_EQ(seen.header("Accept"), "text/plain");
  EXPECT_EQ(call("fetch_send", {{"rid", rid}}).error, "unknown request id " + std::to_string(rid))
      << "a finished request is forgotten";
}

TEST_F(HttpExtensionTest, PostSendsTheRawBodyAndTheAnswerStreamsBackInChunks) {
  std::string body;
  // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once: i = 0 gives
  // 0, i = 1 gives 7, i = 37 gives 259 - 256 = 3. Treating the body as text or as a C string would
  // damage it visibly.
  for (int i = 0; i < 200 * 1024; ++i) body.push_back(static_cast<char>(i * 7 % 256));  // NULs, high bytes
  const uint64_t rid =
      start(config("POST", server_.url("/echo"), {{"Content-Type", "application/octet-stream"}}), body);
  EXPECT_EQ(head(rid)["status"], 200);
  const auto chunks = read_all(rid);
  // 204800 bytes divided by 65536 is 3.125, so no fewer than four chunks can carry them; short
  // reads may make it more.
  EXPECT_GE(chunks.size(), 4u) << "200 KiB come in pieces of at most 64 KiB";
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both 200 KiB bodies on a failure.
  // The sizes are printed instead.
  EXPECT_TRUE(joined(chunks) == body) << joined(chunks).size() << " bytes came back of " << body.size();

  const Seen& seen = server_.last("/echo");
  EXPECT_EQ(seen.method, "POST");
  EXPECT_TRUE(seen.body == body) << seen.body.size() << " bytes arrived of " << body.size();
  EXPECT_EQ(seen.header("Content-Type"), "application/octet-stream");
  EXPECT_EQ(seen.header("Content-Length"), std::to_string(body.size()));
}

TEST_F(HttpExtensionTest, AnErrorStatusIsAnAnswerNotAnError) {
  // A 404 goes the same way as a 200: the head answers with the status, and the body is then read
  // as usual.
  const uint64_t rid = start(config("GET", server_.url("/missing")));
  const json response = head(rid);
  EXPECT_EQ(response["status"], 404);
  EXPECT_EQ(response["statusText"], "Not Found");
  EXPECT_EQ(joined(read_all(rid)), "no such thing");
}

TEST_F(HttpExtensionTest, ABodyIsHandedOverAsItArrives) {
  const uint64_t rid = start(config("GET", server_.url("/stream")));
  EXPECT_EQ(head(rid)["status"], 200);
  ASSERT_NE(streaming_, nullptr);
  SoupMessageBody* out = soup_server_message_get_response_body(streaming_);
  // Loops because one piece may arrive split over several answers. A failed answer or an early end
  // leaves the loop, so a broken stream fails the comparison and does not hang.
  const auto read_piece = [&](size_t length) {
    std::string got;
    while (got.size() < length) {
      const Answer answer = call("fetch_read_body", {{"rid", rid}});
      if (!answer.ok || !answer.bytes) {
        ADD_FAILURE() << "expected bytes: " << answer.error << answer.value.dump();
        break;
      }
      got += *answer.bytes;
    }
    return got;
  };

  // Each piece reaches the page before the server has written the next.
  EXPECT_EQ(read_piece(6), "part-1");
  for (const std::string next : {"part-2", "part-3"}) {
    // The new bytes must be in the body before the message is unpaused, since libsoup had stopped
    // for want of data. The loop then reads the piece back before it appends the next one.
    soup_message_body_append(out, SOUP_MEMORY_COPY, next.data(), next.size());
    soup_server_message_unpause(streaming_);
    EXPECT_EQ(read_piece(next.size()), next);
  }
  // Completing the body lets libsoup send the closing chunk. Without it the last read would wait
  // for more data until the time limit.
  soup_message_body_complete(out);
  soup_server_message_unpause(streaming_);
  EXPECT_EQ(call("fetch_read_body", {{"rid", rid}}).value, json({{"done", true}}));
}

TEST_F(HttpExtensionTest, CancellingTheBodyAbortsTheTransfer) {
  const uint64_t rid = start(config("GET", server_.url("/stream")));
  head(rid);
  const Answer first = call("fetch_read_body", {{"rid", rid}});
  ASSERT_TRUE(first.ok && first.bytes) << first.error;
  EXPECT_EQ(*first.bytes, "part-1");

  // Called without waiting, since this read can be answered only by new data or by the cancel
  // below.
  const Slot waiting = invoke("fetch_read_body", {{"rid", rid}});  // nothing more comes
  // Runs the loop for a while so that the next check proves the read is really pending and not
  // merely unprocessed.
  halvoren::testing::drive_main_context([] { return false; }, 50ms);
  EXPECT_FALSE(waiting->has_value());
  EXPECT_TRUE(call("fetch_cancel_body", {{"rid", rid}}).ok);
  // The cancel answers the read that was already waiting as well; a page promise would otherwise
  // stay open for good.
  EXPECT_EQ(wait(waiting).error, "request cancelled");
  EXPECT_EQ(call("fetch_read_body", {{"rid", rid}}).error, "unknown request id " + std::to_string(rid));
  EXPECT_TRUE(call("fetch_cancel_body", {{"rid", rid}}).ok) << "cancelling again is harmless";

  // The connection is gone: the server's next write fails.
  SoupMessageBody* out = soup_server_message_get_response_body(streaming_);
  // A server notices a closed connection when it writes, and the first writes may still fit into
  // the socket buffer. So it keeps writing small pieces until the abort signal has been counted.
  const bool aborted = halvoren::testing::drive_main_context(
      [&] {
        // Checked before the message is touched, because an aborted message may already have been
        // released by the server.
        if (server_.aborted() > 0) return true;
        soup_message_body_append(out, SOUP_MEMORY_COPY, "more", 4);
        soup_server_message_unpause(streaming_);
        // A short pause gives the network time and keeps the loop from piling up thousands of
        // pieces.
        g_usleep(1000);
        return false;
      },
      5s);
  EXPECT_TRUE(aborted) << "the server never noticed the client leave";
}

TEST_F(HttpExtensionTest, CancellingBeforeTheHeadArrivesEndsTheWaitingSend) {
  const uint64_t rid = start(config("GET", server_.url("/stall")));
  const Slot waiting = invoke("fetch_send", {{"rid", rid}});
  // Waits until the server has the request, so that the cancel hits a transfer that is under way
  // and not one that has yet to start.
  ASSERT_TRUE(halvoren::testing::drive_main_context([&] { return server_.hits("/stall") == 1; }, 5s));
  EXPECT_FALSE(waiting->has_value());
  EXPECT_TRUE(call("fetch_cancel", {{"rid", rid}}).ok);
  EXPECT_EQ(wait(waiting).error, "request cancelled");
  EXPECT_EQ(call("fetch_send", {{"rid", rid}}).error, "unknown request id " + std::to_string(rid));
}

TEST_F(HttpExtensionTest, RequestIdsBelongToTheWindowThatMadeThem) {
  const uint64_t rid = start(config("GET", server_.url("/missing")));
  const std::string foreign = "request " + std::to_string(rid) + " belongs to another window";
  // The request was started from the window "main", and each call here comes from "fulltext". The
  // two cancel commands are the telling ones: had either taken effect, the head and body could not
  // be read afterwards.
  for (const char* command : {"fetch_send", "fetch_read_body", "fetch_cancel", "fetch_cancel_body"})
    EXPECT_EQ(call(command, {{"rid", rid}}, "fulltext").error, foreign) << command;
  // None of that touched the request.
  EXPECT_EQ(head(rid)["status"], 404);
  EXPECT_EQ(joined(read_all(rid)), "no such thing");
}

// ---- redirects ----------------------------------------------------------

struct RedirectCase {
  const char* label;
  std::string location;  // "@" stands for the test server's origin
  int status;
  bool narrow_scope;       // only /redirect and /echo of the test server
  std::string final_path;  // empty when the request must fail
  std::string error;       // the refused URL, "@" as above, after kRefused
};

void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.label; }

class RedirectTest : public HttpExtensionTest, public ::testing::WithParamInterface<RedirectCase> {
 protected:
  std::string expand(const std::string& text) const {
    std::string out = text;
    const std::string origin = server_.url("");
    for (auto at = out.find('@'); at != std::string::npos; at = out.find('@', at + origin.size()))
      out.replace(at, 1, origin);
    return out;
  }
};

TEST_P(RedirectTest, FollowsOnlyToAllowedUrls) {
  const RedirectCase& c = GetParam();
  ScopeSet scope = web_scope();
  // The narrow scope has to list /redirect too, because the first URL is checked against the same
  // scope as the target. /forbidden is left out, so a redirect there must be refused.
  if (c.narrow_scope)
    scope = ScopeSet{{json{{"url", server_.url("/redirect")}}, json{{"url", server_.url("/echo")}}}, {}};
  const std::string location = expand(c.location);
  GCharPtr escaped(g_uri_escape_string(location.c_str(), nullptr, FALSE));
  const std::string from =
      server_.url("/redirect?status=" + std::to_string(c.status) + "&to=" + std::string(escaped.get()));

  // The first URL is allowed in every case, so the request must start; a refusal of the target can
  // come only from fetch_send.
  const uint64_t rid = start(config("POST", from), "payload", scope);
  const Answer answer = call("fetch_send", {{"rid", rid}});
  if (c.final_path.empty()) {
    EXPECT_EQ(answer.error, kRefused + expand(c.error));
    // The message alone would not prove that the check came before the fetch. The zero counts do.
    EXPECT_EQ(server_.hits("/forbidden"), 0) << "the refused URL was fetched";
    EXPECT_EQ(server_.hits("/echo"), 0);
    return;
  }
  ASSERT_TRUE(answer.ok) << answer.error;
  EXPECT_EQ(answer.value["status"], 200);
  // The head names the URL that finally answered, not the one the page asked for.
  EXPECT_EQ(answer.value["url"], server_.url(c.final_path));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RedirectTest,
    ::testing::Values(RedirectCase{"relative", "/echo", 302, false, "/echo", ""},
                      RedirectCase{"absolute_307", "@/echo", 307, false, "/echo", ""},
                      RedirectCase{"inside_narrow_scope", "/echo", 303, true, "/echo", ""},
                      RedirectCase{"outside_narrow_scope", "/forbidden", 302, true, "", "@/forbidden"},
                      RedirectCase{"ftp", "ftp://example.org/file", 302, false, "", "ftp://example.org/file"},
                      RedirectCase{"file", "file:///etc/passwd", 301, false, "", "file:///etc/passwd"},
                      RedirectCase{"javascript", "javascript:alert(1)", 302, false, "", "javascript:alert(1)"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HttpExtensionTest, RedirectMethodAndBodyFollowTheStatus) {
  // 307 keeps the method and the body; 302 after a POST turns into a GET without one.
  for (const auto& [status, method, body] :
       std::vector<std::tuple<int, std::string, std::string>>{{307, "POST", "payload"}, {302, "GET", ""}}) {
    // Each turn sends the same POST, so any difference on arrival comes from the status. The
    // record of /echo is overwritten by the next turn and is therefore checked inside the loop.
    const uint64_t rid = start(config("POST", server_.url("/redirect?status=" + std::to_string(status) + "&to=/echo"),
                                      {{"Content-Type", "text/plain"}}),
                               "payload");
    EXPECT_EQ(head(rid)["status"], 200);
    const Seen& seen = server_.last("/echo");
    EXPECT_EQ(seen.method, method) << status;
    EXPECT_EQ(seen.body, body) << status;
    // Content-Type describes the body, so it arrives with the 307 and is dropped together with the
    // body on the 302.
    EXPECT_EQ(seen.header("Content-Type").has_value(), status == 307) << status;
  }
}

TEST_F(HttpExtensionTest, AuthorizationStaysWithItsOrigin) {
  // Same host but another port, which makes it another origin.
  TestServer other;
  other.handle("/echo", [](SoupServerMessage* msg, GHashTable*) { respond(msg, 200, "other"); });
  // The extension is rebuilt because this second loopback server must also be a configured one;
  // otherwise the redirect would be refused before the header could be tested.
  make_extension({other.origin_pattern()});
  const std::string to = other.url("/echo");
  GCharPtr escaped(g_uri_escape_string(to.c_str(), nullptr, FALSE));
  const uint64_t rid = start(config("GET", server_.url("/redirect?to=" + std::string(escaped.get())),
                                    {{"Authorization", "Bearer secret"}, {"X-Test", "kept"}}));
  EXPECT_EQ(head(rid)["url"], to);
  // Shows that the header did go to the first server, so its absence at the second is due to the
  // redirect.
  EXPECT_EQ(server_.last("/redirect").header("Authorization"), "Bearer secret");
  EXPECT_EQ(other.last("/echo").header("Authorization"), std::nullopt);
  // An ordinary header crosses to the other origin; the rule concerns credentials.
  EXPECT_EQ(other.last("/echo").header("X-Test"), "kept");
}

TEST_F(HttpExtensionTest, RedirectLimit) {
  // 0: the redirect itself is the answer.
  const uint64_t own = start(config("GET", server_.url("/redirect?to=/echo"), {}, {{"maxRedirections", 0}}));
  const json response = head(own);
  EXPECT_EQ(response["status"], 302);
  EXPECT_TRUE(has_header(response, "Location", "/echo"));
  EXPECT_EQ(server_.hits("/echo"), 0);

  // With a limit of 3, the first request and three followed redirects make four hits. The fourth
  // answer is again a redirect, which goes over the limit and becomes the error.
  const uint64_t loop = start(config("GET", server_.url("/loop"), {}, {{"maxRedirections", 3}}));
  EXPECT_EQ(call("fetch_send", {{"rid", loop}}).error, "too many redirects (more than 3)");
  EXPECT_EQ(server_.hits("/loop"), 4);
}

struct StepCase {
  int status;
  const char* method;
  // Null stands for a response without a Location header, which is then not followed.
  const char* location;
  bool follows;
  const char* url;
  const char* next_method;
  bool keep_body;
  bool cross_origin;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.status << " " << c.method << " -> " << c.location; }

class RedirectStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(RedirectStepTest, NextRequest) {
  const StepCase& c = GetParam();
  std::string error;
  // The base URL has a directory and a query so that each form of target resolves differently:
  // "next" gives /dir/next without the query, "/new" starts at the root, and "//a.example:8443/x"
  // keeps just the scheme.
  const auto step = shell::http::redirect_step(c.status, c.method, "https://a.example/dir/page?x=1", c.location, error);
  // Holds for the cases that are not followed too: a status or a missing Location that means no
  // redirect is an ordinary result, not an error.
  EXPECT_EQ(error, "");
  ASSERT_EQ(step.has_value(), c.follows);
  if (!step) return;
  EXPECT_EQ(step->url, c.url);
  EXPECT_EQ(step->method, c.next_method);
  EXPECT_EQ(step->keep_body, c.keep_body);
  EXPECT_EQ(step->cross_origin, c.cross_origin);
}

// After 301 or 302 a POST becomes GET while PUT stays; 303 turns PUT into GET but leaves HEAD.
// Scheme, host and port form the origin: port 8443 or plain http crosses it, but "A.EXAMPLE:443"
// does not, since host names ignore case and 443 is the https default. keep_body is true for a GET
// that stays a GET, as nothing has to be dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, RedirectStepTest,
    ::testing::Values(StepCase{301, "GET", "/new", true, "https://a.example/new", "GET", true, false},
                      StepCase{302, "POST", "next", true, "https://a.example/dir/next", "GET", false, false},
                      StepCase{301, "PUT", "next", true, "https://a.example/dir/next", "PUT", true, false},
                      StepCase{303, "PUT", "/done", true, "https://a.example/done", "GET", false, false},
                      StepCase{303, "HEAD", "/done", true, "https://a.example/done", "HEAD", true, false},
                      StepCase{307, "POST", "https://b.example/x", true, "https://b.example/x", "POST", true, true},
                      StepCase{308, "DELETE", "//a.example:8443/x", true, "https://a.example:8443/x", "DELETE", true,
                               true},
                      StepCase{302, "GET", "http://a.example/x", true, "http://a.example/x", "GET", true, true},
                      StepCase{302, "GET", "https://A.EXAMPLE:443/x", true, "https://A.EXAMPLE/x", "GET", true, false},
                      StepCase{200, "GET", "/x", false, "", "", false, false},
                      StepCase{304, "GET", "/x", false, "", "", false, false},
                      StepCase{302, "GET", nullptr, false, "", "", false, false}));

TEST(RedirectHeaders, BodyHeadersStayWithTheBodyAndAuthorizationWithItsOrigin) {
  // One name is in lower case to show that the filter compares names without regard to case.
  const shell::http::HeaderList headers = {
      {"Authorization", "Bearer t"}, {"content-type", "text/plain"}, {"Content-Language", "ko"}, {"X-Keep", "1"}};
  const auto names = [](const shell::http::HeaderList& list) {
    std::vector<std::string> out;
    for (const auto& [name, _] : list) out.push_back(name);
    return out;
  };
  using Names = std::vector<std::string>;
  // The step's last two values say whether the body is kept and whether the origin changes. The
  // three checks cover keeping all headers, losing the two content headers with the body, and
  // losing Authorization at another origin; the order of the rest is unchanged.
  EXPECT_EQ(names(shell::http::headers_for_step(headers, {"u", "POST", true, false})),
            (Names{"Authorization", "content-type", "Content-Language", "X-Keep"}));
  EXPECT_EQ(names(shell::http::headers_for_step(headers, {"u", "GET", false, false})),
            (Names{"Authorization", "X-Keep"}));
  EXPECT_EQ(names(shell::http::headers_for_step(headers, {"u", "POST", true, true})),
            (Names{"content-type", "Content-Language", "X-Keep"}));
}

// ---- what is refused before anything is sent ----------------------------

struct RefusalCase {
  const char* label;
  std::string url;
  std::vector<json> allow;  // empty: the program's real scope
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class UrlRefusalTest : public HttpExtensionTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(UrlRefusalTest, AnswersTheExactText) {
  const RefusalCase& c = GetParam();
  const ScopeSet scope = c.allow.empty() ? web_scope() : ScopeSet{c.allow, {}};
  // The refusal is the answer to "fetch" itself, so no request id is ever given out. It repeats
  // the URL exactly as the page wrote it, even when the text is not a URL at all.
  EXPECT_EQ(call("fetch", config("GET", c.url), "main", {}, scope).error, kRefused + c.url);
}

// In "userinfo_trick" the text before the "@" is a user name, so the real host is other.example. A
// comparison of the first characters would take it for a.example and let it through.
INSTANTIATE_TEST_SUITE_P(
    Table, UrlRefusalTest,
    ::testing::Values(
        RefusalCase{"ftp", "ftp://example.org/file", {}}, RefusalCase{"file", "file:///etc/passwd", {}},
        RefusalCase{"javascript", "javascript:alert(1)", {}}, RefusalCase{"data", "data:text/plain,hi", {}},
        RefusalCase{"no_host", "http:///path", {}}, RefusalCase{"not_a_url", "not a url", {}},
        // A scope that admits another scheme still fetches only http(s).
        RefusalCase{"ftp_in_scope", "ftp://example.org/file", {json{{"url", "ftp://**"}}}},
        RefusalCase{"ws_in_scope", "ws://example.org/socket", {json{{"url", "ws://**"}}}},
        // The scope decides among http(s) URLs.
        RefusalCase{"outside_scope", "https://other.example/", {json{{"url", "https://a.example/**"}}}},
        RefusalCase{"userinfo_trick", "https://a.example@other.example/", {json{{"url", "https://a.example/**"}}}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(HttpExtensionTest, TheRealScopeAdmitsAnyWebUrl) {
  // These two go to the scope check directly, so no connection to the outside is attempted. The
  // last line of the test sends a real request under the same scope.
  for (const char* url : {"https://example.org/any/path?q=1", "http://10.1.2.3:5555/x"})
    EXPECT_EQ(shell::http::url_refusal(web_scope(), url), std::nullopt) << url;
  EXPECT_EQ(head(start(config("GET", server_.url("/missing"))))["status"], 404);
}

struct BadInputCase {
  const char* label;
  const char* command;
  json args;
  std::string body;
  std::string error_part;
};

void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.label; }

class BadInputTest : public HttpExtensionTest, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInputTest, IsRefusedAndSendsNothing) {
  const BadInputCase& c = GetParam();
  json args = c.args;
  // "@" in a url stands for the test server.
  if (args.contains("clientConfig") && args["clientConfig"].is_object() && args["clientConfig"].contains("url") &&
      args["clientConfig"]["url"] == "@")
    args["clientConfig"]["url"] = server_.url("/echo");
  const Answer answer = call(c.command, args, "main", c.body);
  EXPECT_FALSE(answer.ok);
  EXPECT_NE(answer.error.find(c.error_part), std::string::npos) << answer.error;
  // Gives a request that was sent in spite of the error 20 ms to arrive, so that the zero below
  // means something.
  halvoren::testing::drive_main_context([] { return false; }, 20ms);
  EXPECT_EQ(server_.total_hits(), 0);
}

// Takes a bare object, so a case can leave out a key or give it the wrong type, which the
// fixture's config() cannot do.
json with(json cfg) { return json{{"clientConfig", std::move(cfg)}}; }

// Cases with "@" have a reachable URL, so the bad value is the sole reason for the refusal. Header
// lists use json::array explicitly because nested braces such as {{"a", "b"}} become an object,
// which is what "headers_object" wants. "content_length" is refused although 1 is the true length
// of its body "x", and the line break in "header_value_crlf" would otherwise begin a second
// header.
INSTANTIATE_TEST_SUITE_P(
    Table, BadInputTest,
    ::testing::Values(
        BadInputCase{"no_config", "fetch", json::object(), "", "missing required key clientConfig"},
        BadInputCase{"config_not_object", "fetch", {{"clientConfig", "GET"}}, "", "`clientConfig`"},
        BadInputCase{"no_url", "fetch", with({{"method", "GET"}}), "", "missing required key url"},
        BadInputCase{"url_number", "fetch", with({{"method", "GET"}, {"url", 7}}), "", "`url`"},
        BadInputCase{"no_method", "fetch", with({{"url", "@"}}), "", "missing required key method"},
        BadInputCase{"method_with_space", "fetch", with({{"method", "GE T"}, {"url", "@"}}), "", "invalid HTTP method"},
        BadInputCase{"method_connect", "fetch", with({{"method", "CONNECT"}, {"url", "@"}}), "", "CONNECT"},
        BadInputCase{"headers_object", "fetch", with({{"method", "GET"}, {"url", "@"}, {"headers", {{"a", "b"}}}}), "",
                     "[name, value] pairs"},
        BadInputCase{"header_triple", "fetch",
                     with({{"method", "GET"}, {"url", "@"}, {"headers", json::array({json::array({"a", "b", "c"})})}}),
                     "", "[name, value] pairs"},
        BadInputCase{"header_name_colon", "fetch",
                     with({{"method", "GET"}, {"url", "@"}, {"headers", json::array({json::array({"X-A:", "b"})})}}),
                     "", "invalid header name"},
        BadInputCase{"header_value_crlf", "fetch",
                     with({{"method", "GET"},
                           {"url", "@"},
                           {"headers", json::array({json::array({"X-A", "v\r\nX-Injected: 1"})})}}),
                     "", "control characters"},
        BadInputCase{
            "content_length", "fetch",
            with({{"method", "POST"}, {"url", "@"}, {"headers", json::array({json::array({"content-length", "1"})})}}),
            "x", "set by the HTTP client"},
        BadInputCase{"host", "fetch",
                     with({{"method", "GET"}, {"url", "@"}, {"headers", json::array({json::array({"Host", "evil"})})}}),
                     "", "set by the HTTP client"},
        BadInputCase{"json_body", "fetch", with({{"method", "POST"}, {"url", "@"}, {"data", json::array({1, 2})}}), "",
                     "raw bytes"},
        BadInputCase{"get_with_body", "fetch", with({{"method", "GET"}, {"url", "@"}}), "x", "cannot have a body"},
        BadInputCase{"negative_redirects", "fetch", with({{"method", "GET"}, {"url", "@"}, {"maxRedirections", -1}}),
                     "", "`clientConfig.maxRedirections`"},
        BadInputCase{"zero_timeout", "fetch", with({{"method", "GET"}, {"url", "@"}, {"connectTimeout", 0}}), "",
                     "`clientConfig.connectTimeout`"},
        BadInputCase{"no_rid", "fetch_send", json::object(), "", "missing required key rid"},
        BadInputCase{"rid_text", "fetch_read_body", {{"rid", "1"}}, "", "`rid`"},
        BadInputCase{"rid_negative", "fetch_cancel", {{"rid", -1}}, "", "`rid`"},
        BadInputCase{"rid_unknown", "fetch_send", {{"rid", 99}}, "", "unknown request id 99"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- this machine's own network ------------------------------------------

struct AddressCase {
  const char* address;
  bool local;
};

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.address; }

class LocalAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LocalAddress, IsLoopbackLinkLocalOrUnspecified) {
  const auto address = shell::adopt(g_inet_address_new_from_string(GetParam().address));
  // A misspelt address in the table stops here and does not reach the check as null.
  ASSERT_TRUE(address);
  EXPECT_EQ(shell::http::is_local_address(address.get()), GetParam().local);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocalAddress,
    ::testing::Values(AddressCase{"127.0.0.1", true}, AddressCase{"127.255.3.4", true}, AddressCase{"0.0.0.0", true},
                      AddressCase{"169.254.169.254", true}, AddressCase{"::1", true}, AddressCase{"::", true},
                      AddressCase{"::ffff:127.0.0.1", true}, AddressCase{"::ffff:169.254.0.9", true},
                      AddressCase{"fe80::1", true}, AddressCase{"febf:ffff::1", true},
                      // Private and public networks are other machines.
                      AddressCase{"10.8.0.1", false}, AddressCase{"192.168.1.1", false},
                      AddressCase{"128.0.0.1", false}, AddressCase{"169.253.1.1", false},
                      AddressCase{"::ffff:10.0.0.1", false}, AddressCase{"::2", false}, AddressCase{"fec0::1", false},
                      AddressCase{"fd00::2", false}, AddressCase{"2001:db8::1", false}),
    [](const auto& info) {
      std::string name = info.param.address;
      for (char& c : name)
        if (!g_ascii_isalnum(c)) c = '_';
      return name;
    });

struct LocalRefusalCase {
  const char* label;
  std::string url;   // "%" stands for the test server's port
  std::string what;  // what the refusal names
  bool at_connect;   // refused when the connection starts, not at once
};

void PrintTo(const LocalRefusalCase& c, std::ostream* os) { *os << c.label; }

class LocalRefusalTest : public HttpExtensionTest, public ::testing::WithParamInterface<LocalRefusalCase> {
 protected:
  std::string expand(std::string text) const {
    const std::string port = std::to_string(server_.port());
    for (auto at = text.find('%'); at != std::string::npos; at = text.find('%', at + port.size()))
      text.replace(at, 1, port);
    return text;
  }
};

// The test server listens on 127.0.0.1; only its configured origin may be
// used to reach it, never another name or form of the same place.
TEST_P(LocalRefusalTest, NothingIsSentAndThePageReadsWhy) {
  const LocalRefusalCase& c = GetParam();
  const std::string url = expand(c.url);
  // Optional so that the resolver is replaced just for the cases that need it. It is declared at
  // this level because it must still be in place when the name is looked up during fetch_send.
  std::optional<MadeUpNames> names;
  if (url.find(".test") != std::string::npos) names.emplace();
  const Answer fetched = call("fetch", config("GET", url));
  // A URL refused at once has no request id, so its first answer is the one to check. Otherwise
  // the id is passed on and the refusal is expected when the connection starts.
  const Answer answer = fetched.ok ? call("fetch_send", {{"rid", fetched.value}}) : fetched;
  EXPECT_EQ(fetched.ok, c.at_connect) << fetched.error;
  EXPECT_EQ(answer.error, shell::http::local_refusal(url, c.what));
  EXPECT_EQ(server_.total_hits(), 0);
}

// An address or a localhost name in the URL is recognised from the text alone and named as
// written, though IPv6 without its brackets. A name such as mapped.test looks ordinary until it is
// resolved, so its refusal comes later and names the address that was found.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalRefusalTest,
    ::testing::Values(LocalRefusalCase{"other_loopback_port", "http://127.0.0.1:1/", "127.0.0.1", false},
                      LocalRefusalCase{"other_loopback_address", "http://127.0.0.2:%/echo", "127.0.0.2", false},
                      LocalRefusalCase{"unspecified", "http://0.0.0.0:%/echo", "0.0.0.0", false},
                      LocalRefusalCase{"ipv6_loopback", "http://[::1]:%/echo", "::1", false},
                      LocalRefusalCase{"ipv4_mapped", "http://[::ffff:127.0.0.1]:%/echo", "::ffff:127.0.0.1", false},
                      LocalRefusalCase{"link_local", "http://169.254.169.254/latest/meta-data/", "169.254.169.254",
                                       false},
                      LocalRefusalCase{"ipv6_link_local", "http://[fe80::1]:%/echo", "fe80::1", false},
                      LocalRefusalCase{"localhost", "http://localhost:%/echo", "localhost", false},
                      LocalRefusalCase{"localhost_any_case", "https://LocalHost./", "LocalHost.", false},
                      LocalRefusalCase{"under_localhost", "http://api.localhost:%/echo", "api.localhost", false},
                      // Names that the resolver turns into such an address.
                      LocalRefusalCase{"name_to_loopback", "http://loopback.test:%/echo", "127.0.0.1", true},
                      LocalRefusalCase{"name_to_mapped", "http://mapped.test:%/echo", "::ffff:127.0.0.1", true},
                      LocalRefusalCase{"name_to_link_local", "http://metadata.test/", "169.254.169.254", true}),
    [](const auto& info) { return std::string(info.param.label); });

// The hit counts of the HTTP server miss a connection that is opened and closed without a request.
// This test counts accepted TCP connections on a bare listener, so even that would be seen.
TEST_F(HttpExtensionTest, ANameThatResolvesToLoopbackNeverOpensAConnection) {
  auto service = shell::adopt(g_socket_service_new());
  shell::GErrorPtr error;
  const guint16 port = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service.get()), nullptr, error.out());
  ASSERT_NE(port, 0) << error.message();
  int accepted = 0;
  g_signal_connect(service.get(), "incoming",
                   G_CALLBACK(+[](GSocketService*, GSocketConnection*, GObject*, gpointer count) -> gboolean {
                     ++*static_cast<int*>(count);
                     return FALSE;
                   }),
                   &accepted);
  g_socket_service_start(service.get());
  const MadeUpNames names;
  const std::string url = "http://loopback.test:" + std::to_string(port) + "/";
  EXPECT_EQ(call("fetch_send", {{"rid", start(config("GET", url))}}).error,
            shell::http::local_refusal(url, "127.0.0.1"));
  // An accepted connection is reported by the main loop, so a late one gets 100 ms to show up
  // before the count is checked.
  halvoren::testing::drive_main_context([] { return false; }, 100ms);
  EXPECT_EQ(accepted, 0);
  g_socket_service_stop(service.get());
  // The handler writes to a local variable, so it is disconnected before that variable ends.
  g_signal_handlers_disconnect_by_data(service.get(), &accepted);
}

TEST_F(HttpExtensionTest, AConfiguredServerIsReachedOnLoopbackByTheNameItIsConfiguredWith) {
  const MadeUpNames names;
  const std::string named = "http://loopback.test:" + std::to_string(server_.port());
  // The fixture's own pattern is still added, so the same server is now configured under two
  // names. Both must work, although the second resolves to a loopback address that is refused for
  // names not configured.
  make_extension({named + "/**"});
  EXPECT_EQ(head(start(config("GET", server_.url("/missing"))))["status"], 404);
  EXPECT_EQ(head(start(config("GET", named + "/missing")))["status"], 404);
  EXPECT_EQ(server_.hits("/missing"), 2);
}

TEST_F(HttpExtensionTest, ARedirectToThisMachineIsRefusedAtEachHop) {
  const MadeUpNames names;
  const std::string port = std::to_string(server_.port());
  // The first two targets are recognised from the URL, the third only after the name is resolved,
  // so both checks are shown to run on a redirect and not just on the first request.
  for (const auto& [to, what] :
       std::vector<std::pair<std::string, std::string>>{{"http://localhost:" + port + "/forbidden", "localhost"},
                                                        {"http://[::1]:" + port + "/forbidden", "::1"},
                                                        {"http://loopback.test:" + port + "/forbidden", "127.0.0.1"}}) {
    GCharPtr escaped(g_uri_escape_string(to.c_str(), nullptr, FALSE));
    const uint64_t rid = start(config("GET", server_.url("/redirect?status=302&to=" + std::string(escaped.get()))));
    EXPECT_EQ(call("fetch_send", {{"rid", rid}}).error, shell::http::local_refusal(to, what)) << to;
  }
  // Three hits prove that each redirect was really received, so the refusals concern the targets
  // and not the first URL.
  EXPECT_EQ(server_.hits("/redirect"), 3);
  EXPECT_EQ(server_.hits("/forbidden"), 0);
}
// ---- connections that never come up -------------------------------------

TEST_F(HttpExtensionTest, ConnectTimeoutEndsARequestThatNeverGetsOnTheWire) {
  // Accepts TCP connections and never speaks, so a TLS handshake hangs.
  auto service = shell::adopt(g_socket_service_new());
  shell::GErrorPtr error;
  const guint16 port = g_socket_listener_add_any_inet_port(G_SOCKET_LISTENER(service.get()), nullptr, error.out());
  ASSERT_NE(port, 0) << error.message();
  // Holds a reference to each accepted connection. If they were released the sockets would close,
  // and the client would report a broken connection instead of running into its time limit.
  std::vector<shell::GObjectPtr<GSocketConnection>> held;
  g_signal_connect(
      service.get(), "incoming",
      G_CALLBACK(+[](GSocketService*, GSocketConnection* connection, GObject*, gpointer list) -> gboolean {
        static_cast<std::vector<shell::GObjectPtr<GSocketConnection>>*>(list)->push_back(shell::retain(connection));
        // TRUE tells the service that the connection is taken care of and ends the signal there.
        return TRUE;
      }),
      &held);
  g_socket_service_start(service.get());

  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/";
  // The URL already ends in "/", so adding "**" gives the same kind of pattern as
  // origin_pattern().
  make_extension({url + "**"});
  const auto began = std::chrono::steady_clock::now();
  const uint64_t rid = start(config("GET", url, {}, {{"connectTimeout", 300}}));
  const Answer answer = call("fetch_send", {{"rid", rid}});
  EXPECT_EQ(answer.error, "could not connect to " + url + " within 300 ms");
  // Well below the 10 seconds that wait() allows, so the 300 ms limit must have ended the request.
  // The bound is wide to leave room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - began, 5s);
  // Separates a handshake that hangs from a connection that was never made; both could give the
  // same message.
  EXPECT_FALSE(held.empty()) << "the client did reach the listener";
  g_socket_service_stop(service.get());
  g_signal_handlers_disconnect_by_data(service.get(), &held);
}

TEST_F(HttpExtensionTest, ANetworkFailureWaitsForThePageToAskThenIsForgotten) {
  // The port must be configured, or the loopback rule would refuse the URL before any connection
  // was tried.
  make_extension({"http://127.0.0.1:1/**"});
  const uint64_t rid = start(config("GET", "http://127.0.0.1:1/"));    // nothing listens there
  halvoren::testing::drive_main_context([] { return false; }, 200ms);  // it fails before anyone asks
  const Answer answer = call("fetch_send", {{"rid", rid}});
  EXPECT_FALSE(answer.ok);
  // The rest of the text comes from the network library and the system, so the test looks only for
  // the host.
  EXPECT_NE(answer.error.find("127.0.0.1"), std::string::npos) << answer.error;
  // Delivering the failure uses up the request, just as reading a body to its end does.
  EXPECT_EQ(call("fetch_send", {{"rid", rid}}).error, "unknown request id " + std::to_string(rid));
}

// ---- cookies ------------------------------------------------------------

TEST_F(HttpExtensionTest, CookiesAreSentBackAndOutliveTheJar) {
  // Waits for the head before it reads, then reads to the end so that the request is finished
  // before the next one starts.
  const auto body_of = [this](const std::string& path) {
    const uint64_t rid = start(config("GET", server_.url(path)));
    head(rid);
    return joined(read_all(rid));
  };
  const auto shown = [&] { return body_of("/show-cookie"); };
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(body_of("/set-cookie"), "set");
  // Only the name and value go back to the server; Max-Age, Path and HttpOnly are instructions to
  // the client.
  EXPECT_EQ(shown(), "session=abc123");

  const std::string file = config_.path() + "/" + shell::http::kCookieFileName;
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The mask leaves the permission bits and drops the file type. 0600 means that the owner alone
  // can read and write the cookies.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  make_extension();  // a new run: the jar is read back from its file
  EXPECT_EQ(shown(), "session=abc123");
}

TEST(CookieStore, RepairsTheModeOfAnExistingFileAndRefusesALink) {
  TempDir dir;
  const std::string file = dir.path() + "/" + shell::http::kCookieFileName;
  ASSERT_TRUE(g_file_set_contents(file.c_str(), "", 0, nullptr));
  // The mode is set explicitly because the one given at creation depends on the library and the
  // process's umask.
  ASSERT_EQ(chmod(file.c_str(), 0644), 0);
  std::string error;
  EXPECT_NE(shell::http::open_cookie_jar(dir.path(), error), nullptr) << error;
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  TempDir linked;
  const std::string target = linked.path() + "/elsewhere";
  // The link points to a file that does not exist. An open that followed it could create that file
  // elsewhere, so the last check makes sure that the target is still missing.
  ASSERT_EQ(symlink(target.c_str(), (linked.path() + "/" + shell::http::kCookieFileName).c_str()), 0);
  EXPECT_EQ(shell::http::open_cookie_jar(linked.path(), error), nullptr);
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_FALSE(g_file_test(target.c_str(), G_FILE_TEST_EXISTS));
}

}  // namespace
