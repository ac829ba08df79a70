import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { RealtimeClient, type RealtimeDeps, type SocketLike } from "./realtimeClient";
import { RpcError } from "./rpcCatalogue";

class FakeSocket implements SocketLike {
  readyState = 0;
  onopen: (() => void) | null = null;
  onclose: ((event: { code: number; reason: string }) => void) | null = null;
  onmessage: ((event: { data: unknown }) => void) | null = null;
  onerror: (() => void) | null = null;
  readonly sent: { id: string; method: string }[] = [];
  closed = false;

  constructor(readonly url: string) {}

  send(data: string): void {
    const frame = JSON.parse(data) as { id: string; method: string };
    this.sent.push(frame);
  }

  close(): void {
    this.closed = true;
    this.readyState = 3;
  }

  open(): void {
    this.readyState = 1;
    this.onopen?.();
  }

  serverClose(code: number): void {
    this.readyState = 3;
    this.onclose?.({ code, reason: "" });
  }

  answer(id: string, body: object = { result: { ok: true } }): void {
    this.onmessage?.({ data: JSON.stringify({ ns: "rpc", id, ...body }) });
  }

  push(frame: object): void {
    this.onmessage?.({ data: JSON.stringify(frame) });
  }
}

interface Harness {
  client: RealtimeClient;
  refresh: ReturnType<typeof vi.fn>;
  sockets: FakeSocket[];
  deps: RealtimeDeps;
  last(): FakeSocket;
  authFails: number;
}

function harness(overrides: Partial<RealtimeDeps> = {}): Harness {
  const sockets: FakeSocket[] = [];
  let next = 0;
  const state = { authFails: 0 };
  const refresh = vi.fn(() => Promise.resolve<string | null>("fresh"));
  const deps: RealtimeDeps = {
    wsUrl: "wss://api.test/ws",
    openSocket: (url) => {
      const socket = new FakeSocket(url);
      sockets.push(socket);
      return socket;
    },
    getValidAccessToken: () => Promise.resolve("tok"),
    refreshAccessToken: refresh,
    getRefreshToken: () => "refresh",
    clearTokens: vi.fn(() => Promise.resolve()),
    getDeviceId: () => null,
    getAppVersion: () => Promise.resolve(null),
    randomId: () => `id-${++next}`,
    ...overrides,
  };
  const client = new RealtimeClient(deps, null);
  client.onAuthFail(() => (state.authFails += 1));
  return {
    client,
    refresh,
    sockets,
    deps,
    last: () => {
      const socket = sockets.at(-1);
      if (socket === undefined) throw new Error("no socket yet");
      return socket;
    },
    get authFails() {
      return state.authFails;
    },
  };
}

async function connected(h: Harness): Promise<FakeSocket> {
  h.client.connect("tok");
  await vi.advanceTimersByTimeAsync(0);
  h.last().open();
  return h.last();
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "debug").mockImplementation(() => {});
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("connection URL", () => {
  it.each<[string, string | null, string | null, string]>([
    ["no device id, outside the shell", null, null, "wss://api.test/ws?token=a.b-c_d&caps=open_chat"],
    [
      "device id and version",
      "dev-1",
      "1.0.60",
      "wss://api.test/ws?token=a.b-c_d&device_id=dev-1&app_platform=desktop&app_version=1.0.60&caps=open_chat",
    ],
    [
      "a device id that needs encoding",
      "a&caps=x",
      null,
      "wss://api.test/ws?token=a.b-c_d&device_id=a%26caps%3Dx&caps=open_chat",
    ],
  ])("%s", async (_name, deviceId, version, expected) => {
    const h = harness({
      getValidAccessToken: () => Promise.resolve("a.b-c_d"),
      getDeviceId: () => deviceId,
      getAppVersion: () => Promise.resolve(version),
    });
    h.client.connect("a.b-c_d");
    await vi.advanceTimersByTimeAsync(0);
    expect(h.last().url).toBe(expected);
  });
});

