import { beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { normalizeCallLog, normalizeMeetingSummary, type CallLog, type MeetingSummary } from "../server/featureRecords";
import { callDescription, callPeer, formatMeetingCode, isMissedCall, mergeCallHistory } from "./callHistory";

beforeAll(async () => {
  await initTranslator("en");
});

const ME = "me";

function callLog(fields: Record<string, unknown>): CallLog {
  const log = normalizeCallLog({ id: "call-1", ...fields });
  if (log === null) throw new Error("the fixture call log did not normalise");
  return log;
}

function meeting(fields: Record<string, unknown>): MeetingSummary {
  const summary = normalizeMeetingSummary({ id: "meeting-1", ...fields });
  if (summary === null) throw new Error("the fixture meeting did not normalise");
  return summary;
}

describe("formatMeetingCode", () => {
  it.each([
    ["a pasted meeting link gives its code", "https://halvoren.example/m/k7hm4x", "K7H-M4X"],
    ["only the part after the last /m/ counts", "https://x.example/m/abc/m/k7hm4x", "K7H-M4X"],
    ["three characters stay without a hyphen", "k7h", "K7H"],
    ["a fourth character brings the hyphen", "k7hm", "K7H-M"],
    ["0, 1, I and O are dropped", "0k1I7Oh", "K7H"],
    ["punctuation and spaces are dropped", " k7h-m.4 x!", "K7H-M4X"],
    ["the formatted form formats to itself", "K7H-M4X", "K7H-M4X"],
    ["a seventh valid character is dropped", "k7hm4xz", "K7H-M4X"],
    ["nothing valid gives nothing", "01IO-", ""],
  ])("%s", (_, typed, shown) => {
    expect(formatMeetingCode(typed)).toBe(shown);
  });
});

describe("mergeCallHistory", () => {
  it("lists newest first; on equal times calls stay ahead of meetings, each in received order", () => {
    const at = (minute: number) => `2026-03-01T10:${String(minute).padStart(2, "0")}:00Z`;
    const items = mergeCallHistory(
      [
        callLog({ id: "c-old", ended_at: at(1) }),
        callLog({ id: "c-tie", ended_at: at(5) }),
        callLog({ id: "c-tie2", ended_at: at(5) }),
      ],
      [
        meeting({ id: "m-tie", ended_at: at(5) }),
        meeting({ id: "m-new", ended_at: at(9) }),
        // Without an end time the creation time places it.
        meeting({ id: "m-created", created_at: at(3) }),
      ],
    );
    expect(items.map((item) => (item.kind === "call" ? item.log.id : item.meeting.id))).toEqual([
      "m-new",
      "c-tie",
      "c-tie2",
      "m-tie",
      "m-created",
      "c-old",
    ]);
  });

  it("puts records without a readable time last instead of failing", () => {
    const items = mergeCallHistory(
      [callLog({ id: "c-none" })],
      [meeting({ id: "m", ended_at: "2026-03-01T10:00:00Z" })],
    );
    expect(items.map((item) => item.kind)).toEqual(["meeting", "call"]);
  });
});

describe("call description", () => {
  const connected = "2026-03-01T10:00:00Z";
  it.each([
    ["a missed incoming video call", { caller_id: "bob", call_type: "video" }, "Missed Video call", true],
    ["a missed incoming voice call", { caller_id: "bob", call_type: "voice" }, "Missed Voice call", true],
    [
      "an outgoing call that never connected is not missed",
      { caller_id: ME, call_type: "video" },
      "Outgoing call",
      false,
    ],
    [
      "a 65 s outgoing call, seconds not padded",
      { caller_id: ME, connected_at: connected, duration_seconds: 65 },
      "Outgoing call · 1m 5s",
      false,
    ],
    [
      "a short incoming call",
      { caller_id: "bob", connected_at: connected, duration_seconds: 42 },
      "Incoming call · 42s",
      false,
    ],
    ["a connected call of no duration", { caller_id: "bob", connected_at: connected }, "Incoming call", false],
  ])("%s", (_, fields, description, missed) => {
    const log = callLog(fields);
    expect(callDescription(log, ME)).toBe(description);
    expect(isMissedCall(log, ME)).toBe(missed);
  });

  it("takes the callee of an outgoing call and the caller of an incoming one as the other person", () => {
    const people = { caller: { id: "c", nickname: "Caller" }, callee: { id: "d", nickname: "Callee" } };
    expect(callPeer(callLog({ caller_id: ME, ...people }), ME)?.nickname).toBe("Callee");
    expect(callPeer(callLog({ caller_id: "c", ...people }), ME)?.nickname).toBe("Caller");
    expect(callPeer(callLog({ caller_id: "c" }), ME)).toBeNull();
  });
});
