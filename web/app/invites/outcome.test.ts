// What a redemption answer means, and what the user then sees.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initTranslator } from "../../appearance/i18n";
import { RpcError } from "../../server/rpcCatalogue";
import { createAppContext, type AppContext, type Tab } from "../appContext";
import { defaultServices } from "../services";
import { listenForInviteResults } from "./outcome";
import { failureMessage, INVITE_RESULT_EVENT, inviteOutcome, type InviteResultDetail } from "./redemption";

const CHANNEL = "99999999-9999-4999-8999-999999999999";

describe("inviteOutcome", () => {
  it.each([
    [{ type: "friend", status: "self", channel_id: CHANNEL }, "self", ""],
    [{ type: "tenant", status: "self" }, "self", ""],
    [{ type: "tenant", status: "already" }, "tenantAlready", ""],
    [{ type: "tenant", status: "joined", channel_id: CHANNEL }, "tenantJoined", ""],
    [{ type: "friend", status: "already" }, "friendAlready", ""],
    [{ type: "friend", status: "already", channel_id: CHANNEL }, "friendAlready", CHANNEL],
    [{ type: "friend", status: "added", channel_id: CHANNEL }, "friendAdded", CHANNEL],
    [{ type: "friend", status: "added", channel_id: 42 }, "friendAdded", ""],
    [{ type: "friend", status: "accepted" }, "friendAdded", ""],
    [{}, "friendAdded", ""],
  ])("reads %j as %s", (answer, key, channelId) => {
    expect(inviteOutcome(answer)).toEqual({ key, channelId });
  });
});

describe("failureMessage", () => {
  it.each([
    [new RpcError({ code: 404, message: "invite not found" }), "invite not found"],
    [new Error("RPC Error 410:   invite expired"), "invite expired"],
    [new Error("RPC Error 500:"), ""],
    [new Error("Disconnected"), "Disconnected"],
    [new Error("The RPC Error 404: stays"), "The RPC Error 404: stays"],
    ["RPC Error 404: not an error object", ""],
    [undefined, ""],
  ])("reads %s as %j", (error, message) => {
    expect(failureMessage(error)).toBe(message);
  });
});

describe("the outcome shown", () => {
  let app: AppContext;
  let stop: () => void;

  beforeAll(() => initTranslator("en"));
  beforeEach(() => {
    vi.stubGlobal("window", new EventTarget());
    app = createAppContext(defaultServices());
    stop = listenForInviteResults(app);
  });
  afterEach(() => {
    stop();
    vi.unstubAllGlobals();
  });

  const toasts = () => app.stores.toasts.get().items.map(({ id, title, body }) => ({ id, title, body }));
  const send = (detail: InviteResultDetail) => window.dispatchEvent(new CustomEvent(INVITE_RESULT_EVENT, { detail }));

  it.each<[string, InviteResultDetail, Tab, string | null, string | null]>([
    ["a new friend's chat from another tab", { key: "friendAdded", channelId: CHANNEL }, "contacts", null, null],
    ["a new friend's chat from another chat", { key: "friendAdded", channelId: CHANNEL }, "chats", "other", null],
    ["the chat already open", { key: "friendAdded", channelId: CHANNEL }, "chats", CHANNEL, "Added to your contacts."],
    ["no chat", { key: "friendAlready", channelId: "" }, "chats", null, "Already in your contacts."],
    ["a workspace joined", { key: "tenantJoined", channelId: "" }, "chats", null, "Joined the team."],
    [
      "one's own link",
      { key: "self", channelId: "" },
      "chats",
      null,
      "This is your own invite link. Share it with someone else.",
    ],
    ["a server message", { key: "failed", message: "invite not found" }, "chats", null, "invite not found"],
    ["a failure without a message", { key: "failed", message: "" }, "chats", null, "Couldn't process the invite link."],
  ])("%s", (_name, detail, tab, selected, toastBody) => {
    app.stores.view.update({ tab, selectedChannelId: selected });
    send(detail);
    if (toastBody === null) {
      expect(toasts()).toEqual([]);
      expect(app.stores.view.get().selectedChannelId).toBe(CHANNEL);
    } else {
      expect(toasts()).toEqual([{ id: "invite-result", title: "Invite link", body: toastBody }]);
      expect(app.stores.view.get().selectedChannelId).toBe(selected);
    }
  });

  it("stops listening", () => {
    stop();
    send({ key: "self", channelId: "" });
    expect(toasts()).toEqual([]);
  });
});
