// `--app-vh`: the height that fills the window for an element under the
// body's zoom (the font scale). Engines disagree on what 100vh means there:
// Chromium scales it by the zoom like any other length, so the window is
// 100vh / zoom; WebKitGTK already gives the window's height, so dividing by
// the zoom would leave a gap. Rather than trust either, the page measures
// a 100vh probe against a probe pinned to the window's top and bottom,
// both under the body's zoom, and writes the ratio into the token.

/** The `--app-vh` value for a measured ratio of 100vh to the window's height. */
export function viewportHeightValue(ratio: number): string {
  if (!Number.isFinite(ratio) || ratio <= 0 || Math.abs(ratio - 1) < 0.0005) return "100vh";
  return `calc(100vh / ${Number(ratio.toFixed(4))})`;
}

function probe(doc: Document, css: string): HTMLElement {
  const element = doc.createElement("div");
  element.setAttribute("aria-hidden", "true");
  element.style.cssText = `position:fixed;left:0;top:0;width:1px;visibility:hidden;pointer-events:none;${css}`;
  doc.body.appendChild(element);
  return element;
}

/** How many window heights a 100vh element inside the body covers. */
export function measureViewportRatio(doc: Document = document): number {
  const tall = probe(doc, "height:100vh");
  const pinned = probe(doc, "bottom:0");
  try {
    const windowHeight = pinned.getBoundingClientRect().height;
    return windowHeight > 0 ? tall.getBoundingClientRect().height / windowHeight : 1;
  } finally {
    tall.remove();
    pinned.remove();
  }
}

/** Measures once and sets `--app-vh` on the root element. */
export function syncViewportHeight(doc: Document = document): void {
  if (doc.body === null) return;
  doc.documentElement.style.setProperty("--app-vh", viewportHeightValue(measureViewportRatio(doc)));
}

/**
 * Keeps `--app-vh` right for the life of the page: now, and whenever the
 * body's inline style (where the font scale puts its zoom) changes.
 * Returns the function that stops watching.
 */
export function watchViewportHeight(doc: Document = document): () => void {
  syncViewportHeight(doc);
  if (doc.body === null || typeof MutationObserver === "undefined") return () => undefined;
  const observer = new MutationObserver(() => syncViewportHeight(doc));
  observer.observe(doc.body, { attributes: true, attributeFilter: ["style"] });
  return () => observer.disconnect();
}
