// @vitest-environment node
// The session against the stand-in API server: the connected steps, the
// device registration, workspace switches and the pushes the root handles,
// over a real socket with a real sign-in.
import { randomUUID } from "node:crypto";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { SEED, startStandins } from "../../../standin/index.ts";
import type { Standins } from "../../../standin/index.ts";
import { i18n, initTranslator } from "../../appearance/i18n";
import { MY_BUBBLE_KEY, OTHER_BUBBLE_KEY } from "../../appearance/bubbleColors";
import { DEVICE_ID_KEY, USER_KEY } from "../../server/tokens";
import { PERSONAL_TENANT_ID, type AppContext, type Seams } from "../appContext";
import { loadChannels, loadTenants, selectTenant } from "../workspaces";
import { LAST_TENANT_KEY, LAST_TENANT_NAME_KEY } from "../workspaces/workspaceKeys";
import { workspaceRuntime } from "../workspaces/runtime";
import { CHANNELS_CHANGED_EVENT } from "./pageEvents";
import { startSession } from "./startSession";
import { syncUserSettings } from "./userSettings";
import { installPage, standinApp, type StandinApp } from "./testing/standinApp";

const { alice, bob } = SEED.users;

let standins: Standins;
let uninstallPage: () => void = () => {};
const stops: (() => void)[] = [];
const clients: StandinApp["client"][] = [];

beforeAll(async () => {
  standins = await startStandins();
  await initTranslator("ko");
});
afterAll(() => standins.stop());

