// Links and server-written bubbles in the real program, clicked with the X
// pointer as a user would: an invite link in a message or in a preview card
// is redeemed inside the program and no browser starts, while a plain web
// link reaches the desktop's browser through the opener. Call records,
// meeting invitations and "e2e" messages come in as the server writes them.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, startStandins, type Standins } from "../standin/index.ts";
import { localRunOptions, readLocalProfile } from "../standin/options.ts";
import { shownToasts, signInThroughBrowser, waitForChatHeader, waitInPage } from "./harness/appShell.js";
import { waitForBridge } from "./harness/bridge.js";
import { installTestBrowser, type TestBrowser } from "./harness/browser.js";
import { runChecked } from "./harness/command.js";
import { openChannel } from "./harness/conversation.js";
import { useTestSession } from "./harness/vitest.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const { alice, bob, carol } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const SITE_HOST = new URL(readLocalProfile().webUrl).host;
const inviteAddress = (code: string) => `https://${SITE_HOST}/i/${code}`;

let standins: Standins;
let browser: TestBrowser;
let driven: WebDriverSession;

async function xdotool(...args: string[]): Promise<void> {
  await runChecked("xdotool", args, session().env);
}

/** Waits for the row of a message the server stored just now. */
async function waitForRow(messageId: string): Promise<void> {
  await waitInPage(driven, `return document.getElementById("msg-" + arguments[0]) !== null;`, "the new row", {
    args: [messageId],
  });
}

function redemptions() {
  return standins.control.readLog().filter((entry) => entry.kind === "rpc" && entry.name === "redeemInvite");
}

/** Bob sends a text, as his own client would; answers its id. */
function bobSends(content: string): string {
  const { id } = standins.control.sendMessage(CHANNEL, bob, content);
  if (id === undefined) throw new Error("the stand-in stored no id");
  return id;
}

function serverWrites(senderId: string, type: string, content: string, metadata: Record<string, unknown> | null) {
  return standins.control.storeRawMessage({ channelId: CHANNEL, senderId, type, content, metadata });
}

/**
 * Clicks the element with the real pointer, at the centre of its first box in window pixels
 * (the window sits at the screen's corner and the page is not zoomed).
 */
async function pointerClick(messageId: string, selector: string, button = "1"): Promise<void> {
  const measure = async () =>
    (await driven.executeSync(
      `const element = document.getElementById("msg-" + arguments[0])?.querySelector(arguments[1]);
       if (element == null) return null;
       element.scrollIntoView({ block: "center" });
       // A link's first line box: a long link may wrap.
       const r = element.getClientRects()[0] ?? element.getBoundingClientRect();
       return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };`,
      [messageId, selector],
    )) as { x: number; y: number } | null;
  // A new row can still move while the list settles at its end or a card's
  // picture arrives: click only where the element stayed for two readings.
  let last: { x: number; y: number } | null = null;
  const centre = await waitFor(
    async () => {
      const now = await measure();
      const steady = now !== null && last !== null && now.x === last.x && now.y === last.y;
      last = now;
      return steady ? now : null;
    },
    { timeoutMs: 10_000, intervalMs: 150, what: `a steady ${selector} in the row of ${messageId}` },
  );
  // Off the spot first: a synchronous move to where the pointer already is never ends.
  await xdotool("mousemove", String(centre.x + 2), String(centre.y + 2));
  await xdotool("mousemove", "--sync", String(centre.x), String(centre.y));
  await xdotool("click", button);
}

/** What a row's bubble shows, read in one script. */
function rowTexts(messageId: string, selectors: string[]): Promise<(string | null)[]> {
  return driven.executeSync(
    `const row = document.getElementById("msg-" + arguments[0]);
     return arguments[1].map((selector) => row?.querySelector(selector)?.textContent ?? null);`,
    [messageId, selectors],
  ) as Promise<(string | null)[]>;
}

