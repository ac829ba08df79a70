#include "src/secret_store.h"

#include <libsecret/secret.h>

#include <memory>
#include <optional>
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

// One call in flight: owned by libsecret's callback once started.
struct Pending {
  std::shared_ptr<const SecretStore::Schema> schema;
  shell::Reply reply;
};

gpointer start(std::shared_ptr<const SecretStore::Schema> schema, shell::Reply reply) {
  return std::make_unique<Pending>(Pending{std::move(schema), std::move(reply)}).release();  // the callback owns it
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
std::optional<std::string> key_problem(const std::string& key) {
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
  if (error) return pending->reply.err(error.message());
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
    return pending->reply.err(error ? error.message() : "the secret store refused the secret");
  pending->reply.ok(nullptr);
}

void on_clear(GObject*, GAsyncResult* result, gpointer data) {
  auto pending = finish(data);
  shell::GErrorPtr error;
  // False without an error: there was nothing to delete, which is fine.
  secret_password_clear_finish(result, error.out());
  if (error) return pending->reply.err(error.message());
  pending->reply.ok(nullptr);
}

}  // namespace

SecretStore::SecretStore(std::string service) : schema_(std::make_shared<const Schema>(std::move(service))) {}

void SecretStore::get(const std::string& key, shell::Reply reply) const {
  if (auto problem = key_problem(key)) return reply.err(*problem);
  auto table = attributes(*schema_, key);
  secret_password_lookupv(&schema_->schema, table.get(), nullptr, on_lookup, start(schema_, std::move(reply)));
}

void SecretStore::set(const std::string& key, const std::string& value, shell::Reply reply) const {
  if (auto problem = key_problem(key)) return reply.err(*problem);
  if (!is_text(value.data(), value.size())) return reply.err("the secret is not UTF-8 text");
  auto table = attributes(*schema_, key);
  const std::string label = schema_->service + " " + key;
  // Stored with its length, so a U+0000 inside the text is kept too.
  SecretValuePtr secret(secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain"));
  secret_password_storev_binary(&schema_->schema, table.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.get(),
                                nullptr, on_store, start(schema_, std::move(reply)));
}

void SecretStore::remove(const std::string& key, shell::Reply reply) const {
  if (auto problem = key_problem(key)) return reply.err(*problem);
  auto table = attributes(*schema_, key);
  secret_password_clearv(&schema_->schema, table.get(), nullptr, on_clear, start(schema_, std::move(reply)));
}

}  // namespace halvoren
