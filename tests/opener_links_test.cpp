// The opener's link script in a real web view: which clicks it takes from
// the page and hands to plugin:opener|open_url. Runs on the display in
// $DISPLAY, or on a private Xvfb it starts itself.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "shell/extensions/opener/link_script.h"
#include "shell/gobject_ptr.h"
#include "tests/command_call.h"

namespace {

using nlohmann::json;

// Xvfb picks a free display itself and writes its number to fd 3 once it
// accepts clients.
class PrivateXServer : public testing::Environment {
 public:
  // A DISPLAY that is already set is used as it is. When no server can be started, DISPLAY simply
  // stays unset: nothing fails here, and the link tests skip themselves if GTK then finds no
  // display.
  void SetUp() override {
    const char* display = g_getenv("DISPLAY");
    if (display && *display) return;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return;
    auto launcher = shell::adopt(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE));
    // The launcher now owns the write end and passes it to the child as fd 3, the number that
    // "-displayfd" names in the arguments below.
    g_subprocess_launcher_take_fd(launcher.get(), pipe_fds[1], 3);
    const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten", "tcp", nullptr};
    shell::GErrorPtr error;
    server_ = shell::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv, error.out()));
    // As long as this process holds a write end, a server that dies early causes no end of file,
    // and the loop below would sit out its timeout instead of stopping at once.
    launcher.reset();  // closes our copy of the write end
    std::string announced;
    pollfd ready{pipe_fds[0], POLLIN, 0};
    // The number may arrive in pieces, so chunks are gathered until the newline. End of file, a
    // read error or 15 seconds without data ends the wait; the limit holds for each poll, not for
    // the whole loop.
    while (server_ && announced.find('\n') == std::string::npos && ::poll(&ready, 1, 15000) > 0) {
      char chunk[16];
      const ssize_t got = ::read(pipe_fds[0], chunk, sizeof chunk);
      if (got <= 0) break;
      announced.append(chunk, static_cast<size_t>(got));
    }
    ::close(pipe_fds[0]);
    // Only a complete line counts: "99\n" becomes DISPLAY ":99", while "9" without its newline
    // could be half a number and is dropped. Environments are set up before the first test suite,
    // so gtk_init_check already sees the value.
    if (announced.find('\n') != std::string::npos)
      g_setenv("DISPLAY", (":" + announced.substr(0, announced.find('\n'))).c_str(), TRUE);
  }

  void TearDown() override {
    // Null when the display was there before or Xvfb could not be started. Otherwise the wait
    // after the signal makes sure that the server is gone before the test program ends.
    if (!server_) return;
    g_subprocess_send_signal(server_.get(), SIGTERM);
    g_subprocess_wait(server_.get(), nullptr, nullptr);
  }

 private:
  shell::GObjectPtr<GSubprocess> server_;
};

// Registers the environment during static initialization, before the tests run. googletest owns
// the object and deletes it, so nothing here may do so.
const testing::Environment* const kXServer = testing::AddGlobalTestEnvironment(new PrivateXServer);

// Stands in for the bridge: records every invoke.
constexpr const char* kFakeBridge = R"(
window.__calls = [];
window.__SHELL_INTERNALS__ = {
  invoke(cmd, args) { window.__calls.push({ cmd, args }); return Promise.resolve(null); },
};)";

// The delimiter "html" is needed: the page contains a parenthesis followed by a quote, as in
// void(0)", which would end a raw string without a delimiter. The ids are what ClickCase::element
// refers to.
constexpr const char* kPage = R"html(<!doctype html><html><body>
<a id="blank" href="https://example.com/x" target="_blank">x</a>
<a id="blank-upper" href="https://example.com/u" target="_BLANK">u</a>
<a id="plain" href="https://example.com/y">y</a>
<a id="named" href="http://example.com/n" target="other">n</a>
<a id="mail" href="mailto:a@example.com" target="_blank">m</a>
<a id="tel" href="tel:+123" target="_blank">t</a>
<a id="script" href="javascript:void(0)" target="_blank">s</a>
<a id="ftp" href="ftp://example.com/f" target="_blank">f</a>
<a id="relative" href="page.html" target="_blank">r</a>
<a id="nohref" target="_blank">-</a>
<a id="handled" href="https://example.com/h" target="_blank" onclick="event.preventDefault()">h</a>
<a id="nested" href="https://example.com/nested" target="_blank"><span><b id="deep">n</b></span></a>
<span id="text">not a link</span>
<script>
  // Added after the link script, so it runs after it: notes whether the
  // click was cancelled, then cancels it so that the test page stays.
  window.addEventListener("click", (event) => {
    window.__prevented = event.defaultPrevented;
    event.preventDefault();
  });
