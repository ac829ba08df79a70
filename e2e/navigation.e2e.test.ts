// The sidebar's frame in the real program against the stand-ins: Alice
// moves between her personal space and the workspace "Northwind" through
// the space drawer, and the tab bar, the space button and the chat list
// follow; a tab the personal space lacks falls back to the chats. At a font
// scale the page zooms by, the chat list's rows are painted where the
// windowed list puts them, down to the list's bottom edge, and the space
// drawer dims the whole window.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, type Standins } from "../standin/index.ts";
import { waitInPage } from "./harness/appShell.js";
import { runChecked } from "./harness/command.js";
import { clickWhenReady, closeSignedIn, startSignedIn } from "./harness/signedIn.js";
import { pointerAt, setPageZoom } from "./harness/pointer.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";

const session = useTestSession();
const { alice } = SEED.users;
const PERSONAL = "00000000-0000-0000-0000-000000000001";
/** Enough group channels that the chat list scrolls well past a window's height. */
const EXTRA_CHANNELS = 60;

let standins: Standins;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await startSignedIn(session(), alice, { world: { extraChannels: EXTRA_CHANNELS } }));
}, 120_000);

afterAll(async () => {
  await closeSignedIn(session(), { standins, driven });
});

interface Frame {
  title: string;
  tabs: string[];
  tabTitle: string;
}

const FRAME_SCRIPT = `
const tabs = [...document.querySelectorAll(".sidebar-tab")].map(
  (tab) => (tab.getAttribute("aria-label") ?? "") + (tab.classList.contains("active") ? "*" : ""),
);
return {
  title: document.querySelector(".workspace-header-title")?.textContent ?? "",
  tabs,
  tabTitle: document.querySelector(".sidebar-tab-title")?.textContent ?? "",
};`;

/** Waits until the frame shows what is expected. */
async function waitForFrame(expected: Frame): Promise<void> {
  let last: unknown = null;
  await waitFor(
    async () => {
      last = await driven.executeSync(FRAME_SCRIPT);
      return JSON.stringify(last) === JSON.stringify(expected);
    },
    {
      timeoutMs: 20_000,
      intervalMs: 100,
      what: `the sidebar showing ${JSON.stringify(expected)}`,
      detail: () => `last shown: ${JSON.stringify(last)}`,
    },
  );
}

async function chooseSpace(id: string): Promise<void> {
  await clickWhenReady(driven, ".workspace-header-btn", "the space button");
  await clickWhenReady(driven, `.workspace-drawer-item[data-tenant-id="${id}"]`, `the drawer entry ${id}`);
  await waitInPage(driven, `return document.querySelector(".workspace-drawer-overlay") === null;`, "the drawer gone");
}

function channelNames(): Promise<string[]> {
  return driven.executeSync(
    `return [...document.querySelectorAll(".channel-list .channel-name")].map((name) => name.textContent);`,
  ) as Promise<string[]>;
}

describe("switching space through the drawer", () => {
  it("shows each space's tabs and chats, and leaves Team chats for the chats in the personal space", async () => {
    await waitForFrame({
      title: "Personal",
      tabs: ["Contacts", "Calls", "Chat*", "Open Chat", "Settings"],
      tabTitle: "Chat",
    });
    await clickWhenReady(driven, ".workspace-header-btn", "the space button");
    const entries = await waitInPage<string[]>(
      driven,
      `const lines = [...document.querySelectorAll(".workspace-drawer-item-type")].map((line) => line.textContent);
       return lines.length === 2 ? lines : null;`,
      "both spaces in the drawer",
    );
    expect(entries).toEqual(["Personal", "northwind · My team"]);
    await clickWhenReady(driven, `.workspace-drawer-item[data-tenant-id="${SEED.tenant}"]`, "Northwind's entry");
    await waitInPage(driven, `return document.querySelector(".workspace-drawer-overlay") === null;`, "the drawer gone");

    await waitForFrame({
      title: "Northwind",
      tabs: ["Teammates", "Calls", "Chat*", "Team chats", "Settings"],
      tabTitle: "Chat",
    });
    await waitInPage(
      driven,
      `return document.querySelector(".channel-list .channel-name")?.textContent === "General";`,
      "Northwind's General in the list",
    );
    expect(await channelNames()).toEqual(["General"]);

    await clickWhenReady(driven, '.sidebar-tab[data-tab="public"]', "the Team chats tab");
    await waitForFrame({
      title: "Northwind",
      tabs: ["Teammates", "Calls", "Chat", "Team chats*", "Settings"],
      tabTitle: "Team chats",
    });
    await chooseSpace(PERSONAL);
    await waitForFrame({
      title: "Personal",
      tabs: ["Contacts", "Calls", "Chat*", "Open Chat", "Settings"],
      tabTitle: "Chat",
    });
    await waitInPage(
      driven,
      `return document.querySelectorAll(".channel-list .channel-item").length > 5;`,
      "Alice's personal chats",
    );
    expect(await channelNames()).not.toContain("General");
  });
});

