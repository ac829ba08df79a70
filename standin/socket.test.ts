import { randomUUID } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { WebSocket } from "ws";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { accessTokenFor, connectAs } from "./testing/session.ts";
import { RpcAnswerError, socketUrl, TestSocket } from "./testing/socketClient.ts";

const { alice, bob } = SEED.users;
let standins: Standins;
const open: TestSocket[] = [];

async function socketOf(userId: string, extra: Record<string, string> = {}): Promise<TestSocket> {
  const socket = await connectAs(standins, userId, extra);
  open.push(socket);
  return socket;
}

beforeAll(async () => {
  standins = await startStandins();
});
afterEach(() => {
  for (const socket of open.splice(0)) socket.close();
  standins.control.clearMethodRules();
  standins.control.releaseHeld(undefined, false);
});
afterAll(() => standins.stop());

describe("connecting", () => {
  it("answers ping and getMe on a socket with every query key", async () => {
    const socket = await socketOf(alice, { device_id: randomUUID(), app_platform: "desktop", app_version: "1.0.60" });
    expect(await socket.request("ping")).toEqual({});
    expect(await socket.request("getMe")).toMatchObject({ id: alice, settings: { my_bubble_color: "blue" } });
  });

  it.each([
    ["no token", () => Promise.resolve({}), 1008],
    ["a token that is not a JWT", () => Promise.resolve({ token: "not.a.jwt" }), 4001],
    [
      "a tampered token",
      async () => {
        const [head, , signature] = (await accessTokenFor(standins, alice)).split(".");
        const payload = Buffer.from(JSON.stringify({ sub: bob, exp: 4102444800 })).toString("base64url");
        return { token: `${head}.${payload}.${signature}` };
      },
      4001,
    ],
    [
      "a signed-out token",
      async () => {
        const token = await accessTokenFor(standins, alice);
        await fetch(`${standins.urls.api}/api/v1/auth/logout`, {
          method: "POST",
          headers: { Authorization: `Bearer ${token}` },
        });
        return { token };
      },
      4001,
    ],
    [
      "a version older than the minimum",
      async () => {
        standins.control.setRelease({ min_version: "1.2.0" });
        return { token: await accessTokenFor(standins, alice), app_platform: "desktop", app_version: "1.1.9" };
      },
      4426,
    ],
    [
      "another account's device",
      async () => {
        const owner = await socketOf(alice);
        const { id } = await owner.request("registerDevice", {
          platform: "web",
          push_token: `desktop_${randomUUID()}`,
          locale: "en",
        });
        return { token: await accessTokenFor(standins, bob), device_id: String(id) };
      },
      1008,
    ],
  ])("closes after the handshake with %s", async (_name, query, code) => {
    try {
      const socket = await TestSocket.connect(socketUrl(standins.urls.ws, { ...(await query()), caps: "open_chat" }));
      expect(await socket.closed).toMatchObject({ code, opened: true });
    } finally {
      standins.control.setRelease({ min_version: "0.0.0" });
    }
  });
});