beforeEach(() => {
  uninstallPage = installPage();
  for (const level of ["log", "warn", "error", "debug"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(async () => {
  for (const stop of stops.splice(0)) stop();
  for (const client of clients.splice(0)) client.disconnect();
  standins.control.clearMethodRules();
  await i18n.changeLanguage("ko");
  uninstallPage();
  vi.restoreAllMocks();
});

/** A device of Alice's that this page already registered, so no reconnect follows the first "connected". */
function storedDevice(): string {
  const id = randomUUID();
  standins.world.devices.set(id, { id, user_id: alice, platform: "web", push_token: "", locale: "" });
  localStorage.setItem(DEVICE_ID_KEY, id);
  return id;
}

/** Alice's page with the session started. */
async function started(options: Parameters<typeof standinApp>[1] = {}): Promise<StandinApp> {
  const session = await standinApp(standins, options);
  clients.push(session.client);
  stops.push(startSession(session.app));
  return session;
}

function lastSeq(): number {
  return standins.control.readLog().at(-1)?.seq ?? 0;
}

/** Alice's calls answered since `since`, with their params. */
function calls(since: number, names?: string[]): { name: string; params: Record<string, unknown>; status?: number }[] {
  return standins.control
    .readLog(since)
    .filter((e) => e.kind === "rpc" && e.detail?.user_id === alice && (names === undefined || names.includes(e.name)))
    .map((e) => ({ name: e.name, params: (e.detail?.params ?? {}) as Record<string, unknown>, status: e.status }));
}

const channelIds = (app: AppContext) => app.stores.channels.get().channels.map((c) => c.id);

function connected(app: AppContext): Promise<void> {
  return vi.waitFor(() => expect(app.stores.session.get().connected).toBe(true));
}

function push(frame: Parameters<Standins["control"]["injectPush"]>[0]): void {
  standins.control.injectPush(frame, alice);
}

describe("connected steps", () => {
  it("start in order: workspace, channels, workspaces, settings, device, then the ICE servers", async () => {
    const since = lastSeq();
    const ice = vi.fn(() => Promise.resolve());
    const { app } = await started({
      workspace: { id: SEED.tenant, name: "Northwind" },
      seams: { refreshIceServers: ice },
    });
    await vi.waitFor(() => expect(calls(since, ["registerDevice"])).toHaveLength(1));
    expect(
      calls(since)
        .slice(0, 5)
        .map((c) => c.name),
    ).toEqual(["switchTenant", "getChannels", "getMyTenants", "getMe", "registerDevice"]);
    expect(calls(since)[1]?.params).toEqual({ tenant_id: SEED.tenant });
    expect(ice).toHaveBeenCalled();
    await vi.waitFor(() => expect(app.stores.channels.get()).toMatchObject({ confirmed: true }));
    expect(channelIds(app)).toEqual([SEED.channels.teamGeneral]);
    expect(app.stores.workspace.get().tenants.map((t) => t.name)).toContain("Northwind");
  });

  it("go on when others fail or never answer", async () => {
    standins.control.setMethodRule("getMyTenants", { delayMs: 600_000 });
    standins.control.setMethodRule("getMe", { error: { code: 500, message: "down" } });
    const since = lastSeq();
    const seams: Partial<Seams> = {
      refreshIceServers: () => {
        throw new Error("no ICE");
      },
    };
    const { app } = await started({ seams });
    await vi.waitFor(() => {
      expect(app.stores.channels.get().confirmed).toBe(true);
      expect(localStorage.getItem(DEVICE_ID_KEY)).not.toBeNull();
    });
    expect(calls(since, ["getMe"]).map((c) => c.status)).toContain(500);
    expect(calls(since, ["getMe"]).every((c) => c.status === 500)).toBe(true);
    expect(console.error).toHaveBeenCalledWith("Failed to sync user settings:", expect.anything());
  });

  it("fall back to the personal workspace when switchTenant is refused with 403", async () => {
    localStorage.setItem(LAST_TENANT_KEY, SEED.tenant);
    localStorage.setItem(LAST_TENANT_NAME_KEY, "Northwind");
    storedDevice();
    standins.control.setMethodRule("switchTenant", { error: { code: 403, message: "not a member" }, times: 1 });
    const since = lastSeq();
    const { app } = await started({ workspace: { id: SEED.tenant, name: "Northwind" } });
    const listedFor = () => calls(since, ["getChannels"]).map((c) => c.params.tenant_id);
    await vi.waitFor(() => expect(listedFor()).toHaveLength(2));
    await vi.waitFor(() => expect(app.stores.channels.get().confirmed).toBe(true));
    expect(app.stores.workspace.get()).toMatchObject({ currentId: PERSONAL_TENANT_ID, currentName: "" });
    expect(localStorage.getItem(LAST_TENANT_KEY)).toBeNull();
    expect(localStorage.getItem(LAST_TENANT_NAME_KEY)).toBeNull();
    // A reconnect on a busy machine runs the connected steps again, for the personal workspace.
    const [first, ...later] = listedFor();
    expect(first).toBe(SEED.tenant);
    expect(new Set(later)).toEqual(new Set([PERSONAL_TENANT_ID]));
    expect(channelIds(app).sort()).toEqual([SEED.channels.aliceBob, SEED.channels.aliceSelf].sort());
  });
});

describe("device registration", () => {
  it("registers once, reconnects once with the id, and never again in this page", async () => {
    const since = lastSeq();
    const { app, client, sockets } = await started();
    await vi.waitFor(() => expect(sockets).toHaveLength(2));
    await connected(app);
    const deviceId = localStorage.getItem(DEVICE_ID_KEY);
    const registrations = calls(since, ["registerDevice"]);
    expect(registrations).toHaveLength(1);
    expect(registrations[0]?.params).toMatchObject({ platform: "web", locale: "ko" });
    expect(String(calls(since, ["registerDevice"])[0]?.params.push_token)).toMatch(/^desktop_[0-9a-f-]{36}$/);
    expect(sockets.map((url) => url.searchParams.get("device_id"))).toEqual([null, deviceId]);
    // The second "connected" ran every other step again.
    await vi.waitFor(() => expect(calls(since, ["getChannels"])).toHaveLength(2));

    // Signing out and in again in the same page.
    const user = app.stores.session.get().user;
    app.stores.session.update({ user: null });
    client.disconnect();
    app.stores.session.update({ user });
    await connected(app);
    await vi.waitFor(() => expect(calls(since, ["getChannels"])).toHaveLength(3));
    expect(sockets).toHaveLength(3);
    expect(calls(since, ["registerDevice", "updateDevice"]).map((c) => c.name)).toEqual(["registerDevice"]);

    await i18n.changeLanguage("en");
    await vi.waitFor(() => expect(calls(since, ["updateDevice"])).toHaveLength(1));
    expect(calls(since, ["updateDevice"])[0]?.params).toEqual({ device_id: deviceId, locale: "en" });
  });

  it("with a stored device sends its language on the first connected only", async () => {
    const deviceId = storedDevice();
    const since = lastSeq();
    const { app, client } = await started();
    await vi.waitFor(() => expect(calls(since, ["updateDevice"])).toHaveLength(1));
    client.reconnect();
    await vi.waitFor(() => expect(calls(since, ["getChannels"])).toHaveLength(2));
    await connected(app);
    expect(calls(since, ["registerDevice", "updateDevice"])).toEqual([
      { name: "updateDevice", params: { device_id: deviceId, locale: "ko" }, status: 0 },
    ]);
  });
});

describe("workspaces", () => {
  it("A -> B -> C with B answering last shows C's channels", async () => {
    const b = standins.world.addTenant({ name: "Bravo", slug: `bravo-${randomUUID().slice(0, 8)}`, owner_id: alice });
    const c = standins.world.addTenant({
      name: "Charlie",
      slug: `charlie-${randomUUID().slice(0, 8)}`,
      owner_id: alice,
    });
    const bChannel = standins.world.addChannel({ type: "group", name: "B", owner_id: alice, tenant_id: b.id }, []);
    const cChannel = standins.world.addChannel({ type: "group", name: "C", owner_id: alice, tenant_id: c.id }, []);
    storedDevice();
    const since = lastSeq();
    const { app } = await started({ workspace: { id: SEED.tenant, name: "Northwind" } });
    await vi.waitFor(() => expect(app.stores.workspace.get().tenants).toHaveLength(4));
    await vi.waitFor(() => expect(channelIds(app)).toEqual([SEED.channels.teamGeneral]));

    standins.control.setMethodRule("getChannels", { delayMs: 300, times: 1 });
    const toB = selectTenant(app, b.id);
    const toC = selectTenant(app, c.id);
    await Promise.all([toB, toC]);
    const answered = calls(since, ["getChannels"]).map((call) => call.params.tenant_id);
    expect(answered.slice(-2)).toEqual([c.id, b.id]);
    expect(channelIds(app)).toEqual([cChannel.id]);
    expect(channelIds(app)).not.toContain(bChannel.id);
    expect(app.stores.workspace.get()).toMatchObject({ currentId: c.id, currentName: "Charlie" });
    expect(localStorage.getItem(LAST_TENANT_KEY)).toBe(c.id);
  });

  it("an older load answering after a newer one in the same workspace is dropped", async () => {
    storedDevice();
    const { app } = await started();
    await vi.waitFor(() => expect(app.stores.channels.get().confirmed).toBe(true));
    standins.control.setMethodRule("getChannels", { delayMs: 300, times: 1 });
    const older = loadChannels(app);
    await loadChannels(app);
    // What a push changed after the newer answer must survive the older one.
    app.stores.channels.update({ channels: [] });
    await older;
    expect(app.stores.channels.get().channels).toEqual([]);
  });

  it("a stored workspace the user left falls back to the personal one", async () => {
    const gone = standins.world.addTenant({ name: "Gone", slug: `gone-${randomUUID().slice(0, 8)}`, owner_id: bob });
    localStorage.setItem(LAST_TENANT_KEY, gone.id);
    localStorage.setItem(LAST_TENANT_NAME_KEY, "Gone");
    const session = await standinApp(standins, { workspace: { id: gone.id, name: "Gone" } });
    clients.push(session.client);
    session.client.connect("unused");
    await loadTenants(session.app);
    expect(session.app.stores.workspace.get()).toMatchObject({ currentId: PERSONAL_TENANT_ID, currentName: "" });
    expect(localStorage.getItem(LAST_TENANT_KEY)).toBe(PERSONAL_TENANT_ID);
    expect(localStorage.getItem(LAST_TENANT_NAME_KEY)).toBeNull();
    expect(session.app.stores.channels.get().confirmed).toBe(true);
    expect(channelIds(session.app)).toContain(SEED.channels.aliceBob);
  });
});

describe("pushes", () => {
  async function settled(): Promise<StandinApp> {
    storedDevice();
    const since = lastSeq();
    const session = await started();
    await vi.waitFor(() => expect(session.app.stores.channels.get().confirmed).toBe(true));
    await vi.waitFor(() => expect(workspaceRuntime(session.app).reload).toBeNull());
    // The settings sync replaces the user with the server's record, which
    // knows nothing of the pushes injected below: its answer must be in
    // before them, or it undoes them whenever it comes late (a busy machine).
    // An own call on the same socket is answered after it.
    await vi.waitFor(() => expect(calls(since, ["getMe"])).toHaveLength(1));
    await session.client.rpc("getMe");
    await new Promise((resolve) => setTimeout(resolve, 0));
    return session;
  }

  it("message.new for an unlisted channel reloads the list: one load running, at most one queued", async () => {
    const { app } = await settled();
    const hidden = standins.world.addChannel(
      { type: "group", name: "Quiet", owner_id: bob, tenant_id: PERSONAL_TENANT_ID },
      [alice],
    );
    const since = lastSeq();
    standins.control.setMethodRule("getChannels", { delayMs: 200 });
    const message = { id: randomUUID(), channel_id: hidden.id, sender_id: bob, type: "text", content: "hi" };
    for (let i = 0; i < 4; i++)
      push({
        type: "message.new",
        payload: { message: { ...message, id: randomUUID() }, tenant_id: PERSONAL_TENANT_ID },
      });
    await vi.waitFor(() => expect(channelIds(app)).toContain(hidden.id));
    await vi.waitFor(() => expect(workspaceRuntime(app).reload).toBeNull(), { timeout: 5000 });
    expect(calls(since, ["getChannels"])).toHaveLength(2);
  });

  it("user.updated: the same record keeps the user and rewrites the stored JSON; someone else's reloads channels", async () => {
    const { app } = await settled();
    const before = app.stores.session.get().user;
    localStorage.setItem(USER_KEY, "stale");
    push({ type: "user.updated", payload: { user: before ?? {} } });
    await vi.waitFor(() => expect(localStorage.getItem(USER_KEY)).toBe(JSON.stringify(before)));
    expect(app.stores.session.get().user).toBe(before);

    push({ type: "user.updated", payload: { user: { ...before, nickname: "Alicia" } } });
    await vi.waitFor(() => expect(app.stores.session.get().user?.nickname).toBe("Alicia"));

    const since = lastSeq();
    push({ type: "user.updated", payload: { user: { id: bob, nickname: "Robert" } } });
    await vi.waitFor(() => expect(calls(since, ["getChannels"])).toHaveLength(1));
  });

  it("channel.removed of the open channel clears the selection and drops it from the cache", async () => {
    const { app, cache } = await settled();
    app.stores.view.update({ selectedChannelId: SEED.channels.aliceBob, jumpTarget: "m1" });
    push({ type: "channel.removed", payload: { channel_id: SEED.channels.aliceBob } });
    await vi.waitFor(() => expect(app.stores.view.get().selectedChannelId).toBeNull());
    expect(app.stores.view.get().jumpTarget).toBeNull();
    expect(channelIds(app)).not.toContain(SEED.channels.aliceBob);
    expect(cache.calls).toContain(`deleteCachedChannel ${SEED.channels.aliceBob}`);
  });

  it("phone.verified sets the number and the time (now when absent) without rewriting the stored user", async () => {
    const { app } = await settled();
    localStorage.setItem(USER_KEY, "as stored");
    push({ type: "phone.verified", payload: { phone_number: "+821012345678" } });
    await vi.waitFor(() => expect(app.stores.session.get().user?.phone_number).toBe("+821012345678"));
    const verifiedAt = Date.parse(app.stores.session.get().user?.phone_verified_at ?? "");
    expect(Math.abs(verifiedAt - Date.now())).toBeLessThan(60_000);
    expect(localStorage.getItem(USER_KEY)).toBe("as stored");
  });

  it("message.deleted drops the cached message, then reloads the list", async () => {
    const { cache } = await settled();
    const since = lastSeq();
    push({
      type: "message.deleted",
      payload: { message_id: SEED.channels.aliceSelf, channel_id: SEED.channels.aliceSelf },
    });
    await vi.waitFor(() => expect(calls(since, ["getChannels"])).toHaveLength(1));
    expect(cache.calls).toContain(`deleteCachedMessage ${SEED.channels.aliceSelf}`);
  });

  it("the in-page channelsChanged event reloads the list", async () => {
    await settled();
    const since = lastSeq();
    window.dispatchEvent(new Event(CHANNELS_CHANGED_EVENT));
    await vi.waitFor(() => expect(calls(since, ["getChannels"])).toHaveLength(1));
  });
});

describe("syncUserSettings", () => {
  it("stores blue and gray when the settings carry no bubble colours, and applies the font scale", async () => {
    const record = standins.world.users.get(alice);
    if (record === undefined) throw new Error("no Alice");
    const saved = record.settings;
    record.settings = { notifications_enabled: true, font_scale: 1.15 } as unknown as typeof record.settings;
    try {
      const session = await standinApp(standins);
      clients.push(session.client);
      session.client.connect("unused");
      await syncUserSettings(session.app);
      expect([localStorage.getItem(MY_BUBBLE_KEY), localStorage.getItem(OTHER_BUBBLE_KEY)]).toEqual(["blue", "gray"]);
      expect(localStorage.getItem("halvoren_font_scale")).toBe("1.15");
      expect(session.app.stores.session.get().user?.settings).toMatchObject({ my_bubble_color: "blue" });
    } finally {
      record.settings = saved;
    }
  });
});
