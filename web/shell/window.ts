// The shell's windows as the page sees them. Every command names its
// window by label; the shell acts on the calling window when none is given.
import {
  currentWindowLabel,
  expectBoolean,
  expectNumber,
  expectString,
  expectStringList,
  invoke,
  isRecord,
  run,
  unexpectedAnswer,
} from "./core";

/** Sizes and positions are in device pixels. */
export interface PhysicalSize {
  width: number;
  height: number;
}

export interface PhysicalPosition {
  x: number;
  y: number;
}

export interface Monitor {
  name: string | null;
  size: PhysicalSize;
  position: PhysicalPosition;
  scaleFactor: number;
}

export type Theme = "light" | "dark";

function numberField(cmd: string, answer: unknown, field: string): number {
  if (isRecord(answer) && typeof answer[field] === "number") return answer[field];
  return unexpectedAnswer(cmd, answer, `an object with the number ${field}`);
}

function toSize(cmd: string, answer: unknown): PhysicalSize {
  return { width: numberField(cmd, answer, "width"), height: numberField(cmd, answer, "height") };
}

function toPosition(cmd: string, answer: unknown): PhysicalPosition {
  return { x: numberField(cmd, answer, "x"), y: numberField(cmd, answer, "y") };
}

function toMonitor(cmd: string, answer: unknown): Monitor | null {
  if (answer === null) return null;
  if (!isRecord(answer)) return unexpectedAnswer(cmd, answer, "a monitor or null");
  const name = answer.name;
  return {
    name: typeof name === "string" ? name : null,
    size: toSize(cmd, answer.size),
    position: toPosition(cmd, answer.position),
    scaleFactor: numberField(cmd, answer, "scaleFactor"),
  };
}

function toTheme(cmd: string, answer: unknown): Theme {
  return answer === "light" || answer === "dark" ? answer : unexpectedAnswer(cmd, answer, '"light" or "dark"');
}

/** A shell window, named by its label. Creating one is WebviewWindow's job. */
export class ShellWindow {
  constructor(readonly label: string) {}

  private command(name: string, extra?: Record<string, unknown>): [string, Record<string, unknown>] {
    return [`plugin:window|${name}`, { ...extra, label: this.label }];
  }

  private async ask(name: string): Promise<{ cmd: string; answer: unknown }> {
    const [cmd, args] = this.command(name);
    return { cmd, answer: await invoke(cmd, args) };
  }

  private async flag(name: string): Promise<boolean> {
    const { cmd, answer } = await this.ask(name);
    return expectBoolean(cmd, answer);
  }

  private act(name: string, extra?: Record<string, unknown>): Promise<void> {
    return run(...this.command(name, extra));
  }

  show(): Promise<void> {
    return this.act("show");
  }
  hide(): Promise<void> {
    return this.act("hide");
  }
  /** Asks the window to close, as its close button does. */
  close(): Promise<void> {
    return this.act("close");
  }
  /** Closes the window without asking. */
  destroy(): Promise<void> {
    return this.act("destroy");
  }
  setFocus(): Promise<void> {
    return this.act("set_focus");
  }
  unminimize(): Promise<void> {
    return this.act("unminimize");
  }
  toggleMaximize(): Promise<void> {
    return this.act("internal_toggle_maximize");
  }
  setTitle(title: string): Promise<void> {
    return this.act("set_title", { value: title });
  }

  async title(): Promise<string> {
    const { cmd, answer } = await this.ask("title");
    return expectString(cmd, answer);
  }

  isVisible(): Promise<boolean> {
    return this.flag("is_visible");
  }
  isFocused(): Promise<boolean> {
    return this.flag("is_focused");
  }
  isMinimized(): Promise<boolean> {
    return this.flag("is_minimized");
  }
  isMaximized(): Promise<boolean> {
    return this.flag("is_maximized");
  }
  isFullscreen(): Promise<boolean> {
    return this.flag("is_fullscreen");
  }
  isDecorated(): Promise<boolean> {
    return this.flag("is_decorated");
  }
  isResizable(): Promise<boolean> {
    return this.flag("is_resizable");
  }
  isClosable(): Promise<boolean> {
    return this.flag("is_closable");
  }
  isMaximizable(): Promise<boolean> {
    return this.flag("is_maximizable");
  }
  isMinimizable(): Promise<boolean> {
    return this.flag("is_minimizable");
  }
  isAlwaysOnTop(): Promise<boolean> {
    return this.flag("is_always_on_top");
  }
  isEnabled(): Promise<boolean> {
    return this.flag("is_enabled");
  }

  async scaleFactor(): Promise<number> {
    const { cmd, answer } = await this.ask("scale_factor");
    return expectNumber(cmd, answer);
  }

  async innerSize(): Promise<PhysicalSize> {
    const { cmd, answer } = await this.ask("inner_size");
    return toSize(cmd, answer);
  }
  async outerSize(): Promise<PhysicalSize> {
    const { cmd, answer } = await this.ask("outer_size");
    return toSize(cmd, answer);
  }
  async innerPosition(): Promise<PhysicalPosition> {
    const { cmd, answer } = await this.ask("inner_position");
    return toPosition(cmd, answer);
  }
  async outerPosition(): Promise<PhysicalPosition> {
    const { cmd, answer } = await this.ask("outer_position");
    return toPosition(cmd, answer);
  }

  async theme(): Promise<Theme> {
    const { cmd, answer } = await this.ask("theme");
    return toTheme(cmd, answer);
  }
}

/** The window this page runs in. */
export function getCurrentWindow(): ShellWindow {
  return new ShellWindow(currentWindowLabel());
}

/** Every open shell window. */
export async function getAllWindows(): Promise<ShellWindow[]> {
  const cmd = "plugin:window|get_all_windows";
  return expectStringList(cmd, await invoke(cmd)).map((label) => new ShellWindow(label));
}

export async function currentMonitor(): Promise<Monitor | null> {
  const cmd = "plugin:window|current_monitor";
  return toMonitor(cmd, await invoke(cmd));
}

export async function primaryMonitor(): Promise<Monitor | null> {
  const cmd = "plugin:window|primary_monitor";
  return toMonitor(cmd, await invoke(cmd));
}

export async function availableMonitors(): Promise<Monitor[]> {
  const cmd = "plugin:window|available_monitors";
  const answer = await invoke(cmd);
  if (!Array.isArray(answer)) return unexpectedAnswer(cmd, answer, "a list of monitors");
  const list: readonly unknown[] = answer;
  return list.map((item) => toMonitor(cmd, item)).filter((monitor) => monitor !== null);
}

export async function monitorFromPoint(x: number, y: number): Promise<Monitor | null> {
  const cmd = "plugin:window|monitor_from_point";
  return toMonitor(cmd, await invoke(cmd, { x, y }));
}

export async function cursorPosition(): Promise<PhysicalPosition> {
  const cmd = "plugin:window|cursor_position";
  return toPosition(cmd, await invoke(cmd));
}
