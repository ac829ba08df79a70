import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPeerTyping, createTypingSignal } from "./dmTyping";

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/** The signals sent, each with the fake clock's time. */
function recordedSignal() {
  const sent: [number, boolean][] = [];
  const start = Date.now();
  const signal = createTypingSignal((typing) => {
    sent.push([Date.now() - start, typing]);
    return Promise.resolve();
  });
  return { signal, sent };
}

describe("the user's typing signal in a DM", () => {
  it("repeats true at most every 3 s while typing and sends false 3 s after the last keystroke", () => {
    const { signal, sent } = recordedSignal();
    for (let at = 0; at <= 7000; at += 500) {
      signal.draftChanged(true);
      vi.advanceTimersByTime(500);
    }
    vi.advanceTimersByTime(3000);
    expect(sent).toEqual([
      [0, true],
      [3000, true],
      [6000, true],
      [10000, false],
    ]);
  });

  it("stops at once when the draft is emptied, and only once", () => {
    const { signal, sent } = recordedSignal();
    signal.draftChanged(true);
    vi.advanceTimersByTime(1000);
    signal.draftChanged(false);
    signal.stop();
    vi.advanceTimersByTime(5000);
    expect(sent).toEqual([
      [0, true],
      [1000, false],
    ]);
  });

  it("sends nothing when stopped without having started", () => {
    const { signal, sent } = recordedSignal();
    signal.draftChanged(false);
    signal.stop();
    expect(sent).toEqual([]);
  });

  it("keeps going when the server refuses a signal", async () => {
    const send = vi.fn(() => Promise.reject(new Error("offline")));
    const signal = createTypingSignal(send);
    signal.draftChanged(true);
    await vi.advanceTimersByTimeAsync(3000);
    expect(send.mock.calls).toEqual([[true], [false]]);
  });
});

describe("the peer's typing indicator", () => {
  it("goes 6 s after the last signal, each signal restarting the wait", () => {
    const shown: boolean[] = [];
    const peer = createPeerTyping((typing) => shown.push(typing));
    peer.signal(true);
    vi.advanceTimersByTime(5000);
    peer.signal(true);
    vi.advanceTimersByTime(5999);
    expect(shown).toEqual([true, true]);
    vi.advanceTimersByTime(1);
    expect(shown).toEqual([true, true, false]);
  });

  it("goes at once on a false signal, and a disposed indicator never fires", () => {
    const shown: boolean[] = [];
    const peer = createPeerTyping((typing) => shown.push(typing));
    peer.signal(true);
    peer.signal(false);
    peer.signal(true);
    peer.dispose();
    vi.advanceTimersByTime(10_000);
    expect(shown).toEqual([true, false, true]);
  });
});
