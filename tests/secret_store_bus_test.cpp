// The secret-store commands against a real Secret Service (gnome-keyring in
// a private session bus, see with_session_bus.sh).
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <ostream>
#include <string>

#include "shell/gobject_ptr.h"
#include "src/command_router.h"
#include "src/secret_store.h"
#include "tests/command_call.h"

namespace halvoren {
namespace {

using shell::json;
using testing::call;

// Given to the router as its application name and used again in items_for() as the "service"
// attribute, so the two have to be the same string.
constexpr const char* kService = "org.halvoren.bustest";

class SecretCommands : public ::testing::Test {
 protected:
  CommandRouter router{kService, nullptr};

  // Runs one command and expects it to succeed, answering after the router
  // returned (the main loop never waits on the bus).
  json ok(const char* command, const json& args) {
    // call() also reports whether the answer was already there when the router returned. For a
    // command that reaches the store it must not be, because that would mean the main loop had
    // been blocked on the bus.
    auto called = call(router, command, args);
    EXPECT_TRUE(called.handled);
    EXPECT_FALSE(called.answered_at_return) << command << " answered without going through the main loop";
    if (!called.answer) {
      ADD_FAILURE() << command << ": no answer";
      // A text and not null, since null is the regular answer for a key that is not stored. A lost
      // answer would otherwise pass as "nothing there".
      return "no answer";
    }
    EXPECT_TRUE(called.answer->ok) << command << ": " << called.answer->error;
    return called.answer->value;
  }

  json get(const std::string& key) { return ok("secure_get", {{"key", key}}); }
  json set(const std::string& key, const std::string& value) {
    return ok("secure_set", {{"key", key}, {"value", value}});
  }
  json remove(const std::string& key) { return ok("secure_delete", {{"key", key}}); }

  // Turns a success into a text that no expected error equals, so a command that should have been
  // refused fails the comparison and shows what it returned. It makes no claim about when the
  // answer came, unlike ok().
  std::string error_of(const char* command, const json& args) {
    auto called = call(router, command, args);
    if (!called.answer) return "no answer";
    return called.answer->ok ? "succeeded: " + called.answer->value.dump() : called.answer->error;
  }
};

// Items in the store for `account`, read with a client of our own that only
// knows the attribute names.
struct Items {
  // With several items, label and secret are those of the last one visited, so they say something
  // only when the count is 1.
  int count = 0;
  std::string label;
  std::string secret;
};

Items items_for(const std::string& service, const std::string& account) {
  // DONT_MATCH_NAME makes libsecret search by the attributes alone. Otherwise the schema name
  // would be part of the search, and this made-up one would find nothing.
  static const SecretSchema kForeignSchema = {
      "org.example.SomeOtherClient",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}}};
  shell::GErrorPtr error;
  // SEARCH_ALL is what makes the count meaningful, as the search would otherwise stop at one
  // match. The secrets are not loaded with the items, so the loop fetches them one at a time.
  GList* found = secret_password_search_sync(
      &kForeignSchema, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, error.out(),
      "service", service.c_str(), "account", account.c_str(), nullptr);
  Items items;
  if (error) {
    ADD_FAILURE() << error.message();
    return items;
  }
  // No match gives a null list, so the loop is skipped and the count stays 0.
  for (GList* at = found; at; at = at->next) {
    auto* item = SECRET_RETRIEVABLE(at->data);
    ++items.count;
    items.label = shell::take_string(secret_retrievable_get_label(item));
    shell::GErrorPtr read_error;
    if (SecretValue* value = secret_retrievable_retrieve_secret_sync(item, nullptr, read_error.out())) {
      const gchar* text = secret_value_get_text(value);
      // The text is null when the value is not stored as plain text; constructing a std::string
      // from null is not allowed.
      items.secret = text ? text : "";
      secret_value_unref(value);
    }
    if (read_error) ADD_FAILURE() << read_error.message();
  }
  // The caller owns both the list and a reference to each item in it.
  g_list_free_full(found, g_object_unref);
  return items;
}

TEST_F(SecretCommands, KeyNeverStoredReadsAsNull) { EXPECT_EQ(get("never-stored"), nullptr); }

TEST_F(SecretCommands, SetGetDeleteRoundTrip) {
  EXPECT_EQ(set("halvoren_access_token", "eyJhbGciOi.payload.sig"), nullptr);
  EXPECT_EQ(get("halvoren_access_token"), "eyJhbGciOi.payload.sig");
  EXPECT_EQ(remove("halvoren_access_token"), nullptr);
  EXPECT_EQ(get("halvoren_access_token"), nullptr);
}

TEST_F(SecretCommands, SecondSetReplacesTheFirst) {
  set("halvoren_refresh_token", "first");
  set("halvoren_refresh_token", "second");
  EXPECT_EQ(get("halvoren_refresh_token"), "second");
  // Replaced, not stored beside the old one.
  EXPECT_EQ(items_for(kService, "halvoren_refresh_token").count, 1);
  // The keyring outlives the fixture, so the entry is removed for the sake of later tests and runs
  // against the same session.
  remove("halvoren_refresh_token");
}

