/**
 * Reading the server's call and meeting records and link previews (either
 * key spelling, defaults for what is missing) and the call log's durations.
 */
import { beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { MessageMetadata } from "../server/records";
import {
  formatCallLogDuration,
  isCallOrMeetingMessage,
  parseCallInfo,
  parseLinkPreview,
  parseMeetingInfo,
} from "./systemMessages";

beforeAll(() => initTranslator("en"));

const withMetadata = (metadata: unknown) => ({ metadata: metadata as MessageMetadata | null });

describe("parseCallInfo", () => {
  it.each<[string, unknown, ReturnType<typeof parseCallInfo>]>([
    [
      "snake_case keys",
      { call_type: "video", connected: true, duration: 125, reason: "", caller_id: "a", callee_id: "b" },
      { callType: "video", connected: true, duration: 125, reason: "", callerId: "a", calleeId: "b" },
    ],
    [
      "camelCase keys",
      { callType: "audio", reason: "declined", callerId: "a", calleeId: "b" },
      { callType: "audio", connected: false, duration: 0, reason: "declined", callerId: "a", calleeId: "b" },
    ],
    [
      "only a call type: the rest defaults",
      { call_type: "audio" },
      { callType: "audio", connected: false, duration: 0, reason: "", callerId: "", calleeId: "" },
    ],
    ["a call system type without a call type is no call record", { system_type: "call", duration: 3 }, null],
    ["no metadata", null, null],
  ])("%s", (_, metadata, expected) => {
    expect(parseCallInfo(withMetadata(metadata))).toEqual(expected);
  });
});

describe("parseMeetingInfo", () => {
  it.each<[string, unknown, ReturnType<typeof parseMeetingInfo>]>([
    [
      "a full record",
      {
        system_type: "meeting",
        meeting_id: "m1",
        code: "abcdef",
        title: "Sync",
        host_id: "h",
        status: "ended",
        duration: 300,
      },
      { meetingId: "m1", code: "abcdef", title: "Sync", hostId: "h", status: "ended", duration: 300 },
    ],
    [
      "without status it is live",
      { system_type: "meeting" },
      { meetingId: "", code: "", title: "", hostId: "", status: "live", duration: 0 },
    ],
    ["another system type", { system_type: "member_joined", meeting_id: "m1" }, null],
    ["no metadata", null, null],
  ])("%s", (_, metadata, expected) => {
    expect(parseMeetingInfo(withMetadata(metadata))).toEqual(expected);
  });

  it("call and meeting records are the system messages that get a bubble", () => {
    expect(isCallOrMeetingMessage(withMetadata({ callType: "audio" }))).toBe(true);
    expect(isCallOrMeetingMessage(withMetadata({ system_type: "meeting" }))).toBe(true);
    expect(isCallOrMeetingMessage(withMetadata({ system_type: "member_left" }))).toBe(false);
  });
});

describe("parseLinkPreview", () => {
  it.each<[string, unknown, ReturnType<typeof parseLinkPreview>]>([
    [
      "snake_case, empty members left out",
      {
        link_preview: {
          url: "https://a.test/x",
          title: "A",
          description: "",
          image_url: "https://a.test/i.png",
          site_name: "",
        },
      },
      { url: "https://a.test/x", title: "A", imageUrl: "https://a.test/i.png" },
    ],
    [
      "camelCase",
      { linkPreview: { url: "https://a.test", imageUrl: "https://a.test/i.png", siteName: "A site" } },
      { url: "https://a.test", imageUrl: "https://a.test/i.png", siteName: "A site" },
    ],
    ["a preview with nothing in it is none", { link_preview: { url: "", title: "" } }, null],
    ["no preview", { forwarded: true }, null],
    ["no metadata", null, null],
  ])("%s", (_, metadata, expected) => {
    expect(parseLinkPreview(withMetadata(metadata))).toEqual(expected);
  });
});

describe("formatCallLogDuration", () => {
  it.each([
    [0, "0s"],
    [59, "59s"],
    [60, "1m"],
    [120, "2m"],
    [125, "2m 5s"],
    [3599, "59m 59s"],
  ])("%d seconds read %s", (seconds, text) => {
    expect(formatCallLogDuration(seconds)).toBe(text);
  });
});