describe("back-off", () => {
  it("waits 1, 2, 4, 8, 16, 30, 30 s between failed attempts and starts again at 1 s after an open", async () => {
    const h = harness();
    await connected(h);
    const waits: number[] = [];
    for (let i = 0; i < 7; i += 1) {
      const before = h.sockets.length;
      h.last().serverClose(1006);
      let waited = 0;
      while (h.sockets.length === before) {
        await vi.advanceTimersByTimeAsync(1000);
        waited += 1000;
      }
      waits.push(waited / 1000);
    }
    expect(waits).toEqual([1, 2, 4, 8, 16, 30, 30]);
    h.last().open();
    h.last().serverClose(1006);
    await vi.advanceTimersByTimeAsync(999);
    const count = h.sockets.length;
    await vi.advanceTimersByTimeAsync(1);
    expect(h.sockets.length).toBe(count + 1);
  });

  it("discards a socket still connecting after 12 s and tries again with back-off", async () => {
    const h = harness();
    h.client.connect("tok");
    await vi.advanceTimersByTimeAsync(12000);
    expect(h.sockets[0]?.closed).toBe(true);
    expect(h.client.status).toBe("disconnected");
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.sockets).toHaveLength(2);
  });
});

describe("requests", () => {
  it("sends a request made while disconnected after the open, and answers {} for a null result", async () => {
    const h = harness();
    h.client.connect("tok");
    const answer = h.client.rpc("getMe");
    await vi.advanceTimersByTimeAsync(0);
    h.last().open();
    expect(h.last().sent.map((frame) => frame.method)).toEqual(["getMe"]);
    h.last().answer("id-1", { result: null });
    await expect(answer).resolves.toEqual({});
  });

  it("rejects an error answer with RpcError", async () => {
    const h = harness();
    const socket = await connected(h);
    const answer = h.client.rpc("getMe");
    socket.answer("id-1", { error: { code: 403, message: "no", reason: "open_chat_closed" } });
    const error: unknown = await answer.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(RpcError);
    expect(error).toMatchObject({ message: "RPC Error 403: no", code: 403, reason: "open_chat_closed" });
  });

  it("without a token a request waits and times out after 30 s", async () => {
    const h = harness();
    const answer = h.client.rpc("getMe");
    const settled = expect(answer).rejects.toThrow("RPC timeout: getMe");
    await vi.advanceTimersByTimeAsync(30000);
    await settled;
    expect(h.sockets).toHaveLength(0);
  });

  it("re-queues sent requests in front of queued ones under the same ids after a dead socket", async () => {
    const h = harness();
    const first = await connected(h);
    void h.client.rpc("getMe"); // id-1: A
    void h.client.rpc("getMyTenants"); // id-2: B
    await vi.advanceTimersByTimeAsync(4000); // stall check: ping id-3 goes out
    void h.client.rpc("getChannels"); // id-4: C, queued behind the ping
    expect(first.sent.map((frame) => frame.id)).toEqual(["id-1", "id-2", "id-3"]);
    await vi.advanceTimersByTimeAsync(5000); // ping unanswered: the socket is dead
    expect(first.closed).toBe(true);
    const second = h.last();
    expect(second).not.toBe(first);
    second.open();
    expect(second.sent.map((frame) => `${frame.id}:${frame.method}`)).toEqual([
      "id-1:getMe",
      "id-2:getMyTenants",
      "id-4:getChannels",
    ]);
  });

  it("counts an error answer to the ping as alive and then sends what waited behind it", async () => {
    const h = harness();
    const socket = await connected(h);
    void h.client.rpc("getMe");
    await vi.advanceTimersByTimeAsync(4000);
    void h.client.rpc("getMyTenants");
    socket.answer("id-2", { error: { code: 500, message: "busy" } });
    await vi.advanceTimersByTimeAsync(0);
    expect(socket.sent.map((frame) => frame.method)).toEqual(["getMe", "ping", "getMyTenants"]);
    await vi.advanceTimersByTimeAsync(5000);
    expect(socket.closed).toBe(false);
  });

  it("rejects every pending request with Disconnected", async () => {
    const h = harness();
    await connected(h);
    const answer = h.client.rpc("getMe");
    h.client.disconnect();
    await expect(answer).rejects.toThrow("Disconnected");
  });
});

