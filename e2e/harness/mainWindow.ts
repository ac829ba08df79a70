// The program's one main window moved to the screen's corner, so that window
// and screen pixels agree (there is no window manager) for tests that drive
// the X pointer.
import { runChecked } from "./command.js";
import { waitFor } from "./wait.js";
import { mappedWindows, type XWindow } from "./x11.js";

export async function placeMainWindowInCorner(env: NodeJS.ProcessEnv): Promise<XWindow> {
  const [mainWindow] = await waitFor(
    async () => {
      const found = await mappedWindows(env, "^Halvoren");
      return found.length === 1 ? found : null;
    },
    { timeoutMs: 15_000, what: "the main window" },
  );
  await runChecked("xdotool", ["windowmove", "--sync", String(mainWindow.id), "0", "0"], env);
  return mainWindow;
}