TEST_F(SecretCommands, DeletingAMissingKeyAnswersNull) {
  // Deleting is repeatable: the caller gets the same answer whether or not there was an entry, and
  // need not look first.
  EXPECT_EQ(remove("never-stored-either"), nullptr);
  EXPECT_EQ(remove("never-stored-either"), nullptr);
}

TEST_F(SecretCommands, EntriesAreFoundByServiceAndAccountWithAReadableLabel) {
  set("halvoren_ice_servers", R"([{"urls":"turn:turn.example:3478","credential":"c"}])");
  const Items items = items_for(kService, "halvoren_ice_servers");
  EXPECT_EQ(items.count, 1);
  // The label is the service and the account joined by a space, here "org.halvoren.bustest
  // halvoren_ice_servers".
  EXPECT_EQ(items.label, std::string(kService) + " halvoren_ice_servers");
  EXPECT_EQ(items.secret, R"([{"urls":"turn:turn.example:3478","credential":"c"}])");
  remove("halvoren_ice_servers");
  EXPECT_EQ(items_for(kService, "halvoren_ice_servers").count, 0);
}

TEST_F(SecretCommands, ApplicationsDoNotSeeEachOthersEntries) {
  // A second router on the same keyring that differs just in its application name.
  CommandRouter other("org.example.neighbour", nullptr);
  set("shared-name", "ours");
  auto theirs = call(other, "secure_get", {{"key", "shared-name"}});
  ASSERT_TRUE(theirs.answer.has_value());
  EXPECT_EQ(theirs.answer->value, nullptr);
  auto removed = call(other, "secure_delete", {{"key", "shared-name"}});
  ASSERT_TRUE(removed.answer.has_value());
  // The neighbour's delete succeeds because a missing entry is no error. The next read proves that
  // it did not reach the entry of the same name.
  EXPECT_TRUE(removed.answer->ok);
  EXPECT_EQ(get("shared-name"), "ours");
  remove("shared-name");
}

TEST_F(SecretCommands, TextTheStoreCannotNameIsRefusedWithoutTouchingIt) {
  // The length has to be given, since a string built from the literal alone would end at the NUL
  // and be the valid key "a".
  EXPECT_EQ(error_of("secure_set", {{"key", std::string("a\0b", 3)}, {"value", "v"}}),
            "the secret key must not contain a NUL character");
  EXPECT_EQ(error_of("secure_get", {{"key", std::string("a\0b", 3)}}),
            "the secret key must not contain a NUL character");
  EXPECT_EQ(error_of("secure_delete", {{"key", std::string("\xff\xfe")}}), "the secret key is not UTF-8 text");
  // The byte c3 opens a two-byte sequence, but 28 is no continuation byte, so the value is refused
  // although its key is fine.
  EXPECT_EQ(error_of("secure_set", {{"key", "k"}, {"value", std::string("\xc3\x28")}}), "the secret is not UTF-8 text");
  EXPECT_EQ(error_of("secure_set", {{"key", ""}, {"value", "empty key"}}), "the secret key must not be empty");
  EXPECT_EQ(error_of("secure_get", {{"key", ""}}), "the secret key must not be empty");
  // The truncated key "a" was never written.
  EXPECT_EQ(get("a"), nullptr);
}

// Keys and values with characters that could be mangled on the way.
struct OddEntry {
  std::string key;
  std::string value;
};

// Prints the key as JSON, which escapes line breaks and quotes so a row stays on one line. The
// value is left out, as it can be very long.
void PrintTo(const OddEntry& row, std::ostream* out) { *out << json(row.key).dump(); }

class OddEntries : public SecretCommands, public ::testing::WithParamInterface<OddEntry> {};

// The final read matters too: a key that was altered the same way on writing and reading might
// pass the first check, but the delete has to find the entry as well.
TEST_P(OddEntries, RoundTripUnchanged) {
  const OddEntry& row = GetParam();
  EXPECT_EQ(set(row.key, row.value), nullptr);
  EXPECT_EQ(get(row.key), row.value);
  EXPECT_EQ(remove(row.key), nullptr);
  EXPECT_EQ(get(row.key), nullptr);
}

// The percent signs would show a key or value used as a format string, and "*" one treated as a
// wildcard. The row of maximum sizes shows that both limits are inclusive. An empty value must
// come back as "" and not as null, which means absent. A NUL is refused in a key but allowed in a
// value; the length 12 is 6 bytes, the NUL and 5 more.
INSTANTIATE_TEST_SUITE_P(Store, OddEntries,
                         ::testing::Values(OddEntry{"with space", "v"}, OddEntry{"ünïcødé 🔑 키", "값 ✓ ünïcødé"},
                                           OddEntry{"quote\"and'apostrophe", "\"'`"},
                                           OddEntry{"slash/back\\slash", "a\\b/c"},
                                           OddEntry{"new\nline\ttab", "line\r\nbreak"}, OddEntry{"%s%n%x", "%s%n"},
                                           OddEntry{"*", "wildcard-looking key"},
                                           OddEntry{std::string(SecretStore::kMaxKeyBytes, 'k'),
                                                    std::string(SecretStore::kMaxValueBytes, 'v')},
                                           OddEntry{"empty value", ""},
                                           OddEntry{"nul inside", std::string("before\0after", 12)}));

}  // namespace
}  // namespace halvoren
