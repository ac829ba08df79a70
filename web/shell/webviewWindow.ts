// Further windows of the program (gallery, full text): creating them,
// finding them by label, closing them, and the native drag-and-drop events
// of the window this page runs in. Loaded on first use only.
import { currentWindowLabel, invoke, isRecord, isStringList, shellFailure, unexpectedAnswer } from "./core";
import { listen, type EventCallback, type UnlistenFn } from "./event";
import { ShellWindow, type PhysicalPosition } from "./window";

/** How a new window looks; sizes in logical pixels. Omitted: the shell's default. */
export interface WebviewWindowOptions {
  /** Page of the program to show, relative to its origin ("index.html#gallery"). */
  url?: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  maxWidth?: number;
  maxHeight?: number;
  x?: number;
  y?: number;
  center?: boolean;
  resizable?: boolean;
  maximized?: boolean;
  /** False: no system frame. */
  decorations?: boolean;
  transparent?: boolean;
  focus?: boolean;
  visible?: boolean;
}

export interface WindowCreated {
  label: string;
}

export interface WindowCreationError {
  label: string;
  error: string;
}

export interface WindowDestroyed {
  label: string;
}

/** What a window reports about itself, by event name. */
export interface WebviewWindowEvents {
  "shell://created": WindowCreated;
  "shell://error": WindowCreationError;
  "shell://destroyed": WindowDestroyed;
}

export type WebviewWindowEvent = keyof WebviewWindowEvents;

/** One native drag-and-drop event over the window, as one stream. */
export interface DragDropEvent {
  type: "enter" | "over" | "drop" | "leave";
  /** The dragged files' paths ("enter" and "drop"); empty otherwise. */
  paths: string[];
  /** Where the pointer is, when the shell says. */
  position: PhysicalPosition | null;
}

const DRAG_EVENTS = {
  "shell://drag-enter": "enter",
  "shell://drag-over": "over",
  "shell://drag-drop": "drop",
  "shell://drag-leave": "leave",
} as const satisfies Record<string, DragDropEvent["type"]>;

type CreationOutcome = { ok: true } | { ok: false; error: string };

function dragDropEvent(type: DragDropEvent["type"], payload: unknown): DragDropEvent {
  const paths = isRecord(payload) && isStringList(payload.paths) ? payload.paths : [];
  const at = isRecord(payload) ? payload.position : undefined;
  const position = isRecord(at) && typeof at.x === "number" && typeof at.y === "number" ? { x: at.x, y: at.y } : null;
  return { type, paths, position };
}

function labelOf(payload: unknown): string | undefined {
  return isRecord(payload) && typeof payload.label === "string" ? payload.label : undefined;
}

export class WebviewWindow extends ShellWindow {
  /** The creation this page started, or null for a window found or current. */
  private readonly creation: Promise<CreationOutcome> | null;
  private failed = false;

  private constructor(label: string, creation: Promise<CreationOutcome> | null) {
    super(label);
    this.creation = creation;
    void creation?.then((outcome) => {
      this.failed = !outcome.ok;
    });
  }

  /**
   * Starts creating the window and answers at once; "shell://created" or
   * "shell://error" on the returned object tells how it went.
   */
  static create(label: string, options: WebviewWindowOptions = {}): WebviewWindow {
    const creation = invoke("plugin:webview|create_webview_window", { options: { ...options, label } }).then(
      (): CreationOutcome => ({ ok: true }),
      (error: unknown): CreationOutcome => ({ ok: false, error: String(error) }),
    );
    return new WebviewWindow(label, creation);
  }

  /** The window this page runs in. */
  static getCurrent(): WebviewWindow {
    return new WebviewWindow(currentWindowLabel(), null);
  }

  static async getAll(): Promise<WebviewWindow[]> {
    const cmd = "plugin:webview|get_all_webviews";
    const answer = await invoke(cmd);
    if (!Array.isArray(answer)) return unexpectedAnswer(cmd, answer, "a list of web views");
    const list: readonly unknown[] = answer;
    return list.map((item) => {
      const label = labelOf(item);
      return label === undefined
        ? unexpectedAnswer(cmd, answer, "web views with labels")
        : new WebviewWindow(label, null);
    });
  }

  static async getByLabel(label: string): Promise<WebviewWindow | null> {
    return (await WebviewWindow.getAll()).find((window) => window.label === label) ?? null;
  }

  /** Calls `handler` whenever the window reports `event`. */
  async listen<E extends WebviewWindowEvent>(
    event: E,
    handler: EventCallback<WebviewWindowEvents[E]>,
  ): Promise<UnlistenFn> {
    return this.subscribe(event, handler, false);
  }

  /** Like listen, for the first report only. */
  async once<E extends WebviewWindowEvent>(
    event: E,
    handler: EventCallback<WebviewWindowEvents[E]>,
  ): Promise<UnlistenFn> {
    return this.subscribe(event, handler, true);
  }

  private async subscribe<E extends WebviewWindowEvent>(
    event: E,
    handler: EventCallback<WebviewWindowEvents[E]>,
    onlyOnce: boolean,
  ): Promise<UnlistenFn> {
    let live = true;
    // Each branch below hands over the payload that belongs to `event`.
    const deliver = (payload: WebviewWindowEvents[WebviewWindowEvent]) => {
      if (!live) return;
      if (onlyOnce) stop();
      handler({ event, payload: payload as WebviewWindowEvents[E] });
    };
    let unlisten: UnlistenFn = () => {};
    const stop = () => {
      live = false;
      unlisten();
    };

    if (event === "shell://destroyed") {
      unlisten = await listen(event, ({ payload }) => {
        // A window whose creation failed never existed; the label may be
        // another window's.
        if (this.failed || labelOf(payload) !== this.label) return;
        deliver({ label: this.label });
      });
      if (!live) unlisten();
    } else if (this.creation !== null) {
      // The creating call's own answer says how it went: it is the one
      // report that belongs to this window and no other of the same label.
      void this.creation.then((outcome) => {
        if (event === "shell://created" && outcome.ok) {
          deliver({ label: this.label });
        } else if (event === "shell://error" && !outcome.ok) {
          deliver({ label: this.label, error: outcome.error });
        }
      });
    }
    return stop;
  }

  /**
   * The native drag-and-drop events over this page's own window ("enter",
   * "over", "drop", "leave"), delivered as one stream.
   */
  async onDragDropEvent(handler: EventCallback<DragDropEvent>): Promise<UnlistenFn> {
    if (this.label !== currentWindowLabel()) {
      return shellFailure(`drag-and-drop events of window ${this.label} reach only that window's page`);
    }
    const stops: UnlistenFn[] = [];
    const stopAll = () => {
      for (const stop of stops.splice(0)) stop();
    };
    try {
      for (const [name, type] of Object.entries(DRAG_EVENTS)) {
        stops.push(
          await listen(name, ({ payload }) => handler({ event: name, payload: dragDropEvent(type, payload) })),
        );
      }
    } catch (error) {
      stopAll();
      throw error;
    }
    return stopAll;
  }
}

/** The window this page runs in. */
export function getCurrentWebviewWindow(): WebviewWindow {
  return WebviewWindow.getCurrent();
}
