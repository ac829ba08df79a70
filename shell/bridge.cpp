/*
 * Connects a window's page to the application's command dispatcher through a WebKit script message
 * handler. attach_bridge() injects the page script and registers the handler; on_message() then
 * checks the page's origin, parses the message and dispatches it with a responder. The responder
 * holds the WebKit reply and the JavaScript context, so a command may answer after on_message()
 * has returned. answer() turns the outcome into a JSON envelope. An optional start-up trace,
 * switched on by environment variables, reports the first call and the first paint message on
 * stderr.
 */
#include "shell/bridge.h"

#include <jsc/jsc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/application.h"
#include "shell/bridge_message.h"
#include "shell/gobject_ptr.h"
#include "shell/heap_trim.h"
#include "shell/page_protocol.h"
#include "shell/window.h"
#include "shell_scripts.h"

namespace shell {
namespace {

// The part after "::" in the signal name that attach_bridge() connects must equal this name, or
// messages would not reach on_message().
constexpr const char* kHandlerName = "shell";

// The user data of the message signal. Both pointers are borrowed, so the application and the
// window must outlive the connection.
struct BridgeSlot {
  Application* app;
  Window* window;
};

// Holds the pending WebKit reply until the command answers.
struct PendingReply {
  // Owns one reference, taken in the constructor and dropped in the destructor. Copying is deleted
  // because a copy would drop the same reference twice; share the object through a shared_ptr.
  WebKitScriptMessageReply* reply;
  explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
};

// `request_size`: the length of the message this answers, whose parsed
// arguments are freed by now.
void answer(WebKitScriptMessageReply* reply, JSCContext* js, Answer outcome, std::size_t request_size) {
  // This channel carries JSON text, so outcomes holding bytes or a stream are replaced by an error
  // that names the call to use.
  if (outcome.ok && outcome.bytes) outcome = Answer::failure("this command answers bytes: call it with invokeBytes");
  if (outcome.ok && outcome.stream)
    outcome = Answer::failure("this command answers a stream: call it with invokeStream");
  nlohmann::json envelope = outcome.ok ? nlohmann::json{{"ok", true}, {"value", outcome.value}}
                                       : nlohmann::json{{"ok", false}, {"error", outcome.error}};
  const std::string text = envelope.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto value = adopt(jsc_value_new_string(js, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
  // The larger of the two sizes counts: a 5 MB request with a 20-byte answer still reports 5 MB.
  trim_heap_soon(std::max(request_size, text.size()));
}

void trace_first_call() {
  static bool traced = false;
  if (traced) return;
  // Set before the environment is read, so later calls return without looking the variable up
  // again.
  traced = true;
  if (std::getenv("HALVOREN_STARTUP_TRACE")) {
    std::fputs("first-bridge-call\n", stderr);
    std::fflush(stderr);
  }
}

// Must equal the detail in the signal name connected in attach_startup_trace().
constexpr const char* kTraceHandlerName = "shellStartupTrace";

// The selector the start-up trace waits for, when the benchmark asked for one.
const char* traced_selector() {
  const char* selector = std::getenv("HALVOREN_STARTUP_TRACE_PAINTED");
  return std::getenv("HALVOREN_STARTUP_TRACE") && selector && *selector ? selector : nullptr;
}

void on_trace_message(WebKitUserContentManager*, gpointer, gpointer) {
  // One flag for the whole process: with several windows, the first message prints and the others
  // are ignored.
  static bool traced = false;
  if (traced) return;
  traced = true;
  std::fputs("painted\n", stderr);
  std::fflush(stderr);
}

void attach_startup_trace(WebKitUserContentManager* manager, const char* selector) {
  std::string source(scripts::startup_trace);
  const std::string placeholder = "__SHELL_TRACE_SELECTOR__";
  const auto at = source.find(placeholder);
  // Dumped as JSON, the selector becomes a quoted and escaped ASCII literal, so quotes or
  // backslashes in it cannot break the script.
  if (at != std::string::npos) source.replace(at, placeholder.size(), nlohmann::json(selector).dump(-1, ' ', true));
  const GBoxedPtr<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
  webkit_user_content_manager_register_script_message_handler(manager, kTraceHandlerName);
  g_signal_connect(manager, "script-message-received::shellStartupTrace", G_CALLBACK(on_trace_message), nullptr);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* slot = static_cast<BridgeSlot*>(data);
  trace_first_call();
  JSCContext* js = jsc_value_get_context(message);
  // WebKit's reply is only borrowed during this callback; the extra reference keeps it usable for
  // a command that answers later.
  auto pending = std::make_shared<PendingReply>(reply);
  auto js_ref = retain(js);

  // The origin and label come from the web view, never from the message.
  const char* uri = webkit_web_view_get_uri(slot->window->web_view());
  CallContext ctx;
  ctx.app = slot->app;
  ctx.window = slot->window;
  ctx.window_label = slot->window->label();
  ctx.origin = origin_of(uri ? uri : "");

  // Shared because the responder is built before the message is read. It stays 0 for refusals made
  // before that point and holds the text length afterwards.
  auto request_size = std::make_shared<std::size_t>(0);
  Reply responder([pending, request_size, js_ref = std::shared_ptr<JSCContext>(js_ref.release(), GObjectUnref())](
                      Answer outcome) { answer(pending->reply, js_ref.get(), std::move(outcome), *request_size); });

  // Tested before the message text is read, so a page of another origin gets an error and reaches
  // no command.
  if (ctx.origin != kOrigin) {
    responder.err("the bridge is not available to " + ctx.origin);
    return TRUE;
  }
  JSCValue* text = message;
  if (!text || !jsc_value_is_string(text)) {
    responder.err("malformed bridge message");
    return TRUE;
  }
  const std::string raw = take_string(jsc_value_to_string(text));
  *request_size = raw.size();
  std::string error;
  auto parsed = parse_bridge_message(raw, error);
  if (!parsed) {
    responder.err(error);
    return TRUE;
  }
  // From here the responder belongs to the dispatcher. TRUE tells WebKit that the reply is
  // handled, even if the answer is still to come.
  slot->app->dispatch(parsed->cmd, parsed->args, std::move(ctx), std::move(responder));
  return TRUE;
}

}  // namespace

std::string bridge_script(const std::string& window_label, const std::string& local_file_base) {
  std::string script(scripts::bridge);
  // Replaces the first occurrence with a JSON literal, quotes included: main becomes "main" and an
  // empty base becomes "". A placeholder that is absent is skipped.
  const auto fill = [&script](const std::string& placeholder, const std::string& value) {
    const auto at = script.find(placeholder);
    if (at != std::string::npos) script.replace(at, placeholder.size(), nlohmann::json(value).dump(-1, ' ', true));
  };
  fill("__SHELL_WINDOW_LABEL__", window_label);
  fill("__SHELL_LOCAL_FILE_BASE__", local_file_base);
  return script;
}

void attach_bridge(Application& app, Window& window, WebKitUserContentManager* manager) {
  // The label and base URL are fixed into the script here, so the local file endpoint has to be
  // started before the window is attached; a later start would not reach this page.
  const std::string source = bridge_script(window.label(), app.local_file_base());
  const GBoxedPtr<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  // Injected at document start, so the bridge exists before the page's own scripts run, and in the
  // top frame only.
  webkit_user_content_manager_add_script(manager, script.get());

  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
  // Ownership passes to the signal connection, whose destroy callback below frees the slot when
  // the handler is disconnected or the manager goes away.
  auto* slot = std::make_unique<BridgeSlot>(BridgeSlot{&app, &window}).release();
  g_signal_connect_data(
      manager, "script-message-with-reply-received::shell", G_CALLBACK(on_message), slot,
      [](gpointer p, GClosure*) { std::unique_ptr<BridgeSlot>(static_cast<BridgeSlot*>(p)); },
      static_cast<GConnectFlags>(0));
  if (const char* selector = traced_selector()) attach_startup_trace(manager, selector);
}

}  // namespace shell
