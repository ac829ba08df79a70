// Reaction animations: each file is fetched and parsed once per run, and
// every player gets its own copy (the player writes into the data it is
// given). A failed load stays cached, so it is not tried again.
import { reactionAnimationUrl } from "./reactionAssets";

export const reactionAnimationCache = new Map<string, Promise<unknown>>();

async function fetchAnimation(baseName: string): Promise<unknown> {
  const response = await fetch(reactionAnimationUrl(baseName));
  if (!response.ok) throw new Error(`HTTP ${response.status} for ${baseName}`);
  return (await response.json()) as unknown;
}

export async function loadReactionAnimation(baseName: string): Promise<unknown> {
  let load = reactionAnimationCache.get(baseName);
  if (load === undefined) {
    load = fetchAnimation(baseName);
    // The cached promise is shared; a failure is reported to each caller, never left unhandled here.
    load.catch(() => {});
    reactionAnimationCache.set(baseName, load);
  }
  return structuredClone(await load);
}

export function prefersReducedMotion(): boolean {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return false;
  return window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}
