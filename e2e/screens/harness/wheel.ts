// Real wheel input at the pace of a touchpad swipe. Playwright's
// mouse.wheel waits for each event to be handled, which spaces events
// 50-120 ms apart in headless Chromium: far slower than a swipe and its
// momentum (about 16 ms apart). Here the events go through the DevTools
// protocol one every `everyMs`, without waiting for each.
import type { BrowserContext, Page } from "playwright-core";

export async function wheelSwipe(
  context: BrowserContext,
  page: Page,
  at: { x: number; y: number },
  deltas: readonly number[],
  everyMs = 16,
): Promise<void> {
  const session = await context.newCDPSession(page);
  try {
    const sent: Promise<unknown>[] = [];
    for (const deltaY of deltas) {
      sent.push(session.send("Input.dispatchMouseEvent", { type: "mouseWheel", x: at.x, y: at.y, deltaX: 0, deltaY }));
      await new Promise((resolve) => setTimeout(resolve, everyMs));
    }
    await Promise.all(sent);
  } finally {
    await session.detach();
  }
}