describe("requests", () => {
  it("answers an unknown method with an error at once, without waiting for a slow one", async () => {
    const socket = await socketOf(alice);
    standins.control.setMethodRule("getMe", { delayMs: 1000 });
    const order: string[] = [];
    const slow = socket.request("getMe").then(() => order.push("getMe"));
    const unknown = socket.request("noSuchMethod").catch((error: unknown) => {
      order.push("noSuchMethod");
      return error;
    });
    expect(await unknown).toBeInstanceOf(RpcAnswerError);
    expect(((await unknown) as RpcAnswerError).body.code).toBe(404);
    await slow;
    expect(order).toEqual(["noSuchMethod", "getMe"]);
  });

  it("delays a method by the control rule", async () => {
    const socket = await socketOf(alice);
    standins.control.setMethodRule("ping", { delayMs: 300 });
    const started = Date.now();
    await socket.request("ping");
    expect(Date.now() - started).toBeGreaterThanOrEqual(290);
  });

  it("fails a method as often as the control rule says, then answers again", async () => {
    const socket = await socketOf(alice);
    const error = {
      code: 403,
      message: "not allowed",
      reason: "channel_full",
      details: { cap: 2, scope: "workspace" },
    };
    standins.control.setMethodRule("switchTenant", { error, times: 1 });
    await expect(socket.request("switchTenant", { tenant_id: SEED.tenant })).rejects.toMatchObject({ body: error });
    expect(await socket.request("switchTenant", { tenant_id: SEED.tenant })).toEqual({});
  });

  it.each([
    ["answered once released", true],
    ["run but never answered", false],
  ])("holds a method's calls before they run: %s", async (_name, answer) => {
    const socket = await socketOf(alice);
    const content = `held ${String(answer)}`;
    const stored = () => [...standins.world.messages.values()].filter((message) => message.content === content).length;
    standins.control.holdMethod("sendMessage", 1);
    let settled = false;
    const call = socket.request("sendMessage", { channel_id: SEED.channels.aliceBob, type: "text", content });
    void call.then(
      () => (settled = true),
      () => (settled = true),
    );
    await expect.poll(() => standins.control.heldCalls()).toMatchObject([{ method: "sendMessage", userId: alice }]);
    // The hold took one call: the next one runs at once.
    const next = { channel_id: SEED.channels.aliceBob, type: "text", content: `${content} after` };
    expect(await socket.request("sendMessage", next)).toMatchObject({ content: next.content });
    expect([settled, stored()]).toEqual([false, 0]);

    expect(standins.control.releaseHeld("sendMessage", answer)).toBe(1);
    expect([stored(), standins.control.heldCalls()]).toEqual([1, []]);
    if (answer) expect(await call).toMatchObject({ content });
    else {
      await socket.request("ping");
      expect(settled).toBe(false);
    }
  });

  it("answers invalid params with 400 and someone else's channel with 403", async () => {
    const socket = await socketOf(bob);
    await expect(socket.request("getMessages", { limit: 50 })).rejects.toMatchObject({ body: { code: 400 } });
    await expect(
      socket.request("getMessages", { channel_id: SEED.channels.aliceSelf, limit: 50 }),
    ).rejects.toMatchObject({ body: { code: 403 } });
  });

  it("pages messages newest first", async () => {
    const socket = await socketOf(alice);
    const channel_id = SEED.channels.aliceSelf;
    const sent: string[] = [];
    for (let i = 0; i < 5; i++) {
      const message = await socket.request("sendMessage", {
        channel_id,
        type: "text",
        content: `note ${i}`,
        client_msg_id: randomUUID(),
      });
      sent.push(String(message.id));
    }
    const ids = async (params: Record<string, unknown>) =>
      ((await socket.request("getMessages", { channel_id, limit: 2, ...params })).messages as { id: string }[]).map(
        (m) => m.id,
      );
    expect(await ids({})).toEqual([sent[4], sent[3]]);
    expect(await ids({ before: sent[3] })).toEqual([sent[2], sent[1]]);
    expect(await ids({ after: sent[1] })).toEqual([sent[3], sent[2]]);
  });
});

describe("pushes", () => {
  it.each([
    ["a direct channel", SEED.channels.aliceBob, undefined],
    ["a workspace channel", SEED.channels.teamGeneral, SEED.tenant],
  ])("a message sent in %s reaches every member as message.new", async (_name, channelId, tenantId) => {
    const [own, other] = [await socketOf(alice), await socketOf(bob)];
    const clientMsgId = randomUUID();
    const stored = await own.request("sendMessage", {
      channel_id: channelId,
      type: "text",
      content: "hello",
      client_msg_id: clientMsgId,
    });
    expect(stored).toMatchObject({
      channel_id: channelId,
      sender_id: alice,
      client_msg_id: clientMsgId,
      content: "hello",
    });
    for (const socket of [own, other]) {
      const push = await socket.push("message.new");
      expect(push.payload.message).toMatchObject({ id: stored.id, client_msg_id: clientMsgId });
      expect(push.payload.tenant_id).toBe(tenantId);
    }
  });

  it("sendMessage is idempotent by client_msg_id", async () => {
    const [own, other] = [await socketOf(alice), await socketOf(bob)];
    const params = { channel_id: SEED.channels.aliceBob, type: "text", content: "once", client_msg_id: randomUUID() };
    const first = await own.request("sendMessage", params);
    const again = await own.request("sendMessage", params);
    expect(again.id).toBe(first.id);
    await other.push("message.new");
    await other.request("ping");
    expect(other.pushesOf("message.new")).toHaveLength(1);
    const page = (await own.request("getMessages", { channel_id: SEED.channels.aliceBob, limit: 50 })).messages as {
      client_msg_id?: string;
    }[];
    expect(page.filter((message) => message.client_msg_id === params.client_msg_id)).toHaveLength(1);
  });

  it("relays typing to the other members only", async () => {
    const [own, other] = [await socketOf(alice), await socketOf(bob)];
    own.send({ type: "typing.start", payload: { channel_id: SEED.channels.aliceBob } });
    expect((await other.push("typing")).payload).toEqual({
      channel_id: SEED.channels.aliceBob,
      user_id: alice,
      nickname: "Alice",
      is_typing: true,
    });
    await own.request("ping");
    expect(own.pushesOf("typing")).toEqual([]);
  });

  it("injects a push for one user", async () => {
    const [own, other] = [await socketOf(alice), await socketOf(bob)];
    expect(standins.control.injectPush({ type: "upgrade_required", payload: { latest_version: "9.0.0" } }, bob)).toBe(
      1,
    );
    expect((await other.push("upgrade_required")).payload).toEqual({ latest_version: "9.0.0" });
    await own.request("ping");
    expect(own.pushesOf("upgrade_required")).toEqual([]);
  });
});

