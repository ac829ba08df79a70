/**
 * Drag icons: a file's coloured square with its extension, a picture's
 * thumbnail fitted into 96 px, the fallback when the picture cannot be had,
 * and one icon per attachment for the run.
 */
import { beforeAll, describe, expect, it, vi } from "vitest";

import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import {
  dragIconFor,
  dragIconSize,
  drawFileTypeIcon,
  fileTypeIconLook,
  imageToDragIcon,
  type DragIconDeps,
  type IconCanvas,
  type IconContext,
} from "./dragIcon";

beforeAll(() => {
  StorageClient.client().initialize("https://storage.test");
});

const attachment = (extra: Partial<Attachment>): Attachment => ({
  id: "f1",
  type: "file",
  mime_type: "application/octet-stream",
  original_url: "chat/c1/x",
  thumbnail_url: "",
  filename: "x",
  size: 10,
  ...extra,
});

/** A canvas that records what is drawn on it; its PNG names its size. */
function recordingCanvas(width: number, height: number, drawn: string[], has2d = true): IconCanvas {
  const context = {
    fillStyle: "",
    font: "",
    textAlign: "start",
    textBaseline: "alphabetic",
    beginPath: () => {},
    roundRect: (...args: unknown[]) => drawn.push(`roundRect ${args.join(",")}`),
    fill: () => drawn.push(`fill ${String(context.fillStyle)}`),
    fillText: (text: string, x: number, y: number) =>
      drawn.push(`text ${text} at ${x},${y} in ${String(context.fillStyle)} ${context.font} ${context.textAlign}`),
    drawImage: (...args: unknown[]) => drawn.push(`image ${args.slice(1).join(",")}`),
  };
  return {
    getContext: () => (has2d ? (context as unknown as IconContext) : null),
    toDataURL: () => `data:image/png;base64,${width}x${height}`,
  };
}

function deps(options: { response?: () => Promise<Response>; size?: [number, number]; has2d?: boolean } = {}) {
  const drawn: string[] = [];
  const [width, height] = options.size ?? [400, 300];
  const made: DragIconDeps = {
    fetchMedia: vi.fn(options.response ?? (() => Promise.resolve(new Response("picture")))),
    decode: () => Promise.resolve({ width, height, source: {} as CanvasImageSource, close: () => {} }),
    makeCanvas: (w, h) => recordingCanvas(w, h, drawn, options.has2d ?? true),
  };
  return { deps: made, drawn };
}

describe("the file-type icon", () => {
  it.each([
    ["report.pdf", "#d93025", "PDF"],
    ["archive.tar.gz", "#6b7280", "GZ"],
    ["notes.markdown", "#6b7280", "FILE"],
    ["Budget.XLSX", "#188038", "XLSX"],
    ["minutes.hwp", "#1a73e8", "HWP"],
    ["deck.pptx", "#e8710a", "PPTX"],
    ["photos.7z", "#7b3fbf", "7Z"],
    ["voice.m4a", "#8e24aa", "M4A"],
    ["README", "#6b7280", "FILE"],
    ["trailing.", "#6b7280", "FILE"],
    ["", "#6b7280", "FILE"],
  ])("%s: %s square with %s", (filename, colour, label) => {
    expect(fileTypeIconLook(filename)).toEqual({ colour, label });
  });

  it("draws a 96 px rounded square in the colour and the label in white bold 26 px, a pixel below centre", () => {
    const { deps: reach, drawn } = deps();
    expect(drawFileTypeIcon(attachment({ filename: "report.pdf" }), reach)).toBe("data:image/png;base64,96x96");
    expect(drawn).toEqual([
      "roundRect 0,0,96,96,16",
      "fill #d93025",
      "text PDF at 48,49 in #ffffff 700 26px Pretendard, system-ui, sans-serif center",
    ]);
  });

  it("is empty without a 2D context", () => {
    expect(drawFileTypeIcon(attachment({}), deps({ has2d: false }).deps)).toBe("");
  });
});

describe("a picture's icon", () => {
  it.each([
    [192, 192, 96, 96],
    [400, 300, 96, 72],
    [300, 400, 72, 96],
    [50, 20, 50, 20],
    [5000, 10, 96, 1],
  ])("%i x %i is drawn at %i x %i", (width, height, iconWidth, iconHeight) => {
    expect(dragIconSize(width, height)).toEqual({ width: iconWidth, height: iconHeight });
  });

  it("draws the fetched picture scaled into the icon", async () => {
    const { deps: reach, drawn } = deps({ size: [400, 300] });
    expect(await imageToDragIcon("https://pics.test/a.jpg", reach)).toBe("data:image/png;base64,96x72");
    expect(drawn).toEqual(["image 0,0,96,72"]);
  });

  it.each([
    ["an unsuccessful status", () => Promise.resolve(new Response("gone", { status: 404 }))],
    ["a network error", () => Promise.reject(new Error("offline"))],
  ])("gives nothing for %s", async (_name, response) => {
    expect(await imageToDragIcon("https://pics.test/a.jpg", deps({ response }).deps)).toBeNull();
  });
});

describe("dragIconFor", () => {
  it("asks the storage server for a 192 px thumbnail of a picture, and of a video's still", async () => {
    const picture = deps();
    await dragIconFor(attachment({ id: "p1", type: "image", original_url: "chat/c1/photo.jpg" }), picture.deps);
    const video = deps();
    await dragIconFor(
      attachment({
        id: "v1",
        type: "video",
        original_url: "chat/c1/clip.mp4",
        thumbnail_url: "chat/c1/clip_thumb.jpg",
      }),
      video.deps,
    );
    const [pictureUrl] = vi.mocked(picture.deps.fetchMedia).mock.calls[0] ?? [];
    const [videoUrl] = vi.mocked(video.deps.fetchMedia).mock.calls[0] ?? [];
    expect(pictureUrl).toMatch(/^https:\/\/storage\.test\/chat\/w_192,h_192,c_cover,q_80,f_webp\/c1\/photo\.jpg/);
    expect(videoUrl).toMatch(/^https:\/\/storage\.test\/chat\/w_192,h_192,c_cover,q_80,f_webp\/c1\/clip_thumb\.jpg/);
  });

  it("falls back to the file-type icon when the picture cannot be had, and keeps the icon for the run", async () => {
    const first = deps({ response: () => Promise.resolve(new Response("", { status: 500 })) });
    const video = attachment({ id: "v2", type: "video", filename: "clip.mp4", thumbnail_url: "chat/c1/t.jpg" });
    expect(await dragIconFor(video, first.deps)).toBe("data:image/png;base64,96x96");
    expect(first.drawn).toContain("text MP4 at 48,49 in #ffffff 700 26px Pretendard, system-ui, sans-serif center");
    const again = deps();
    expect(await dragIconFor(video, again.deps)).toBe("data:image/png;base64,96x96");
    expect(again.deps.fetchMedia).not.toHaveBeenCalled();
  });

  it("keeps no empty icon: the next use tries again", async () => {
    const file = attachment({ id: "f9", filename: "a.pdf" });
    expect(await dragIconFor(file, deps({ has2d: false }).deps)).toBe("");
    expect(await dragIconFor(file, deps().deps)).toBe("data:image/png;base64,96x96");
  });
});
