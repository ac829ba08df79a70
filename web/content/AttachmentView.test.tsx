// @vitest-environment happy-dom
/**
 * What an attachment draws and does: pictures sized by their box, a file
 * row's save from the dialog to the file manager (and every way it ends),
 * and the retry of an image that failed to load.
 */
import { act } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { cleanup, click, one, render } from "../widgets/testing/render";
import type { AttachmentSaveDeps } from "./attachmentSave";
import { AttachmentView } from "./AttachmentView";
import { LoadingImage } from "./LoadingImage";

const BASE = "https://storage.test";

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize(BASE);
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const file = (extra: Partial<Attachment> = {}): Attachment => ({
  id: "a1",
  type: "file",
  mime_type: "application/pdf",
  original_url: "chat/c1/report.pdf",
  thumbnail_url: "",
  filename: "report.pdf",
  size: 1_572_864,
  ...extra,
});

/** Lets the save's promise chain run to its end. */
async function settle(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 10; i++) await Promise.resolve();
  });
}

interface Deferred<T> {
  promise: Promise<T>;
  resolve(value: T): void;
}
function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

function saveDeps(overrides: Partial<AttachmentSaveDeps> = {}) {
  const chooseSavePath: AttachmentSaveDeps["chooseSavePath"] = () => Promise.resolve("/home/me/report.pdf");
  const fetch: AttachmentSaveDeps["fetch"] = () => Promise.resolve(new Response("%PDF-1.7"));
  const done = () => Promise.resolve();
  return {
    chooseSavePath: vi.fn(overrides.chooseSavePath ?? chooseSavePath),
    fetch: vi.fn(overrides.fetch ?? fetch),
    write: vi.fn(overrides.write ?? done),
    reveal: vi.fn(overrides.reveal ?? done),
  };
}

describe("pictures and videos", () => {
  it.each([
    ["a wide picture is scaled into 280 x 300", { width: 1000, height: 500 }, "280", "140"],
    ["a small picture is never enlarged", { width: 100, height: 100 }, "100", "100"],
    ["a picture without a size takes the stylesheet's limits", {}, null, null],
  ])("%s", (_, size, width, height) => {
    const onMediaClick = vi.fn();
    const attachment = file({ type: "image", mime_type: "image/png", filename: "", ...size });
    const { container } = render(<AttachmentView attachment={attachment} onMediaClick={onMediaClick} />);
    const image = one<HTMLImageElement>(".attachment-image-link img.attachment-image", container);
    expect(image.getAttribute("width")).toBe(width);
    expect(image.getAttribute("height")).toBe(height);
    expect(image.alt).toBe("Image");
    expect(image.getAttribute("loading")).toBe("lazy");
    expect(image.src).toBe(`${BASE}/chat/w_800,q_90,f_webp/c1/report.pdf`);
    click(image);
    expect(onMediaClick).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      "with a still: its list thumbnail",
      { thumbnail_url: "chat/c1/v_t.jpg" },
      "img.attachment-video-player",
      `${BASE}/chat/w_800,c_cover,q_80,f_webp/c1/v_t.jpg`,
    ],
    ["without one: the video's metadata only", {}, "video.attachment-video-player", `${BASE}/chat/c1/report.pdf`],
  ])("a video %s, under a play mark", (_, extra, selector, src) => {
    const onMediaClick = vi.fn();
    const attachment = file({ type: "video", mime_type: "video/mp4", ...extra });
    const { container } = render(<AttachmentView attachment={attachment} onMediaClick={onMediaClick} />);
    const player = one<HTMLImageElement | HTMLVideoElement>(`.attachment-video ${selector}`, container);
    expect(player.getAttribute("src")).toBe(src);
    if (player instanceof HTMLVideoElement) expect(player.getAttribute("preload")).toBe("metadata");
    expect(one(".attachment-video-play", container).textContent).toBe("▶");
    click(one(".attachment-video", container));
    expect(onMediaClick).toHaveBeenCalledTimes(1);
  });
});

