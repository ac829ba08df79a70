import { describe, expect, it } from "vitest";

import { nextPollChoice, tallyPoll } from "./pollTally";
import { message } from "./testing/fakeRoomController";

const poll = (votes: unknown, extra: Record<string, unknown> = {}) =>
  message({ type: "poll", metadata: { question: "Lunch?", options: ["A", "B", "C"], votes, ...extra } });

describe("tallyPoll", () => {
  it("three voters, two for A and one for B: 67 % and 33 %", () => {
    const view = tallyPoll(poll({ "m-me": [0], x: [0], y: [1] }), "m-me");
    expect(view.voters).toBe(3);
    expect(view.options.map((option) => [option.count, option.percent, option.chosen])).toEqual([
      [2, 67, true],
      [1, 33, false],
      [0, 0, false],
    ]);
    expect(view.mine).toEqual([0]);
  });

  it("no voters: every bar at 0", () => {
    expect(tallyPoll(poll({}), "m-me").options.map((option) => option.percent)).toEqual([0, 0, 0]);
  });

  it("malformed votes count as none", () => {
    const view = tallyPoll(poll({ a: "0", b: [7, -1, 1.5], c: null, d: [2, 2], e: [] }), "m-me");
    expect(view.voters).toBe(1);
    expect(view.options.map((option) => option.count)).toEqual([0, 0, 1]);
  });
});

describe("nextPollChoice", () => {
  it.each<[string, number[], number, boolean, number[]]>([
    ["single: choose", [], 1, false, [1]],
    ["single: move the choice", [0], 1, false, [1]],
    ["single: the chosen one again withdraws", [1], 1, false, []],
    ["multiple: add", [0], 2, true, [0, 2]],
    ["multiple: remove", [0, 2], 0, true, [2]],
  ])("%s", (_, mine, index, multiple, expected) => {
    expect(nextPollChoice(mine, index, multiple)).toEqual(expected);
  });
});
