// Installed at document start in the top frame of every shell window.
// The page reaches native code only through this object.
(() => {
  "use strict";
  if (location.protocol !== "shell:" || location.host !== "localhost") return;
  const port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shell;
  if (!port || window.__SHELL_INTERNALS__) return;

  const label = __SHELL_WINDOW_LABEL__;
  const listeners = new Map(); // event name -> Set of handlers

  function invoke(cmd, args) {
    let body;
    try {
      body = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject("arguments of " + cmd + " are not JSON: " + error);
    }
    return port.postMessage(body).then(
      (raw) => {
        const answer = JSON.parse(raw);
        if (answer.ok) return answer.value;
        throw answer.error;
      },
      (error) => {
        throw typeof error === "string" ? error : String((error && error.message) || error);
      },
    );
  }

  function listen(event, handler) {
    const name = String(event);
    let set = listeners.get(name);
    if (!set) listeners.set(name, (set = new Set()));
    const entry = (payload) => handler(payload);
    set.add(entry);
    return Promise.resolve(() => {
      set.delete(entry);
      if (set.size === 0) listeners.delete(name);
    });
  }

  // Called by native code with an event name and its JSON payload.
  function emit(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of Array.from(set)) {
      try {
        handler(payload);
      } catch (error) {
        console.error("[shell] listener of " + event + " failed:", error);
      }
    }
  }

  Object.defineProperty(window, "__SHELL_INTERNALS__", {
    value: Object.freeze({
      invoke,
      listen,
      metadata: Object.freeze({ currentWindow: Object.freeze({ label }) }),
      __emit: emit,
    }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
