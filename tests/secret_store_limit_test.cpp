// The secret store's time limit, against a Secret Service that takes every
// call and never answers (as a keyring does while its password prompt waits
// for a person). The test brings its own private bus, so nothing else owns
// the Secret Service name there.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "shell/gobject_ptr.h"
#include "src/secret_store.h"
#include "tests/command_call.h"

namespace halvoren {
namespace {

using namespace std::chrono_literals;

// Drops every method call that reaches it, so no caller ever gets a reply.
GDBusMessage* swallow_calls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) {
  if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
    g_object_unref(message);
    return nullptr;
  }
  return message;
}

class SilentSecretService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);  // also points this process's session bus at it
    shell::GErrorPtr error;
    service_ = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out());
    ASSERT_TRUE(service_) << error.message();
    shell::GVariantPtr owned(g_dbus_connection_call_sync(
        service_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.secrets", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
    ASSERT_TRUE(owned) << error.message();
    g_dbus_connection_add_filter(service_, swallow_calls, nullptr, nullptr);
  }

  static void TearDownTestSuite() {
    if (service_) g_object_unref(service_);
    service_ = nullptr;
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
    bus_ = nullptr;
  }

  struct Outcome {
    std::optional<shell::Answer> answer;
    bool answered_at_return = false;
  };

  template <typename Start>
  Outcome run(Start start) {
    testing::OwnMainContext main_context;
    auto answer = std::make_shared<std::optional<shell::Answer>>();
    Outcome outcome;
    start(shell::Reply([answer](shell::Answer a) { *answer = std::move(a); }));
    outcome.answered_at_return = answer->has_value();
    // Generous: only a call that is never ended would miss it.
    testing::drive_main_context([&] { return answer->has_value(); }, 30s);
    outcome.answer = *answer;
    return outcome;
  }

  static GTestDBus* bus_;
  static GDBusConnection* service_;
  SecretStore store_{"org.halvoren.limittest", 300ms};
};

GTestDBus* SilentSecretService::bus_ = nullptr;
GDBusConnection* SilentSecretService::service_ = nullptr;

TEST_F(SilentSecretService, EveryCallEndsWithTheTimeLimitsError) {
  const std::string expected = "the secret store did not answer within 300 ms";
  for (const auto& [name, outcome] : {
           std::pair{"set",
                     run([&](shell::Reply reply) { store_.set("halvoren_refresh_token", "r", std::move(reply)); })},
           std::pair{"get", run([&](shell::Reply reply) { store_.get("halvoren_access_token", std::move(reply)); })},
           std::pair{"remove",
                     run([&](shell::Reply reply) { store_.remove("halvoren_access_token", std::move(reply)); })},
       }) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(outcome.answered_at_return);
    ASSERT_TRUE(outcome.answer.has_value()) << "no answer";
    EXPECT_FALSE(outcome.answer->ok);
    EXPECT_EQ(outcome.answer->error.rfind(expected, 0), 0u) << outcome.answer->error;
  }
}

// What the store could not hold well is refused at once, before the bus is
// asked: the silent service here would otherwise hold the call until the
// time limit. A key or value just within its bound does reach the store.
struct Bounded {
  const char* label;
  const char* command;  // set, get or remove
  std::string key;
  std::string value;
  std::optional<std::string> refusal;  // nullopt: the call reaches the store
};

TEST_F(SilentSecretService, EmptyKeysAndOversizedKeysOrValuesAreRefusedWithoutAsking) {
  const std::size_t key_bound = SecretStore::kMaxKeyBytes;
  const std::size_t value_bound = SecretStore::kMaxValueBytes;
  const Bounded rows[] = {
      {"empty key, set", "set", "", "v", "the secret key must not be empty"},
      {"empty key, get", "get", "", "", "the secret key must not be empty"},
      {"empty key, remove", "remove", "", "", "the secret key must not be empty"},
      {"key one byte over", "set", std::string(key_bound + 1, 'k'), "v",
       "the secret key is 1025 bytes long; at most 1024 are allowed"},
      {"1 MB key, get", "get", std::string(1 << 20, 'k'), "",
       "the secret key is 1048576 bytes long; at most 1024 are allowed"},
      {"1 MB key, remove", "remove", std::string(1 << 20, 'k'), "",
       "the secret key is 1048576 bytes long; at most 1024 are allowed"},
      {"value one byte over", "set", "k", std::string(value_bound + 1, 'v'),
       "the secret is 262145 bytes long; at most 262144 are allowed"},
      {"10 MB value", "set", "k", std::string(10 << 20, 'v'),
       "the secret is 10485760 bytes long; at most 262144 are allowed"},
      // Counted in bytes, not characters: 342 three-byte characters are 1026 bytes.
      {"key over in bytes only", "get",
       [] {
         std::string key;
         for (int i = 0; i < 342; ++i) key += "\xea\xb0\x80";
         return key;
       }(),
       "", "the secret key is 1026 bytes long; at most 1024 are allowed"},
      {"key and value at their bounds", "set", std::string(key_bound, 'k'), std::string(value_bound, 'v'),
       std::nullopt},
      {"one-byte key", "get", "k", "", std::nullopt},
  };
  for (const Bounded& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string command = row.command;
    auto outcome = run([&](shell::Reply reply) {
      if (command == "set")
        store_.set(row.key, row.value, std::move(reply));
      else if (command == "get")
        store_.get(row.key, std::move(reply));
      else
        store_.remove(row.key, std::move(reply));
    });
    ASSERT_TRUE(outcome.answer.has_value()) << "no answer";
    EXPECT_FALSE(outcome.answer->ok);
    if (row.refusal) {
      EXPECT_TRUE(outcome.answered_at_return) << "the store was asked";
      EXPECT_EQ(outcome.answer->error, *row.refusal);
    } else {
      EXPECT_FALSE(outcome.answered_at_return) << outcome.answer->error;
      EXPECT_EQ(outcome.answer->error.rfind("the secret store did not answer", 0), 0u) << outcome.answer->error;
    }
  }
}

}  // namespace
}  // namespace halvoren
