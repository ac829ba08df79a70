// Photos and videos full screen in a window of their own: the hand-off in
// web storage, one gallery window per opener. Every opener of the program
// (the conversation view, the media browser) creates its window here, so
// all gallery windows look and behave alike.
import type { Attachment } from "../server/records";
import { isInsideShell } from "../shell/core";
import type { WebviewWindowOptions } from "../shell/webviewWindow";

export const GALLERY_DATA_KEY = "gallery_data";
export const GALLERY_PAGE = "index.html#gallery";
export const GALLERY_LABEL_PREFIX = "gallery-";

export interface GalleryItem {
  /** With absolute URLs: the gallery's page resolves nothing itself. */
  attachment: Attachment;
  messageId: string;
  senderName: string;
  time: string;
}

export interface GalleryHandOff {
  items: GalleryItem[];
  index: number;
}

// The window module is loaded on first use, as the shell's modules are.
const windowModule = () => import("../shell/webviewWindow");

export function galleryWindowOptions(title: string): WebviewWindowOptions {
  return {
    url: GALLERY_PAGE,
    title,
    maximized: true,
    focus: true,
    decorations: false,
    transparent: true,
    visible: true,
  };
}

/** Writes the hand-off; false when web storage refused it (full or off). */
function storeHandOff(handOff: GalleryHandOff): boolean {
  try {
    localStorage.setItem(GALLERY_DATA_KEY, JSON.stringify(handOff));
    return true;
  } catch (error) {
    console.error("[Gallery] hand-off not stored:", error);
    return false;
  }
}

export function removeGalleryHandOff(): void {
  try {
    localStorage.removeItem(GALLERY_DATA_KEY);
  } catch (error) {
    console.warn("[Gallery] hand-off not removed:", error);
  }
}

export interface GalleryOpener {
  /** Opens a gallery window on `handOff`, closing the one this opener opened before. */
  open(handOff: GalleryHandOff, title: string): Promise<void>;
}

/** An opener that remembers the gallery window it opened last. */
export function createGalleryOpener(now: () => number = Date.now): GalleryOpener {
  let lastLabel: string | null = null;

  const fallBack = (handOff: GalleryHandOff, error: unknown) => {
    console.error("[Gallery] WebviewWindow open failed, fallback to window.open:", error);
    storeHandOff(handOff);
    window.open(GALLERY_PAGE, "_blank");
  };

  const closePrevious = async () => {
    const previous = lastLabel;
    lastLabel = null;
    if (previous === null) return;
    try {
      const { WebviewWindow } = await windowModule();
      const open = await WebviewWindow.getByLabel(previous);
      await open?.close();
    } catch (error) {
      console.error("[Gallery] failed to close previous window:", error);
    }
  };

  const create = async (handOff: GalleryHandOff, title: string) => {
    if (!storeHandOff(handOff)) throw new Error("the hand-off could not be stored");
    const { WebviewWindow } = await windowModule();
    const label = `${GALLERY_LABEL_PREFIX}${now()}`;
    const created = WebviewWindow.create(label, galleryWindowOptions(title));
    lastLabel = label;
    // A destruction reported before the creation succeeded belongs to an
    // earlier window of the same label.
    let live = false;
    void created.once("shell://created", () => {
      live = true;
    });
    void created.once("shell://error", ({ payload }) => {
      console.error("[Gallery] WebviewWindow creation error:", payload.error);
      if (lastLabel === label) lastLabel = null;
    });
    const stop = created.listen("shell://destroyed", () => {
      if (!live) return;
      live = false;
      void stop.then((unlisten) => unlisten());
      if (lastLabel !== label) return;
      lastLabel = null;
      removeGalleryHandOff();
    });
    stop.catch((error: unknown) => console.warn("[Gallery] no news of the window's end:", label, error));
  };

  const openNow = async (handOff: GalleryHandOff, title: string) => {
    if (!isInsideShell()) {
      fallBack(handOff, "the page is not running inside the desktop shell");
      return;
    }
    await closePrevious();
    try {
      await create(handOff, title);
    } catch (error) {
      lastLabel = null;
      fallBack(handOff, error);
    }
  };

  // One opening at a time: a quick second one must find the first window's
  // label to close it.
  let queue: Promise<void> = Promise.resolve();
  return {
    open(handOff, title) {
      const next = queue.then(() => openNow(handOff, title));
      queue = next.catch(() => undefined);
      return next;
    },
  };
}

/** The index clamped into the list; the list must not be empty. */
export function clampGalleryIndex(index: number, count: number): number {
  if (!Number.isFinite(index)) return 0;
  return Math.min(Math.max(Math.trunc(index), 0), count - 1);
}

const pageOpener = createGalleryOpener();

/** Opens the gallery on `items` at `index`; nothing for an empty list. */
export async function openGalleryWindow(items: readonly GalleryItem[], index: number, title: string): Promise<void> {
  if (items.length === 0) return;
  await pageOpener.open({ items: [...items], index: clampGalleryIndex(index, items.length) }, title);
}
