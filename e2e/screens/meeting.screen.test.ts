// Three people meet in Chromium through the stand-ins' forwarding unit:
// the host's invitee enters at once, someone joining by code waits until
// the host admits them, everyone sees everyone's picture, a speaker's tile
// lights, and remote voices follow the output chosen in the audio output
// menu (the outputs and the element's output choice stubbed in the page).
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../../standin/index.ts";
import { accessTokenFor } from "../../standin/testing/session.ts";
import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium([
  "--use-fake-ui-for-media-stream",
  "--use-fake-device-for-media-stream",
  "--allow-loopback-in-peer-connection",
  "--autoplay-policy=no-user-gesture-required",
]);

type Name = "alice" | "bob" | "carol";
const NICKNAMES: Record<Name, string> = { alice: "Alice", bob: "Bob", carol: "Carol" };

let standins: Standins;
const pages = new Map<Name, OpenScreen>();
let meeting: { id: string; code: string; code_display: string };

async function openAs(name: Name): Promise<OpenScreen> {
  const token = await accessTokenFor(standins, SEED.users[name]);
  const screen = await openScreen(browser(), "meeting", {
    shell: false,
    query: {
      ws: standins.urls.ws,
      storage: standins.urls.storage,
      token,
      userId: SEED.users[name],
      nickname: NICKNAMES[name],
    },
  });
  pages.set(name, screen);
  return screen;
}

function page(name: Name): Page {
  const screen = pages.get(name);
  if (screen === undefined) throw new Error(`no page for ${name}`);
  return screen.page;
}

function join(name: Name, by: { id: string } | { code: string }): Promise<void> {
  return page(name).evaluate(
    ([id, code]) => {
      const join = window.__screen.results.join as (meetingId: string, code?: string) => void;
      join(id, code);
    },
    "id" in by ? ([by.id, undefined] as const) : (["", by.code] as const),
  );
}

const texts = (of: Page, selector: string) =>
  of.$$eval(selector, (nodes) => nodes.map((node) => (node.textContent ?? "").replace(/\s+/g, " ").trim()));

/** Every tile's name, whether its picture is attached and whether it has been drawn. */
function tiles(of: Page) {
  return of.$$eval(".meeting-grid .meeting-tile", (nodes) =>
    nodes.map((node) => ({
      name: node.querySelector(".meeting-tile-name")?.textContent ?? "",
      canvas: node.querySelector(".meeting-tile-canvas") !== null,
      drawn: node.querySelector(".meeting-tile-canvas.shown") !== null,
    })),
  );
}

/** Waits until every tile of the page shows its picture; a timeout names what each person's tracks were. */
async function waitAllDrawn(name: Name, timeout = 20_000): Promise<void> {
  try {
    await expect.poll(async () => (await tiles(page(name))).every((tile) => tile.drawn), { timeout }).toBe(true);
  } catch (failure) {
    const people = await page(name).evaluate(() => (window.__screen.results.people as () => unknown)());
    throw new Error(`${name}'s tiles ${JSON.stringify(await tiles(page(name)))}, people ${JSON.stringify(people)}`, {
      cause: failure,
    });
  }
}

const tileNames = async (of: Page) => (await tiles(of)).map((tile) => tile.name).sort();

beforeAll(async () => {
  standins = await startStandins();
  // One after another: each sign-in sets the stand-in's signed-in user.
  for (const name of ["alice", "bob", "carol"] as const) await openAs(name);
  const created = await page("alice").evaluate(
    (bob) =>
      (window.__screen.results.rpc as (method: string, params: unknown) => Promise<{ meeting: typeof meeting }>)(
        "createMeeting",
        { title: "Standup", tenant_id: "", user_ids: [bob] },
      ),
    SEED.users.bob,
  );
  meeting = created.meeting;
});

afterAll(async () => {
  for (const screen of pages.values()) await screen.close();
  await standins.stop();
});

