// Typing in the conversation view in Chromium, over the in-page server: the
// composer's typing frames go out on the socket, and a member's typing push
// shows the pill just above the composer, which floats over the list's end.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium();

const sentFrames = (page: Page) => page.evaluate(() => window.__chat?.server.frames.map((frame) => frame.type) ?? []);

describe("typing", () => {
  it("sends start and stop frames, and shows who else types above the composer", async () => {
    const screen = await openScreen(browser(), "chatArea", {
      viewport: { width: 500, height: 700 },
      query: { count: "5" },
    });
    const { page } = screen;
    try {
      await page.waitForSelector(".message-row");
      await page.fill("textarea.chat-textarea", "h");
      await page.waitForFunction(() => window.__chat?.server.frames.length === 1);
      expect(await page.evaluate(() => window.__chat?.server.frames[0])).toEqual({
        type: "typing.start",
        payload: { channel_id: "c-chat" },
      });
      await page.fill("textarea.chat-textarea", "");
      expect(await sentFrames(page)).toEqual(["typing.start", "typing.stop"]);

      expect(await page.$(".typing-indicator")).toBeNull();
      const push = (userId: string, nickname: string) =>
        page.evaluate(
          ([user_id, nickname]) =>
            window.__chat?.server.push({
              type: "typing",
              payload: { channel_id: "c-chat", user_id, nickname, is_typing: true },
            }),
          [userId, nickname],
        );
      await push("u-bob", "Bob");
      await page.waitForSelector(".typing-indicator-pill");
      expect(await page.textContent(".typing-indicator-pill")).toBe("Bob is typing...");
      await push("u-cy", "Cy");
      await page.waitForFunction(
        () => document.querySelector(".typing-indicator-pill")?.textContent === "Bob and Cy are typing...",
      );
      expect(await page.$(".chat-messages.typing-active")).not.toBeNull();

      // The pill sits above the composer, whatever the composer's height.
      const gap = () =>
        page.evaluate(() => {
          const pill = document.querySelector(".typing-indicator")?.getBoundingClientRect();
          const composer = document.querySelector(".chat-input-area")?.getBoundingClientRect();
          return (composer?.top ?? 0) - (pill?.bottom ?? 0);
        });
      expect(await gap()).toBeGreaterThanOrEqual(0);
      await page.fill("textarea.chat-textarea", "one\ntwo\nthree");
      await page.waitForFunction(
        () => (document.querySelector(".chat-textarea")?.getBoundingClientRect().height ?? 0) > 60,
      );
      await page.waitForFunction(() => {
        const pill = document.querySelector(".typing-indicator")?.getBoundingClientRect();
        const composer = document.querySelector(".chat-input-area")?.getBoundingClientRect();
        return pill !== undefined && composer !== undefined && pill.bottom <= composer.top;
      });
      expect(await gap()).toBeLessThan(12);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});
