// @vitest-environment happy-dom
// A pushed message of the user's that carries a held file send's id ends that
// send, before the root's own handling of the push.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { pendingSendsSeams, pendingSendStore, type PendingSend } from "../../conversation";
import { normalizeUser, type Message } from "../../server/records";
import { createAppContext } from "../appContext";
import { fakeServices } from "../../widgets/testing/fakeServices";
import { dispatchPush } from "./pushDispatch";

const ME = "u-me";

const held: PendingSend = {
  clientMsgId: "cm-held",
  channelId: "c-1",
  senderId: ME,
  type: "file",
  status: "sending",
  uploadProgress: 0.95,
  sources: [{ path: "/p/report.pdf", name: "report.pdf", size: 9, mime: "application/pdf" }],
  createdAt: "2026-01-01T00:00:00.000Z",
  canRetry: true,
};

function push(message: Record<string, unknown>) {
  const app = createAppContext(fakeServices(), {
    user: normalizeUser({ id: ME, nickname: "Me" }),
    seams: pendingSendsSeams(() => ME),
  });
  dispatchPush(app, {
    type: "message.new",
    payload: {
      message: { id: "m-1", sender_id: ME, type: "file", content: "", ...message },
      tenant_id: "00000000-0000-0000-0000-000000000001",
    },
  });
}

let sent: [string, Message][] = [];
let stopListening = () => {};

beforeEach(() => {
  // No cache in these tests: the store's writes fail and are logged.
  for (const level of ["error", "warn", "info"] as const) vi.spyOn(console, level).mockImplementation(() => {});
  sent = [];
  stopListening = pendingSendStore.onMessageSent((channelId, message) => sent.push([channelId, message]));
  pendingSendStore.addPendingSend(held);
});
afterEach(async () => {
  stopListening();
  pendingSendStore.removePendingSend(held.clientMsgId);
  await pendingSendStore.flushPersistence();
  vi.restoreAllMocks();
});

describe("message.new and held sends", () => {
  it("the push of a held send's message completes it and reports it sent", () => {
    push({ channel_id: "c-1", client_msg_id: "cm-held" });
    expect(pendingSendStore.getPendingSend("cm-held")).toBeUndefined();
    expect(sent.map(([channelId, m]) => [channelId, m.id])).toEqual([["c-1", "m-1"]]);
  });

  it.each([
    ["another send's id", { channel_id: "c-1", client_msg_id: "cm-other" }],
    ["the id in another channel", { channel_id: "c-2", client_msg_id: "cm-held" }],
    ["no client id", { channel_id: "c-1" }],
  ])("a push with %s leaves the send held", (_name, message) => {
    push(message);
    expect(pendingSendStore.getPendingSend("cm-held")).toBeDefined();
    expect(sent).toEqual([]);
  });
});
