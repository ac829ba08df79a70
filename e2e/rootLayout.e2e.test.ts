// The signed-in root in the real program: dragging the sidebar's edge at
// the font scales the page zooms by. WebKitGTK reports pointer positions
// in window pixels while the zoomed body lays out in CSS pixels, so the
// edge must follow the real pointer (moved on the X server), not a number
// that is only right at zoom 1.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions } from "../standin/options.ts";
import { signIn } from "../standin/testing/browser.ts";
import { invokeOk, waitForBridge } from "./harness/bridge.js";
import { runChecked } from "./harness/command.js";
import { pointerAt as pointerAtIn, setPageZoom } from "./harness/pointer.js";
import { useTestSession } from "./harness/vitest.js";
import { sleep, waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice } = SEED.users;
let standins: Standins;
let driven: WebDriverSession;

// Records where the page saw the pointer, and over which element.
const RECORD_POINTER = `
window.__pointer = null;
document.addEventListener("mousemove", (event) => {
  const target = event.target instanceof Element ? event.target.className : String(event.target);
  window.__pointer = { x: event.clientX, y: event.clientY, target };
}, true);
return true;`;

interface Pointer {
  x: number;
  y: number;
  target: string;
}

async function xdotool(...args: string[]): Promise<void> {
  await runChecked("xdotool", args, session().env);
}

function pointerAt(x: number, y: number): Promise<Pointer> {
  return pointerAtIn<Pointer>(driven, session().env, x, y);
}

function setZoom(zoom: number): Promise<unknown> {
  return setPageZoom(driven, zoom);
}

interface Sidebar {
  /** The column's width as laid out (CSS px of the zoomed body). */
  cssWidth: number;
  rectWidth: number;
  stored: string | null;
  innerWidth: number;
}

function sidebar(): Promise<Sidebar> {
  return driven.executeSync(`
    const column = document.querySelector(".sidebar-wrapper");
    return {
      cssWidth: parseFloat(column.style.width),
      rectWidth: column.getBoundingClientRect().width,
      stored: localStorage.getItem("chat_sidebar_width"),
      innerWidth: window.innerWidth,
    };`) as Promise<Sidebar>;
}

beforeAll(async () => {
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  const tokens = await signIn(standins.urls.auth);
  driven = await session().openProgram();
  await waitForBridge(driven);
  // A stored session, as a sign-in leaves it.
  await invokeOk(driven, "secure_set", { key: "halvoren_access_token", value: tokens.access_token });
  await invokeOk(driven, "secure_set", { key: "halvoren_refresh_token", value: tokens.refresh_token });
  await driven.executeSync(
    `localStorage.setItem("halvoren_user", JSON.stringify({ id: arguments[0], nickname: "Alice" }));
     localStorage.removeItem("chat_sidebar_width");
     location.reload();
     return true;`,
    [alice],
  );
  await waitForBridge(driven);
  await waitFor(
    async () => (await driven.executeSync(`return document.querySelector(".resize-handle") !== null;`)) === true,
    {
      timeoutMs: 20_000,
      what: "the signed-in root with its resize handle",
    },
  );
  expect(await driven.executeSync(RECORD_POINTER)).toBe(true);
});

afterAll(async () => {
  if (driven) await session().closeProgram(driven);
  await standins?.stop();
});

describe("dragging the sidebar's edge", () => {
  // Screen x of the page's left edge, found at zoom 1 where the page's pointer x is the window's.
  let left = 0;
  const y = 300;

  beforeAll(async () => {
    await setZoom(1);
    const seen = await pointerAt(400, y);
    left = 400 - seen.x;
  });

  // Window pixels from the page's left edge; the window is 1000 px wide,
  // so the sidebar may reach 560 CSS px.
  const TARGET = 500;

  it.each([1, 1.25])("at zoom %s the edge ends under the pointer", async (zoom) => {
    await setZoom(zoom);
    // The page sees the pointer in window pixels at any zoom.
    const seen = await pointerAt(left + 450, y);
    const before = await sidebar();
    // Grab the handle where it is drawn: the column's CSS width, zoomed.
    const grab = await pointerAt(left + Math.round(before.cssWidth * zoom) - 1, y);
    console.log(
      `[rootLayout] zoom ${zoom}: pointer at window x 450 seen as clientX ${seen.x}; ` +
        `sidebar ${JSON.stringify(before)}; grabbed over "${grab.target}"`,
    );
    expect(seen.x).toBe(450);
    expect(grab.target).toContain("resize-handle");
    await xdotool("mousedown", "1");
    for (const x of [TARGET + 40, TARGET + 20, TARGET]) await pointerAt(left + x, y);
    await xdotool("mouseup", "1");
    await sleep(100);

    const after = await sidebar();
    // The engine's own hit test: is the pointer still over the handle?
    const over = await pointerAt(left + TARGET - 1, y);
    console.log(
      `[rootLayout] zoom ${zoom}: after the drag to ${TARGET}: ${JSON.stringify(after)}, over "${over.target}"`,
    );
    expect(after.cssWidth * zoom).toBeCloseTo(TARGET, 0);
    expect(after.stored).toBe(String(after.cssWidth));
    expect(over.target).toContain("resize-handle");
  });
});
