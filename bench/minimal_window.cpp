// The floor for the start-up benchmark: the least a WebKitGTK program needs
// to do what the shell does at start-up. One 1000 x 700 window, a page and
// its module script served from a custom scheme registered secure and
// CORS-enabled, and a script message handler with reply that the page calls
// once it runs. It paints with the same painter as the program
// (shell/paint_mode.h). The first message prints "first-bridge-call" to stderr,
// like the program does with HALVOREN_STARTUP_TRACE=1.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string_view>

#include "shell/gobject_ptr.h"
#include "shell/paint_mode.h"

namespace {

using shell::adopt;
using shell::GObjectPtr;

constexpr const char* kScheme = "bench";
constexpr const char* kHandler = "bench";

constexpr std::string_view kIndex =
    "<!doctype html>\n"
    "<html lang=\"en\"><head><meta charset=\"UTF-8\"><title>minimal</title>"
    "<script type=\"module\" crossorigin src=\"/main.js\"></script></head>"
    "<body><div id=\"root\"></div></body></html>\n";

constexpr std::string_view kScript =
    "const answer = await window.webkit.messageHandlers.bench.postMessage(JSON.stringify({ cmd: \"ping\" }));\n"
    "document.getElementById(\"root\").textContent = answer;\n";

struct State {
  bool traced = false;
};

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  std::string_view body;
  const char* type = nullptr;
  if (path == "/" || path == "/index.html") {
    body = kIndex;
    type = "text/html";
  } else if (path == "/main.js") {
    body = kScript;
    type = "text/javascript";
  } else {
    std::unique_ptr<GError, shell::GErrorFree> error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // The page texts are static, so the stream can borrow them.
  auto stream = adopt(g_memory_input_stream_new_from_data(body.data(), static_cast<gssize>(body.size()), nullptr));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(body.size()), type);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* state = static_cast<State*>(data);
  if (!state->traced) {
    state->traced = true;
    std::fputs("first-bridge-call\n", stderr);
    std::fflush(stderr);
  }
  auto answer = adopt(jsc_value_new_string(jsc_value_get_context(message), "pong"));
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  // The same painter as the program, so that the two are compared fairly.
  shell::prefer_cpu_painting_without_gpu();
  gtk_init(&argc, &argv);
  State state;

  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  auto manager = adopt(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), kHandler, nullptr);
  g_signal_connect(manager.get(), "script-message-with-reply-received::bench", G_CALLBACK(on_message), &state);

  // The window owns the view and the view its own reference to the manager.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "minimal");
  gtk_window_set_default_size(GTK_WINDOW(window), 1000, 700);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  auto settings = adopt(webkit_settings_new());
  if (shell::paints_on_cpu()) webkit_settings_set_enable_2d_canvas_acceleration(settings.get(), FALSE);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            manager.get(), "settings", settings.get(), nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://localhost/index.html");
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
