import { describe, expect, it, vi } from "vitest";
import { createStore } from "./createStore";

describe("createStore", () => {
  it("tells listeners about a new record and not about the same one", () => {
    const store = createStore({ count: 0 });
    const listener = vi.fn();
    const stop = store.subscribe(listener);
    store.set((current) => current);
    expect(listener).not.toHaveBeenCalled();
    store.update({ count: 1 });
    store.set({ count: 2 });
    expect(listener).toHaveBeenCalledTimes(2);
    expect(store.get()).toEqual({ count: 2 });
    stop();
    store.update({ count: 3 });
    expect(listener).toHaveBeenCalledTimes(2);
  });

  it("lets a listener unsubscribe another while being told", () => {
    const store = createStore({ n: 0 });
    const second = vi.fn();
    let stopSecond = () => {};
    store.subscribe(() => stopSecond());
    stopSecond = store.subscribe(second);
    store.update({ n: 1 });
    store.update({ n: 2 });
    expect(second).toHaveBeenCalledTimes(1);
  });
});
