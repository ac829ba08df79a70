// @vitest-environment happy-dom
// Saving and copying from the gallery: the dialog proposes a safe name, a
// refused fetch or a failed write saves nothing, and the clipboard item is
// handed over inside the click with its PNG still to come.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { copyPhotoAsPng, saveGalleryItem, type GallerySaveDeps, type PhotoCopyDeps } from "./galleryActions";

const BASE = "http://127.0.0.1:8081";
const PHOTO: Attachment = {
  id: "a1",
  type: "image",
  mime_type: "image/jpeg",
  original_url: "chat/c1/p.jpg",
  thumbnail_url: "",
  filename: "../p.jpg",
  size: 3,
};

beforeAll(() => {
  StorageClient.client().initialize(BASE, { signSecret: "halvoren_local_signing_key_00000001" });
});
afterEach(() => {
  vi.restoreAllMocks();
});

function saveDeps(overrides: Partial<GallerySaveDeps> = {}) {
  const calls: string[] = [];
  const deps: GallerySaveDeps = {
    chooseSavePath: (name, title) => {
      calls.push(`dialog ${name} "${title}"`);
      return Promise.resolve("/home/u/Pictures/p.jpg");
    },
    fetch: (url) => {
      calls.push(`fetch ${url.split("?")[0]} signed:${new URL(url).searchParams.has("sig")}`);
      return Promise.resolve(new Response(new Uint8Array([1, 2, 3])));
    },
    write: (path, bytes) => {
      calls.push(`write ${path} ${bytes.join(",")}`);
      return Promise.resolve();
    },
    ...overrides,
  };
  return { deps, calls };
}

describe("saving an item", () => {
  it("proposes the sanitised name, fetches the signed original and writes its bytes", async () => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    const { deps, calls } = saveDeps();
    expect(await saveGalleryItem(PHOTO, "Save image", deps)).toBe("/home/u/Pictures/p.jpg");
    expect(calls).toEqual([
      'dialog _p.jpg "Save image"',
      `fetch ${BASE}/chat/c1/p.jpg signed:true`,
      "write /home/u/Pictures/p.jpg 1,2,3",
    ]);
  });

  it.each<{ name: string; overrides: Partial<GallerySaveDeps>; log: unknown[] | null }>([
    { name: "no choice in the dialog", overrides: { chooseSavePath: () => Promise.resolve(null) }, log: null },
    {
      name: "a refused fetch",
      overrides: { fetch: () => Promise.resolve(new Response("", { status: 404, statusText: "Not Found" })) },
      log: ["[Gallery] Fetch failed:", 404, "Not Found"],
    },
    {
      name: "a failed write",
      overrides: { write: () => Promise.reject(new Error("disk full")) },
      log: ["[Gallery] Download failed:", new Error("disk full")],
    },
  ])("saves nothing after $name", async ({ overrides, log }) => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { deps } = saveDeps(overrides);
    expect(await saveGalleryItem(PHOTO, "Save image", deps)).toBeNull();
    if (log === null) expect(error).not.toHaveBeenCalled();
    else expect(error).toHaveBeenCalledWith(...log);
  });
});

describe("copying a photo", () => {
  function copyDeps(response: () => Promise<Response>, encodePng: PhotoCopyDeps["encodePng"]) {
    const written: ClipboardItem[][] = [];
    const deps: PhotoCopyDeps = {
      fetch: () => response(),
      encodePng,
      writeClipboard: async (items) => {
        written.push(items);
        // As the engine does: the write waits for the item's data.
        await items[0]?.getType("image/png");
      },
    };
    return { deps, written };
  }
  const png = new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" });

  it("hands the clipboard one image/png item before anything is fetched", async () => {
    let answer: (response: Response) => void = () => {};
    const { deps, written } = copyDeps(
      () => new Promise((resolve) => (answer = resolve)),
      () => Promise.resolve(png),
    );
    const copied = copyPhotoAsPng(PHOTO, deps);
    // Still inside the click: no await has run.
    expect(written).toHaveLength(1);
    expect(written[0]?.[0]?.types).toEqual(["image/png"]);
    answer(new Response(new Uint8Array([0xff, 0xd8])));
    expect(await copied).toBe(true);
  });

  it.each<{ name: string; response: () => Promise<Response>; encode: PhotoCopyDeps["encodePng"]; logged: boolean }>([
    {
      name: "a refused photo ends quietly",
      response: () => Promise.resolve(new Response("", { status: 403 })),
      encode: () => Promise.resolve(png),
      logged: false,
    },
    {
      name: "a photo that does not decode is logged",
      response: () => Promise.resolve(new Response("not a picture")),
      encode: () => Promise.reject(new Error("undecodable")),
      logged: true,
    },
  ])("$name", async ({ response, encode, logged }) => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const { deps } = copyDeps(response, encode);
    expect(await copyPhotoAsPng(PHOTO, deps)).toBe(false);
    if (logged) expect(error).toHaveBeenCalledWith("[Gallery] Copy image failed:", new Error("undecodable"));
    else expect(error).not.toHaveBeenCalled();
  });
});