describe("a file row", () => {
  it("shows the extension, the name and the size, and opens the file's information", () => {
    const onFileClick = vi.fn();
    const { container } = render(<AttachmentView attachment={file()} onFileClick={onFileClick} />);
    const row = one(".attachment-file", container);
    expect(row.title).toBe("File info");
    const icon = one(".attachment-file-icon", row);
    expect([icon.dataset.ext, icon.textContent, icon.style.background]).toEqual(["PDF", "PDF", "#d93025"]);
    expect(one(".attachment-file-name", row).textContent).toBe("report.pdf");
    expect(one(".attachment-file-meta", row).textContent).toBe("1.5 MB");
    click(row);
    expect(onFileClick).toHaveBeenCalledTimes(1);
  });

  it("without a size or a name: the word File and no size line; no information offered", () => {
    const { container } = render(<AttachmentView attachment={file({ filename: "", size: 0 })} />);
    const row = one(".attachment-file", container);
    expect(row.title).toBe("");
    expect(row.style.cursor).toBe("default");
    expect(one(".attachment-file-name", row).textContent).toBe("File");
    expect(row.querySelector(".attachment-file-meta")).toBeNull();
  });

  it("saves once at a time: the dialog proposes a safe name, the bytes are written and shown", async () => {
    const chosen = deferred<string | null>();
    const deps = saveDeps({ chooseSavePath: () => chosen.promise });
    const onFileClick = vi.fn();
    const attachment = file({ filename: "../../.bashrc" });
    const { container } = render(<AttachmentView attachment={attachment} onFileClick={onFileClick} saveDeps={deps} />);
    const button = one<HTMLButtonElement>(".attachment-file-action", container);
    expect(button.getAttribute("aria-label")).toBe("Save file");

    click(button);
    click(button);
    expect(onFileClick).not.toHaveBeenCalled();
    expect(deps.chooseSavePath.mock.calls).toEqual([["_.._.bashrc", "Save file"]]);
    expect(button.disabled).toBe(true);
    expect(one(".attachment-file-icon", container).textContent).toBe("⏳");
    expect(one(".attachment-file-meta", container).textContent).toBe("Saving...");

    chosen.resolve("/home/me/bashrc.txt");
    await settle();
    expect(deps.fetch.mock.calls[0][0].split("?")[0]).toBe(`${BASE}/chat/c1/report.pdf`);
    expect(deps.write.mock.calls.map(([path, bytes]) => [path, new TextDecoder().decode(bytes)])).toEqual([
      ["/home/me/bashrc.txt", "%PDF-1.7"],
    ]);
    expect(deps.reveal.mock.calls).toEqual([["/home/me/bashrc.txt"]]);
    expect(button.disabled).toBe(false);
    expect(one(".attachment-file-icon", container).textContent).toBe("FILE");
  });

  it.each([
    {
      name: "a cancelled dialog ends quietly",
      deps: { chooseSavePath: () => Promise.resolve(null) },
      writes: 0,
      reveals: 0,
      log: null,
    },
    {
      name: "a refused download writes nothing",
      deps: { fetch: () => Promise.resolve(new Response("", { status: 404, statusText: "Not Found" })) },
      writes: 0,
      reveals: 0,
      log: ["error", "[Attachment] Fetch failed:", 404, "Not Found"],
    },
    {
      name: "a failed write is logged",
      deps: { write: () => Promise.reject(new Error("disk full")) },
      writes: 1,
      reveals: 0,
      log: ["error", "[Attachment] Download failed:", new Error("disk full")],
    },
    {
      name: "a failed reveal leaves the file saved",
      deps: { reveal: () => Promise.reject(new Error("no file manager")) },
      writes: 1,
      reveals: 1,
      log: ["warn", "[Attachment] revealItemInDir failed:", new Error("no file manager")],
    },
  ])("$name, and the row returns to its normal look", async ({ deps: overrides, writes, reveals, log }) => {
    const logged: unknown[][] = [];
    for (const level of ["error", "warn"] as const)
      vi.spyOn(console, level).mockImplementation((...args: unknown[]) => void logged.push([level, ...args]));
    const spied = saveDeps(overrides);
    const { container } = render(<AttachmentView attachment={file()} saveDeps={spied} />);
    click(one(".attachment-file-action", container));
    await settle();
    expect(spied.write).toHaveBeenCalledTimes(writes);
    expect(spied.reveal).toHaveBeenCalledTimes(reveals);
    expect(logged).toEqual(log === null ? [] : [log]);
    expect(one<HTMLButtonElement>(".attachment-file-action", container).disabled).toBe(false);
    expect(one(".attachment-file-meta", container).textContent).toBe("1.5 MB");
  });

  it("a row that goes away during the save lets it finish", async () => {
    const chosen = deferred<string | null>();
    const deps = saveDeps({ chooseSavePath: () => chosen.promise });
    const error = vi.spyOn(console, "error");
    const rendered = render(<AttachmentView attachment={file()} saveDeps={deps} />);
    click(one(".attachment-file-action", rendered.container));
    rendered.unmount();
    chosen.resolve("/home/me/report.pdf");
    await settle();
    expect(deps.write).toHaveBeenCalledTimes(1);
    expect(error).not.toHaveBeenCalled();
  });
});

describe("LoadingImage", () => {
  it("spins while loading, offers a retry on failure, and asks again with a fresh image", () => {
    const onParentClick = vi.fn();
    const onError = vi.fn();
    const onLoad = vi.fn();
    const { container } = render(
      <div onClick={onParentClick}>
        <LoadingImage src="https://x.test/a.png" alt="" onError={onError} onLoad={onLoad} style={{ opacity: 0.5 }} />
      </div>,
    );
    const first = one<HTMLImageElement>("img", container);
    expect(first.style.visibility).toBe("hidden");
    expect(first.style.opacity).toBe("0.5");
    expect(first.getAttribute("decoding")).toBe("async");
    expect(one(".loading-image-overlay", container).getAttribute("aria-label")).toBe("Loading...");
    one(".loading-image-spinner", container);

    act(() => void first.dispatchEvent(new Event("error")));
    expect(onError).toHaveBeenCalledTimes(1);
    const retry = one(".loading-image-overlay.loading-image-error", container);
    expect([retry.title, retry.textContent]).toEqual(["Retry", "↻"]);

    click(retry);
    expect(onParentClick).not.toHaveBeenCalled();
    const second = one<HTMLImageElement>("img", container);
    expect(second).not.toBe(first);
    expect(second.getAttribute("src")).toBe("https://x.test/a.png");
    one(".loading-image-spinner", container);

    act(() => void second.dispatchEvent(new Event("load")));
    expect(onLoad).toHaveBeenCalledTimes(1);
    expect(second.style.visibility).toBe("");
    expect(second.style.opacity).toBe("0.5");
    expect(container.querySelector(".loading-image-overlay")).toBeNull();
  });
});
