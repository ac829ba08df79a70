// @vitest-environment happy-dom
// The media browser over a server whose answers the test releases in its
// own order: tab generations (a late answer for a tab left behind is
// dropped), the per-tab page cache, "Load more", failed pages, and what
// each tab's rows show and open.
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { AppContextProvider, createAppContext } from "../app";
import { initTranslator } from "../appearance/i18n";
import { StorageClient } from "../server/storage";
import { fakeServices, scriptedRealtime } from "../widgets/testing/fakeServices";
import { cleanup, click, one, render } from "../widgets/testing/render";
import type { FileInfoDialogProps } from "./FileInfoDialog";
import { MediaBrowser, type MediaBrowserActions } from "./MediaBrowser";
import type { GalleryItem } from "./openGalleryWindow";
import { wireAttachment, wireMessage } from "./testing/mediaMessages";

interface Call {
  params: { channel_id: string; media_type: string; offset: number; limit: number };
  answer(result: unknown): Promise<void>;
  refuse(error: Error): Promise<void>;
}

const settle = (step: () => void) => act(() => Promise.resolve().then(step));

function mount(channelId = "c1") {
  const calls: Call[] = [];
  const rpc = (method: string, params: unknown) =>
    new Promise((resolve, reject) => {
      if (method !== "getChannelMedia") throw new Error(`unexpected ${method}`);
      calls.push({
        params: params as Call["params"],
        answer: (result) => settle(() => resolve(result)),
        refuse: (error) => settle(() => reject(error)),
      });
    });
  const app = createAppContext(fakeServices({}, { realtime: scriptedRealtime(rpc), storage: StorageClient.client() }));
  const gallery: { items: GalleryItem[]; index: number; title: string }[] = [];
  const dialogs: FileInfoDialogProps[] = [];
  const saves: { attachment: { id: string }; title: string }[] = [];
  let saveResult: Promise<boolean> = Promise.resolve(true);
  const actions: MediaBrowserActions = {
    openGallery: (items, index, title) => {
      gallery.push({ items: [...items], index, title });
      return Promise.resolve();
    },
    saveAttachment: (attachment, title) => {
      saves.push({ attachment, title });
      return saveResult;
    },
    fileInfoDialog: (props) => {
      dialogs.push(props);
      return <div className="fake-file-info">{props.target.attachment.filename}</div>;
    },
  };
  const ui = (id: string) => (
    <AppContextProvider value={app}>
      <MediaBrowser channelId={id} actions={actions} />
    </AppContextProvider>
  );
  const rendered = render(ui(channelId));
  const lastCall = () => {
    const call = calls.at(-1);
    if (call === undefined) throw new Error("no getChannelMedia call");
    return call;
  };
  return {
    calls,
    lastCall,
    gallery,
    dialogs,
    saves,
    failSaves: (error: Error) => {
      saveResult = Promise.reject(error);
    },
    showChannel: (id: string) => rendered.rerender(ui(id)),
  };
}

function tab(label: string): void {
  const button = [...document.querySelectorAll(".media-browser-tab")].find((node) => node.textContent === label);
  if (button === undefined) throw new Error(`no tab ${label}`);
  click(button);
}

const texts = (selector: string) => [...document.querySelectorAll(selector)].map((node) => node.textContent ?? "");
const bodyText = () => one(".media-browser-body").textContent;
const page = (messages: unknown[], hasMore = false) => ({ messages, has_more: hasMore });

const PHOTO = wireMessage("m-photo", {
  attachments: [wireAttachment("a-photo", { type: "image", mime_type: "image/jpeg", filename: "harbour.jpg" })],
});
const REPORT = wireMessage("m-report", {
  attachments: [wireAttachment("a-report", { filename: "report.pdf", size: 1536 })],
});

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("https://storage.test");
});
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

