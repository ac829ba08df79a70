// The gallery's zoom in the real program under the font scale's body zoom
// (1.3): a Ctrl + wheel over a photo keeps the photo point under the
// pointer where it was, and a drag moves the photo as far as the pointer.
// The photo is a grid of thin red and blue lines; the screen is read back
// from the X server, so what is measured is what the user sees.
import { execFile } from "node:child_process";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { SEED } from "../standin/index.ts";
import { invokeOk } from "./harness/bridge.js";
import { runChecked } from "./harness/command.js";
import { closeSignedIn, startSignedIn, type SignedIn } from "./harness/signedIn.js";
import { sleep, waitFor } from "./harness/wait.js";
import { useTestSession } from "./harness/vitest.js";
import { mappedWindows } from "./harness/x11.js";

const session = useTestSession();
const { alice } = SEED.users;
const CHANNEL = SEED.channels.aliceBob;
const PHOTO_KEY = `chat/${CHANNEL}/grid.png`;
const GALLERY_TITLE = "Halvoren - Media";

// The photo: mid grey, a red vertical line every 20 px and a blue
// horizontal one every 20 px, each 2 px wide; small enough to show at its
// own size, so that its size on screen tells the page zoom.
const PHOTO = { width: 320, height: 240, spacing: 20 };

async function gridPhoto(dir: string): Promise<Buffer> {
  const draw: string[] = [];
  for (let x = 10; x < PHOTO.width; x += PHOTO.spacing) draw.push(`rectangle ${x},0 ${x + 1},${PHOTO.height - 1}`);
  const vertical = draw.join(" ");
  draw.length = 0;
  for (let y = 10; y < PHOTO.height; y += PHOTO.spacing) draw.push(`rectangle 0,${y} ${PHOTO.width - 1},${y + 1}`);
  const file = join(dir, "grid.png");
  await runChecked(
    "convert",
    [
      ...["-size", `${PHOTO.width}x${PHOTO.height}`, "xc:rgb(128,128,128)"],
      ...["-fill", "rgb(255,0,0)", "-draw", vertical],
      ...["-fill", "rgb(0,0,255)", "-draw", draw.join(" ")],
      file,
    ],
    session().env,
  );
  return readFileSync(file);
}

interface Frame {
  width: number;
  height: number;
  pixels: Buffer;
}

const SCREEN = { width: 1280, height: 1024 };

async function grabScreen(): Promise<Frame> {
  const { stdout } = await promisify(execFile)("import", ["-window", "root", "-depth", "8", "rgb:-"], {
    env: session().env,
    encoding: "buffer",
    maxBuffer: 64 * 1024 * 1024,
  });
  expect(stdout.length).toBe(SCREEN.width * SCREEN.height * 3);
  return { ...SCREEN, pixels: stdout };
}

type Ink = "red" | "blue" | "grey" | "other";

function inkAt(frame: Frame, x: number, y: number): Ink {
  if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return "other";
  const at = (y * frame.width + x) * 3;
  const [r, g, b] = [frame.pixels[at] ?? 0, frame.pixels[at + 1] ?? 0, frame.pixels[at + 2] ?? 0];
  if (r > 170 && g < 100 && b < 100) return "red";
  if (b > 170 && r < 100 && g < 100) return "blue";
  if (Math.abs(r - 128) < 24 && Math.abs(g - 128) < 24 && Math.abs(b - 128) < 24) return "grey";
  return "other";
}

interface Run {
  start: number;
  end: number;
}

/** Runs of `ink` along a row (`axis` "x") or a column ("y") through `at`, within `from`..`to`. */
function runs(frame: Frame, ink: Ink, axis: "x" | "y", at: number, from: number, to: number): Run[] {
  const found: Run[] = [];
  let start: number | null = null;
  for (let i = from; i <= to + 1; i++) {
    const hit = i <= to && inkAt(frame, axis === "x" ? i : at, axis === "x" ? at : i) === ink;
    if (hit && start === null) start = i;
    if (!hit && start !== null) {
      found.push({ start, end: i - 1 });
      start = null;
    }
  }
  return found;
}

const centre = (run: Run) => (run.start + run.end + 1) / 2;

interface Lines {
  /** Centre of the red line nearest the point, and of the blue one. */
  x: number;
  y: number;
  /** Distance to the next red and blue line: the grid's spacing on screen. */
  spacingX: number;
  spacingY: number;
}

/**
 * The grid lines nearest `point`, measured on rows and columns a little
 * off it that do not cross a line of the other colour.
 */
