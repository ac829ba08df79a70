// @vitest-environment happy-dom
// The main window's context carries the send pipeline's seams: the restore
// for whoever is signed in when the session starts, and the sent bus.
import { afterEach, describe, expect, it, vi } from "vitest";

import { pendingSendStore } from "../conversation";
import { normalizeMessage, normalizeUser } from "../server/records";
import { createMainAppContext } from "./boot";
import { fakeServices } from "../widgets/testing/fakeServices";

afterEach(() => vi.restoreAllMocks());

describe("createMainAppContext", () => {
  it("restores the pending sends of the user signed in at the time of the call", async () => {
    const restore = vi.spyOn(pendingSendStore, "restorePendingSends").mockResolvedValue();
    const app = createMainAppContext(fakeServices());
    const abort = () => Promise.resolve();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await app.seams.restorePendingSends(abort);
    expect(restore).not.toHaveBeenCalled();

    app.stores.session.update({ user: normalizeUser({ id: "u-ann", nickname: "Ann" }) });
    await app.seams.restorePendingSends(abort);
    expect(restore).toHaveBeenCalledWith("u-ann", abort);
  });

  it("hears the messages the send pipeline reports", () => {
    const app = createMainAppContext(fakeServices());
    const heard: string[] = [];
    const stop = app.seams.onMessageSent((channelId, message) => heard.push(`${channelId} ${message.id}`));
    const message = normalizeMessage({ id: "m-1", channel_id: "c-1", sender_id: "u-ann", type: "text" });
    if (message === null) throw new Error("fixture");
    pendingSendStore.emitMessageSent("c-1", message);
    stop();
    pendingSendStore.emitMessageSent("c-1", message);
    expect(heard).toEqual(["c-1 m-1"]);
  });
});
