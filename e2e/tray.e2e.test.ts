// The program in the desktop's tray: its StatusNotifierItem as a tray host
// reads it, the two-item menu, the main window that hides instead of
// closing, the unread badge, the menu texts the page sets, the restart that
// shows the window, and the first-run autostart entry.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { invoke, waitForBridge } from "./harness/bridge.js";
import type { ManagedProcess } from "./harness/process.js";
import { APP_IDENTIFIER, programBinary } from "./harness/program.js";
import {
  pixmapAlpha,
  probeTrayItem,
  sendMenuEvent,
  startStatusNotifierWatcher,
  type MenuNode,
  type StatusNotifierWatcher,
  type TrayProbe,
} from "./harness/tray.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { requestClose } from "./harness/wm.js";
import { findWindows, mappedWindows } from "./harness/x11.js";

const session = useTestSession();

const TITLE = "^Halvoren$";
const SIZE = 44;

// Stopped before the session (hooks run last-registered first), so the
// session's sweep never finds it.
let watcher: StatusNotifierWatcher | null = null;
afterAll(async () => {
  await watcher?.process.stop();
});

function theWatcher(): StatusNotifierWatcher {
  if (!watcher) throw new Error("no status notifier watcher is running");
  return watcher;
}

// The item's bus name, as the program registered it with the watcher.
async function registeredItem(pid: number): Promise<string> {
  const service = `org.kde.StatusNotifierItem-${pid}-1`;
  await waitFor(
    () =>
      theWatcher()
        .record()
        .registrations.some((r) => r.service === service),
    {
      timeoutMs: 15_000,
      what: `${service} to register with the watcher`,
      detail: () => JSON.stringify(theWatcher().record().registrations),
    },
  );
  return service;
}

function menuItems(probe: TrayProbe): MenuNode[] {
  return probe.menu.layout.children;
}

function labels(probe: TrayProbe): unknown[] {
  return menuItems(probe).map((item) => item.properties.label);
}

// The dbusmenu id of the entry that shows `label`.
function entry(probe: TrayProbe, label: string): number {
  const found = menuItems(probe).find((item) => item.properties.label === label);
  if (!found) throw new Error(`no menu entry "${label}" in ${JSON.stringify(labels(probe))}`);
  return found.id;
}

// Alpha of the icon's pixel (x, y): (36, 3) lies in the unread dot only,
// (22, 18) in the bubble's body.
function iconAlpha(probe: TrayProbe, x: number, y: number): number {
  const { width, alpha } = pixmapAlpha(probe.item.IconPixmap[0]);
  return alpha[y * width + x];
}

async function mappedCount(): Promise<number> {
  return (await mappedWindows(session().env, TITLE)).length;
}

async function waitForMapped(count: number): Promise<void> {
  let seen: number | string = -1;
  await waitFor(
    async () => {
      // A window can vanish between the search and the look at it (a
      // restart destroys the old process's windows): look again.
      seen = await mappedCount().catch((error: unknown) => String(error));
      return seen === count;
    },
    { timeoutMs: 15_000, what: `${count} mapped window(s) titled Halvoren`, detail: () => `saw ${seen}` },
  );
}

