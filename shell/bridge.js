// Installed at document start in the top frame of every shell window.
// The page reaches native code only through this object.
(() => {
  "use strict";
  if (location.protocol !== "shell:" || location.host !== "localhost") return;
  const port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shell;
  if (!port || window.__SHELL_INTERNALS__) return;

  // The shell writes the window label in here before injecting the script.
  // eslint-disable-next-line no-undef
  const label = __SHELL_WINDOW_LABEL__;
  // Where the media player reaches local files: the shell's loopback
  // endpoint, with this run's secret ("" when it is not running).
  // eslint-disable-next-line no-undef
  const localFileBase = __SHELL_LOCAL_FILE_BASE__;
  const listeners = new Map(); // event name -> Set of handlers

  function settle(answer) {
    if (answer.ok) return answer.value;
    throw answer.error;
  }

  function invoke(cmd, args) {
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject("arguments of " + cmd + " are not JSON: " + error);
    }
    return port.postMessage(message).then(
      (raw) => settle(JSON.parse(raw)),
      (error) => {
        throw typeof error === "string" ? error : String((error && error.message) || error);
      },
    );
  }

  // For commands that take or answer raw bytes (file contents, HTTP bodies):
  // the bytes travel as the body of a request to the shell's IPC scheme, so
  // they are never turned into JSON arrays of numbers. Resolves with an
  // ArrayBuffer when the command answers bytes, else with its JSON value.
  async function request(cmd, args, bytes) {
    let message;
    try {
      message = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (error) {
      throw "arguments of " + cmd + " are not JSON: " + error;
    }
    let body = bytes === undefined || bytes === null ? new Uint8Array(0) : bytes;
    // The web process ends when a Blob is the body of a request to a custom
    // scheme: its bytes are read here and sent instead.
    if (body instanceof Blob) {
      try {
        body = await body.arrayBuffer();
      } catch (error) {
        throw "the bytes for " + cmd + " could not be read: " + ((error && error.message) || error);
      }
    }
    try {
      return await fetch("shell-ipc://localhost/?m=" + encodeURIComponent(message), {
        method: "POST",
        body,
        cache: "no-store",
      });
    } catch (error) {
      throw "the shell did not answer " + cmd + ": " + ((error && error.message) || error);
    }
  }

  const isJson = (response) => (response.headers.get("content-type") || "").startsWith("application/json");

  async function invokeBytes(cmd, args, bytes) {
    const response = await request(cmd, args, bytes);
    if (isJson(response)) return settle(await response.json());
    return response.arrayBuffer();
  }

  // For commands that answer live data (a camera's frames): resolves with
  // the response body as it comes; cancelling its reader ends it.
  async function invokeStream(cmd, args) {
    const response = await request(cmd, args);
    if (isJson(response)) {
      settle(await response.json());
      throw cmd + " answered no stream";
    }
    return response.body;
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
      invokeBytes,
      invokeStream,
      listen,
      metadata: Object.freeze({ currentWindow: Object.freeze({ label }), localFileBase }),
      __emit: emit,
    }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
