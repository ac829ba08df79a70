import { beforeAll, describe, expect, it } from "vitest";

import { i18n, initTranslator } from "../appearance/i18n";
import { formatCallDuration } from "./callDuration";
import type { CallState } from "./callState";
import { callStatusText, nameInitial, remoteName } from "./callStatus";
import { fakeCall } from "./testing/fakeCallManager";

beforeAll(() => initTranslator("en"));

describe("formatCallDuration", () => {
  it.each([
    [0, "00:00"],
    [999, "00:00"],
    [61_500, "01:01"],
    [59 * 60_000 + 59_000, "59:59"],
    [75 * 60_000, "75:00"],
    [100 * 60_000 + 5_000, "100:05"],
    [-5_000, "00:00"],
  ])("%i ms reads %s", (ms, text) => {
    expect(formatCallDuration(ms)).toBe(text);
  });
});

describe("the status line", () => {
  const NOW = 10_000_000;
  it.each<[CallState, "audio" | "video", string | null, string]>([
    ["outgoing", "video", null, "Connecting..."],
    ["connecting", "audio", null, "Connecting..."],
    ["incoming", "video", null, "Incoming Video call"],
    ["incoming", "audio", null, "Incoming Voice call"],
    ["connected", "audio", null, "02:05"],
    ["ended", "video", null, "End call"],
    ["rejected", "video", "permission_denied", "The other person hasn't allowed camera or microphone access"],
    ["rejected", "audio", "permission_denied", "The other person hasn't allowed microphone access"],
    ["rejected", "video", "busy", "Declined"],
    ["rejected", "audio", null, "Declined"],
    ["failed", "video", null, "Connection failed"],
  ])("%s (%s, reason %s) reads %j", (state, callType, rejectReason, text) => {
    const call = fakeCall({ callType, connectedTime: NOW - 125_000 });
    expect(callStatusText(i18n.t, { state, call, rejectReason, now: NOW })).toBe(text);
  });
});

describe("the name and its initial", () => {
  it.each([
    ["bob", "bob", "B"],
    ["", "Unknown user", "U"],
    [undefined, "Unknown user", "U"],
    ["ébène", "ébène", "É"],
  ])("nickname %j shows %j with the initial %j", (nickname, name, initial) => {
    const call = fakeCall({ remoteUser: nickname === undefined ? undefined : { id: "b", nickname, avatar_url: null } });
    expect(remoteName(i18n.t, call)).toBe(name);
    expect(nameInitial(remoteName(i18n.t, call))).toBe(initial);
  });
});