describe("a meeting of three in Chromium", () => {
  it("lets the host and the invitee in at once, each seeing the other's picture", async () => {
    await join("alice", { id: meeting.id });
    await page("alice").waitForSelector(".meeting-code-chip");
    expect(await texts(page("alice"), ".meeting-code-chip")).toEqual([meeting.code_display]);
    await join("bob", { id: meeting.id });
    for (const name of ["alice", "bob"] as const) {
      await expect
        .poll(() => tileNames(page(name)), { timeout: 20_000 })
        .toEqual(["Alice", "Bob", "Me"].filter((tile) => tile !== NICKNAMES[name]));
      await waitAllDrawn(name);
    }
    expect(await texts(page("alice"), ".meeting-meta")).toEqual([expect.stringMatching(/ · Participants 2 \/ 10$/)]);
  });

  it("keeps someone joining by code waiting until the host admits them", async () => {
    await join("carol", { code: meeting.code });
    await page("carol").waitForSelector(".meeting-notice .meeting-spinner");
    await expect.poll(() => texts(page("carol"), ".meeting-notice-title")).toEqual(["Asked to join"]);
    await page("alice").waitForSelector(".meeting-admission-row");
    expect(await texts(page("alice"), ".meeting-admission-name")).toEqual(["Carol"]);
    expect(await texts(page("alice"), ".meeting-admission-line")).toEqual(["wants to join"]);
    expect(await page("bob").$(".meeting-admission")).toBeNull();
    await page("alice").click(".meeting-admission-admit");
    await page("alice").waitForSelector(".meeting-admission", { state: "detached" });
    for (const name of ["alice", "bob", "carol"] as const) {
      await expect.poll(() => tileNames(page(name)), { timeout: 20_000 }).toHaveLength(3);
      await waitAllDrawn(name);
    }
    expect(await tileNames(page("carol"))).toEqual(["Alice", "Bob", "Me"]);
  });

  it("lights a speaker's border on the others' screens", async () => {
    // Chromium's fake microphone beeps: each beep is speech to the level meter.
    // Under a loaded machine the first beeps can take a while to come through.
    const bob = page("bob");
    try {
      await bob.waitForFunction(
        () =>
          [...document.querySelectorAll(".meeting-grid .meeting-tile")]
            .slice(1)
            .some((tile) => tile.classList.contains("speaking")),
        undefined,
        { timeout: 30_000 },
      );
    } catch (failure) {
      const people = await bob.evaluate(() => (window.__screen.results.people as () => unknown)());
      const sounds = await bob.$$eval(".meeting-grid audio", (nodes) =>
        nodes.map((node) => ({
          paused: (node as HTMLAudioElement).paused,
          source: (node as HTMLAudioElement).srcObject !== null,
        })),
      );
      throw new Error(
        `nobody speaks on bob's screen: people ${JSON.stringify(people)}, sounds ${JSON.stringify(sounds)}`,
        {
          cause: failure,
        },
      );
    }
  });

  it("shows the others a muted microphone and a camera turned off, and keeps the pictures through a minimise", async () => {
    const alice = page("alice");
    const aliceOnBob = () =>
      page("bob").$$eval(".meeting-grid .meeting-tile", (nodes) => {
        const tile = nodes.find((node) => node.querySelector(".meeting-tile-name")?.textContent === "Alice");
        return {
          micOff: tile?.querySelector(".meeting-tile-mic-off") !== null,
          speaking: tile?.classList.contains("speaking") ?? false,
          avatar: tile?.querySelector(".meeting-tile-avatar")?.textContent ?? null,
        };
      });
    await alice.click('.meeting-control-button[aria-label="Mic"]');
    await alice.click('.meeting-control-button[aria-label="Camera"]');
    await expect.poll(aliceOnBob, { timeout: 10_000 }).toEqual({ micOff: true, speaking: false, avatar: "A" });
    await alice.click('.meeting-control-button[aria-label="Mic"]');
    await alice.click('.meeting-control-button[aria-label="Camera"]');
    await expect.poll(aliceOnBob, { timeout: 10_000 }).toMatchObject({ micOff: false, avatar: null });

    await alice.click('button[title="Minimize"]');
    await alice.waitForSelector(".meeting-mini-bar");
    expect(await texts(alice, ".meeting-mini-title")).toEqual(["Standup"]);
    await alice.click(".meeting-mini-return");
    await alice.waitForSelector(".meeting-mini-bar", { state: "detached" });
    await expect.poll(async () => (await tiles(alice)).every((tile) => tile.drawn), { timeout: 10_000 }).toBe(true);
  });

  it("plays every remote voice, and moves them all to the output chosen in the menu", async () => {
    const alice = page("alice");
    await alice.evaluate(() => {
      const sinks: { tile: string; id: string }[] = [];
      window.__screen.results.sinks = sinks;
      HTMLMediaElement.prototype.setSinkId = function (this: HTMLMediaElement, id: string) {
        sinks.push({ tile: this.closest(".meeting-tile")?.querySelector(".meeting-tile-name")?.textContent ?? "", id });
        return Promise.resolve();
      };
      const devices = navigator.mediaDevices;
      const real = devices.enumerateDevices.bind(devices);
      devices.enumerateDevices = async () => [
        ...(await real()).filter((device) => device.kind !== "audiooutput"),
        ...["default", "out-2", "out-3"].map(
          (deviceId) => ({ deviceId, kind: "audiooutput", label: "", groupId: "g" }) as MediaDeviceInfo,
        ),
      ];
    });
    const sounds = await alice.$$eval(".meeting-grid audio", (nodes) =>
      nodes.map((node) => {
        const audio = node as HTMLAudioElement;
        return {
          playing: !audio.paused,
          tile: audio.closest(".meeting-tile")?.querySelector(".meeting-tile-name")?.textContent,
        };
      }),
    );
    expect(sounds.map((sound) => sound.tile).sort()).toEqual(["Bob", "Carol"]);
    expect(sounds.every((sound) => sound.playing)).toBe(true);

    const outputControl = ".meeting-output .meeting-control-button";
    await alice.click(outputControl);
    await expect.poll(() => texts(alice, ".meeting-output-row")).toEqual(["Output 1✓", "Output 2", "Output 3"]);
    expect(await texts(alice, ".meeting-output .meeting-control-label")).toEqual(["Output 1"]);
    await alice.click(".meeting-output-row:nth-of-type(3)");
    await alice.waitForSelector(".meeting-output-menu", { state: "detached" });
    expect(await texts(alice, ".meeting-output .meeting-control-label")).toEqual(["Output 3"]);
    await expect
      .poll(() => alice.evaluate(() => window.__screen.results.sinks as { tile: string; id: string }[]))
      .toEqual(
        expect.arrayContaining([
          { tile: "Bob", id: "out-3" },
          { tile: "Carol", id: "out-3" },
        ]),
      );
    const chosen = (await alice.evaluate(() => window.__screen.results.sinks as { tile: string; id: string }[])).filter(
      (sink) => sink.id === "out-3",
    );
    expect(chosen.map((sink) => sink.tile).sort()).toEqual(["Bob", "Carol"]);
    await alice.click(outputControl);
    await expect.poll(() => texts(alice, ".meeting-output-row.selected")).toEqual(["Output 3✓"]);
  });

  it("takes someone who leaves off the others' grids", async () => {
    await page("bob").click('.meeting-control-button[aria-label="Leave"]');
    expect(await page("bob").evaluate(() => window.__screen.log)).toContain("closed");
    for (const name of ["alice", "carol"] as const)
      await expect.poll(() => tileNames(page(name)), { timeout: 10_000 }).not.toContain("Bob");
    for (const screen of pages.values()) expect(screen.errors).toEqual([]);
  });
});
