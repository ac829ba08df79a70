// The signed-in root of the real program against the stand-ins: a message
// from someone else reorders the channel list and counts as unread; with the
// window away it reaches the desktop's notification service and the tray's
// badge until the window is back in front; in front, a message of another
// workspace toasts, and the toast leads there. Last, a page opened as the
// full-text window touches neither the cache nor the server.
import { readdirSync, readlinkSync } from "node:fs";
import { join } from "node:path";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import {
  clickToast,
  shownToasts,
  signInThroughBrowser,
  waitForChannels,
  waitForChatHeader,
  waitInPage,
} from "./harness/appShell.js";
import { invoke, invokeOk, waitForBridge } from "./harness/bridge.js";
import { installTestBrowser } from "./harness/browser.js";
import {
  pixmapAlpha,
  probeTrayItem,
  sendMenuEvent,
  startStatusNotifierWatcher,
  type StatusNotifierWatcher,
} from "./harness/tray.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { useTestSession } from "./harness/vitest.js";
import { requestClose } from "./harness/wm.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob, carol } = SEED.users;
const CACHE = "sqlite:halvoren.db";
// The program's window, whatever its title says about who is signed in.
const TITLE = "^Halvoren";

let watcher: StatusNotifierWatcher | null = null;
afterAll(async () => {
  await watcher?.process.stop();
});

let standins: Standins;
let driven: WebDriverSession;
let programPid = 0;
let trayService = "";
// Three groups newer than the seeded conversations, so that those start below the top.
let groups: string[] = [];

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  installTestBrowser(s.home);
  groups = standins.control.addGroupChannels(3);
  watcher = await startStatusNotifierWatcher(s.env, join(s.home.work, "tray.json"), s.log);
  driven = await s.openProgram();
  await waitForBridge(driven);
  await signInThroughBrowser(driven);
  const [program] = s.programProcesses();
  programPid = program.pid;
  trayService = `org.kde.StatusNotifierItem-${programPid}-1`;
  await waitFor(() => watcher?.record().registrations.some((r) => r.service === trayService), {
    timeoutMs: 15_000,
    what: `${trayService} to register with the watcher`,
  });
}, 120_000);

afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await standins?.stop();
});

async function mappedCount(): Promise<number> {
  return (await mappedWindows(session().env, TITLE).catch(() => [])).length;
}

async function waitForMapped(count: number): Promise<void> {
  await waitFor(async () => (await mappedCount()) === count, {
    timeoutMs: 15_000,
    what: `${count} mapped program window(s)`,
  });
}

// The window is shown and has the focus, as the page's own activity check asks
// (a window that has just been mapped gets the focus a moment later).
async function waitForWindowInFront(): Promise<void> {
  await waitFor(
    async () => {
      const [focused, visible] = await Promise.all(
        ["is_focused", "is_visible"].map((flag) => invokeOk(driven, `plugin:window|${flag}`, { label: "main" })),
      );
      return focused === true && visible === true;
    },
    { timeoutMs: 15_000, what: "the main window shown with the focus" },
  );
}

// The alpha of the tray icon's pixel that lies in the unread dot only.
async function badgeAlpha(): Promise<number> {
  const probe = await probeTrayItem(session().env, trayService);
  const { width, alpha } = pixmapAlpha(probe.item.IconPixmap[0]);
  return alpha[3 * width + 36];
}