</script>
</body></html>)html";

// All cases share one web view whose page is loaded once for the suite. That works because the
// page cancels every click that reaches the window, so it never navigates away, and each case
// resets the recorded values before it clicks.
class LinkScript : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Unlike gtk_init, this returns false instead of ending the process when there is no display.
    // ready_ then stays false and each test is skipped.
    if (!gtk_init_check(nullptr, nullptr)) return;
    auto* manager = webkit_user_content_manager_new();
    // Injected at document start, so that the recording invoke is in place before the page's own
    // script runs and long before the first click.
    auto* bridge = webkit_user_script_new(kFakeBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, bridge);
    webkit_user_script_unref(bridge);
    shell::opener::install_link_script(manager);

    window_ = gtk_offscreen_window_new();
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(manager));
    // The view holds its own reference to the manager, so the one from its creation can go.
    g_object_unref(manager);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk_widget_show_all(window_);

    bool loaded = false;
    const gulong handler =
        g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                           if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                         }),
                         &loaded);
    webkit_web_view_load_html(view_, kPage, "file:///halvoren-test/index.html");
    halvoren::testing::drive_main_context([&] { return loaded; }, std::chrono::seconds(30));
    // The handler writes to a local variable, so it must be gone before this function returns; a
    // later load would otherwise write through a dangling pointer.
    g_signal_handler_disconnect(view_, handler);
    // A load that does not finish within the 30 seconds leaves this false, which skips the tests
    // instead of failing them.
    ready_ = loaded;
  }

  static void TearDownTestSuite() {
    // Destroying the window also destroys the view inside it, so view_ is only cleared. window_ is
    // null when GTK could not start.
    if (window_) gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
  }

  void SetUp() override {
    if (!ready_) GTEST_SKIP() << "no display or web view for the link script";
  }

  // Evaluates a script that answers a string.
  static std::string evaluate(const std::string& script) {
    // The answer comes through the main loop: the callback below fills in the text first and then
    // sets done, which ends the wait in drive_main_context.
    struct Slot {
      bool done = false;
      std::string text;
    } slot;
    webkit_web_view_evaluate_javascript(
        view_, script.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          auto* slot = static_cast<Slot*>(data);
          shell::GErrorPtr error;
          auto value =
              shell::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, error.out()));
          // A script that throws gives "error: ..." as its text. That is not valid JSON, so a
          // caller that parses the answer notices the failure and can print the reason.
          slot->text = value ? shell::take_string(jsc_value_to_string(value.get())) : "error: " + error.message();
          slot->done = true;
        },
        &slot);
    EXPECT_TRUE(halvoren::testing::drive_main_context([&] { return slot.done; })) << "no answer from the page";
    return slot.text;
  }

  static inline GtkWidget* window_ = nullptr;
  static inline WebKitWebView* view_ = nullptr;
  static inline bool ready_ = false;
  halvoren::testing::OwnMainContext main_context_;
};

struct ClickCase {
  // The id of an element in kPage; it is put into the script between single quotes.
  const char* element;
  // Numbered as in DOM mouse events: 0 is the main button, 1 the middle one and 2 the secondary
  // one.
  int button;
  const char* keys;    // any of "ctrl", "shift", "meta", "alt"
  const char* opened;  // the URL handed to open_url, or nothing
};

// googletest finds this by argument type and uses it to describe a failing case, for example
// "plain button 0 + ctrl".
void PrintTo(const ClickCase& c, std::ostream* os) {
  *os << c.element << " button " << c.button << (c.keys[0] ? " + " : "") << c.keys;
}

