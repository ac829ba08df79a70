// @vitest-environment happy-dom
/**
 * The file information dialog over the real open cache, with the shell's
 * file, dialog and opener commands answered by a fake bridge and an
 * in-memory file system: what it shows, each action to its end, and the
 * status line of a download, a desktop without a handler and a refusal.
 */
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { Attachment } from "../server/records";
import { StorageClient } from "../server/storage";
import { FakeShell } from "../shell/testing/fakeShell";
import { cleanup, click, mouseDown, one, pressKey, render } from "../widgets/testing/render";
import { FileInfoDialog, type FileInfoTarget } from "./FileInfoDialog";
import { FAKE_CACHE_DIR, FakeFiles } from "./testing/fakeFiles";

const ID = "2b4f8a52-5d6e-4c4f-9a55-0c1c8a1f0001";
const CACHED = `${FAKE_CACHE_DIR}/halvoren-open/${ID}/report.pdf`;
const CREATED = "2026-03-04T05:06:07Z";

let shell: FakeShell;
let files: FakeFiles;
let fetchMock: ReturnType<typeof vi.fn<(url: string) => Promise<Response>>>;

beforeAll(async () => {
  await initTranslator("en");
  StorageClient.client().initialize("http://127.0.0.1:8081");
});

beforeEach(() => {
  shell = new FakeShell();
  files = new FakeFiles(shell);
  window.__SHELL_INTERNALS__ = shell;
  fetchMock = vi.fn<(url: string) => Promise<Response>>(() => Promise.resolve(new Response("%PDF")));
  vi.stubGlobal("fetch", fetchMock);
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  delete window.__SHELL_INTERNALS__;
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function target(extra: Partial<Attachment> = {}, senderName = "Bob"): FileInfoTarget {
  return {
    attachment: {
      id: ID,
      type: "file",
      mime_type: "application/pdf",
      original_url: "chat/c1/report.pdf",
      thumbnail_url: "",
      filename: "report.pdf",
      size: 1536,
      ...extra,
    },
    senderName,
    createdAt: CREATED,
  };
}

/**
 * Lets the promise chains run until `done` holds (a bounded number of turns, never a clock). The bound is
 * generous: a response body read crosses real I/O turns, and a loaded machine needs more of them.
 */
async function until(done: () => boolean): Promise<void> {
  for (let turn = 0; turn < 2000 && !done(); turn++) {
    await act(async () => {
      await new Promise((resolve) => setTimeout(resolve, 0));
    });
  }
  expect(done()).toBe(true);
}

const status = () => one(".file-info-status");
const button = (text: string) =>
  [...document.querySelectorAll<HTMLButtonElement>(".modal-footer button")].find((b) => b.textContent === text) ?? null;
const idle = () => [...document.querySelectorAll<HTMLButtonElement>(".modal-footer button")].every((b) => !b.disabled);

function open(extra: Partial<Attachment> = {}, senderName = "Bob") {
  const onClose = vi.fn();
  render(<FileInfoDialog target={target(extra, senderName)} onClose={onClose} />);
  return onClose;
}

describe("what the dialog shows", () => {
  const date = new Date(CREATED).toLocaleDateString();

  it.each([
    ["report.pdf", 1536, "Bob", "PDF", "PDF", "#d93025", `1.5 KB · Bob · ${date}`],
    ["archive.tar.gz", 0, "Bob", "GZ", "GZ", "var(--text-secondary)", `Bob · ${date}`],
    ["notes.markdown", 2_097_152, "", "MARKDOWN", "FILE", "var(--text-secondary)", `2.0 MB · ${date}`],
    ["", 12, "Bob", "FILE", "FILE", "var(--text-secondary)", `12 B · Bob · ${date}`],
  ])("%j of %d bytes from %j", (filename, size, sender, ext, tile, colour, meta) => {
    open({ filename, size }, sender);
    const dialog = one(".modal-content.file-info-modal");
    expect(dialog.parentElement?.parentElement).toBe(document.body);
    const icon = one(".file-info-icon");
    expect([icon.dataset.ext, icon.textContent, icon.style.background]).toEqual([ext, tile, colour]);
    expect(one(".file-info-name").textContent).toBe(filename === "" ? "File" : filename);
    expect(one(".file-info-meta").textContent).toBe(meta);
    expect(status().getAttribute("aria-live")).toBe("polite");
    expect([...document.querySelectorAll(".modal-footer button")].map((b) => b.textContent)).toEqual([
      "Show in file manager",
      "Save",
      "Open with app",
    ]);
  });

  it("closes on Escape, on the close button and on a press on the backdrop, not on one inside", () => {
    const onClose = open();
    mouseDown(one(".file-info-modal"));
    expect(onClose).not.toHaveBeenCalled();
    mouseDown(one(".modal-overlay"));
    click(one(".modal-close"));
    pressKey("Escape");
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});

describe("the actions", () => {
  it("opens the downloaded file with the desktop's application, showing the download's progress first", async () => {
    let push: (text: string) => void = () => {};
    let end: () => void = () => {};
    fetchMock.mockResolvedValue(
      new Response(
        new ReadableStream<Uint8Array>({
          start(controller) {
            push = (text) => controller.enqueue(new TextEncoder().encode(text));
            end = () => controller.close();
          },
        }),
        { headers: { "content-length": "8" } },
      ),
    );
    let opened: () => void = () => {};
    shell.handle("plugin:opener|open_path", () => new Promise<null>((resolve) => (opened = () => resolve(null))));
    open();

    click(button("Open with app")!);
    await until(() => fetchMock.mock.calls.length === 1);
    expect(status().textContent).toBe("Downloading… 0%");
    push("%PDF");
    await until(() => status().textContent === "Downloading… 50%");
    // A second action while one runs is ignored; every button waits.
    click(button("Save")!);
    expect(shell.callsOf("plugin:dialog|save")).toEqual([]);
    expect(idle()).toBe(false);
    push("-1.7");
    end();
    await until(() => status().textContent === "Opening…");
    expect(files.text(CACHED)).toBe("%PDF-1.7");
    await until(() => shell.callsOf("plugin:opener|open_path").length === 1);
    opened();
    await until(idle);
    expect(status().textContent).toBe("");
    expect(shell.callsOf("plugin:opener|open_path").map((call) => call.args)).toEqual([{ path: CACHED }]);
    expect(one(".file-info-modal")).toBeTruthy();
  });

  it("says no app can open a type the desktop has no handler for, and keeps the download for the next try", async () => {
    shell.handle("plugin:opener|open_path", () =>
      Promise.reject(new Error("cannot open: no application is registered as handling this file")),
    );
    open();
    click(button("Open with app")!);
    await until(idle);
    expect(status().textContent).toBe("No app can open this file");
    expect(status().classList.contains("error")).toBe(true);
    expect(console.error).toHaveBeenCalledWith(
      "[FileInfo] open failed:",
      expect.objectContaining({ name: "NoAppError" }),
    );

    click(button("Open with app")!);
    await until(() => shell.callsOf("plugin:opener|open_path").length === 2 && idle());
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(files.text(CACHED)).toBe("%PDF");
  });

  it.each([
    ["Open with app", "open"],
    ["Show in file manager", "reveal"],
    ["Save", "save"],
  ])("%j after a refused download says the file could not be downloaded", async (label, action) => {
    shell.handle("plugin:dialog|save", () => "/home/u/report.pdf");
    fetchMock.mockResolvedValue(new Response("", { status: 404 }));
    open();
    click(button(label)!);
    await until(idle);
    expect(status().textContent).toBe("Couldn't download the file");
    expect(console.error).toHaveBeenCalledWith(`[FileInfo] ${action} failed:`, new Error("HTTP 404"));
    expect(shell.calls.filter((call) => call.cmd.startsWith("plugin:opener|"))).toEqual([]);
  });

  it("shows the downloaded file in its folder", async () => {
    shell.handle("plugin:opener|reveal_item_in_dir", () => null);
    open();
    click(button("Show in file manager")!);
    await until(idle);
    expect(status().textContent).toBe("");
    expect(shell.callsOf("plugin:opener|reveal_item_in_dir").map((call) => call.args)).toEqual([{ path: CACHED }]);
  });

  it("saves under the chosen name with the title Save file, and a cancelled dialog leaves no trace", async () => {
    files.put("/home/u/Documents/.keep", "");
    const answers: (string | null)[] = [null, "/home/u/Documents/mine.pdf"];
    shell.handle("plugin:dialog|save", () => answers.shift()).handle("plugin:opener|reveal_item_in_dir", () => null);
    open();

    click(button("Save")!);
    await until(idle);
    expect(status().textContent).toBe("");
    expect(fetchMock).not.toHaveBeenCalled();

    click(button("Save")!);
    await until(() => files.text("/home/u/Documents/mine.pdf") !== undefined && idle());
    expect(files.text("/home/u/Documents/mine.pdf")).toBe("%PDF");
    expect(shell.callsOf("plugin:dialog|save").map((call) => call.args)).toEqual([
      { defaultPath: "report.pdf", title: "Save file" },
      { defaultPath: "report.pdf", title: "Save file" },
    ]);
  });
});