beforeAll(async () => {
  const s = session();
  const { ports, ...options } = localRunOptions(alice);
  standins = await startStandins({ ...options, ports });
  browser = installTestBrowser(s.home);
  driven = await s.openProgram();
  await waitForBridge(driven);
  const [mainWindow] = await waitFor(
    async () => {
      const found = await mappedWindows(s.env, "^Halvoren");
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: "the main window" },
  );
  // Window and screen pixels agree with the window in the corner (there is no window manager).
  await xdotool("windowmove", "--sync", String(mainWindow.id), "0", "0");
  await signInThroughBrowser(driven);
  await openChannel(driven, CHANNEL, "Bob");
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

describe("links", () => {
  it("an invite link in a preview card or in a message is redeemed in the program; only a web link opens the browser", async () => {
    const visitsBefore = browser.visits().length;

    // A preview card of the workspace's invite: Alice is in it already.
    const card = serverWrites(bob, "text", "our team", {
      link_preview: { url: inviteAddress(SEED.inviteCodes.northwind), title: "Join Northwind", site_name: "Halvoren" },
    });
    await waitForRow(card.id);
    await pointerClick(card.id, "a.link-preview-card");
    await waitFor(
      async () =>
        (await shownToasts(driven)).some((toast) => toast.body === "You're already in this team.") ? true : null,
      {
        timeoutMs: 15_000,
        what: "the invite outcome toast",
        detail: () => `redemptions: ${redemptions().length}`,
      },
    );

    // The middle button, which opens links in a new window, keeps it in the program too.
    await pointerClick(card.id, "a.link-preview-card", "2");
    await waitFor(() => (redemptions().length === 2 ? true : null), {
      timeoutMs: 15_000,
      what: "the second redemption",
    });

    // Carol's invite in a message makes her a friend and opens her conversation.
    const invite = bobSends(`meet Carol: ${inviteAddress(SEED.inviteCodes.carol)}`);
    await waitForRow(invite);
    await pointerClick(invite, "a.message-link");
    await waitForChatHeader(driven, "Carol");
    expect(standins.world.findDirect(alice, carol)).toBeDefined();
    expect(redemptions()).toHaveLength(3);

    // A web link clicked after them goes to the browser, and is all the browser ever got.
    await openChannel(driven, CHANNEL, "Bob");
    const plain = `${standins.urls.api}/links-check`;
    const text = bobSends(`read ${plain}`);
    await waitForRow(text);
    await pointerClick(text, "a.message-link");
    const visits = await waitFor(
      () => {
        const since = browser.visits().slice(visitsBefore);
        return since.length > 0 ? since : null;
      },
      { timeoutMs: 15_000, what: "the browser to open the web link" },
    );
    expect(visits).toEqual([expect.objectContaining({ ok: true, visited: [plain] })]);
  });
});

describe("server-written bubbles", () => {
  it("a missed call, a live and an ended meeting, and an e2e message as plain text", async () => {
    const call = serverWrites(bob, "system", "", {
      callType: "video",
      connected: false,
      callerId: bob,
      calleeId: alice,
    });
    const live = serverWrites(bob, "system", "", {
      system_type: "meeting",
      meeting_id: "7e1b5c1a-0000-4000-8000-000000000001",
      code: "abcdef",
      title: "Standup",
      host_id: bob,
    });
    const own = serverWrites(alice, "system", "", { system_type: "meeting", code: "xyz12", title: "", host_id: alice });
    const ended = serverWrites(bob, "system", "", {
      system_type: "meeting",
      code: "qrstuv",
      title: "Retro",
      status: "ended",
      duration: 1830,
    });
    const sealed = serverWrites(bob, "e2e", `sealed https://a.test/x`, null);
    await waitForRow(sealed.id);

    expect(await rowTexts(call.id, [".call-bubble-title", ".call-bubble-subtitle", ".call-icon-emoji"])).toEqual([
      "Missed Video call",
      "Missed",
      "📹",
    ]);
    // Alice was called: the icon is tinted, and the row is a bubble with a time, not a centred line.
    expect(
      await driven.executeSync(
        `const row = document.getElementById("msg-" + arguments[0]);
         return [row.querySelector(".call-bubble-icon").classList.contains("missed"),
                 row.querySelector(".message").classList.contains("call-msg")];`,
        [call.id],
      ),
    ).toEqual([true, true]);

    const meetingParts = [
      ".meeting-bubble-title",
      ".meeting-bubble-status",
      ".meeting-bubble-code",
      ".meeting-bubble-btn",
    ];
    expect(await rowTexts(live.id, meetingParts)).toEqual(["Standup", "In progress", "abc-def", "Join"]);
    expect(await rowTexts(own.id, meetingParts)).toEqual(["Meeting", "In progress", "xyz12", null]);
    expect(await rowTexts(ended.id, meetingParts)).toEqual(["Retro", "Ended · 30 min", "qrs-tuv", "Meeting ended"]);

    expect(await rowTexts(sealed.id, [".message-text", "a", ".message-text--clamped"])).toEqual([
      "sealed https://a.test/x",
      null,
      null,
    ]);
  });
});
