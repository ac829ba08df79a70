// The call screens' video renderer in Chromium, which has WebRTC: the
// camera (Chromium's fake device) plays in a video element whose frames
// are drawn, mirrored, to cover the canvas, until detached.
import { describe, expect, it } from "vitest";

import { useChromium } from "./harness/chromium";
import { openScreen } from "./harness/screen";

const browser = useChromium(["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"]);

describe("video on a canvas in Chromium", () => {
  it("draws the camera at the canvas's size, moving, until detached", async () => {
    const screen = await openScreen(browser(), "rtcVideo", { shell: false });
    const { page } = screen;
    try {
      await page.waitForFunction(() => window.__screen.log.includes("first-frame"), undefined, { timeout: 15_000 });
      const sample = () =>
        page.evaluate(() => {
          const canvas = document.querySelector<HTMLCanvasElement>("canvas.rtc-video");
          const data = canvas?.getContext("2d")?.getImageData(0, 0, canvas.width, canvas.height).data ?? [];
          let sum = 0;
          for (let i = 0; i < data.length; i += 28) sum = (sum * 31 + data[i] + data[i + 1] * 3) % 1_000_000_007;
          return { sum, size: [canvas?.width, canvas?.height] };
        });
      const first = await sample();
      expect(first.size).toEqual([320, 180]);
      await expect.poll(async () => (await sample()).sum, { timeout: 5_000 }).not.toBe(first.sum);

      await page.evaluate(() => (window.__screen.results.detach as () => void)());
      await page.waitForTimeout(300);
      const after = await sample();
      await page.waitForTimeout(500);
      expect((await sample()).sum).toBe(after.sum);
      expect(screen.errors).toEqual([]);
    } finally {
      await screen.close();
    }
  });
});