// Where the page saw the pointer (window pixels at any zoom) and the
// windowed-list row under it, by the offset the list gave that row.
const RECORD_POINTER = `
window.__pointer = null;
document.addEventListener("mousemove", (event) => {
  const row = event.target instanceof Element ? event.target.closest(".channel-list .virtual-list-row") : null;
  const target = event.target instanceof Element ? event.target.className : "";
  window.__pointer = {
    x: event.clientX,
    y: event.clientY,
    target,
    rowTransform: row === null ? null : row.style.transform,
  };
}, true);
return true;`;

interface SeenPointer {
  x: number;
  y: number;
  /** The class of the element under the pointer. */
  target: string;
  rowTransform: string | null;
}

interface ListGeometry {
  /** The list's box in CSS px (WebKitGTK answers client rectangles unzoomed). */
  left: number;
  top: number;
  width: number;
  height: number;
  scrollTop: number;
}

const ROW_PX = 68;
const SCROLLED_TO = 20 * ROW_PX + 30;

describe("the chat list at a font scale", () => {
  // Screen position of the page's top left corner, found at zoom 1.
  let origin = { x: 0, y: 0 };

  beforeAll(async () => {
    expect(await driven.executeSync(RECORD_POINTER)).toBe(true);
    await setPageZoom(driven, 1);
    const seen = await pointerAt<SeenPointer>(driven, session().env, 400, 300);
    origin = { x: 400 - seen.x, y: 300 - seen.y };
  });

  afterAll(async () => {
    await setPageZoom(driven, 1);
  });

  it.each([1.25, 0.8])(
    "at zoom %s the row under the pointer is the one the list placed there, to its bottom edge",
    async (zoom) => {
      await setPageZoom(driven, zoom);
      await driven.executeSync(
        `const list = document.querySelector(".channel-list"); list.scrollTop = arguments[0]; return true;`,
        [SCROLLED_TO],
      );
      // The scroll event has re-rendered the list's window of rows.
      await waitInPage(
        driven,
        `return [...document.querySelectorAll(".channel-list .virtual-list-row")].some(
         (row) => row.style.transform === arguments[0]);`,
        "the rows of the scrolled-to part of the list",
        { args: [`translateY(${Math.floor(SCROLLED_TO / ROW_PX) * ROW_PX}px)`] },
      );
      const list = (await driven.executeSync(`
      const list = document.querySelector(".channel-list");
      const box = list.getBoundingClientRect();
      return { left: box.left, top: box.top, width: box.width, height: list.clientHeight, scrollTop: list.scrollTop };`)) as ListGeometry;
      expect(list.scrollTop).toBe(SCROLLED_TO);

      const x = (list.left + list.width / 2) * zoom;
      // Near the top, in the middle, and just above the bottom edge, in window pixels.
      for (const fraction of [0.02, 0.5, 0.99]) {
        const cssY = list.top + list.height * fraction;
        const seen = await pointerAt<SeenPointer>(driven, session().env, origin.x + x, origin.y + cssY * zoom);
        const index = Math.floor((list.scrollTop + seen.y / zoom - list.top) / ROW_PX);
        expect({ fraction, row: seen.rowTransform }).toEqual({ fraction, row: `translateY(${index * ROW_PX}px)` });
      }
    },
  );

  it("at zoom 1.25 the space drawer dims the window to its far corner, and a click there closes it", async () => {
    await setPageZoom(driven, 1.25);
    await clickWhenReady(driven, ".workspace-header-btn", "the space button");
    const corner = (await driven.executeSync("return { x: window.innerWidth - 4, y: window.innerHeight - 4 };")) as {
      x: number;
      y: number;
    };
    const seen = await pointerAt<SeenPointer>(driven, session().env, origin.x + corner.x, origin.y + corner.y);
    expect(seen.target).toBe("workspace-drawer-overlay");
    await runChecked("xdotool", ["click", "1"], session().env);
    await waitInPage(driven, `return document.querySelector(".workspace-drawer-overlay") === null;`, "the drawer gone");
  });
});
