// Events between the shell and the page, and between windows. The bridge
// keeps the handlers in the page; the shell only carries emitted events to
// the windows they are meant for.
import { invoke, shellFailure } from "./core";
import { shellInternals } from "./internals";

/** One delivered event: its name and what the sender attached. */
export interface ShellEvent<T> {
  event: string;
  payload: T;
}

export type EventCallback<T> = (event: ShellEvent<T>) => void;

/** Stops a subscription; calling it again does nothing. */
export type UnlistenFn = () => void;

/**
 * Calls `handler` for every `event` delivered to this window until the
 * returned function is called. The payload is what the sender emitted; its
 * type is the caller's word for it.
 */
export async function listen<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  const bridge = shellInternals();
  if (bridge === undefined) return shellFailure(`listen ${event}: the page is not running inside the desktop shell`);
  let live = true;
  const stop = await bridge.listen(event, (payload) => {
    // The sender decides what travels with its events.
    if (live) handler({ event, payload: payload as T });
  });
  return () => {
    if (!live) return;
    live = false;
    stop();
  };
}

/** Like listen, for the first delivery only. */
export async function once<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  let fired = false;
  let stopEarly: UnlistenFn = () => {};
  const unlisten = await listen<T>(event, (delivered) => {
    if (fired) return;
    fired = true;
    stopEarly();
    handler(delivered);
  });
  stopEarly = unlisten;
  // Delivered while the subscription was still being made.
  if (fired) unlisten();
  return () => {
    fired = true;
    unlisten();
  };
}

/** Sends `event` to every window, this one included. The payload must be JSON. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit", { event, payload });
}

/** Sends `event` to the window labelled `target` only. */
export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invoke("plugin:event|emit_to", { target, event, payload });
}