describe("socket control", () => {
  it.each([
    ["closed with 4001", () => standins.control.closeSockets(4001, "token revoked", alice), 4001],
    ["closed with 1008", () => standins.control.closeSockets(1008, "", alice), 1008],
    ["dropped without a close frame", () => standins.control.dropSockets(alice), 1006],
  ])("a socket %s reports that code", async (_name, act, code) => {
    const [own, other] = [await socketOf(alice), await socketOf(bob)];
    expect(act()).toBe(1);
    expect((await own.closed).code).toBe(code);
    expect(other.isOpen).toBe(true);
  });

  it("sends a raw frame as it stands to one user's sockets", async () => {
    const other = await socketOf(bob);
    const token = await accessTokenFor(standins, alice);
    // A plain socket: the test client reads every frame as JSON.
    const raw = new WebSocket(socketUrl(standins.urls.ws, { token, caps: "open_chat" }));
    try {
      const received = new Promise<string>((resolve) =>
        raw.once("message", (data: Buffer, isBinary: boolean) => resolve(isBinary ? "(binary)" : data.toString())),
      );
      await new Promise((resolve) => raw.once("open", resolve));
      // The stand-in registers the socket after its token check.
      await expect.poll(() => standins.control.injectRaw("{not json", alice)).toBe(1);
      expect(await received).toBe("{not json");
      await other.request("ping");
      expect(other.pushes).toEqual([]);
    } finally {
      raw.close();
    }
  });

  it("refuses the upgrade of new sockets with the chosen status until told otherwise, leaving open ones alone", async () => {
    const before = await socketOf(alice);
    const token = await accessTokenFor(standins, alice);
    const url = socketUrl(standins.urls.ws, { token, caps: "open_chat" });
    const since = standins.control.readLog().at(-1)?.seq ?? 0;
    standins.control.refuseSockets(503);
    try {
      const refused = await TestSocket.connect(url);
      expect(await refused.closed).toMatchObject({ code: 1006, opened: false });
      expect(before.isOpen).toBe(true);
    } finally {
      standins.control.refuseSockets(null);
    }
    const accepted = await TestSocket.connect(url);
    open.push(accepted);
    expect(accepted.isOpen).toBe(true);
    await accepted.request("ping");
    const events = standins.control.readLog(since).filter((entry) => entry.kind === "socket");
    expect(events.map((entry) => [entry.name, entry.status])).toEqual([
      ["refused", 503],
      ["open", undefined],
    ]);
  });
});

describe("token expiry on an open socket", () => {
  let shortLived: Standins;
  beforeAll(async () => {
    shortLived = await startStandins({ accessTokenTtl: 2 });
  });
  afterAll(() => shortLived.stop());

  it("closes the socket with 4001 when its token expires", async () => {
    const socket = await connectAs(shortLived, alice);
    expect(await socket.closed).toMatchObject({ code: 4001, reason: "token expired" });
  });
});

describe("the call log", () => {
  it("records calls with tokens masked", async () => {
    const token = await accessTokenFor(standins, alice);
    const socket = await TestSocket.connect(socketUrl(standins.urls.ws, { token, caps: "open_chat" }));
    open.push(socket);
    await socket.request("getMe");
    const entries = standins.control.readLog();
    expect(entries.some((entry) => entry.kind === "rpc" && entry.name === "getMe" && entry.status === 0)).toBe(true);
    const text = JSON.stringify(entries);
    expect(text).not.toContain(token);
    expect(text).not.toContain(token.slice(20, 60));
  });
});