function linesNear(frame: Frame, near: { x: number; y: number }, reach: number): Lines | null {
  const point = { x: Math.round(near.x), y: Math.round(near.y) };
  const nearest = (found: Run[], to: number) => {
    const sorted = [...found].sort((a, b) => Math.abs(centre(a) - to) - Math.abs(centre(b) - to));
    const first = sorted[0];
    const second = sorted.find((run) => first !== undefined && Math.sign(centre(run) - centre(first)) !== 0);
    if (first === undefined || second === undefined) return null;
    return { at: centre(first), spacing: Math.abs(centre(second) - centre(first)) };
  };
  const across = (axis: "x" | "y", ink: Ink) => {
    const along = axis === "x" ? point.y : point.x;
    const position = axis === "x" ? point.x : point.y;
    for (let offset = 3; offset < reach; offset++) {
      for (const line of [along + offset, along - offset]) {
        const found = runs(frame, ink, axis, line, position - reach, position + reach);
        const other = runs(frame, ink === "red" ? "blue" : "red", axis, line, position - reach, position + reach);
        // A row through a line of the other colour shows that colour across the whole photo.
        if (other.some((run) => run.end - run.start > reach)) continue;
        const result = nearest(found, position);
        if (result !== null) return result;
      }
    }
    return null;
  };
  const red = across("x", "red");
  const blue = across("y", "blue");
  if (red === null || blue === null) return null;
  return { x: red.at, y: blue.at, spacingX: red.spacing, spacingY: blue.spacing };
}

/** The photo's extent on the row and column through `point`. */
function photoBox(frame: Frame, point: { x: number; y: number }): { width: number; height: number } {
  const inPhoto = (x: number, y: number) => inkAt(frame, x, y) !== "other";
  const extent = (axis: "x" | "y") => {
    const limit = axis === "x" ? frame.width : frame.height;
    let low = axis === "x" ? point.x : point.y;
    let high = low;
    const test = (i: number) => (axis === "x" ? inPhoto(i, point.y) : inPhoto(point.x, i));
    while (low > 0 && test(low - 1)) low--;
    while (high < limit - 1 && test(high + 1)) high++;
    return high - low + 1;
  };
  return { width: extent("x"), height: extent("y") };
}

interface WindowGeometry {
  id: number;
  x: number;
  y: number;
  width: number;
  height: number;
}

async function galleryWindow(): Promise<WindowGeometry> {
  const [shown] = await waitFor(
    async () => {
      const windows = await mappedWindows(session().env, `^${GALLERY_TITLE}$`);
      return windows.length > 0 ? windows : null;
    },
    { timeoutMs: 15_000, what: "the gallery window on screen" },
  );
  if (shown === undefined) throw new Error("no gallery window");
  const text = await runChecked("xdotool", ["getwindowgeometry", "--shell", String(shown.id)], session().env);
  const value = (name: string) => Number(new RegExp(`^${name}=(-?\\d+)$`, "m").exec(text)?.[1] ?? NaN);
  return { id: shown.id, x: value("X"), y: value("Y"), width: value("WIDTH"), height: value("HEIGHT") };
}

/** The screen once two readings in a row agree on the lines near `point`. */
async function settledLines(point: { x: number; y: number }, reach: number): Promise<{ frame: Frame; lines: Lines }> {
  let previous: Lines | null = null;
  return waitFor(
    async () => {
      const frame = await grabScreen();
      const lines = linesNear(frame, point, reach);
      const same = lines !== null && previous !== null && JSON.stringify(lines) === JSON.stringify(previous);
      previous = lines;
      return same && lines !== null ? { frame, lines } : null;
    },
    { timeoutMs: 15_000, intervalMs: 200, what: `the grid near ${point.x},${point.y} to hold still` },
  );
}

async function pointerTo(point: { x: number; y: number }): Promise<void> {
  await runChecked("xdotool", ["mousemove", "--sync", String(point.x), String(point.y)], session().env);
}

/** Ctrl + wheel: button 5 turns the wheel down (towards the user), 4 up. */
async function ctrlWheel(notches: number): Promise<void> {
  const button = notches > 0 ? "5" : "4";
  const env = session().env;
  await runChecked("xdotool", ["keydown", "ctrl"], env);
  try {
    for (let i = 0; i < Math.abs(notches); i++) {
      await runChecked("xdotool", ["click", button], env);
      // One wheel event at a time, as a hand turns it.
      await sleep(80);
    }
  } finally {
    await runChecked("xdotool", ["keyup", "ctrl"], env);
  }
}

let signedIn: SignedIn | undefined;