class LinkClick : public LinkScript, public testing::WithParamInterface<ClickCase> {};

TEST_P(LinkClick, GoesToTheOpenerOnlyWhenMeantForANewWindow) {
  const ClickCase& c = GetParam();
  const std::string keys = c.keys;
  // Looks for the key name anywhere in the list, so "ctrl shift" turns on both ctrlKey and
  // shiftKey. The result is the JavaScript literal that goes into the script.
  const auto held = [&](const char* key) { return keys.find(key) != std::string::npos ? "true" : "false"; };
  // Reset, click and report fit into one script because dispatchEvent runs all listeners before it
  // returns. A prevented value that is still null would mean that the click never reached the
  // window.
  const std::string script =
      std::string("(() => { window.__calls = []; window.__prevented = null;") +
      "const event = new MouseEvent('click', {bubbles: true, cancelable: true, button: " + std::to_string(c.button) +
      ", ctrlKey: " + held("ctrl") + ", shiftKey: " + held("shift") + ", metaKey: " + held("meta") +
      ", altKey: " + held("alt") + "});" + "document.getElementById('" + c.element + "').dispatchEvent(event);" +
      "return JSON.stringify({calls: window.__calls, prevented: window.__prevented}); })()";
  // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
  // object. The assertion then runs the script again to show its raw answer.
  const json outcome = json::parse(evaluate(script), nullptr, false);
  ASSERT_TRUE(outcome.is_object()) << evaluate(script);
  if (c.opened) {
    // Compares the whole list, so a second invoke or an extra argument fails too. The URL goes
    // into the JSON text unescaped, which means that table entries must not contain quotes or
    // backslashes.
    EXPECT_EQ(outcome["calls"], json::parse(R"([{"cmd": "plugin:opener|open_url", "args": {"url": ")" +
                                            std::string(c.opened) + R"("}}])"));
    EXPECT_EQ(outcome["prevented"], true) << "the web view must not follow the link as well";
  } else {
    EXPECT_EQ(outcome["calls"], json::array());
    // "handled" is the one element whose own onclick cancels the click, so it is prevented
    // although nothing was invoked. For the other clicks that are not taken, a true value here
    // would mean that the link script swallowed them.
    EXPECT_EQ(outcome["prevented"], std::string(c.element) == "handled") << "clicks it does not take stay untouched";
  }
}

// A bare main click is taken only for target "_blank", in either letter case. Ctrl or Shift also
// brings in "plain" and "named", while Meta or Alt rules a click out, even together with Ctrl.
// "deep" starts two levels inside its link, so the script has to look upwards from the clicked
// element.
INSTANTIATE_TEST_SUITE_P(
    Table, LinkClick,
    testing::Values(ClickCase{"blank", 0, "", "https://example.com/x"},
                    ClickCase{"blank-upper", 0, "", "https://example.com/u"},
                    ClickCase{"blank", 0, "ctrl shift", "https://example.com/x"}, ClickCase{"plain", 0, "", nullptr},
                    ClickCase{"plain", 0, "ctrl", "https://example.com/y"},
                    ClickCase{"plain", 0, "shift", "https://example.com/y"}, ClickCase{"named", 0, "", nullptr},
                    ClickCase{"named", 0, "ctrl", "http://example.com/n"}, ClickCase{"blank", 0, "meta", nullptr},
                    ClickCase{"blank", 0, "alt", nullptr}, ClickCase{"plain", 0, "ctrl alt", nullptr},
                    ClickCase{"blank", 1, "", nullptr}, ClickCase{"blank", 2, "", nullptr},
                    ClickCase{"mail", 0, "", "mailto:a@example.com"}, ClickCase{"tel", 0, "", "tel:+123"},
                    ClickCase{"script", 0, "", nullptr}, ClickCase{"ftp", 0, "", nullptr},
                    ClickCase{"relative", 0, "", nullptr}, ClickCase{"nohref", 0, "", nullptr},
                    ClickCase{"handled", 0, "", nullptr}, ClickCase{"deep", 0, "", "https://example.com/nested"},
                    ClickCase{"text", 0, "ctrl", nullptr}));

}  // namespace
