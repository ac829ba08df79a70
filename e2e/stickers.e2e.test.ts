// Stickers in the real program: the composer's sticker panel loads Alice's
// packs from the stand-in, a tapped sticker answers the reply being composed
// and goes out as a sticker message, the panel closes, and the row shows the
// sticker's picture from the storage server (a private path, so the page
// must have signed it).
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED, STICKER_SEED, type Standins } from "../standin/index.ts";
import { seededStickerId, stickerImagePath } from "../standin/world/stickers.ts";
import { waitInPage } from "./harness/appShell.js";
import { waitFor } from "./harness/wait.js";
import type { WebDriverSession } from "./harness/webdriver.js";
import { clickWhenReady, openSignedIn } from "./harness/signedIn.js";
import { useTestSession } from "./harness/vitest.js";

const session = useTestSession();
const { alice, bob } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;

let standins: Standins;
let driven: WebDriverSession;

beforeAll(async () => {
  ({ standins, driven } = await openSignedIn(session(), alice, { id: CHANNEL, headerName: "Bob" }));
}, 120_000);

afterAll(async () => {
  await standins?.stop();
});

function storedStickers() {
  return (standins.world.channelMessages.get(CHANNEL) ?? []).filter((message) => message.type === "sticker");
}

describe("a sticker from the composer's panel", () => {
  it("answers the reply, closes the panel and shows its signed picture in the list", async () => {
    const bobsHello = (standins.world.channelMessages.get(CHANNEL) ?? []).find((m) => m.sender_id === bob);
    expect(bobsHello).toBeDefined();
    // Reply to Bob's message through its context menu.
    await waitInPage(
      driven,
      `const bubble = document.querySelector("#msg-" + arguments[0] + " .message");
       if (bubble === null) return false;
       const r = bubble.getBoundingClientRect();
       bubble.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, clientX: r.left + 4, clientY: r.top + 4 }));
       return true;`,
      "Bob's message",
      { args: [bobsHello?.id ?? ""] },
    );
    await clickWhenReady(driven, '.context-menu-item[data-action="reply"]', "the menu's Reply");
    await waitInPage(driven, `return document.querySelector(".input-reply-preview") !== null;`, "the reply preview");

    await clickWhenReady(driven, ".sticker-toggle-btn", "the sticker toggle");
    const sticker = seededStickerId(1, 2);
    await clickWhenReady(driven, `.sticker-cell[data-sticker-id="${sticker}"]`, "the second Everyday sticker");

    const [sent] = await waitFor(() => (storedStickers().length === 1 ? storedStickers() : null), {
      timeoutMs: 20_000,
      what: "the stored sticker message",
    });
    const image = stickerImagePath(STICKER_SEED.packs.everyday, sticker);
    expect(sent).toMatchObject({
      content: "👍",
      reply_to_id: bobsHello?.id,
      metadata: { sticker_id: sticker, pack_id: STICKER_SEED.packs.everyday, image_url: image },
    });

    const shown = await waitInPage<{ width: number; alt: string; src: string }>(
      driven,
      `const image = document.querySelector("#msg-" + arguments[0] + " .sticker-message img");
       if (image === null || !image.complete || image.naturalWidth === 0) return null;
       return { width: image.naturalWidth, alt: image.alt, src: image.src };`,
      "the sticker's picture in its row",
      { args: [sent?.id ?? ""] },
    );
    expect(shown.width).toBe(64);
    expect(shown.alt).toBe("Sticker");
    expect(new URL(shown.src).searchParams.has("sig")).toBe(true);
    expect(
      await driven.executeSync(
        `return document.querySelector(".sticker-picker") === null && document.querySelector(".input-reply-preview") === null;`,
      ),
    ).toBe(true);
  });
});
