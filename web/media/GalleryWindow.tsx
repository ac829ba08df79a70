// A gallery window's root (page "index.html#gallery"): a window frame that
// opens no cache, reads no tokens and connects to no server. It reads the
// hand-off its opener left, fades the viewer in and, on close, fades it out
// before the window goes. A missing or broken hand-off closes the window at
// once: there is nothing to show.
import { useEffect, useState } from "react";

import { applyStoredFontScale } from "../appearance/fontScale";
import { initTranslator } from "../appearance/i18n";
import { getLanguageSetting, resolveLanguage } from "../appearance/language";
import { initStorageClient } from "../server/storage";
import { getCurrentWindow } from "../shell/window";
import { readGalleryHandOff } from "./galleryHandOff";
import { MediaGallery } from "./MediaGallery";
import { removeGalleryHandOff, type GalleryHandOff } from "./openGalleryWindow";
import "./GalleryWindow.css";

/** How long the fade out lasts before the window closes. */
export const GALLERY_FADE_MS = 200;

function closeThisWindow(): void {
  let closing: Promise<void>;
  try {
    closing = getCurrentWindow().close();
  } catch (error) {
    closing = Promise.reject(error instanceof Error ? error : new Error(String(error)));
  }
  closing.catch((error: unknown) => {
    console.warn("[Gallery] the shell did not close the window, closing the page:", error);
    window.close();
  });
}

function showThisWindow(): void {
  try {
    // Already visible as created; asking again is harmless and covers a
    // shell that creates it hidden.
    getCurrentWindow()
      .show()
      .catch(() => undefined);
  } catch {
    // Outside the shell there is no window to show.
  }
}

function readHandOffOnce(): GalleryHandOff | null {
  // The mounted content has its own script context's storage client to set up.
  initStorageClient();
  applyStoredFontScale();
  return readGalleryHandOff();
}

export function GalleryWindow() {
  const [handOff] = useState(readHandOffOnce);
  const [textsReady, setTextsReady] = useState(false);
  const [shown, setShown] = useState(false);
  const [closing, setClosing] = useState(false);

  useEffect(() => {
    if (handOff === null) {
      closeThisWindow();
      return;
    }
    let live = true;
    initTranslator(resolveLanguage(getLanguageSetting()))
      .catch((error: unknown) => console.error("[Gallery] texts not loaded:", error))
      .finally(() => {
        if (live) setTextsReady(true);
      });
    return () => {
      live = false;
    };
  }, [handOff]);

  const ready = handOff !== null && textsReady;
  useEffect(() => {
    if (!ready) return;
    showThisWindow();
    // The layer is painted at opacity 0 first, so the change is a transition.
    const frame = requestAnimationFrame(() => setShown(true));
    return () => cancelAnimationFrame(frame);
  }, [ready]);

  useEffect(() => {
    if (!closing) return;
    const timer = setTimeout(() => {
      removeGalleryHandOff();
      closeThisWindow();
    }, GALLERY_FADE_MS);
    return () => clearTimeout(timer);
  }, [closing]);

  if (!ready) return null;
  return (
    <div className="media-gallery-window" style={{ opacity: shown && !closing ? 1 : 0 }}>
      <MediaGallery items={handOff.items} initialIndex={handOff.index} onClose={() => setClosing(true)} />
    </div>
  );
}
