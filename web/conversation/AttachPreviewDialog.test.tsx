// @vitest-environment happy-dom
// The preview tiles of files known only by their path: shown through the
// shell's local file endpoint when there is one, as file tiles otherwise.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { FakeShell } from "../shell/testing/fakeShell";
import { cleanup, render } from "../widgets/testing/render";
import { AttachPreviewDialog } from "./AttachPreviewDialog";
import type { FileItem } from "./uploadRules";

const BASE = "http://127.0.0.1:40123/0123abcd/";
const ON_DISK: FileItem[] = [
  { path: "/home/u/clip one.mp4", name: "clip one.mp4", size: 10, type: "video/mp4" },
  { path: "/home/u/photo.png", name: "photo.png", size: 10, type: "image/png" },
  { path: "/home/u/notes.pdf", name: "notes.pdf", size: 10, type: "application/pdf" },
];

function thumbnails(): string[] {
  const shown = render(
    <AttachPreviewDialog items={ON_DISK} showOriginalToggle={false} onCancel={() => {}} onSend={() => {}} />,
  );
  return [...shown.container.querySelectorAll(".attach-preview-thumb")].map((thumb) =>
    thumb.classList.contains("attach-preview-tile")
      ? `tile ${thumb.textContent ?? ""}`
      : `${thumb.tagName.toLowerCase()} ${thumb.getAttribute("src") ?? ""}`,
  );
}

describe("AttachPreviewDialog thumbnails of files on disk", () => {
  beforeAll(() => initTranslator("en"));
  afterEach(() => {
    cleanup();
    // The page's own window (happy-dom's) stays; only the bridge goes.
    Reflect.deleteProperty(window, "__SHELL_INTERNALS__");
  });
  afterAll(() => cleanup());

  it("play pictures and videos through the endpoint", () => {
    const shell = new FakeShell();
    Object.assign(shell.metadata, { localFileBase: BASE });
    window.__SHELL_INTERNALS__ = shell;
    expect(thumbnails()).toEqual([
      `video ${BASE}home/u/clip%20one.mp4#t=0.1`,
      `img ${BASE}home/u/photo.png`,
      "tile PDF",
    ]);
  });

  it("fall back to file tiles without it", () => {
    expect(thumbnails()).toEqual(["tile MP4", "tile PNG", "tile PDF"]);
  });
});
