/*
 * Exports an object on the session bus through halvoren::export_object and checks both results: a
 * nonzero registration id with an empty error, or 0 with a text that names the object. The fixture
 * opens the connection and parses the introspection XML before each test, and the tests share one
 * vtable. Without a reachable session bus, SetUp's assertion ends the test before its body runs.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>

#include "shell/gobject_ptr.h"
#include "src/dbus_export.h"

namespace {

constexpr const char* kNode = R"xml(
<node>
  <interface name="org.example.Probe">
    <property name="Answer" type="i" access="read"/>
  </interface>
</node>
)xml";

GVariant* answer(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer) {
  return g_variant_new_int32(42);
}

const GDBusInterfaceVTable kVtable = {nullptr, answer, nullptr, {}};

class DBusExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::GErrorPtr error;
    connection_ = shell::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    ASSERT_TRUE(connection_) << error.message();
    node_ = g_dbus_node_info_new_for_xml(kNode, nullptr);
    ASSERT_NE(node_, nullptr);
  }
  // Runs even when an assertion in SetUp failed, so node_ can still be null.
  void TearDown() override {
    if (node_) g_dbus_node_info_unref(node_);
  }

  // The result is owned by node_ and is valid only until TearDown.
  GDBusInterfaceInfo* interface() const { return g_dbus_node_info_lookup_interface(node_, "org.example.Probe"); }

  shell::GObjectPtr<GDBusConnection> connection_;
  GDBusNodeInfo* node_ = nullptr;
};

TEST_F(DBusExportTest, ExportsOncePerPathAndNamesTheObjectWhenRefused) {
  std::string error;
  const guint first = halvoren::export_object(connection_.get(), "/org/example/Probe", interface(), kVtable, nullptr,
                                              "tray menu", error);
  ASSERT_NE(first, 0u) << error;
  EXPECT_EQ(error, "");

  // The first registration is still held, so the same interface at the same path must be refused.
  const guint second = halvoren::export_object(connection_.get(), "/org/example/Probe", interface(), kVtable, nullptr,
                                               "tray menu", error);
  EXPECT_EQ(second, 0u);
  EXPECT_EQ(error.rfind("cannot export the tray menu at /org/example/Probe: ", 0), 0u) << error;

  g_dbus_connection_unregister_object(connection_.get(), first);
}

TEST_F(DBusExportTest, AnInterfaceThatDidNotParseIsAnError) {
  std::string error;
  EXPECT_EQ(
      halvoren::export_object(connection_.get(), "/org/example/Probe", nullptr, kVtable, nullptr, "tray icon", error),
      0u);
  EXPECT_EQ(error, "the tray icon's D-Bus interface description is invalid");
}

}  // namespace
