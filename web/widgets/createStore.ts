// One small store per concern: a record, its listeners, and a hook for
// React. Every change replaces the record, so a screen re-renders exactly
// when what it reads is a new object.
import { useSyncExternalStore } from "react";

export interface Store<T> {
  get: () => T;
  /** Replaces the record; an updater gets the current one. Same object: nobody is told. */
  set: (next: T | ((current: T) => T)) => void;
  /** Merges fields into the record (a new object). */
  update: (fields: Partial<T>) => void;
  subscribe: (listener: () => void) => () => void;
}

export function createStore<T extends object>(initial: T): Store<T> {
  let record = initial;
  const listeners = new Set<() => void>();
  const set = (next: T | ((current: T) => T)) => {
    const value = typeof next === "function" ? next(record) : next;
    if (Object.is(value, record)) return;
    record = value;
    for (const listener of [...listeners]) listener();
  };
  return {
    get: () => record,
    set,
    update: (fields) => set({ ...record, ...fields }),
    subscribe: (listener) => {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

/** The store's record, re-rendering the component whenever it is replaced. */
export function useStore<T extends object>(store: Store<T>): T {
  return useSyncExternalStore(store.subscribe, store.get, store.get);
}

/** One derived value of the store; re-renders only when it changes (by `Object.is`). */
export function useStoreValue<T extends object, V>(store: Store<T>, select: (record: T) => V): V {
  const read = () => select(store.get());
  return useSyncExternalStore(store.subscribe, read, read);
}
