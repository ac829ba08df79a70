// How the program lives on the desktop beyond its tray: one instance per
// session, links of its URL schemes, and window geometry kept across runs.
import { readFileSync } from "node:fs";
import { join } from "node:path";

import { describe, expect, it } from "vitest";

import { invokeOk, waitForBridge } from "./harness/bridge.js";
import { runChecked } from "./harness/command.js";
import { APP_IDENTIFIER } from "./harness/program.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const TITLE = "^Halvoren$";

async function mainWindow() {
  return waitFor(
    async () => {
      // A window of the previous run may vanish between search and query.
      const found = await mappedWindows(session().env, TITLE).catch(() => []);
      return found.length === 1 ? found[0] : null;
    },
    { timeoutMs: 15_000, what: "the mapped main window" },
  );
}

function readSavedWidth(file: string): number | undefined {
  try {
    const saved = JSON.parse(readFileSync(file, "utf8")) as { main?: { width?: number } };
    return saved.main?.width;
  } catch {
    return undefined;
  }
}

async function geometry(id: number): Promise<{ x: number; y: number; width: number; height: number }> {
  const text = await runChecked("xwininfo", ["-id", String(id)], session().env);
  const number = (label: string) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(text)?.[1] ?? NaN);
  return {
    x: number("Absolute upper-left X"),
    y: number("Absolute upper-left Y"),
    width: number("Width"),
    height: number("Height"),
  };
}

describe("a second launch", () => {
  it("exits 0 and reveals the hidden window of the running instance", async () => {
    const s = session();
    const first = s.startProgram(["--hidden"], { HALVOREN_STARTUP_TRACE: "1" });
    try {
      await first.waitForOutput(/^first-bridge-call$/m, 30_000, "stderr");
      expect(await mappedWindows(s.env, TITLE)).toEqual([]);

      const started = Date.now();
      const second = s.startProgram([]);
      const exit = await second.exited;
      expect(exit).toEqual({ code: 0, signal: null });
      // Only a hang fails here; bench/second_launch.sh measures how long it takes.
      expect(Date.now() - started).toBeLessThan(30_000);

      await mainWindow();
      expect(first.running()).toBe(true);
    } finally {
      await first.stop();
      await s.waitForNoProgram();
    }
  });

  it("hands a halvoren:// link to the running page as deep-link://new-url, and nothing else", async () => {
    const s = session();
    const driven = await s.openProgram(["halvoren://i/FIRSTCODE"]);
    try {
      await waitForBridge(driven);
      // The link the program was started with is the current one.
      expect(await invokeOk(driven, "plugin:deep-link|get_current")).toEqual(["halvoren://i/FIRSTCODE"]);
      await driven.executeAsync(
        `const done = arguments[0];
         window.__links = [];
         window.__SHELL_INTERNALS__.listen("deep-link://new-url", (p) => window.__links.push(p)).then(() => done(true));`,
      );

      for (const args of [["--hidden"], ["halvoren://i/CODE123", "--whatever"]]) {
        const second = s.startProgram(args);
        expect(await second.exited).toEqual({ code: 0, signal: null });
      }
      await waitFor(async () => ((await driven.executeSync("return window.__links.length;")) === 1 ? true : null), {
        timeoutMs: 5_000,
        what: "one deep-link event",
      });
      await sleep(300);
      expect(await driven.executeSync("return window.__links;")).toEqual([["halvoren://i/CODE123"]]);
      expect(await invokeOk(driven, "plugin:deep-link|get_current")).toEqual(["halvoren://i/CODE123"]);
    } finally {
      await s.closeProgram(driven);
    }
  });
});

describe("window geometry", () => {
  it("comes back after a restart, while a --hidden start still stays hidden", async () => {
    const s = session();
    // The window of the test before may still be mapped while its program
    // ends, and would be taken for this one's.
    await s.waitForNoProgram();
    const first = s.startProgram([]);
    try {
      const window = await mainWindow();
      await runChecked("xdotool", ["windowsize", String(window.id), "820", "610"], s.env);
      await runChecked("xdotool", ["windowmove", String(window.id), "37", "41"], s.env);
      await waitFor(
        async () => {
          const g = await geometry(window.id);
          return g.width === 820 && g.height === 610 && g.x === 37 ? true : null;
        },
        { timeoutMs: 5_000, what: "the window to take its new size and place" },
      );
      // The X server has the new geometry before the program has read its
      // configure event; stopping it in between would save the old one.
      // The program writes its file about a second after the event.
      const stateFile = join(s.home.configHome, APP_IDENTIFIER, ".window-state.json");
      await waitFor(() => (readSavedWidth(stateFile) === 820 ? true : null), {
        timeoutMs: 15_000,
        what: "the program to save the new size",
      });
    } finally {
      // SIGTERM is an orderly exit: the geometry is written on the way out.
      await first.stop();
      await s.waitForNoProgram();
    }

    const hidden = s.startProgram(["--hidden"], { HALVOREN_STARTUP_TRACE: "1" });
    try {
      await hidden.waitForOutput(/^first-bridge-call$/m, 30_000, "stderr");
      await sleep(1000);
      expect(await mappedWindows(s.env, TITLE)).toEqual([]);
    } finally {
      await hidden.stop();
      await s.waitForNoProgram();
    }

    const again = s.startProgram([]);
    try {
      const window = await mainWindow();
      expect(await geometry(window.id)).toEqual({ x: 37, y: 41, width: 820, height: 610 });
    } finally {
      await again.stop();
      await s.waitForNoProgram();
    }
  });
});
