// Who wants to know that the font list or a font's readiness changed (the
// settings panel redraws its font buttons).

type Listener = () => void;

const listeners = new Set<Listener>();

/** Calls `listener` on every change; returns the function that stops it. */
export function onFontsChanged(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** Calls every listener; one that throws does not keep the others from hearing it. */
export function notifyFontsChanged(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      console.warn("[Font] a font-change listener failed:", error);
    }
  }
}
