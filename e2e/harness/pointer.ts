// The real X pointer over the program's window, and what the page saw of
// it: the page records the last mousemove under window.__pointer (the test
// installs the recorder it needs), and the zoom the font scale applies.
import { runChecked } from "./command.js";
import { waitFor } from "./wait.js";
import type { WebDriverSession } from "./webdriver.js";

/** Moves the X pointer to (x, y) and answers what the page recorded there. */
export async function pointerAt<T>(
  driven: WebDriverSession,
  env: Record<string, string>,
  x: number,
  y: number,
): Promise<T> {
  await driven.executeSync("window.__pointer = null; return true;");
  await runChecked("xdotool", ["mousemove", "--sync", String(x), String(y)], env);
  return waitFor(async () => (await driven.executeSync("return window.__pointer;")) as T | null, {
    timeoutMs: 5_000,
    what: `the page to see the pointer at ${x},${y}`,
  });
}

/** Zooms the page as the font scale does. */
export function setPageZoom(driven: WebDriverSession, zoom: number): Promise<unknown> {
  return driven.executeSync(
    `document.body.style.setProperty("zoom", String(arguments[0]));
     document.documentElement.style.setProperty("--app-zoom", String(arguments[0]));
     return true;`,
    [zoom],
  );
}
