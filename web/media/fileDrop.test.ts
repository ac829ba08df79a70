import { describe, expect, it, vi } from "vitest";
import type { DragDropEvent } from "../shell/webviewWindow";
import { fileInfoFromPath, MIME_BY_EXTENSION, watchFileDrop, type FileDropSources } from "./fileDrop";

describe("fileInfoFromPath", () => {
  it.each([
    ["C:\\Users\\bob\\Clip.MOV", "Clip.MOV", "video/quicktime"],
    ["/home/alice/README", "README", "application/octet-stream"],
    ["/home/alice/dir/", "file", "application/octet-stream"],
    ["/home/alice/report.final.PDF", "report.final.PDF", "application/pdf"],
    ["/home/alice/a.docx", "a.docx", MIME_BY_EXTENSION.docx],
    ["/home/alice/x.constructor", "x.constructor", "application/octet-stream"],
    ["/tmp/mixed\\sep/photo.jpeg", "photo.jpeg", "image/jpeg"],
  ])("%s -> %s, %s", (path, name, type) => {
    expect(fileInfoFromPath(path)).toEqual({ name, type });
  });

  it("knows the 21 extensions", () => {
    expect(Object.keys(MIME_BY_EXTENSION)).toHaveLength(21);
  });
});

describe("watchFileDrop", () => {
  function setup(options: { nativeDrag?: boolean; cached?: string[] } = {}) {
    let emit: (event: DragDropEvent) => void = () => {};
    const unlisten = vi.fn();
    const sources: FileDropSources = {
      subscribe: (handler) => {
        emit = handler;
        return Promise.resolve(unlisten);
      },
      isNativeDragActive: () => options.nativeDrag === true,
      isInOpenCache: (path) => Promise.resolve(options.cached?.includes(path) === true),
    };
    const over: boolean[] = [];
    const dropped: string[][] = [];
    const stop = watchFileDrop(
      sources,
      (value) => over.push(value),
      (paths) => dropped.push(paths),
    );
    const send = (type: DragDropEvent["type"], paths: string[] = []) => emit({ type, paths, position: null });
    return { send, over, dropped, stop, unlisten };
  }
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("reports hovering, and hands on dropped paths outside the open cache in drop order", async () => {
    const drop = setup({ cached: ["/cache/open/b.png"] });
    await settle();
    drop.send("enter", ["/a.pdf"]);
    drop.send("over");
    drop.send("leave");
    drop.send("enter");
    drop.send("drop", ["/a.pdf", "/cache/open/b.png", "/c.txt"]);
    await settle();
    expect(drop.over).toEqual([true, true, false, true, false]);
    expect(drop.dropped).toEqual([["/a.pdf", "/c.txt"]]);
  });

  it.each([
    ["only cached files", { cached: ["/cache/open/b.png"] }, true],
    ["the user's own drag-out", { nativeDrag: true }, false],
  ])("drops nothing for %s", async (_name, options, hovered) => {
    const drop = setup(options);
    await settle();
    drop.send("over");
    drop.send("drop", ["/cache/open/b.png"]);
    await settle();
    expect(drop.over).toEqual([hovered, false]);
    expect(drop.dropped).toEqual([]);
  });

  it("stops listening when stopped, even before the subscription answered", async () => {
    const drop = setup();
    drop.stop();
    await settle();
    expect(drop.unlisten).toHaveBeenCalledOnce();
    drop.send("drop", ["/a.pdf"]);
    await settle();
    expect(drop.dropped).toEqual([]);
  });
});