describe("started with --hidden", () => {
  let program: ManagedProcess;
  let service: string;
  let probe: TrayProbe;

  beforeAll(async () => {
    const s = session();
    program = s.startProgram(["--hidden"]);
    // The shell creates the window (unmapped) just before the setup step.
    await waitFor(
      async () => {
        if (!program.running()) throw new Error(`the program ended: ${program.describeExit()}\n${program.tail()}`);
        return (await findWindows(s.env, TITLE)).length > 0;
      },
      { timeoutMs: 30_000, what: "the program's main window to exist" },
    );
  });

  afterAll(async () => {
    if (program) await program.stop();
    await session().waitForNoProgram();
  });

  it("runs without any tray host and maps no window", async () => {
    // Give a failing setup or a late show every chance to happen.
    await sleep(1500);
    expect(program.running(), `the program ended: ${program.describeExit()}\n${program.tail()}`).toBe(true);
    expect(program.stderr).not.toContain("Failed to setup app");
    expect(await mappedCount()).toBe(0);
  });

  it("registers its icon when a watcher appears: titled Halvoren, the plain bubble, a menu of two entries", async () => {
    const s = session();
    watcher = await startStatusNotifierWatcher(s.env, join(s.home.work, "tray.json"), s.log);
    service = await registeredItem(program.pid);
    probe = await probeTrayItem(s.env, service);

    expect(probe.item).toMatchObject({ Title: "Halvoren", Status: "Active", ItemIsMenu: true, Menu: "/MenuBar" });
    expect(probe.item.ToolTip[2]).toBe("Halvoren");
    expect(probe.item.IconPixmap).toHaveLength(1);
    expect(pixmapAlpha(probe.item.IconPixmap[0])).toMatchObject({ width: SIZE, height: SIZE });
    expect(iconAlpha(probe, 22, 18)).toBe(255);
    expect(iconAlpha(probe, 36, 3)).toBe(0);

    // Exactly these two, in this order: no separator, both enabled, no
    // keyboard shortcuts.
    expect(labels(probe)).toEqual(["Open Halvoren", "Quit"]);
    for (const item of menuItems(probe)) {
      expect(item.children).toEqual([]);
      expect(item.properties).not.toHaveProperty("type");
      expect(item.properties).not.toHaveProperty("shortcut");
      expect(item.properties.enabled).not.toBe(false);
      expect(item.properties.visible).not.toBe(false);
    }
  });

  it("shows the window when Open Halvoren is picked", async () => {
    await sendMenuEvent(session().env, service, probe.item.Menu, entry(probe, "Open Halvoren"));
    await waitForMapped(1);
  });

  it("hides the window when the window manager closes it; the program and its icon stay", async () => {
    const s = session();
    const [window] = await mappedWindows(s.env, TITLE);
    await requestClose(s.env, window.id);
    await waitForMapped(0);
    await sleep(500);
    expect(program.running(), program.tail()).toBe(true);
    expect(theWatcher().record().unregistrations).toEqual([]);
    expect(labels(await probeTrayItem(s.env, service))).toEqual(["Open Halvoren", "Quit"]);
  });

  it("brings the closed window back through Open Halvoren", async () => {
    await sendMenuEvent(session().env, service, probe.item.Menu, entry(probe, "Open Halvoren"));
    await waitForMapped(1);
  });

  it("leaves a fresh profile with both markers and a login entry that starts hidden", async () => {
    const s = session();
    const data = join(s.home.dataHome, APP_IDENTIFIER);
    const markers = [".autostart_initialized", ".autostart_hidden_arg"].map((name) => join(data, name));
    await waitFor(() => markers.every((file) => existsSync(file)), {
      timeoutMs: 10_000,
      what: "both autostart markers",
    });
    for (const file of markers) expect(readFileSync(file, "utf8"), file).toBe("1");

    const entryFile = join(s.home.configHome, "autostart", `${APP_IDENTIFIER}.desktop`);
    expect(existsSync(entryFile), entryFile).toBe(true);
    const exec = /^Exec=(.*)$/m.exec(readFileSync(entryFile, "utf8"))?.[1];
    expect(exec).toBe(`${programBinary()} --hidden`);
  });

  it("ends with exit code 0 when Quit is picked, and its icon leaves the bus", async () => {
    await sendMenuEvent(session().env, service, probe.item.Menu, entry(probe, "Quit"));
    const exit = await Promise.race([program.exited, sleep(15_000).then(() => null)]);
    expect(exit, program.tail()).toEqual({ code: 0, signal: null });
    await waitFor(
      () =>
        theWatcher()
          .record()
          .unregistrations.some((u) => u.service === service),
      {
        timeoutMs: 5_000,
        what: `${service} to leave the bus`,
      },
    );
  });
});

