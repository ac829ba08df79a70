// The desktop tray as the program sees it: a recording
// org.kde.StatusNotifierWatcher (see status_notifier.py), and a tray
// host's reads of an item and its dbusmenu menu.
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

import { runChecked } from "./command.js";
import { ManagedProcess } from "./process.js";

const SCRIPT = fileURLToPath(new URL("./status_notifier.py", import.meta.url));

// Debian's python3 carries the GObject bindings (python3-gi).
const PYTHON = process.env.HALVOREN_E2E_PYTHON ?? (existsSync("/usr/bin/python3") ? "/usr/bin/python3" : "python3");

export interface TrayRecord {
  registrations: { service: string; sender: string }[];
  // Items whose owner left the bus.
  unregistrations: { service: string }[];
  // Every StatusNotifierItem and dbusmenu signal on the bus, oldest first.
  signals: { sender: string; path: string; interface: string; member: string; args: unknown[] }[];
}

export interface StatusNotifierWatcher {
  process: ManagedProcess;
  record(): TrayRecord;
}

export async function startStatusNotifierWatcher(
  env: NodeJS.ProcessEnv,
  file: string,
  logFile?: string,
): Promise<StatusNotifierWatcher> {
  const proc = ManagedProcess.start("status-notifier-watcher", PYTHON, [SCRIPT, "watch", file], { env, logFile });
  await proc.waitForOutput(/^ready$/m, 15_000, "stdout");
  return {
    process: proc,
    record() {
      return JSON.parse(readFileSync(file, "utf8")) as TrayRecord;
    },
  };
}

export interface MenuNode {
  id: number;
  properties: Record<string, unknown>;
  children: MenuNode[];
}

// [width, height, {base64: ARGB32 bytes in network order}]
export type Pixmap = [number, number, { base64: string }];

export interface TrayProbe {
  service: string;
  path: string;
  item: Record<string, unknown> & {
    Title: string;
    ToolTip: [string, Pixmap[], string, string];
    IconPixmap: Pixmap[];
    ItemIsMenu: boolean;
    Menu: string;
  };
  menu: { path: string; properties: Record<string, unknown>; revision: number; layout: MenuNode };
}

// Reads the item as a tray host would: its properties, then its menu.
export async function probeTrayItem(env: NodeJS.ProcessEnv, service: string): Promise<TrayProbe> {
  return JSON.parse(await runChecked(PYTHON, [SCRIPT, "probe", service], env)) as TrayProbe;
}

// Picks a menu entry, as a tray host does when the user clicks it.
export async function sendMenuEvent(
  env: NodeJS.ProcessEnv,
  service: string,
  menuPath: string,
  itemId: number,
  event = "clicked",
): Promise<void> {
  await runChecked(PYTHON, [SCRIPT, "event", service, menuPath, String(itemId), event], env);
}

// The alpha channel of a pixmap, row by row.
export function pixmapAlpha(pixmap: Pixmap): { width: number; height: number; alpha: number[] } {
  const [width, height, { base64 }] = pixmap;
  const argb = Buffer.from(base64, "base64");
  const alpha: number[] = [];
  for (let i = 0; i < argb.length; i += 4) alpha.push(argb[i]);
  return { width, height, alpha };
}
