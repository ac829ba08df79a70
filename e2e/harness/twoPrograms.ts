// Two people at two desktops: one set of stand-ins on the local profile's
// ports, and two programs, each in its own test session (home, X display,
// session bus, keyring) and signed in as its own user through that session's
// test browser. The stand-ins sign in one user at a time, so the programs
// sign in one after the other.
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { afterAll, beforeAll } from "vitest";

import { startStandins, type StartOptions, type Standins } from "../../standin/index.ts";
import { localRunOptions } from "../../standin/options.ts";
import { signInThroughBrowser } from "./appShell.js";
import { waitForBridge } from "./bridge.js";
import { installTestBrowser } from "./browser.js";
import { runChecked } from "./command.js";
import type { TestSession } from "./session.js";
import { useTestSession } from "./vitest.js";
import type { WebDriverSession } from "./webdriver.js";
import { screenshot } from "./x11.js";

export interface Desk {
  userId: string;
  /** The signed-in user's name, as the window title shows it. */
  name: string;
  session: TestSession;
  driven: WebDriverSession;
}

export interface TwoPrograms {
  standins: Standins;
  desks: [Desk, Desk];
}

export interface TwoProgramsOptions {
  /** What the stand-ins' world holds beyond the seed. */
  world?: Omit<StartOptions, "ports" | "signInUserId">;
  /** Command-line arguments of both programs (`--test-media`, say). */
  args?: readonly string[];
  /** Each desk has a sound server of its own (see sound.ts). */
  sound?: boolean;
}

/** Signs in the session's program as `userId`; the stand-ins sign in whoever they are told to. */
async function openDesk(
  standins: Standins,
  session: TestSession,
  userId: string,
  args: readonly string[],
): Promise<Desk> {
  standins.control.setSignInUser(userId);
  installTestBrowser(session.home);
  const driven = await session.openProgram(args);
  await waitForBridge(driven);
  const title = await signInThroughBrowser(driven);
  return { userId, name: title.replace(/^Halvoren @ /, ""), session, driven };
}

/**
 * Hooks of a test file with two programs signed in as `users`: started
 * before its first test, closed after its last (programs first, then the
 * stand-ins, then the sessions).
 */
export function useTwoPrograms(
  users: readonly [string, string],
  { world = {}, args = [], sound = false }: TwoProgramsOptions = {},
): () => TwoPrograms {
  const sessions = [useTestSession({ sound }), useTestSession({ sound })] as const;
  let standins: Standins | null = null;
  const desks: Desk[] = [];

  beforeAll(async () => {
    const { ports, ...options } = localRunOptions(users[0]);
    standins = await startStandins({ ...options, ...world, ports });
    for (const [i, userId] of users.entries()) desks.push(await openDesk(standins, sessions[i](), userId, args));
  });
  // Registered after the sessions' own hooks, so it runs before they stop.
  afterAll(async () => {
    const failures: unknown[] = [];
    for (const desk of desks.splice(0).reverse()) {
      try {
        await desk.session.closeProgram(desk.driven);
      } catch (error) {
        failures.push(error);
      }
    }
    await standins?.stop();
    standins = null;
    if (failures.length > 0) throw new AggregateError(failures, "a program did not close");
  });

  return () => {
    if (standins === null || desks.length !== 2)
      throw new Error("the two programs are not running (did beforeAll fail?)");
    return { standins, desks: [desks[0], desks[1]] };
  };
}

/**
 * With HALVOREN_E2E_SHOTS naming a directory, keeps a picture of each desk's
 * screen there as "<label>-<name>.png", for a person to look at; without it,
 * nothing.
 */
export async function keepScreens(desks: readonly Desk[], label: string): Promise<void> {
  const dir = process.env.HALVOREN_E2E_SHOTS;
  if (dir === undefined || dir === "") return;
  mkdirSync(dir, { recursive: true });
  for (const desk of desks) await screenshot(desk.session.env, join(dir, `${label}-${desk.name.toLowerCase()}.png`));
}

/** A part of the screen, in pixels. */
export interface ScreenRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** The mean luminance (0 black .. 255 white) of the RGB pixels of a binary PPM (P6) picture. */
export function meanLuminance(ppm: Buffer): number {
  const header = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(ppm.subarray(0, 64).toString("latin1"));
  if (header === null || Number(header[3]) !== 255) throw new Error("not an 8-bit binary PPM picture");
  const pixels = Number(header[1]) * Number(header[2]);
  const start = header[0].length;
  if (pixels === 0 || ppm.length < start + pixels * 3) throw new Error("a PPM picture shorter than its size");
  let sum = 0;
  for (let at = start; at < start + pixels * 3; at += 3)
    sum += 0.2126 * ppm[at] + 0.7152 * ppm[at + 1] + 0.0722 * ppm[at + 2];
  return sum / pixels;
}

/** The mean luminance of what the desk's screen shows in `rect` now. */
export async function screenLuminance(desk: Desk, rect: ScreenRect): Promise<number> {
  const dir = mkdtempSync(join(tmpdir(), "halvoren-screen-"));
  try {
    const file = join(dir, "part.ppm");
    const crop = `${Math.round(rect.width)}x${Math.round(rect.height)}+${Math.round(rect.x)}+${Math.round(rect.y)}`;
    await runChecked(
      "import",
      ["-window", "root", "-crop", crop, "+repage", "-depth", "8", file],
      desk.session.env,
      30_000,
    );
    return meanLuminance(readFileSync(file));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
