#include "src/secret_store.h"

#include <libsecret/secret.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/gobject_ptr.h"

namespace halvoren {

struct SecretStore::Schema {
  explicit Schema(std::string service_name) : service(std::move(service_name)) {
    schema.name = service.c_str();
    // Entries are found by their two attributes alone, whichever client
    // wrote them.
    schema.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
    schema.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    schema.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  }
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  std::string service;
  SecretSchema schema{};  // points into `service`
};

namespace {

struct SecretValueUnref {
  void operator()(SecretValue* value) const {
    if (value) secret_value_unref(value);
  }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// One call in flight: owned by libsecret's callback once started. The
// timer cancels the call when the store has not answered in time (a keyring
// prompt nobody answers, a store that hangs); libsecret then dismisses any
// prompt it opened and completes the call with a cancellation.
struct Pending {
  Pending(std::shared_ptr<const SecretStore::Schema> schema_in, shell::Reply reply_in,
          std::chrono::milliseconds limit_in)
      : schema(std::move(schema_in)), reply(std::move(reply_in)), limit(limit_in) {}
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  ~Pending() {
    if (timer != 0) g_source_remove(timer);
  }

  std::shared_ptr<const SecretStore::Schema> schema;
  shell::Reply reply;
  std::chrono::milliseconds limit;
  shell::GObjectPtr<GCancellable> cancellable{g_cancellable_new()};
  guint timer = 0;
  bool timed_out = false;

  // The store's error, or the time limit's when it was the timer that ended the call.
  void fail(const GError* error, const char* fallback) {
    if (timed_out) {
      const auto ms = limit.count();
      const std::string span = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
      return reply.err("the secret store did not answer within " + span +
                       " (a keyring prompt may be waiting for an answer)");
    }
    reply.err(error ? error->message : fallback);
  }
};

gboolean on_time_limit(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  pending->timer = 0;
  pending->timed_out = true;
  g_cancellable_cancel(pending->cancellable.get());
  return G_SOURCE_REMOVE;
}

// The answered pointer is handed to libsecret as its callback's data.
Pending* start(std::shared_ptr<const SecretStore::Schema> schema, shell::Reply reply, std::chrono::milliseconds limit) {
  auto pending = std::make_unique<Pending>(std::move(schema), std::move(reply), limit);
  pending->timer = g_timeout_add(static_cast<guint>(limit.count()), on_time_limit, pending.get());
  return pending.release();  // the callback owns it
}

std::unique_ptr<Pending> finish(gpointer data) { return std::unique_ptr<Pending>(static_cast<Pending*>(data)); }

// UTF-8 text; U+0000 is text too, so NUL bytes are allowed inside.
bool is_text(const char* data, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const char* end = nullptr;
    // Validation with a length stops at a NUL; carry on after it.
    if (g_utf8_validate(data + at, static_cast<gssize>(size - at), &end)) return true;
    if (*end != '\0') return false;
    at = static_cast<std::size_t>(end - data) + 1;
  }
  return true;
}

// The store names entries by C strings, so a key must be text without NUL.
// The program names every entry; an empty key is a caller's mistake.
std::optional<std::string> key_problem(const std::string& key) {
  if (key.empty()) return "the secret key must not be empty";
  if (key.size() > SecretStore::kMaxKeyBytes)
    return "the secret key is " + std::to_string(key.size()) + " bytes long; at most " +
           std::to_string(SecretStore::kMaxKeyBytes) + " are allowed";
  if (key.find('\0') != std::string::npos) return "the secret key must not contain a NUL character";
  if (!g_utf8_validate(key.data(), static_cast<gssize>(key.size()), nullptr)) return "the secret key is not UTF-8 text";
  return std::nullopt;
}

shell::GHashTablePtr attributes(const SecretStore::Schema& schema, const std::string& key) {
  // libsecret may keep a reference to the table until the call completes,
  // so it owns copies of its strings.
  shell::GHashTablePtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  g_hash_table_insert(table.get(), g_strdup("service"), g_strdup(schema.service.c_str()));
  g_hash_table_insert(table.get(), g_strdup("account"), g_strdup(key.c_str()));
  return table;
}

void on_lookup(GObject*, GAsyncResult* result, gpointer data) {
  auto pending = finish(data);
  shell::GErrorPtr error;
  SecretValuePtr value(secret_password_lookup_binary_finish(result, error.out()));
  if (error) return pending->fail(error.get(), "the secret store gave no answer");
  if (!value) return pending->reply.ok(nullptr);
  gsize size = 0;
  const gchar* bytes = secret_value_get(value.get(), &size);
  if (size == 0) return pending->reply.ok(std::string());
  if (!is_text(bytes, size)) return pending->reply.err("the stored secret is not UTF-8 text");
  pending->reply.ok(std::string(bytes, size));
}

void on_store(GObject*, GAsyncResult* result, gpointer data) {
  auto pending = finish(data);
  shell::GErrorPtr error;
  if (!secret_password_store_finish(result, error.out()))
    return pending->fail(error.get(), "the secret store refused the secret");
  pending->reply.ok(nullptr);
}

void on_clear(GObject*, GAsyncResult* result, gpointer data) {
  auto pending = finish(data);
  shell::GErrorPtr error;
  // False without an error: there was nothing to delete, which is fine.
  secret_password_clear_finish(result, error.out());
  if (error) return pending->fail(error.get(), "the secret store gave no answer");
  pending->reply.ok(nullptr);
}

}  // namespace

SecretStore::SecretStore(std::string service, std::chrono::milliseconds limit)
    : schema_(std::make_shared<const Schema>(std::move(service))), limit_(limit) {}

void SecretStore::get(const std::string& key, shell::Reply reply) const {
  if (auto problem = key_problem(key)) return reply.err(*problem);
  auto table = attributes(*schema_, key);
  Pending* pending = start(schema_, std::move(reply), limit_);
  secret_password_lookupv(&schema_->schema, table.get(), pending->cancellable.get(), on_lookup, pending);
}

void SecretStore::set(const std::string& key, const std::string& value, shell::Reply reply) const {
  if (auto problem = key_problem(key)) return reply.err(*problem);
  if (value.size() > kMaxValueBytes)
    return reply.err("the secret is " + std::to_string(value.size()) + " bytes long; at most " +
                     std::to_string(kMaxValueBytes) + " are allowed");
  if (!is_text(value.data(), value.size())) return reply.err("the secret is not UTF-8 text");
  auto table = attributes(*schema_, key);
  const std::string label = schema_->service + " " + key;
  // Stored with its length, so a U+0000 inside the text is kept too.
  SecretValuePtr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  Pending* pending = start(schema_, std::move(reply), limit_);
  secret_password_storev_binary(&schema_->schema, table.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.get(),
                                pending->cancellable.get(), on_store, pending);
}

void SecretStore::remove(const std::string& key, shell::Reply reply) const {
  if (auto problem = key_problem(key)) return reply.err(*problem);
  auto table = attributes(*schema_, key);
  Pending* pending = start(schema_, std::move(reply), limit_);
  secret_password_clearv(&schema_->schema, table.get(), pending->cancellable.get(), on_clear, pending);
}

}  // namespace halvoren
