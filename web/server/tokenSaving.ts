// How the session reaches the desktop secret store: one write at a time,
// each given up after a time limit, and a small store saying whether the
// last save worked, so the signed-in screen can tell the user when this
// session will not be remembered.
//
// One at a time because a keyring without a default collection opens a
// password prompt at the first write: two writes at once both try to create
// the collection, the keyring shows one prompt, and the second write never
// finishes.
import { invoke } from "../shell/core";

/**
 * A little longer than the shell's own limit (two minutes, long enough to
 * answer a keyring prompt), so the shell's clearer error normally comes first;
 * this one only guards against an answer that never comes at all.
 */
export const SECRET_STORE_LIMIT_MS = 130_000;

/** "failed": the session is held in memory only, for this run. */
export type TokenSaveState = "idle" | "saving" | "saved" | "failed";

let state: TokenSaveState = "idle";
const listeners = new Set<() => void>();

export function getTokenSaveState(): TokenSaveState {
  return state;
}

export function subscribeTokenSaveState(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function setTokenSaveState(next: TokenSaveState): void {
  if (next === state) return;
  state = next;
  for (const listener of Array.from(listeners)) listener();
}

function withinLimit<T>(what: string, call: Promise<T>): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<never>((_resolve, reject) => {
    timer = setTimeout(
      () => reject(new Error(`${what}: no answer within ${SECRET_STORE_LIMIT_MS} ms`)),
      SECRET_STORE_LIMIT_MS,
    );
  });
  return Promise.race([call, limit]).finally(() => clearTimeout(timer));
}

/** Writes one secret; rejects with the store's error or the time limit's. */
export async function writeSecret(key: string, value: string): Promise<void> {
  await withinLimit(`secure_set ${key}`, invoke("secure_set", { key, value }));
}

/** Removes one secret (a missing one is no error); rejects like writeSecret. */
export async function removeSecret(key: string): Promise<void> {
  await withinLimit(`secure_delete ${key}`, invoke("secure_delete", { key }));
}

let tail: Promise<unknown> = Promise.resolve();

/** Runs `job` after every job queued before it has settled. */
export function queueSecretJob<T>(job: () => Promise<T>): Promise<T> {
  const run = tail.then(job, job);
  tail = run.catch(() => undefined);
  return run;
}

/** Resolves once every job queued so far has settled. */
export function secretJobsSettled(): Promise<void> {
  return tail.then(() => undefined);
}

/** Test seam: a fresh queue and state. */
export function resetTokenSavingForTests(): void {
  tail = Promise.resolve();
  state = "idle";
  listeners.clear();
}
