import { describe, expect, it } from "vitest";
import { selectedCandidateType } from "./connectionReport";
import { candidateText, parseCandidateText } from "./signalling";

describe("candidate text", () => {
  it.each([
    [
      { candidate: "candidate:1 1 udp 1 192.0.2.2 5000 typ host", sdpMid: "0", sdpMLineIndex: 0 },
      '{"sdpMid":"0","sdpMLineIndex":0,"candidate":"candidate:1 1 udp 1 192.0.2.2 5000 typ host"}',
    ],
    [
      { candidate: "candidate:2", sdpMid: null, sdpMLineIndex: null },
      '{"sdpMid":"","sdpMLineIndex":0,"candidate":"candidate:2"}',
    ],
    [
      { candidate: "candidate:3", sdpMid: "video", sdpMLineIndex: 1 },
      '{"sdpMid":"video","sdpMLineIndex":1,"candidate":"candidate:3"}',
    ],
  ])("%o is sent as %s and read back", (candidate, text) => {
    expect(candidateText(candidate)).toBe(text);
    expect(parseCandidateText(text)).toEqual({
      candidate: candidate.candidate,
      sdpMid: candidate.sdpMid ?? "",
      sdpMLineIndex: candidate.sdpMLineIndex ?? 0,
    });
  });

  it.each([["{not json"], ["null"], ['"candidate:1"'], ['{"sdpMid":"0"}'], ['{"candidate":7}'], [42], [undefined]])(
    "%s is not a candidate",
    (text) => {
      expect(parseCandidateText(text)).toBeInstanceOf(Error);
    },
  );

  it("a text missing the mid or line index, or carrying nonsense there, gets the defaults", () => {
    expect(parseCandidateText('{"candidate":"c","sdpMid":5,"sdpMLineIndex":-1}')).toEqual({
      candidate: "c",
      sdpMid: "",
      sdpMLineIndex: 0,
    });
  });
});

describe("the selected candidate type", () => {
  const pair = (id: string, local: string, extra: Record<string, unknown>) => ({
    id,
    type: "candidate-pair",
    localCandidateId: local,
    ...extra,
  });
  const local = (id: string, candidateType: string) => ({ id, type: "local-candidate", candidateType });
  const source = (reports: unknown[]) => ({ getStats: () => Promise.resolve(new Map(reports.map((r, i) => [i, r]))) });

  it.each([
    ["a selected pair", [pair("p", "l1", { state: "succeeded", selected: true }), local("l1", "host")], "host"],
    ["a nominated pair", [pair("p", "l1", { state: "succeeded", nominated: true }), local("l1", "relay")], "relay"],
    [
      "the last qualifying pair",
      [
        pair("p1", "l1", { state: "succeeded", nominated: true }),
        pair("p2", "l2", { state: "succeeded", selected: true }),
        local("l1", "host"),
        local("l2", "srflx"),
      ],
      "srflx",
    ],
    ["a pair still in progress", [pair("p", "l1", { state: "in-progress", nominated: true }), local("l1", "host")], ""],
    ["a pair neither selected nor nominated", [pair("p", "l1", { state: "succeeded" }), local("l1", "host")], ""],
    ["no local candidate report", [pair("p", "l1", { state: "succeeded", selected: true })], ""],
  ])("%s", async (_name, reports, expected) => {
    expect(await selectedCandidateType(source(reports))).toBe(expected);
  });

  it("statistics that cannot be read give an empty text", async () => {
    expect(await selectedCandidateType({ getStats: () => Promise.reject(new Error("closed")) })).toBe("");
  });
});