describe("driven by WebKitWebDriver", () => {
  let driven: WebDriverSession;
  let service: string;
  let sender: string;

  beforeAll(async () => {
    const s = session();
    driven = await s.openProgram();
    await waitForBridge(driven);
    const [program] = s.programProcesses();
    service = await registeredItem(program.pid);
    sender =
      theWatcher()
        .record()
        .registrations.find((r) => r.service === service)?.sender ?? "";
  });

  afterAll(async () => {
    if (driven) await session().closeProgram(driven);
  });

  function signalsOf(member: string): unknown[][] {
    return theWatcher()
      .record()
      .signals.filter((signal) => signal.sender === sender && signal.member === member)
      .map((signal) => signal.args);
  }

  it("set_tray_labels changes both texts and tells the tray; the entries keep working", async () => {
    const s = session();
    expect(await invoke(driven, "set_tray_labels", { show: "Halvoren 열기", quit: "종료" })).toEqual({
      ok: true,
      value: null,
    });
    let probe = await probeTrayItem(s.env, service);
    expect(labels(probe)).toEqual(["Halvoren 열기", "종료"]);
    // A tray that already shows the menu learns of the change.
    await waitFor(() => JSON.stringify(signalsOf("ItemsPropertiesUpdated")).includes("종료"), {
      timeoutMs: 5_000,
      what: "ItemsPropertiesUpdated with the new texts",
      detail: () => JSON.stringify(signalsOf("ItemsPropertiesUpdated")),
    });

    // The first failure ends the command: show is set, quit stays.
    expect(await invoke(driven, "set_tray_labels", { show: "Öffnen", quit: "Be\u0000enden" })).toEqual({
      ok: false,
      error: 'the text of the tray menu item "quit" contains a NUL character',
    });
    probe = await probeTrayItem(s.env, service);
    expect(labels(probe)).toEqual(["Öffnen", "종료"]);

    // A literal underscore is not taken as an access-key mark.
    expect(await invoke(driven, "set_tray_labels", { show: "Open_Halvoren", quit: "Quit" })).toMatchObject({
      ok: true,
    });
    probe = await probeTrayItem(s.env, service);
    expect(labels(probe)).toEqual(["Open__Halvoren", "Quit"]);

    // The ids behind the texts are unchanged: picking the renamed entry
    // still shows the window, after a close hid it.
    const [window] = await mappedWindows(s.env, TITLE);
    await requestClose(s.env, window.id);
    await waitForMapped(0);
    await sendMenuEvent(s.env, service, probe.item.Menu, entry(probe, "Open__Halvoren"));
    await waitForMapped(1);
  });

  it("set_tray_badge puts the dot on the icon and takes it off again", async () => {
    const s = session();
    const before = signalsOf("NewIcon").length;
    expect(await invoke(driven, "set_tray_badge", { on: true })).toEqual({ ok: true, value: null });
    let probe = await probeTrayItem(s.env, service);
    expect(iconAlpha(probe, 36, 3)).toBe(255);
    expect(iconAlpha(probe, 22, 18)).toBe(255);
    await waitFor(() => signalsOf("NewIcon").length > before, { timeoutMs: 5_000, what: "NewIcon" });

    expect(await invoke(driven, "set_tray_badge", { on: false })).toEqual({ ok: true, value: null });
    probe = await probeTrayItem(s.env, service);
    expect(iconAlpha(probe, 36, 3)).toBe(0);
    // Off again while off: still null, still the plain bubble.
    expect(await invoke(driven, "set_tray_badge", { on: false })).toEqual({ ok: true, value: null });
    expect(iconAlpha(await probeTrayItem(s.env, service), 36, 3)).toBe(0);
  });

  it("the dot set while the window was away goes when the window is shown and takes the focus", async () => {
    const s = session();
    const [window] = await mappedWindows(s.env, TITLE);
    await requestClose(s.env, window.id);
    await waitForMapped(0);
    expect(await invoke(driven, "set_tray_badge", { on: true })).toEqual({ ok: true, value: null });
    let probe = await probeTrayItem(s.env, service);
    expect(iconAlpha(probe, 36, 3)).toBe(255);

    await sendMenuEvent(s.env, service, probe.item.Menu, menuItems(probe)[0].id);
    await waitForMapped(1);
    await waitFor(
      async () => {
        probe = await probeTrayItem(s.env, service);
        return iconAlpha(probe, 36, 3) === 0;
      },
      { timeoutMs: 10_000, what: "the dot to go once the window has the focus" },
    );
  });

  it("set_tray_badge with a value that is not a boolean is refused", async () => {
    const result = await invoke(driven, "set_tray_badge", { on: "yes" });
    expect(result.ok).toBe(false);
    expect(result.ok ? "" : result.error).toMatch(/^invalid args `on` for command `set_tray_badge`: /);
  });
});

describe("relaunch_visible", () => {
  it("restarts a program started with --hidden twice without the flag, and the new one shows its window", async () => {
    const s = session();
    const binary = programBinary();
    const driven = await s.openProgram(["--hidden", "--hidden"]);
    let relaunched: number | null = null;
    try {
      await waitForBridge(driven);
      const [old] = s.programProcesses(binary);
      expect(old.cmdline).toBe(`${binary} --automation --hidden --hidden`);
      await sleep(1000);
      expect(await mappedCount()).toBe(0);

      // It never answers: the process is replaced.
      const call = invoke(driven, "relaunch_visible").then(
        (answer) => ({ answered: answer }),
        () => ({ answered: null }),
      );
      const found = await waitFor(
        () => s.programProcesses(binary).find((p) => p.pid !== old.pid && p.cmdline === `${binary} --automation`),
        {
          timeoutMs: 20_000,
          what: "the restarted program",
          detail: () => JSON.stringify(s.programProcesses(binary)),
        },
      );
      relaunched = found.pid;
      await waitFor(() => !s.programProcesses(binary).some((p) => p.pid === old.pid), {
        timeoutMs: 10_000,
        what: "the old program to end",
      });
      await waitForMapped(1);
      const outcome = await Promise.race([call, sleep(5_000).then(() => ({ answered: null }))]);
      expect(outcome.answered).toBeNull();
    } finally {
      await driven.delete().catch(() => undefined);
      if (relaunched !== null) {
        try {
          process.kill(relaunched, "SIGTERM");
        } catch {
          // Already gone.
        }
      }
      await s.waitForNoProgram(binary);
    }
  });
});
