// The gallery window's side of the hand-off: the record its opener left in
// web storage, read once and checked, since anything of another shape (an
// older build's record, a broken write) must close the window, not show a
// half-empty viewer.
import { normalizeAttachment } from "../server/records";
import { GALLERY_DATA_KEY, type GalleryHandOff, type GalleryItem } from "./openGalleryWindow";

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readItem(raw: unknown): GalleryItem | null {
  if (!isObject(raw)) return null;
  const attachment = normalizeAttachment(raw.attachment);
  if (attachment === null) return null;
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  return { attachment, messageId: text(raw.messageId), senderName: text(raw.senderName), time: text(raw.time) };
}

/** The hand-off in `text`, or null when it is not JSON or not a list of media with a start. */
export function parseGalleryHandOff(text: string | null): GalleryHandOff | null {
  if (text === null) return null;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(raw) || !Array.isArray(raw.items) || raw.items.length === 0) return null;
  const items: GalleryItem[] = [];
  for (const entry of raw.items as unknown[]) {
    const item = readItem(entry);
    if (item === null) return null;
    items.push(item);
  }
  const index = typeof raw.index === "number" && Number.isFinite(raw.index) ? Math.trunc(raw.index) : 0;
  return { items, index: Math.min(Math.max(index, 0), items.length - 1) };
}

/** The hand-off this window was opened with, or null. */
export function readGalleryHandOff(storage: Pick<Storage, "getItem"> = localStorage): GalleryHandOff | null {
  try {
    return parseGalleryHandOff(storage.getItem(GALLERY_DATA_KEY));
  } catch (error) {
    console.error("[Gallery] hand-off unreadable:", error);
    return null;
  }
}
