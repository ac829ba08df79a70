// @vitest-environment happy-dom
// The main window's context gets the send pipeline's seams with the
// signed-in window: the restore for whoever is signed in when the session
// starts, and the sent bus; seams its maker chose stay.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { pendingSendStore } from "../conversation";
import { normalizeMessage, normalizeUser } from "../server/records";
import { createMainAppContext } from "./boot";
import { loadSignedInParts, prepareSignedIn } from "./signedInParts";
import { fakeServices } from "../widgets/testing/fakeServices";

// The whole signed-in window's modules: slow to transform on a first run.
beforeAll(() => loadSignedInParts(), 120_000);
afterEach(() => vi.restoreAllMocks());

describe("createMainAppContext", () => {
  it("restores the pending sends of the user signed in at the time of the call", async () => {
    const restore = vi.spyOn(pendingSendStore, "restorePendingSends").mockResolvedValue();
    const app = createMainAppContext(fakeServices());
    await prepareSignedIn(app);
    const abort = () => Promise.resolve();
    vi.spyOn(console, "warn").mockImplementation(() => {});
    await app.seams.restorePendingSends(abort);
    expect(restore).not.toHaveBeenCalled();

    app.stores.session.update({ user: normalizeUser({ id: "u-ann", nickname: "Ann" }) });
    await app.seams.restorePendingSends(abort);
    expect(restore).toHaveBeenCalledWith("u-ann", abort);
  });

  it("hears the messages the send pipeline reports", async () => {
    const app = createMainAppContext(fakeServices());
    await prepareSignedIn(app);
    const heard: string[] = [];
    const stop = app.seams.onMessageSent((channelId, message) => heard.push(`${channelId} ${message.id}`));
    const message = normalizeMessage({ id: "m-1", channel_id: "c-1", sender_id: "u-ann", type: "text" });
    if (message === null) throw new Error("fixture");
    pendingSendStore.emitMessageSent("c-1", message);
    stop();
    pendingSendStore.emitMessageSent("c-1", message);
    expect(heard).toEqual(["c-1 m-1"]);
  });

  it("gets the real seams only when prepared, and keeps the ones its maker chose", async () => {
    const restore = vi.spyOn(pendingSendStore, "restorePendingSends").mockResolvedValue();
    const startCall = vi.fn();
    const app = createMainAppContext(fakeServices(), {
      user: normalizeUser({ id: "u-ann", nickname: "Ann" }),
      seams: { startCall },
    });
    const abort = () => Promise.resolve();
    await app.seams.restorePendingSends(abort);
    expect(restore).not.toHaveBeenCalled();

    await prepareSignedIn(app);
    await app.seams.restorePendingSends(abort);
    expect(restore).toHaveBeenCalledWith("u-ann", abort);
    app.seams.startCall({ id: "u-bob", nickname: "Bob", avatar_url: null }, false);
    expect(startCall).toHaveBeenCalledTimes(1);
  });
});
