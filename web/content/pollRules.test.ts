/**
 * The poll rules: tallies and percentages, the deadline and its live text,
 * the clock's period, the editor's default deadline and what it may submit.
 */
import { beforeAll, describe, expect, it } from "vitest";

import { i18n, initTranslator } from "../appearance/i18n";
import {
  canSubmitPoll,
  defaultPollDeadline,
  filledPollOptions,
  isPollExpired,
  pollClockPeriod,
  pollDeadlineChanged,
  pollDeadlineMs,
  pollDeadlineText,
  submittedPollDeadline,
  tallyPoll,
  type PollDraft,
} from "./pollRules";

const MIN = 60_000;
const HOUR = 60 * MIN;

beforeAll(async () => {
  await initTranslator("en");
});

describe("tallyPoll", () => {
  it.each([
    ["no voters", {}, [0, 0], [0, 0], 0],
    // Multiple choice: two of three chose option 1, all three option 2.
    ["three voters of a multiple-choice poll", { a: [0, 1], b: [1, 0], c: [1] }, [2, 3], [67, 100], 3],
    ["one of three", { a: [0], b: [1], c: [1] }, [1, 2], [33, 67], 3],
    ["a voter with an empty list", { a: [0], b: [] }, [1, 0], [50, 0], 2],
  ])("counts %s", (_, votes, counts, percentages, voters) => {
    expect(tallyPoll({ options: ["x", "y"], votes })).toEqual({ counts, percentages, voters });
  });
});

describe("the deadline", () => {
  it.each([
    [{ closes_at: "2030-01-01T00:00:00Z" }, Date.UTC(2030, 0, 1)],
    [{ closes_at: "" }, null],
    [{ closes_at: "next week" }, null],
    [{ closes_at: 1893456000000 }, null],
    [{}, null],
  ])("of %j is %s", (metadata, ms) => {
    expect(pollDeadlineMs(metadata)).toBe(ms);
  });

  it.each([
    [false, null, 0, false],
    [true, null, 0, true],
    [false, 1000, 999, false],
    [false, 1000, 1000, true],
  ])("closed %s, deadline %s, now %s: expired %s", (closed, deadline, now, expired) => {
    expect(isPollExpired({ closed }, deadline, now)).toBe(expired);
  });

  const deadline = new Date(2030, 4, 17, 15, 5).getTime();
  const t = i18n.t.bind(i18n);
  it.each([
    ["2 days away", 2 * 24 * HOUR],
    ["exactly a day away", 24 * HOUR],
  ])("names the date when it is %s", (_, remaining) => {
    const shown = pollDeadlineText(deadline, deadline - remaining, t, "en-US");
    // The exact wording of a date is the platform's; which parts it shows is ours.
    expect(shown).toMatch(/^Closes /);
    for (const part of ["May", "17", "Fri", "3:05"]) expect(shown).toContain(part);
    expect(shown).not.toContain("2030");
  });

  it.each([
    ["90 minutes away", 90 * MIN, "1h 30m left"],
    ["an hour away", HOUR, "1h 0m left"],
    ["59 min 59 s away", HOUR - 1000, "59m left"],
    ["a minute away", MIN, "1m left"],
    ["30 s away", 30_000, "Closing soon"],
  ])("reads, %s, %j", (_, remaining, text) => {
    expect(pollDeadlineText(deadline, deadline - remaining, t, "en-US")).toBe(text);
  });

  it.each([
    [2 * HOUR, MIN],
    [HOUR + 1, MIN],
    [HOUR, 1000],
    [30_000, 1000],
  ])("ticks, with %i ms left, every %i ms", (remaining, period) => {
    expect(pollClockPeriod(remaining)).toBe(period);
  });
});

describe("defaultPollDeadline", () => {
  it.each([
    ["in the morning", new Date(2030, 4, 17, 9, 0), new Date(2030, 4, 17, 23, 59)],
    ["at 23:58:59", new Date(2030, 4, 17, 23, 58, 59), new Date(2030, 4, 17, 23, 59)],
    ["at 23:59:30", new Date(2030, 4, 17, 23, 59, 30), new Date(2030, 4, 18, 23, 59)],
    ["at 23:59:30 on the last day of a year", new Date(2030, 11, 31, 23, 59, 30), new Date(2031, 0, 1, 23, 59)],
  ])("%s is today's or tomorrow's 23:59", (_, now, expected) => {
    expect(defaultPollDeadline(now)).toEqual(expected);
  });
});

describe("the editor's submission", () => {
  const now = Date.UTC(2030, 4, 17, 12);
  const draft = (extra: Partial<PollDraft>): PollDraft => ({
    question: "Lunch?",
    options: ["Noodles", "Rice"],
    mode: "none",
    custom: null,
    votesExist: false,
    ...extra,
  });

  it.each<[string, Partial<PollDraft>, boolean]>([
    ["a question and two options", {}, true],
    ["an empty question", { question: "  " }, false],
    ["one filled option and a blank one", { options: ["Noodles", "  "] }, false],
    ["two filled options among blanks", { options: ["", "Noodles", " ", "Rice"] }, true],
    ["a custom deadline ahead", { mode: "custom", custom: new Date(now + MIN) }, true],
    ["a custom deadline now", { mode: "custom", custom: new Date(now) }, false],
    ["a custom mode without a date", { mode: "custom", custom: null }, false],
    ["votes, an empty question and no options", { votesExist: true, question: "", options: [] }, true],
    ["votes and a past deadline", { votesExist: true, mode: "custom", custom: new Date(now - MIN) }, false],
    ["a preset", { mode: "6h" }, true],
  ])("with %s: %s", (_, extra, enabled) => {
    expect(canSubmitPoll(draft(extra), now)).toBe(enabled);
  });

  it("sends the trimmed filled options in row order, duplicates kept", () => {
    expect(filledPollOptions([" Rice ", "", "Noodles", "  ", "Rice"])).toEqual(["Rice", "Noodles", "Rice"]);
  });

  it.each<[Parameters<typeof submittedPollDeadline>[0], Date | null, string]>([
    ["none", new Date(now + HOUR), ""],
    ["1h", null, "2030-05-17T13:00:00.000Z"],
    ["6h", new Date(now + MIN), "2030-05-17T18:00:00.000Z"],
    ["24h", null, "2030-05-18T12:00:00.000Z"],
    ["custom", new Date(now + MIN), "2030-05-17T12:01:00.000Z"],
    ["custom", null, ""],
  ])("submits mode %s (custom %s) as %j", (mode, custom, text) => {
    expect(submittedPollDeadline(mode, custom, now)).toBe(text);
  });

  it.each([
    ["", "", false],
    ["2030-05-17T12:00:00Z", "2030-05-17T14:00:00+02:00", false],
    ["2030-05-17T12:00:00Z", "2030-05-17T12:10:00Z", true],
    ["2030-05-17T12:00:00Z", "", true],
    ["", "2030-05-17T12:00:00Z", true],
  ])("counts %j -> %j as changed: %s", (before, after, changed) => {
    expect(pollDeadlineChanged(before, after)).toBe(changed);
  });
});