describe("a message from someone else", () => {
  it("raises the row's unread badge and lifts it to the top, and toasts while the window is in front", async () => {
    const before = await waitForChannels(
      driven,
      (rows) => rows[0]?.id === groups[2] && rows.some((row) => row.id === SEED.channels.aliceBob),
      "the list with the new groups on top and the direct chat with Bob below",
    );
    const direct = before.find((row) => row.id === SEED.channels.aliceBob);
    expect(before.indexOf(direct!)).toBeGreaterThan(2);
    const unread = Number(direct?.unread ?? 0);
    await waitForWindowInFront();
    const notifyCalls = session().notifications?.calls().length ?? 0;

    const text = "Are you there, Alice?";
    standins.control.sendMessage(SEED.channels.aliceBob, bob, text);
    const after = await waitForChannels(
      driven,
      (rows) => rows[0]?.id === SEED.channels.aliceBob && rows[0].unread === String(unread + 1),
      `the direct chat on top with ${unread + 1} unread`,
    );
    // The rest keep their order below it.
    expect(after.slice(1, 4).map((row) => row.id)).toEqual([...groups].reverse());

    const toast = await waitFor(
      async () => (await shownToasts(driven)).find((shown) => shown.body.includes(text)) ?? null,
      { timeoutMs: 10_000, what: "a toast with Bob's message" },
    );
    expect(toast).toMatchObject({ title: "Bob", body: text, clickable: true });
    expect(session().notifications?.calls().length ?? 0).toBe(notifyCalls);
  });

  it("with the window hidden: a desktop notification titled Bob, and the tray's badge until the window has the focus", async () => {
    const s = session();
    const [window] = await mappedWindows(s.env, TITLE);
    await requestClose(s.env, window.id);
    await waitForMapped(0);
    expect(await badgeAlpha()).toBe(0);
    const earlier = s.notifications?.calls().length ?? 0;

    const text = "Ping while you are away";
    standins.control.sendMessage(SEED.channels.aliceBob, bob, text);
    const call = await waitFor(
      () => (s.notifications?.calls() ?? []).slice(earlier).find((recorded) => recorded.body.includes(text)) ?? null,
      { timeoutMs: 15_000, what: "a Notify call with Bob's message" },
    );
    expect(call).toMatchObject({ app_name: "Halvoren", summary: "Bob", body: text });
    await waitFor(async () => (await badgeAlpha()) === 255, { timeoutMs: 10_000, what: "the tray's unread dot" });
    // Nothing but the window coming back takes it off.
    await sleep(1000);
    expect(await badgeAlpha()).toBe(255);

    const probe = await probeTrayItem(s.env, trayService);
    await sendMenuEvent(s.env, trayService, probe.item.Menu, probe.menu.layout.children[0].id);
    await waitForMapped(1);
    await waitFor(async () => (await badgeAlpha()) === 0, {
      timeoutMs: 10_000,
      what: "the dot to go once the window has the focus",
    });
  });

  it("of another workspace, with the window in front: a toast whose click switches workspace and opens the channel", async () => {
    await waitForWindowInFront();
    const text = "The Northwind report is ready";
    standins.control.sendMessage(SEED.channels.teamGeneral, carol, text);
    const toast = await waitFor(
      async () => (await shownToasts(driven)).find((shown) => shown.body.includes(text)) ?? null,
      { timeoutMs: 10_000, what: "a toast with Carol's Northwind message" },
    );
    // General is not in the personal workspace's list, so the sender names the toast.
    expect(toast).toMatchObject({ title: "Carol", clickable: true });

    expect(await clickToast(driven, text)).toBe(true);
    await waitForChatHeader(driven, "General");
    expect(await driven.executeSync(`return localStorage.getItem("halvoren_last_tenant");`)).toBe(SEED.tenant);
    const rows = await waitForChannels(
      driven,
      (shown) => shown.some((row) => row.id === SEED.channels.teamGeneral && row.active),
      "General selected in Northwind's list",
    );
    expect(rows.some((row) => row.id === SEED.channels.aliceBob)).toBe(false);
    expect(await shownToasts(driven)).not.toContainEqual(expect.objectContaining({ body: text }));
  });
});

describe("a page opened as the full-text window", () => {
  it("opens no cache and no socket", async () => {
    // Take the main page's cache out of use first, so that only a new load could bring it back.
    expect(await invokeOk(driven, "plugin:sql|close", { db: CACHE })).toBe(true);
    const seq = standins.control.readLog().at(-1)?.seq ?? 0;
    await driven.executeSync(`location.hash = "#fulltext"; location.reload();`).catch(() => undefined);
    await waitForBridge(driven);
    await waitInPage(driven, `return location.hash === "#fulltext" && document.readyState === "complete";`, "the page");
    // Give a wrong start every chance to reach the cache or the server.
    await sleep(3000);

    expect(await driven.executeSync(`return document.querySelector(".app, .login-container") === null;`)).toBe(true);
    expect(await invoke(driven, "plugin:sql|select", { db: CACHE, query: "SELECT 1", values: [] })).toEqual({
      ok: false,
      error: `database ${CACHE} is not loaded`,
    });
    const openFiles = readdirSync(`/proc/${programPid}/fd`)
      .map((fd) => {
        try {
          return readlinkSync(`/proc/${programPid}/fd/${fd}`);
        } catch {
          return "";
        }
      })
      .filter((target) => target.includes("halvoren.db"));
    expect(openFiles).toEqual([]);
    const contacts = standins.control
      .readLog(seq)
      .filter((entry) => (entry.kind === "socket" && entry.name === "open") || entry.kind === "rpc");
    expect(contacts).toEqual([]);
  });
});