describe("MediaBrowser loading", () => {
  it("asks for the first page of photos and videos, and shows the tabs in order", () => {
    const { calls } = mount();
    expect(texts(".media-browser-tab")).toEqual(["Photos & Videos", "File", "Music", "Links"]);
    expect(texts(".media-browser-tab.active")).toEqual(["Photos & Videos"]);
    expect(calls.map((call) => call.params)).toEqual([{ channel_id: "c1", media_type: "media", offset: 0, limit: 30 }]);
    expect(bodyText()).toBe("Loading...");
  });

  it("drops the media answer that arrives after switching to files, and asks again on returning", async () => {
    const { calls } = mount();
    const media = calls[0];
    tab("File");
    const files = calls[1];
    expect(files.params.media_type).toBe("file");
    await files.answer(page([REPORT]));
    await media.answer(page([PHOTO]));
    expect(texts(".media-browser-row-name")).toEqual(["report.pdf"]);
    expect(document.querySelectorAll(".media-browser-cell")).toHaveLength(0);

    tab("Photos & Videos");
    expect(calls.map((call) => call.params.media_type)).toEqual(["media", "file", "media"]);
    await calls[2].answer(page([PHOTO]));
    expect(document.querySelectorAll(".media-browser-cell")).toHaveLength(1);
  });

  it("shows a tab it loaded before without asking again, and starts over for another conversation", async () => {
    const { calls, showChannel } = mount();
    await calls[0].answer(page([PHOTO]));
    tab("File");
    await calls[1].answer(page([REPORT]));
    tab("Photos & Videos");
    expect(calls).toHaveLength(2);
    expect(document.querySelectorAll(".media-browser-cell")).toHaveLength(1);

    showChannel("c2");
    expect(calls.map((call) => [call.params.channel_id, call.params.media_type])).toEqual([
      ["c1", "media"],
      ["c1", "file"],
      ["c2", "media"],
    ]);
    expect(document.querySelectorAll(".media-browser-cell")).toHaveLength(0);
  });

  it("asks the next page at the number of messages loaded and appends it", async () => {
    const { calls, lastCall } = mount();
    tab("Links");
    const first = Array.from({ length: 30 }, (_, n) => wireMessage(`m${n}`, { content: `https://site.test/${n}` }));
    await lastCall().answer(page(first, true));
    expect(texts(".media-browser-more")).toEqual(["Load more"]);

    click(one(".media-browser-more"));
    expect(lastCall().params).toEqual({ channel_id: "c1", media_type: "link", offset: 30, limit: 30 });
    expect(document.querySelectorAll(".media-browser-more")).toHaveLength(0);
    await lastCall().answer(page([wireMessage("m30", { content: "https://site.test/30" })], false));
    expect(document.querySelectorAll(".media-browser-link")).toHaveLength(31);
    expect(document.querySelectorAll(".media-browser-more")).toHaveLength(0);
    expect(calls).toHaveLength(3);
  });

  it("shows Couldn't load for a failed page and asks again when the tab is chosen anew", async () => {
    const { calls } = mount();
    await calls[0].refuse(new Error("socket closed"));
    expect(bodyText()).toBe("Couldn't load");
    expect(console.error).toHaveBeenCalledWith("[MediaBrowser] getChannelMedia failed:", expect.any(Error));

    tab("Music");
    await calls[1].answer(page([]));
    expect(bodyText()).toBe("No music yet");
    tab("Photos & Videos");
    expect(calls.map((call) => call.params.media_type)).toEqual(["media", "music", "media"]);
  });

  it("lets Load more retry a failed further page, and shows a message repeated by an overlapping page once", async () => {
    const { calls, lastCall } = mount();
    await lastCall().answer(page([PHOTO], true));
    click(one(".media-browser-more"));
    await lastCall().refuse(new Error("timeout"));
    expect(bodyText()).toContain("Couldn't load");
    click(one(".media-browser-more"));
    expect(lastCall().params.offset).toBe(1);
    const boat = wireMessage("m-boat", { attachments: [wireAttachment("a-boat", { type: "image" })] });
    await lastCall().answer(page([PHOTO, boat]));
    expect(calls).toHaveLength(3);
    expect(document.querySelectorAll(".media-browser-cell")).toHaveLength(2);
  });
});

