import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Services } from "../app";
import { initTranslator } from "../appearance/i18n";
import type { ClientFrame, PushFrame } from "../server/rpcCatalogue";
import { callManager } from "./callManager";
import { callSeams } from "./callSeams";
import { currentIceServers } from "./iceServers";
import { FakeRtcEngine, settle } from "./testing/fakeRtc";

let engine: FakeRtcEngine;
let uninstall: () => void;
let sent: ClientFrame[];
let services: Services;

beforeAll(() => initTranslator("en"));
beforeEach(() => {
  for (const level of ["info", "warn", "error", "debug"] as const)
    vi.spyOn(console, level).mockImplementation(() => {});
  engine = new FakeRtcEngine();
  engine.shell.handle("secure_get", () => JSON.stringify([{ urls: ["turn:stored.example.net:3478"] }]));
  uninstall = engine.install();
  sent = [];
  const realtime = {
    send: (frame: ClientFrame) => sent.push(frame),
    rpc: (method: string) =>
      method === "getIceServers"
        ? Promise.resolve({ ice_servers: [{ urls: ["stun:fresh.example.net:19302"] }] })
        : Promise.resolve(null),
  };
  // Only the real-time link is used by the call seams.
  services = { realtime } as unknown as Services;
});
afterEach(() => {
  callManager.endCall();
  uninstall();
  vi.restoreAllMocks();
});

describe("the call seams", () => {
  it("read the stored ICE list once, and refresh it over the link", async () => {
    callSeams(services);
    const seams = callSeams(services);
    await settle();
    expect(engine.shell.callsOf("secure_get")).toHaveLength(1);
    expect(currentIceServers()).toEqual([{ urls: ["turn:stored.example.net:3478"] }]);

    engine.shell.handle("secure_set", () => null);
    await seams.refreshIceServers?.();
    expect(currentIceServers()).toEqual([{ urls: ["stun:fresh.example.net:19302"] }]);
  });

  it("place a call to the confirmed peer and hand every call push to the controller", async () => {
    const seams = callSeams(services);
    seams.startCall?.({ id: "bob", nickname: "Bob", avatar_url: null }, true);
    // Placing waits on the devices and the connection, each a round trip to the engine.
    await settle(200);
    expect(seams.callActive?.()).toBe(true);
    const offer = sent.find((frame) => frame.type === "call.offer");
    expect(offer?.payload).toMatchObject({ target_user_id: "bob", call_type: "video" });

    const callId = callManager.currentCall?.callId;
    seams.handleCallEvent?.({ type: "call.rejected", payload: { call_id: callId, reason: "busy" } });
    expect(seams.callActive?.()).toBe(false);
    expect(callManager.rejectReason).toBe("busy");
  });

  it("drop a push whose payload is not an object without throwing", () => {
    const seams = callSeams(services);
    expect(() =>
      seams.handleCallEvent?.({ type: "call.incoming", payload: null } as unknown as PushFrame),
    ).not.toThrow();
    expect(seams.callActive?.()).toBe(false);
  });
});
