// The signed-in window's code loads on its own, once per page: with the
// first sign-in, or at boot when a stored session is found. Until then the
// page holds only what the sign-in screen needs.
import { useEffect, useState } from "react";

import type { AppContext, Seams } from "./appContext";

export type SignedInParts = typeof import("./SignedInRoot");

let loading: Promise<SignedInParts> | null = null;
let loaded: SignedInParts | null = null;

export function loadSignedInParts(): Promise<SignedInParts> {
  loading ??= import("./SignedInRoot").then(
    (parts) => (loaded = parts),
    (error: unknown) => {
      // A later sign-in tries again.
      loading = null;
      throw error;
    },
  );
  return loading;
}

function reportLoadFailure(error: unknown): void {
  console.error("[Boot] the signed-in window could not load:", error);
}

/**
 * The loaded parts, or null while they load (the caller re-renders once
 * they are there). Nothing is loaded while `wanted` is false.
 */
export function useSignedInParts(wanted: boolean): SignedInParts | null {
  const [parts, setParts] = useState(loaded);
  useEffect(() => {
    if (parts !== null || !wanted) return;
    let live = true;
    loadSignedInParts().then((next) => {
      if (live) setParts(next);
    }, reportLoadFailure);
    return () => {
      live = false;
    };
  }, [parts, wanted]);
  return parts;
}

// The main window's contexts and the seams their maker chose over the real
// ones (tests hand some in); other contexts (screens, tests) keep theirs.
const mainContexts = new WeakMap<AppContext, Partial<Seams>>();
const seamsInstalled = new WeakSet<AppContext>();

export function markMainContext(app: AppContext, chosen: Partial<Seams> = {}): void {
  mainContexts.set(app, chosen);
}

/**
 * Loads the signed-in parts and, for the main window's context, puts the
 * hosted areas' seams in place (once): before anyone is signed in, the
 * session asks nothing of them. A failure is logged, not thrown: the root
 * tries the load again when it draws the signed-in window.
 */
export async function prepareSignedIn(app: AppContext): Promise<void> {
  let parts: SignedInParts;
  try {
    parts = await loadSignedInParts();
  } catch (error) {
    reportLoadFailure(error);
    return;
  }
  const chosen = mainContexts.get(app);
  if (chosen === undefined || seamsInstalled.has(app)) return;
  seamsInstalled.add(app);
  const real = parts.signedInSeams(app.services, () => app.stores.session.get().user?.id ?? null);
  Object.assign(app.seams, real, chosen);
}
