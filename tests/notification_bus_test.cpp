// Desktop notifications against a recording org.freedesktop.Notifications
// service that this test exports on its private session bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "shell/extensions/notification/notification.h"
#include "shell/gobject_ptr.h"
#include "tests/desktop_command_call.h"

namespace {

using shell::json;
using shell::testing::call_desktop;

// Runs the notification commands through a command registry and checks both ends: the answer a
// page would get, and the D-Bus calls that arrive at a small service exported by the test.
// RecordingService owns the well-known name while it lives and stores what Notify and
// CloseNotification bring, so a test that needs a service builds it before running commands and
// reads received() and closed() afterwards. Signals go the other way: emit() sends one from the
// service, and the main loop must run before the extension's callback fills emitted_. New service
// ids count up from 41, and the expected values rely on that.
constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kAppName = "Halvoren Test";

// One Notify call as it arrived, in the order of the call's eight arguments. The text is copied,
// so an entry outlives the D-Bus message it came from.
struct Received {
  std::string app_name;
  guint32 replaces_id = 0;
  std::string icon;
  std::string summary;
  std::string body;
  std::vector<std::string> actions;
  // Starts as an empty object, so a call without string hints records {} and not null.
  json hints = json::object();
  gint32 timeout = 0;
};

// A notification service on its own bus connection, as a desktop's would be.
class RecordingService {
 public:
  // Connects, exports the object and only then takes the name: once the name is visible, a call to
  // it already finds the object. Failures are reported as test failures, not thrown, and without a
  // connection the rest is skipped.
  explicit RecordingService(std::vector<std::string> capabilities) : capabilities_(std::move(capabilities)) {
    shell::GErrorPtr error;
    shell::GCharPtr address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
    // Opens a new connection instead of the shared one g_bus_get_sync would hand out. The service
    // is then a separate peer on the bus, and closing its connection in the destructor cannot cut
    // off other users of the session bus in this process.
    connection_ = shell::adopt(g_dbus_connection_new_for_address_sync(
        address.get(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    if (!connection_) {
      ADD_FAILURE() << "no session bus: " << error.message();
      return;
    }
    // GDBus checks incoming calls against this description and answers an undeclared method or
    // wrong argument types with an error before on_call runs. That is why on_call can unpack its
    // parameters without testing their types. A changed signature must be changed here and in the
    // format strings there.
    static const char* kXml =
        "<node><interface name='org.freedesktop.Notifications'>"
        "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
        "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
        "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
        "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
        "<arg type='u' direction='out'/></method>"
        "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
        "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
        "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
        "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
        "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
        "</interface></node>";
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {&RecordingService::on_call, nullptr, nullptr, {}};
    // Passes `this` as callback data, so the object must stay at its address until the destructor
    // unregisters it. Calls are dispatched in the main context that is the thread default at this
    // point. The registration keeps its own reference to the interface description, which lets the
    // node be released right after.
    registration_ = g_dbus_connection_register_object(connection_.get(), kPath, node->interfaces[0], &vtable, this,
                                                      nullptr, error.out());
    g_dbus_node_info_unref(node);
    EXPECT_NE(registration_, 0u) << error.message();
    shell::GVariantPtr owned(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", kName, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
    // Stays 0 when the call itself fails, so the check below catches both a failed call and a bus
    // that answers anything but 1.
    guint32 result = 0;
    if (owned) g_variant_get(owned.get(), "(u)", &result);
    EXPECT_EQ(result, 1u) << "could not take " << kName << ": " << error.message();
  }

  // Gives the name back with a blocking call before the object goes away, so that calls by name
  // stop being routed here first and the next service can take the name. A constructor that found
  // no bus leaves nothing to undo.
  ~RecordingService() {
    if (!connection_) return;
    shell::GVariantPtr released(g_dbus_connection_call_sync(
        connection_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", kName), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    // GDBus uses 0 for a failed registration, which leaves nothing to unregister.
    if (registration_) g_dbus_connection_unregister_object(connection_.get(), registration_);
    g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  }

  // Broadcasts the signal, as no destination is given, and consumes the floating `parameters`, so
  // callers pass a fresh g_variant_new. The flush blocks until the signal is written out; the
  // receiver still handles it only when its main context runs.
  void emit(const char* signal, GVariant* parameters) {
    g_dbus_connection_emit_signal(connection_.get(), nullptr, kPath, kName, signal, parameters, nullptr);
    g_dbus_connection_flush_sync(connection_.get(), nullptr, nullptr);
  }

  // This is the live vector: later Notify calls append to it, and its growth can invalidate a
  // reference to an element.
  const std::vector<Received>& received() const { return received_; }
  const std::vector<guint32>& closed() const { return closed_; }

 private:
  // Static because GDBus takes a plain function pointer; the instance comes back through `data`.
  // Each branch must answer the invocation exactly once, or the caller waits until its call times
  // out.
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<RecordingService*>(data);
    if (g_strcmp0(method, "GetCapabilities") == 0) {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
      for (const auto& c : self->capabilities_) g_variant_builder_add(&list, "s", c.c_str());
      // The (as) format ends the builder and takes its contents, so no separate clear is needed.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &list));
    } else if (g_strcmp0(method, "Notify") == 0) {
      Received r;
      const gchar *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      GVariantIter* actions = nullptr;
      GVariantIter* hints = nullptr;
      // The & forms borrow strings that live inside `parameters`, so they are copied below and not
      // freed. The two containers arrive as heap-allocated iterators, which must be freed after
      // their loops.
      g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &app, &r.replaces_id, &icon, &summary, &body, &actions, &hints,
                    &r.timeout);
      r.app_name = app;
      r.icon = icon;
      r.summary = summary;
      r.body = body;
      const gchar* action = nullptr;
      while (g_variant_iter_next(actions, "&s", &action)) r.actions.emplace_back(action);
      const gchar* hint = nullptr;
      GVariant* value = nullptr;
      // Each step hands over a new reference to `value`, released at the end of the pass. Only
      // string hints are kept: one of another type is dropped, so a comparison of `hints` says
      // nothing about those.
      while (g_variant_iter_next(hints, "{&sv}", &hint, &value)) {
        if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) r.hints[hint] = g_variant_get_string(value, nullptr);
        g_variant_unref(value);
      }
      g_variant_iter_free(actions);
      g_variant_iter_free(hints);
      self->received_.push_back(r);
      // A replacement keeps the id it names; otherwise the counter advances first. From 40, two
      // new notifications get 41 and 42, and a later call with replaces_id 41 answers 41 and
      // leaves the counter at 42.
      const guint32 id = r.replaces_id ? r.replaces_id : ++self->last_id_;
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (g_strcmp0(method, "CloseNotification") == 0) {
      guint32 id = 0;
      g_variant_get(parameters, "(u)", &id);
      // Only records the id. No NotificationClosed signal follows, so a test that wants one calls
      // emit().
      self->closed_.push_back(id);
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else {
      // Of the four declared methods only GetServerInformation is left for this branch.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "recorder", "test", "1", "1.2"));
    }
  }

  std::vector<std::string> capabilities_;
  shell::GObjectPtr<GDBusConnection> connection_;
  guint registration_ = 0;
  guint32 last_id_ = 40;
  std::vector<Received> received_;
  std::vector<guint32> closed_;
};

// The arguments of one call to the extension's emit callback; `label` names the window the event
// is meant for.
struct Emitted {
  std::string event;
  json payload;
  std::string label;
};

// Registers the commands before a service exists and lets each test decide whether one runs. The
// tests therefore also show that the extension finds a service that appears after its setup.
class Notifications : public ::testing::Test {
 protected:
  void SetUp() override {
    extension_ = std::make_unique<shell::NotificationExtension>(shell::NotificationExtension::Settings{
        kAppName, [this](const std::string& event, const json& payload, const std::string& label) {
          emitted_.push_back({event, payload, label});
        }});
    extension_->register_commands(registry_);
  }

  shell::testing::DesktopCall run(const char* command, const json& args = json::object(),
                                  const std::string& label = "main") {
    // `label` stands for the window that sends the command. Events about a notification go back to
    // that window, which the click test checks by passing a label other than the default.
    shell::CallContext ctx;
    ctx.window_label = label;
    return call_desktop(registry_, std::string("plugin:notification|") + command, args, ctx);
  }

  // Runs the main loop until `done` or a short deadline.
  template <typename Done>
  bool wait_for(Done done) {
    halvoren::testing::OwnMainContext main_context;
    return halvoren::testing::drive_main_context(done, std::chrono::seconds(5));
  }

  shell::CommandRegistry registry_;
  std::unique_ptr<shell::NotificationExtension> extension_;
  std::vector<Emitted> emitted_;
};

TEST_F(Notifications, WithoutAServiceThePermissionIsDeniedAndNothingIsShown) {
  EXPECT_EQ(run("is_permission_granted").value(), false);
  EXPECT_EQ(run("request_permission").value(), "denied");
  EXPECT_EQ(run("permission_state").value(), "denied");
  // No RecordingService is built here, so the name has no owner on the private bus and the command
  // must answer an error instead of a notification id.
  const auto shown = run("notify", {{"options", {{"title", "t"}}}});
  EXPECT_NE(shown.error().find("no notification service"), std::string::npos) << shown.error();
  EXPECT_EQ(run("get_active").value(), json::array());
}

// Runs the same three commands as the test without a service. Only the presence of the service
// differs, so that alone must turn the answers around.
TEST_F(Notifications, ARunningServiceGrantsThePermission) {
  RecordingService service({"body", "actions"});
  EXPECT_EQ(run("is_permission_granted").value(), true);
  EXPECT_EQ(run("request_permission").value(), "granted");
  EXPECT_EQ(run("permission_state").value(), "granted");
}

TEST_F(Notifications, NotifyReachesTheServiceWithTitleBodyAndTheOpenAction) {
  RecordingService service({"body", "actions"});
  const auto shown = run("notify", {{"options", {{"title", "Design team"}, {"body", "Mina: lunch?"}}}});
  ASSERT_TRUE(shown.answer && shown.answer->ok) << shown.error();
  EXPECT_FALSE(shown.answered_at_return) << "the main loop must never wait on the bus";
  ASSERT_EQ(service.received().size(), 1u);
  const Received& r = service.received()[0];
  EXPECT_EQ(r.app_name, kAppName);
  EXPECT_EQ(r.summary, "Design team");
  EXPECT_EQ(r.body, "Mina: lunch?");
  EXPECT_EQ(r.replaces_id, 0u);
  // The protocol sends actions as a flat list of key and label pairs: \"default\" is the key that
  // ActionInvoked later reports, \"Open\" the text a user sees.
  EXPECT_EQ(r.actions, (std::vector<std::string>{"default", "Open"}));
  // In the notification protocol -1 leaves the display time to the service.
  EXPECT_EQ(r.timeout, -1);
  EXPECT_EQ(r.icon, "");
  // Without a page id the service's id is the answer.
  EXPECT_EQ(shown.value(), 41);
  EXPECT_EQ(run("get_active").value(), json::parse(R"([{"id":41,"title":"Design team","body":"Mina: lunch?"}])"));
}

// An absolute icon path must become a file URI with its blank escaped as %20, while a theme name
// passes unchanged. The sound \"default\" turns into a themed sound-name and a path into
// sound-file. Comparing the whole object also shows that no other string hint was sent.
TEST_F(Notifications, IconAndSoundTravelAsTheServiceExpects) {
  RecordingService service({"body", "sound"});
  run("show", {{"options", {{"title", "t"}, {"icon", "/usr/share/icons/a b.png"}, {"sound", "default"}}}});
  run("show", {{"options", {{"title", "t"}, {"icon", "mail-unread"}, {"sound", "/usr/share/sounds/ping.oga"}}}});
  ASSERT_EQ(service.received().size(), 2u);
  EXPECT_EQ(service.received()[0].icon, "file:///usr/share/icons/a%20b.png");
  EXPECT_EQ(service.received()[0].hints, json({{"sound-name", "message-new-instant"}}));
  EXPECT_EQ(service.received()[1].icon, "mail-unread");
  EXPECT_EQ(service.received()[1].hints, json({{"sound-file", "/usr/share/sounds/ping.oga"}}));
}

// Message text must never be read as markup by services that read markup.
struct BodyCase {
  // `capabilities` is what the service claims to support, and `received` is the body it must then
  // get for `body`.
  const char* name;
  std::vector<std::string> capabilities;
  const char* body;
  const char* received;
};
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.name; }

class NotificationBodies : public Notifications, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(NotificationBodies, ArriveAsPlainText) {
  RecordingService service(GetParam().capabilities);
  ASSERT_TRUE(run("notify", {{"options", {{"title", "<b>kept</b>"}, {"body", GetParam().body}}}}).answer->ok);
  ASSERT_EQ(service.received().size(), 1u);
  EXPECT_EQ(service.received()[0].body, GetParam().received);
  EXPECT_EQ(service.received()[0].summary, "<b>kept</b>") << "the summary is plain text for every service";
}

// Only a service that lists body-markup gets escaped text: \"<i>x</i> & y\" arrives there with
// &lt;, &gt; and &amp;, but unchanged at one that lists only body and actions. The third row shows
// that text without special characters stays the same even for a markup reader.
INSTANTIATE_TEST_SUITE_P(
    Services, NotificationBodies,
    ::testing::Values(
        BodyCase{"markup_reader", {"body", "body-markup", "actions"}, "<i>x</i> & y", "&lt;i&gt;x&lt;/i&gt; &amp; y"},
        BodyCase{"plain_reader", {"body", "actions"}, "<i>x</i> & y", "<i>x</i> & y"},
        BodyCase{"markup_reader_plain_text", {"body-markup"}, "no marks at all", "no marks at all"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Notifications, AClickReachesTheSendingWindowWithThePagesId) {
  RecordingService service({"body", "actions"});
  // This notification gets service id 41 but answers the page's own \"msg-7\". The next one has no
  // page id, so its answer is the service id 42.
  ASSERT_EQ(run("notify", {{"options", {{"title", "t"}, {"id", "msg-7"}}}}, "gallery-1").value(), "msg-7");
  ASSERT_EQ(run("notify", {{"options", {{"title", "u"}}}}).value(), 42);

  // Id 99 was not handed out by this service run. Signals from one sender arrive in order, so once
  // the event for 41 is there, this one has been handled too, and a count of one shows that it was
  // ignored.
  service.emit("ActionInvoked", g_variant_new("(us)", 99u, "default"));  // another program's
  service.emit("ActionInvoked", g_variant_new("(us)", 41u, "default"));
  ASSERT_TRUE(wait_for([&] { return !emitted_.empty(); }));
  ASSERT_EQ(emitted_.size(), 1u);
  EXPECT_EQ(emitted_[0].event, "notification://action-performed");
  // The payload carries the page's id, not the service's 41, so the extension must map one back to
  // the other.
  EXPECT_EQ(emitted_[0].payload, json({{"id", "msg-7"}, {"actionId", "default"}}));
  EXPECT_EQ(emitted_[0].label, "gallery-1");
}

TEST_F(Notifications, AClosedNotificationLeavesTheActiveList) {
  RecordingService service({"body", "actions"});
  run("notify", {{"options", {{"title", "a"}, {"id", 1}}}});
  run("notify", {{"options", {{"title", "b"}, {"id", 2}}}});
  // The signal names the service id 41, which belongs to page id 1. Page id 2, shown as 42, must
  // be the one that stays.
  service.emit("NotificationClosed", g_variant_new("(uu)", 41u, 2u));
  ASSERT_TRUE(wait_for([&] { return run("get_active").value().size() == 1; }));
  EXPECT_EQ(run("get_active").value()[0]["id"], 2);
}

TEST_F(Notifications, RemovingByPageIdClosesOnlyThoseTheShellShowed) {
  RecordingService service({"body", "actions"});
  run("notify", {{"options", {{"title", "a"}, {"id", "x"}}}});
  run("notify", {{"options", {{"title", "b"}, {"id", "y"}}}});
  // \"x\" maps to service id 41 and is closed. The unknown id is skipped without turning the
  // answer into an error.
  EXPECT_TRUE(run("remove_active", {{"ids", {"x", "never-shown"}}}).answer->ok);
  EXPECT_EQ(service.closed(), std::vector<guint32>{41});
  EXPECT_TRUE(run("cancel", {{"ids", {"y"}}}).answer->ok);
  EXPECT_EQ(service.closed(), (std::vector<guint32>{41, 42}));
  // The recorder sends no NotificationClosed, so the extension itself must have dropped both
  // entries when it closed them.
  EXPECT_EQ(run("get_active").value(), json::array());
  EXPECT_TRUE(run("cancel", {{"ids", json::array()}}).answer->ok);
}

// The second call must name service id 41 as the one to replace. The recorder then answers 41
// again, and the active list keeps a single entry with the new title.
TEST_F(Notifications, ReusingAShownIdReplacesThatNotification) {
  RecordingService service({"body", "actions"});
  run("notify", {{"options", {{"title", "first"}, {"id", "chat-1"}}}});
  run("notify", {{"options", {{"title", "second"}, {"id", "chat-1"}}}});
  ASSERT_EQ(service.received().size(), 2u);
  EXPECT_EQ(service.received()[1].replaces_id, 41u);
  const json active = run("get_active").value();
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0]["title"], "second");
}

// `args` is JSON text that the test parses, and `error` is the full message, compared exactly.
struct Refusal {
  const char* name;
  const char* command;
  const char* args;
  const char* error;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class NotificationRefusals : public Notifications, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NotificationRefusals, AnswerAClearErrorAndSendNothing) {
  // A service is running on purpose: a refusal can then come only from the input or the command,
  // not from a missing service.
  RecordingService service({"body"});
  EXPECT_EQ(run(GetParam().command, json::parse(GetParam().args)).error(), GetParam().error);
  EXPECT_TRUE(service.received().empty());
  EXPECT_TRUE(service.closed().empty());
}

// The rows fall into three groups: a required key that is missing, a value of the wrong type, and
// commands answered with a plain \"unsupported\" whatever their arguments. An id may be an integer
// or a string, so 1.5 is refused; a list of ids follows the same rule for its elements.
INSTANTIATE_TEST_SUITE_P(
    BadInput, NotificationRefusals,
    ::testing::Values(
        Refusal{"no_options", "notify", "{}", "command plugin:notification|notify missing required key options"},
        Refusal{"options_not_object", "show", R"({"options":"hi"})",
                "invalid args `options` for command `plugin:notification|show`: expected an object"},
        Refusal{"no_title", "notify", R"({"options":{"body":"b"}})",
                "command plugin:notification|notify missing required key title"},
        Refusal{"title_not_text", "notify", R"({"options":{"title":5}})",
                "invalid args `title` for command `plugin:notification|notify`: expected a string"},
        Refusal{"body_not_text", "notify", R"({"options":{"title":"t","body":["b"]}})",
                "invalid args `body` for command `plugin:notification|notify`: expected a string"},
        Refusal{"id_fraction", "notify", R"({"options":{"title":"t","id":1.5}})",
                "invalid args `id` for command `plugin:notification|notify`: expected an integer or a string"},
        Refusal{"no_ids", "cancel", "{}", "command plugin:notification|cancel missing required key ids"},
        Refusal{
            "ids_not_list", "remove_active", R"({"ids":7})",
            "invalid args `ids` for command `plugin:notification|remove_active`: expected a list of notification ids"},
        Refusal{"ids_of_objects", "remove_active", R"({"ids":[{"id":1}]})",
                "invalid args `ids` for command `plugin:notification|remove_active`: expected a list of integers or "
                "strings"},
        Refusal{"batch", "batch", "{}", "unsupported"},
        Refusal{"channels", "create_channel", R"({"id":"c"})", "unsupported"},
        Refusal{"channel_list", "list_channels", "{}", "unsupported"},
        Refusal{"channel_delete", "delete_channel", "{}", "unsupported"},
        Refusal{"pending", "get_pending", "{}", "unsupported"},
        Refusal{"action_types", "register_action_types", "{}", "unsupported"},
        Refusal{"listener", "register_listener", "{}", "unsupported"},
        Refusal{"check_permissions", "check_permissions", "{}", "unsupported"}),
    [](const auto& info) { return std::string(info.param.name); });

// A program that names its desktop entry and icon hands both to the service,
// so the desktop files the notifications under the program; the page's own
// icon still wins.
TEST(NotificationSender, NamesTheDesktopEntryAndFallsBackToTheProgramsIcon) {
  // The third setting must come out as the desktop-entry hint and the fourth as the icon used when
  // the page gives none. The callback does nothing because no signal is sent here.
  shell::NotificationExtension extension(shell::NotificationExtension::Settings{
      kAppName, [](const std::string&, const json&, const std::string&) {}, "halvoren-test", "org.halvoren.test"});
  shell::CommandRegistry registry;
  extension.register_commands(registry);
  RecordingService service({"body", "sound"});
  const auto notify = [&registry](const json& options) {
    return call_desktop(registry, "plugin:notification|notify", {{"options", options}}, shell::CallContext{});
  };
  ASSERT_TRUE(notify({{"title", "t"}, {"sound", "default"}}).answer->ok);
  ASSERT_TRUE(notify({{"title", "u"}, {"icon", "mail-unread"}}).answer->ok);
  ASSERT_EQ(service.received().size(), 2u);
  EXPECT_EQ(service.received()[0].icon, "org.halvoren.test");
  // The desktop entry is added beside the sound hint and does not replace it. The second
  // notification asks for no sound, so only the entry remains there.
  EXPECT_EQ(service.received()[0].hints,
            json({{"desktop-entry", "halvoren-test"}, {"sound-name", "message-new-instant"}}));
  EXPECT_EQ(service.received()[1].icon, "mail-unread");
  EXPECT_EQ(service.received()[1].hints, json({{"desktop-entry", "halvoren-test"}}));
}

}  // namespace