describe("MediaBrowser rows", () => {
  it("opens the gallery on all pictures and videos at the clicked one, marking only typed videos", async () => {
    const { lastCall, gallery } = mount();
    const clip = wireAttachment("a-clip", { type: "video", mime_type: "video/mp4", thumbnail_url: "chat/c1/clip.jpg" });
    const untyped = wireAttachment("a-untyped", { type: "", mime_type: "video/webm" });
    await lastCall().answer(
      page([wireMessage("m-clips", { attachments: [clip, untyped, wireAttachment("a-doc")], sender: null }), PHOTO]),
    );
    const cells = [...document.querySelectorAll(".media-browser-cell")];
    expect(cells.map((cell) => cell.querySelector(".media-browser-play") !== null)).toEqual([true, false, false]);
    expect(cells[0].querySelector("img")?.getAttribute("src")).toBe(
      StorageClient.client().getThumbnailUrl("chat/c1/clip.jpg", 240),
    );

    click(cells[1]);
    expect(gallery).toHaveLength(1);
    const [{ items, index, title }] = gallery;
    expect(title).toBe("Halvoren - Media");
    expect(index).toBe(1);
    expect(items.map((item) => [item.attachment.id, item.messageId, item.senderName])).toEqual([
      ["a-clip", "m-clips", "Unknown"],
      ["a-untyped", "m-clips", "Unknown"],
      ["a-photo", "m-photo", "Ann"],
    ]);
    expect(items[1].attachment.original_url).toBe("https://storage.test/chat/c1/a-untyped");
  });

  it("lists every file with its size in whole KB and the sender, and opens its information", async () => {
    const { lastCall, dialogs } = mount();
    tab("File");
    const noName = wireAttachment("a-blob", { filename: "", size: 0 });
    await lastCall().answer(page([REPORT, wireMessage("m-blob", { attachments: [noName], sender: null })]));
    expect(texts(".media-browser-row-name")).toEqual(["report.pdf", "File"]);
    expect(texts(".media-browser-row-meta")).toEqual(["2 KB · Ann", ""]);

    click(document.querySelectorAll(".media-browser-file")[0]);
    expect(texts(".fake-file-info")).toEqual(["report.pdf"]);
    const target = dialogs.at(-1)?.target;
    expect([target?.attachment.id, target?.attachment.size, target?.senderName, target?.createdAt]).toEqual([
      "a-report",
      1536,
      "Ann",
      "2025-03-14T10:00:00.000Z",
    ]);
    act(() => dialogs.at(-1)?.onClose());
    expect(document.querySelectorAll(".fake-file-info")).toHaveLength(0);
  });

  it("closes a file's information when another conversation is shown", async () => {
    const { lastCall, showChannel } = mount();
    tab("File");
    await lastCall().answer(page([REPORT]));
    click(one(".media-browser-file"));
    expect(texts(".fake-file-info")).toEqual(["report.pdf"]);
    showChannel("c2");
    expect(document.querySelectorAll(".fake-file-info")).toHaveLength(0);
  });

  it.each([
    {
      name: "a preview links its address under its title",
      fields: { content: "look", metadata: { link_preview: { url: "https://news.test/a", title: "Harbour news" } } },
      shown: ["Harbour news", "https://news.test/a"],
      href: "https://news.test/a",
    },
    {
      name: "without a preview the text is title and address",
      fields: { content: "https://site.test/page" },
      shown: ["https://site.test/page", "https://site.test/page"],
      href: "https://site.test/page",
    },
    {
      name: "a script address stays text",
      fields: { content: "javascript:alert(1)" },
      shown: ["javascript:alert(1)", "javascript:alert(1)"],
      href: null,
    },
    {
      name: "a preview with a file address stays text",
      fields: { content: "x", metadata: { link_preview: { url: "file:///etc/passwd", title: "Notes" } } },
      shown: ["Notes", "file:///etc/passwd"],
      href: null,
    },
  ])("link rows: $name", async ({ fields, shown, href }) => {
    const { lastCall } = mount();
    tab("Links");
    await lastCall().answer(page([wireMessage("m-link", fields)]));
    const row = one(".media-browser-link");
    expect([
      row.querySelector(".media-browser-row-name")?.textContent,
      row.querySelector(".media-browser-row-meta")?.textContent,
    ]).toEqual(shown);
    expect(row instanceof HTMLAnchorElement ? [row.getAttribute("href"), row.target, row.rel] : null).toEqual(
      href === null ? null : [href, "_blank", "noreferrer"],
    );
  });

  it("saves a track with the save title and only logs a failed save", async () => {
    const { lastCall, saves, failSaves } = mount();
    tab("Music");
    await lastCall().answer(
      page([
        wireMessage("m-song", { attachments: [wireAttachment("a-song", { type: "audio", filename: "song.mp3" })] }),
      ]),
    );
    failSaves(new Error("disk full"));
    await act(async () => {
      click(one(".music-row-save"));
      await Promise.resolve();
    });
    expect(saves.map((save) => [save.attachment.id, save.title])).toEqual([["a-song", "Save file"]]);
    expect(console.error).toHaveBeenCalledWith("[MediaBrowser] save failed:", expect.any(Error));
    expect(document.querySelector(".music-row.active")).toBeNull();
  });
});