describe("close codes", () => {
  it("stops for good after 4426: no timer, resume, request or connect reconnects", async () => {
    const h = harness();
    const socket = await connected(h);
    socket.serverClose(4426);
    h.client.onResume("focus");
    void h.client.rpc("getMe").catch(() => {});
    h.client.connect("tok");
    await vi.advanceTimersByTimeAsync(60000);
    expect(h.sockets).toHaveLength(1);
  });

  it("refreshes once after 4001 and connects with the new token", async () => {
    const h = harness();
    const socket = await connected(h);
    socket.serverClose(4001);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.refresh).toHaveBeenCalledTimes(1);
    expect(h.sockets).toHaveLength(2);
  });

  it("does not loop when the fresh token is refused again: the second auth close backs off", async () => {
    const h = harness();
    await connected(h);
    h.last().serverClose(4001);
    await vi.advanceTimersByTimeAsync(0);
    expect(h.sockets).toHaveLength(2);
    h.last().serverClose(1008); // refused again before any open
    await vi.advanceTimersByTimeAsync(0);
    expect(h.refresh).toHaveBeenCalledTimes(1);
    expect(h.sockets).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.sockets).toHaveLength(3);
  });

  it.each<[string, string | null, number, number]>([
    ["refresh token still stored: back-off", "refresh", 0, 2],
    ["refresh token gone: forced logout", null, 1, 1],
  ])("4001 with a refresh that yields nothing, %s", async (_name, refreshToken, authFails, sockets) => {
    let stored: string | null = "refresh";
    const h = harness({ refreshAccessToken: () => Promise.resolve(null), getRefreshToken: () => stored });
    const socket = await connected(h);
    stored = refreshToken;
    socket.serverClose(4001);
    await vi.advanceTimersByTimeAsync(1000);
    expect(h.authFails).toBe(authFails);
    expect(h.sockets).toHaveLength(sockets);
  });
});

describe("pushes", () => {
  it.each([
    [
      "identical, 1 s apart",
      { type: "message.new", payload: { a: 1 } },
      { type: "message.new", payload: { a: 1 } },
      1000,
      1,
    ],
    [
      "identical, 6 s apart",
      { type: "message.new", payload: { a: 1 } },
      { type: "message.new", payload: { a: 1 } },
      6000,
      2,
    ],
    [
      "differing in a member",
      { type: "message.new", payload: { a: 1 } },
      { type: "message.new", payload: { a: 2 } },
      0,
      2,
    ],
  ])("%s", async (_name, first, second, gap, delivered) => {
    const h = harness();
    const socket = await connected(h);
    const seen: unknown[] = [];
    h.client.onPush((frame) => seen.push(frame));
    socket.push(first);
    await vi.advanceTimersByTimeAsync(gap);
    socket.push(second);
    expect(seen).toHaveLength(delivered);
  });

  it("logs a push by type and ids, never its contents", async () => {
    const h = harness();
    const socket = await connected(h);
    const log = vi.mocked(console.log);
    socket.push({ type: "message.new", payload: { tenant_id: "t1", message: { id: "m1", content: "secret text" } } });
    const call = log.mock.calls.find((args) => args[0] === "[WS] push received:");
    expect(call).toEqual(["[WS] push received:", "message.new", { tenant_id: "t1", "message.id": "m1" }]);
    expect(JSON.stringify(log.mock.calls)).not.toContain("secret text");
    expect(JSON.stringify(log.mock.calls)).not.toContain("token=");
  });

  it("reports the current status to a new listener at once", async () => {
    const h = harness();
    await connected(h);
    const seen: string[] = [];
    h.client.onStatusChange((status) => seen.push(status));
    expect(seen).toEqual(["connected"]);
  });
});

describe("whenSentAnswered", () => {
  it("waits for the answers of sent requests, not of queued ones, and gives up after its limit", async () => {
    const h = harness();
    const socket = await connected(h);
    void h.client.rpc("redeemInvite", { code: "c" }); // id-1
    void h.client.rpc("getMe"); // id-2
    let settled = false;
    void h.client.whenSentAnswered(5000).then(() => (settled = true));
    socket.answer("id-1");
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(false);
    socket.answer("id-2");
    await vi.advanceTimersByTimeAsync(0);
    expect(settled).toBe(true);

    void h.client.rpc("getMyTenants"); // id-3, never answered
    let gaveUp = false;
    void h.client.whenSentAnswered(5000).then(() => (gaveUp = true));
    await vi.advanceTimersByTimeAsync(4999);
    expect(gaveUp).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(gaveUp).toBe(true);
  });

  it("lets a reconnect after the wait send nothing twice", async () => {
    const h = harness();
    const first = await connected(h);
    void h.client.rpc("redeemInvite", { code: "c" });
    const waited = h.client.whenSentAnswered(5000);
    first.answer("id-1");
    await waited;
    h.client.reconnect();
    await vi.advanceTimersByTimeAsync(0);
    h.last().open();
    expect(h.last().sent.map((frame) => frame.method)).not.toContain("redeemInvite");
  });
});