beforeAll(async () => {
  const s = session();
  signedIn = await startSignedIn(s, alice);
  const { standins, driven } = signedIn;
  standins.store.put(PHOTO_KEY, await gridPhoto(s.home.work), "image/png");
  // The gallery window reads the font scale the main window stored.
  await driven.executeSync('localStorage.setItem("halvoren_font_scale", "1.3"); return true;');
  const item = {
    attachment: {
      id: "8d1f4c2e-3b6a-4e7d-9c1f-0a2b3c4d5e60",
      type: "image",
      mime_type: "image/png",
      original_url: `${standins.urls.storage.replace(/\/+$/, "")}/${PHOTO_KEY}`,
      thumbnail_url: "",
      filename: "grid.png",
      size: 0,
      width: PHOTO.width,
      height: PHOTO.height,
    },
    messageId: "8d1f4c2e-3b6a-4e7d-9c1f-0a2b3c4d5e61",
    senderName: "Bob",
    time: "",
  };
  await driven.executeSync('localStorage.setItem("gallery_data", arguments[0]); return true;', [
    JSON.stringify({ items: [item], index: 0 }),
  ]);
  // The window options of the program's own gallery opener.
  await invokeOk(driven, "plugin:webview|create_webview_window", {
    options: {
      label: "gallery-1700000000000",
      url: "index.html#gallery",
      title: GALLERY_TITLE,
      maximized: true,
      focus: true,
      decorations: false,
      transparent: true,
      visible: true,
    },
  });
}, 180_000);

afterAll(async () => {
  await closeSignedIn(session(), signedIn ?? {});
});

describe("the gallery photo at font scale 1.3", () => {
  let gallery: WindowGeometry;
  let photoCentre: { x: number; y: number };

  beforeAll(async () => {
    gallery = await galleryWindow();
    photoCentre = { x: Math.round(gallery.x + gallery.width / 2), y: Math.round(gallery.y + gallery.height / 2) };
  });

  it("shows the photo at its own size under the page zoom", async () => {
    const { frame } = await settledLines(photoCentre, 80);
    const box = photoBox(frame, photoCentre);
    expect(box.width).toBeGreaterThanOrEqual(PHOTO.width * 1.3 - 3);
    expect(box.width).toBeLessThanOrEqual(PHOTO.width * 1.3 + 3);
    expect(box.height).toBeGreaterThanOrEqual(PHOTO.height * 1.3 - 3);
    expect(box.height).toBeLessThanOrEqual(PHOTO.height * 1.3 + 3);
  });

  it.each<[string, number]>([
    ["turning the wheel down", 2],
    ["turning the wheel up", -1],
  ])("keeps the point under the pointer within 2 px when %s", async (_name, notches) => {
    // Zoomed far enough first (at the centre) that the pan clamp has room on every side.
    await pointerTo(photoCentre);
    if (notches > 0) await ctrlWheel(4);
    const before = await settledLines(photoCentre, 120);
    // The crossing of grid lines up and to the right of the centre, where a
    // wrong anchor moves the photo most.
    const target = { x: photoCentre.x + 110, y: photoCentre.y - 70 };
    const near = linesNear(before.frame, target, 120);
    if (near === null) throw new Error("no grid lines near the target");
    const pointer = { x: Math.round(near.x), y: Math.round(near.y) };
    await pointerTo(pointer);
    await ctrlWheel(notches);
    const after = await settledLines(pointer, 160);
    const ratio = after.lines.spacingX / near.spacingX;
    expect(Math.abs(ratio - 1)).toBeGreaterThan(0.1);
    expect(after.lines.spacingY / near.spacingY).toBeCloseTo(ratio, 1);
    // Where the crossing was, seen from the pointer, grown by the zoom.
    const expected = { x: pointer.x + (near.x - pointer.x) * ratio, y: pointer.y + (near.y - pointer.y) * ratio };
    expect(Math.abs(after.lines.x - expected.x)).toBeLessThanOrEqual(2);
    expect(Math.abs(after.lines.y - expected.y)).toBeLessThanOrEqual(2);
  });

  it("a drag at 5x moves the photo as far as the pointer went", async () => {
    await pointerTo(photoCentre);
    // Far past 5: the zoom stops there, with room for the pan on every side.
    await ctrlWheel(12);
    const start = { x: photoCentre.x + 40, y: photoCentre.y + 30 };
    const before = await settledLines(start, 160);
    const grabbed = linesNear(before.frame, start, 160);
    if (grabbed === null) throw new Error("no grid lines near the grab point");
    const travel = { x: 90, y: -60 };
    const env = session().env;
    await pointerTo(start);
    await runChecked("xdotool", ["mousedown", "1"], env);
    try {
      for (const step of [0.25, 0.5, 0.75, 1]) {
        await pointerTo({ x: start.x + Math.round(travel.x * step), y: start.y + Math.round(travel.y * step) });
      }
    } finally {
      await runChecked("xdotool", ["mouseup", "1"], env);
    }
    const moved = { x: grabbed.x + travel.x, y: grabbed.y + travel.y };
    const after = await settledLines(moved, 160);
    expect(after.lines.spacingX).toBeCloseTo(grabbed.spacingX, 0);
    expect(Math.abs(after.lines.x - moved.x)).toBeLessThanOrEqual(2);
    expect(Math.abs(after.lines.y - moved.y)).toBeLessThanOrEqual(2);
  });
});
