// @vitest-environment node
// Redeeming invite codes against the API stand-in over a real socket: the
// answer's outcome, the chat it opens, and one redemption per code.
import { randomUUID } from "node:crypto";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { SEED, startStandins } from "../../../standin/index.ts";
import type { Standins } from "../../../standin/index.ts";
import { signIn } from "../../../standin/testing/browser.ts";
import { initTranslator } from "../../appearance/i18n";
import { RealtimeClient } from "../../server/realtimeClient";
import type { SocketLike } from "../../server/realtimeClient";
import { MemoryStorage } from "../../server/testing/memoryStorage";
import { createAppContext, type AppContext } from "../appContext";
import { defaultServices } from "../services";
import { startInviteIntake } from "./index";
import {
  CONTACTS_CHANGED_EVENT,
  handleInviteLink,
  INVITE_RESULT_EVENT,
  PENDING_INVITE_KEY,
  redeemPendingInvite,
  type InviteResultDetail,
} from "./redemption";
import { openNodeSocket } from "../../server/testing/nodeSocket";

const { alice, bob, carol } = SEED.users;
let standins: Standins;
let storage: MemoryStorage;
let page: EventTarget;
const clients: RealtimeClient[] = [];
const stops: (() => void)[] = [];

function openSocket(url: string): SocketLike {
  return openNodeSocket(url).socket;
}

/** The page's context for `userId` with a real-time client not yet connected, and the outcome listener. */
async function pageOf(userId: string): Promise<{ app: AppContext; connect: () => Promise<void> }> {
  standins.control.setSignInUser(userId);
  const { access_token: token } = await signIn(standins.urls.auth);
  const client = new RealtimeClient(
    {
      wsUrl: standins.urls.ws,
      openSocket,
      getValidAccessToken: () => Promise.resolve(token),
      refreshAccessToken: () => Promise.resolve(null),
      getRefreshToken: () => null,
      clearTokens: () => Promise.resolve(),
      getDeviceId: () => null,
      getAppVersion: () => Promise.resolve("1.0.60"),
      randomId: () => randomUUID(),
    },
    null,
  );
  clients.push(client);
  const app = createAppContext({ ...defaultServices(), realtime: client });
  stops.push(startInviteIntake(app));
  return {
    app,
    connect: async () => {
      client.connect(token);
      await client.rpc("ping");
    },
  };
}

/** Every "halvoren:inviteResult" of the page from now on. */
function results(): InviteResultDetail[] {
  const seen: InviteResultDetail[] = [];
  page.addEventListener(INVITE_RESULT_EVENT, (event) => seen.push((event as CustomEvent<InviteResultDetail>).detail));
  return seen;
}

function redeemCalls(): number {
  return standins.control.readLog().filter((entry) => entry.kind === "rpc" && entry.name === "redeemInvite").length;
}

const toastBodies = (app: AppContext) => app.stores.toasts.get().items.map((item) => item.body);

beforeAll(async () => {
  standins = await startStandins();
  await initTranslator("en");
});
afterAll(() => standins.stop());

beforeEach(() => {
  page = new EventTarget();
  storage = new MemoryStorage();
  vi.stubGlobal("window", page);
  vi.stubGlobal("localStorage", storage);
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  for (const stop of stops.splice(0)) stop();
  for (const client of clients.splice(0)) client.disconnect();
  standins.control.setSignInUser(alice);
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("redemption", () => {
  it("keeps a link until connected, then adds the friend and opens the new chat; again: already", async () => {
    const { app, connect } = await pageOf(alice);
    const seen = results();
    let contactsChanged = 0;
    page.addEventListener(CONTACTS_CHANGED_EVENT, () => (contactsChanged += 1));
    app.stores.view.update({ tab: "contacts" });

    handleInviteLink(app, `halvoren://i/${SEED.inviteCodes.carol}`);
    expect(storage.getItem(PENDING_INVITE_KEY)).toBe(SEED.inviteCodes.carol);
    await connect();
    expect(redeemCalls()).toBe(0);

    await redeemPendingInvite(app);
    const direct = standins.world.findDirect(alice, carol);
    expect(direct).toBeDefined();
    expect(seen).toEqual([{ key: "friendAdded", channelId: direct?.id }]);
    expect(storage.getItem(PENDING_INVITE_KEY)).toBeNull();
    expect(contactsChanged).toBe(1);
    expect(app.stores.view.get().selectedChannelId).toBe(direct?.id);
    expect(toastBodies(app)).toEqual([]);

    handleInviteLink(app, `https://halvoren.net/i/${SEED.inviteCodes.carol}`);
    await vi.waitFor(() => expect(seen).toHaveLength(2));
    expect(seen[1]).toEqual({ key: "friendAlready", channelId: "" });
    expect(toastBodies(app)).toEqual(["Already in your contacts."]);
  });

  it("redeems a code once when the link arrives as the connected steps redeem it", async () => {
    const { app, connect } = await pageOf(carol);
    await connect();
    const seen = results();
    const before = redeemCalls();

    // The intake hands the link over (redeeming at once) while the connected steps also redeem.
    handleInviteLink(app, `halvoren://invite?code=${SEED.inviteCodes.bob}`);
    await Promise.all([redeemPendingInvite(app), redeemPendingInvite(app)]);

    expect(redeemCalls() - before).toBe(1);
    expect(seen).toEqual([{ key: "friendAdded", channelId: standins.world.findDirect(bob, carol)?.id }]);
    expect(storage.getItem(PENDING_INVITE_KEY)).toBeNull();
  });

  it("drops a failed code and does not try it again", async () => {
    const { app, connect } = await pageOf(alice);
    await connect();
    const seen = results();
    const before = redeemCalls();

    handleInviteLink(app, "halvoren://i/no-such-code");
    await vi.waitFor(() => expect(seen).toHaveLength(1));
    expect(seen[0]).toEqual({ key: "failed", message: "invite not found" });
    expect(toastBodies(app)).toEqual(["invite not found"]);
    expect(storage.getItem(PENDING_INVITE_KEY)).toBeNull();

    await redeemPendingInvite(app);
    expect(redeemCalls() - before).toBe(1);
    expect(console.error).toHaveBeenCalledWith("redeem invite failed:", expect.any(Error));
  });
});
