// The attachment preview over a photo, a video known by its path only and
// a PDF; what it sends or that it was cancelled lands in the screen hooks.
import { useState } from "react";

import { AttachPreviewDialog } from "../../../../web/conversation/AttachPreviewDialog";
import type { FileItem } from "../../../../web/conversation/uploadRules";
import { logEvent, screenHooks } from "../screenHooks";

/** A 2 x 2 PNG. */
const PNG = Uint8Array.from(
  atob("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg=="),
  (c) => c.charCodeAt(0),
);

const ITEMS: FileItem[] = [
  { name: "beach.png", type: "image/png", size: PNG.length, file: new Blob([PNG], { type: "image/png" }) },
  { name: "clip.mov", type: "video/quicktime", size: 5 * 1024 * 1024, path: "/home/alice/clip.mov" },
  { name: "report.pdf", type: "application/pdf", size: 2048, asFile: true },
];

export function AttachPreviewScreen() {
  const [open, setOpen] = useState(true);
  if (!open) return null;
  return (
    <AttachPreviewDialog
      items={ITEMS}
      showOriginalToggle
      onCancel={() => {
        logEvent("cancel");
        setOpen(false);
      }}
      onSend={(items, caption, sendOriginal) => {
        screenHooks().results.sent = { names: items.map((item) => item.name), caption, sendOriginal };
        logEvent("send");
        setOpen(false);
      }}
    />
  );
}
