import { describe, expect, it, vi } from "vitest";
import type { Services } from "../../app";
import type { ConnectionStatus } from "../../server/realtimeClient";
import { MeetingManager } from "./meetingManager";
import { meetingSeams } from "./meetingSeams";
import { FakeMeetingLink } from "./testing/fakeMeetingLink";

function setUp() {
  const link = new FakeMeetingLink().answer("getActiveMeeting", {}).answer("joinMeeting", { status: "waiting" });
  let tell: (status: ConnectionStatus) => void = () => {};
  const realtime = Object.assign(link, {
    onStatusChange(listener: (status: ConnectionStatus) => void) {
      tell = listener;
      listener("disconnected");
      return () => {};
    },
  });
  const manager = new MeetingManager();
  const seams = meetingSeams({ realtime } as unknown as Services, manager);
  return { link, seams, manager, status: (next: ConnectionStatus) => tell(next) };
}

describe("the meeting seams", () => {
  it("reconciles each time the link comes up, not while it stays up", () => {
    const { link, status } = setUp();
    for (const next of ["connecting", "connected", "connected", "disconnected", "connecting", "connected"] as const)
      status(next);
    expect(link.paramsOf("getActiveMeeting")).toHaveLength(2);
  });

  it.each([
    ["an id", "m-1", undefined, { meeting_id: "m-1" }],
    ["a code", "", "abc-def", { code: "abc-def" }],
  ])("joins by %s", async (_name, meetingId, code, params) => {
    vi.spyOn(console, "info").mockImplementation(() => {});
    const { link, seams, manager } = setUp();
    seams.joinMeeting?.(meetingId, code, "me");
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(manager.getState().phase).toBe("waiting");
    expect(link.paramsOf("joinMeeting")).toEqual([params]);
    expect(manager.getState().myId).toBe("me");
  });
});
