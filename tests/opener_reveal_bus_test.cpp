// The desktop launcher's request to the file manager, against a stand-in
// org.freedesktop.FileManager1 on a private session bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/extensions/opener/launcher.h"
#include "shell/gobject_ptr.h"
#include "tests/command_call.h"

namespace {

// GDBus compares incoming calls with this description and answers a call with other argument types
// itself. on_call can therefore unpack a ShowItems call as a string list and a string without
// checking first.
constexpr const char* kInterface = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" name="URIs" direction="in"/>
      <arg type="s" name="StartupId" direction="in"/>
    </method>
  </interface>
</node>)";

// Filled by on_call and read by the tests afterwards. calls also tells "never asked" apart from
// "asked with an empty list".
struct Received {
  std::vector<std::string> uris;
  std::string startup_id;
  int calls = 0;
};

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer data) {
  auto* received = static_cast<Received*>(data);
  ++received->calls;
  if (g_strcmp0(method, "ShowItems") == 0) {
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    // The list comes back as a new iterator that has to be freed below. The "&s" strings still
    // belong to parameters, so they are copied into Received before the call ends.
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) received->uris.emplace_back(uri);
    g_variant_iter_free(uris);
    received->startup_id = startup;
  }
  // Null stands for an empty reply, which fits a method without out arguments. Without a reply the
  // caller would wait until its call times out.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// SetUp exports the object but does not claim the bus name. A test that wants a file manager to be
// found calls own_name first; one that wants it missing leaves that out.
class FileManagerStandIn : public testing::Test {
 protected:
  void SetUp() override {
    shell::GErrorPtr error;
    bus_ = shell::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    ASSERT_TRUE(bus_) << error.message();
    node_ = g_dbus_node_info_new_for_xml(kInterface, error.out());
    ASSERT_NE(node_, nullptr) << error.message();
    static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
    object_ = g_dbus_connection_register_object(bus_.get(), "/org/freedesktop/FileManager1", node_->interfaces[0],
                                                &vtable, &received_, nullptr, error.out());
    // Zero means that the registration failed. TearDown relies on the same convention, because it
    // also runs after a failed SetUp.
    ASSERT_NE(object_, 0u) << error.message();
  }

  void TearDown() override {
    if (owner_) g_bus_unown_name(owner_);
    // The session connection is shared within the process, so an object left behind would make the
    // next test's registration at the same path fail.
    if (object_) g_dbus_connection_unregister_object(bus_.get(), object_);
    if (node_) g_dbus_node_info_unref(node_);
  }

  // The name is granted asynchronously, and the callback runs only while the main context is
  // driven. Waiting for it keeps a request from being sent before the name has an owner.
  void own_name() {
    bool acquired = false;
    owner_ = g_bus_own_name_on_connection(
        bus_.get(), "org.freedesktop.FileManager1", G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer flag) { *static_cast<bool*>(flag) = true; }, nullptr, &acquired,
        nullptr);
    ASSERT_TRUE(halvoren::testing::drive_main_context([&] { return acquired; })) << "the name was not acquired";
  }

  // Runs show_items to its answer: nothing, or the error text.
  std::optional<std::string> show(const std::vector<std::string>& uris) {
    // A flag of its own is needed because an outcome without a value is also the answer for
    // success.
    bool done = false;
    std::optional<std::string> outcome;
    launcher_->show_items(uris, [&](std::optional<std::string> error) {
      outcome = std::move(error);
      done = true;
    });
    EXPECT_TRUE(halvoren::testing::drive_main_context([&] { return done; })) << "no answer";
    return outcome;
  }

  // Declared first, so it exists before the connection and the launcher are created and is
  // destroyed after them.
  halvoren::testing::OwnMainContext main_context_;
  shell::GObjectPtr<GDBusConnection> bus_;
  GDBusNodeInfo* node_ = nullptr;
  guint object_ = 0;
  guint owner_ = 0;
  Received received_;
  std::shared_ptr<shell::opener::Launcher> launcher_ = shell::opener::desktop_launcher();
};

TEST_F(FileManagerStandIn, ShowItemsSendsTheUrisToTheFileManager) {
  own_name();
  // The "%20" must arrive as it is: the launcher is given finished URIs and may neither decode nor
  // encode them again.
  const std::vector<std::string> uris = {"file:///tmp/a%20b/report.pdf", "file:///tmp/c.txt"};
  EXPECT_EQ(show(uris), std::nullopt);
  EXPECT_EQ(received_.calls, 1);
  EXPECT_EQ(received_.uris, uris);
  EXPECT_EQ(received_.startup_id, "");
}

TEST_F(FileManagerStandIn, ShowItemsFailsWhenNoFileManagerIsThere) {
  const auto error = show({"file:///tmp/c.txt"});
  ASSERT_TRUE(error.has_value()) << "the caller must learn that nothing was shown";
  EXPECT_FALSE(error->empty());
  EXPECT_EQ(received_.calls, 0);
}

}  // namespace
