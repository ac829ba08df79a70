import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { TypingFrame } from "../server/rpcCatalogue";
import { createTypingSender, typingPillText } from "./typing";

describe("createTypingSender", () => {
  let sent: { at: number; type: TypingFrame["type"]; channel: string }[];
  const start = Date.UTC(2026, 0, 1);
  const sender = (channelId = "c-1") =>
    createTypingSender(channelId, (frame) =>
      sent.push({ at: Date.now() - start, type: frame.type, channel: frame.payload.channel_id }),
    );
  const types = () => sent.map((frame) => `${frame.type}@${frame.at}`);

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(start);
    sent = [];
  });
  afterEach(() => vi.useRealTimers());

  it("one key: start once, then stop after 3 s without a change (the repeat due then sends nothing)", () => {
    const typing = sender();
    typing.textChanged("a");
    vi.advanceTimersByTime(2_999);
    expect(types()).toEqual(["typing.start@0"]);
    vi.advanceTimersByTime(1);
    expect(types()).toEqual(["typing.start@0", "typing.stop@3000"]);
    vi.advanceTimersByTime(10_000);
    expect(sent).toHaveLength(2);
  });

  it("typing on for 7 s repeats the start at 0, 3 and 6 s and stops 3 s after the last key", () => {
    const typing = sender();
    for (let ms = 0; ms < 7_000; ms += 250) {
      typing.textChanged("x".repeat(ms / 250 + 1));
      vi.advanceTimersByTime(250);
    }
    expect(types()).toEqual(["typing.start@0", "typing.start@3000", "typing.start@6000"]);
    // The last key at 6.75 s: the repeat due at 9 s is still within the pause.
    vi.advanceTimersByTime(3_000);
    expect(types().slice(3)).toEqual(["typing.start@9000", "typing.stop@9750"]);
  });

  it.each([
    ["an emptied field", (typing: ReturnType<typeof sender>) => typing.textChanged("")],
    ["a send, a switch or the view closing", (typing: ReturnType<typeof sender>) => typing.stopTyping()],
  ])("%s stops at once, once, for the channel it typed in", (_name, stop) => {
    const typing = sender("c-left");
    typing.textChanged("hi");
    vi.advanceTimersByTime(1_000);
    stop(typing);
    stop(typing);
    vi.advanceTimersByTime(10_000);
    expect(sent).toEqual([
      { at: 0, type: "typing.start", channel: "c-left" },
      { at: 1_000, type: "typing.stop", channel: "c-left" },
    ]);
  });

  it("stopping while idle sends nothing; typing again after a stop starts anew", () => {
    const typing = sender();
    typing.stopTyping();
    typing.textChanged("");
    expect(sent).toEqual([]);
    typing.textChanged("a");
    typing.stopTyping();
    typing.textChanged("ab");
    expect(types()).toEqual(["typing.start@0", "typing.stop@0", "typing.start@0"]);
  });
});

describe("typingPillText", () => {
  it.each<[string[], ReturnType<typeof typingPillText>]>([
    [[], null],
    [["Ann"], { key: "chatArea.typingOne", values: { name: "Ann" } }],
    [["Ann", "Bob"], { key: "chatArea.typingTwo", values: { name1: "Ann", name2: "Bob" } }],
    [["Ann", "Bob", "Cy", "Di"], { key: "chatArea.typingMany", values: { name: "Ann", count: 3 } }],
  ])("%j", (names, text) => {
    expect(typingPillText(names)).toEqual(text);
  });
});
