// Captions and file names sit outside any bubble colour (photo and file
// bubbles draw no frame), so they take the page's text colour from either
// side, never the own bubble's white text.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen, type OpenScreen } from "./harness/screen";

const browser = useChromium();
let screen: OpenScreen;

beforeAll(async () => {
  screen = await openScreen(browser(), "ownMedia", { viewport: { width: 600, height: 700 } });
  await screen.page.waitForSelector("#msg-mine-file4 .attachment-file-name");
});
afterAll(() => screen.close());

describe("text beside pictures and files", () => {
  it.each([
    ["an own caption", "#msg-mine-photo3 .media-caption"],
    ["an own file name", "#msg-mine-file4 .attachment-file-name"],
    ["another's caption", "#msg-other-photo1 .media-caption"],
    ["another's file name", "#msg-other-file2 .attachment-file-name"],
  ])("%s is in the page's text colour", async (_, selector) => {
    const colours = await screen.page.$eval(selector, (element) => {
      const probe = document.createElement("span");
      probe.style.color = "var(--text-primary)";
      document.body.append(probe);
      const primary = getComputedStyle(probe).color;
      probe.remove();
      return { text: getComputedStyle(element).color, primary };
    });
    expect(colours.text).toBe(colours.primary);
  });

  it("the screen paints own bubbles with white text, as the checks above assume", async () => {
    const mine = await screen.page.evaluate(() =>
      getComputedStyle(document.documentElement).getPropertyValue("--text-message-mine").trim(),
    );
    expect(mine.toUpperCase()).toBe("#FFFFFF");
  });
});
