// @vitest-environment node
// The real-time client against the stand-in API server: real sockets, real
// sign-ins and token refreshes, the server's own close codes and answers. The
// unit tests drive a fake socket; these check that the client and the server
// agree on frames, ids and timing.
import { randomUUID } from "node:crypto";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket } from "ws";
import { SEED, startStandins } from "../../standin/index.ts";
import type { Standins } from "../../standin/index.ts";
import type { LogEntry } from "../../standin/lib/log.ts";
import { signIn } from "../../standin/testing/browser.ts";
import { RealtimeClient, PING_TIMEOUT_MS, RPC_TIMEOUT_MS, STALL_CHECK_MS } from "./realtimeClient";
import type { ConnectionStatus, SocketLike } from "./realtimeClient";
import type { PushFrame } from "./rpcCatalogue";
import { openNodeSocket } from "./testing/nodeSocket";

const { alice } = SEED.users;
const APP_VERSION = "1.0.60";

let standins: Standins;

beforeAll(async () => {
  standins = await startStandins();
});
afterAll(() => standins.stop());

/** A signed-in session as the token store keeps it, refreshed through the API server. */
class Session {
  refreshes = 0;

  private constructor(
    public access: string,
    public refresh: string,
  ) {}

  static async signIn(): Promise<Session> {
    const answer = await signIn(standins.urls.auth);
    return new Session(answer.access_token, answer.refresh_token);
  }

  async refreshAccessToken(): Promise<string | null> {
    this.refreshes += 1;
    const response = await fetch(`${standins.urls.api}/api/v1/auth/refresh`, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ refresh_token: this.refresh }),
    });
    if (!response.ok) return null;
    const answer = (await response.json()) as { access_token: string; refresh_token: string };
    this.access = answer.access_token;
    this.refresh = answer.refresh_token;
    return this.access;
  }
}

interface SentFrame {
  id: string;
  method: string;
}

/** One socket the client opened, with what it wrote. */
interface OpenedSocket {
  ws: WebSocket;
  url: URL;
  /** When the client asked for it (performance.now()). */
  startedAt: number;
  sent: SentFrame[];
}

/** Each opened socket is kept with the frames written to it. */
function openRecordedSocket(url: string, opened: OpenedSocket[]): SocketLike {
  const sent: SentFrame[] = [];
  const { socket, ws } = openNodeSocket(url, (data) => sent.push(JSON.parse(data) as SentFrame));
  opened.push({ ws, url: new URL(url), startedAt: performance.now(), sent });
  return socket;
}

interface Harness {
  client: RealtimeClient;
  session: Session;
  sockets: OpenedSocket[];
  /** Every status report; for a client from `connectedClient`, those after it connected. */
  statuses: ConnectionStatus[];
  /** Stands in for the window: fire "focus" on it. */
  resume: EventTarget;
  pushes: PushFrame[];
}

const harnesses: Harness[] = [];

async function startClient(): Promise<Harness> {
  const session = await Session.signIn();
  const sockets: OpenedSocket[] = [];
  const resume = new EventTarget();
  const client = new RealtimeClient(
    {
      wsUrl: standins.urls.ws,
      openSocket: (url) => openRecordedSocket(url, sockets),
      getValidAccessToken: () => Promise.resolve(session.access),
      refreshAccessToken: () => session.refreshAccessToken(),
      getRefreshToken: () => session.refresh,
      clearTokens: () => Promise.resolve(),
      getDeviceId: () => null,
      getAppVersion: () => Promise.resolve(APP_VERSION),
      randomId: () => randomUUID(),
    },
    { window: resume },
  );
  const h: Harness = { client, session, sockets, statuses: [], resume, pushes: [] };
  client.onStatusChange((status) => h.statuses.push(status));
  client.onPush((frame) => h.pushes.push(frame));
  harnesses.push(h);
  client.connect(session.access);
  return h;
}

/** A client whose socket the server has taken in: its first answer comes after the token check. */
async function connectedClient(): Promise<Harness> {
  const h = await startClient();
  await h.client.rpc("ping");
  h.statuses.splice(0);
  return h;
}

function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function lastSeq(): number {
  return standins.control.readLog().at(-1)?.seq ?? 0;
}

/** The server's record of the calls with these ids: method, id and status, in the order answered. */
function answered(ids: string[], since: number): { name: string; id: unknown; status: number | undefined }[] {
  return standins.control
    .readLog(since)
    .filter((entry) => entry.kind === "rpc" && ids.includes(String(entry.detail?.id)))
    .map((entry) => ({ name: entry.name, id: entry.detail?.id, status: entry.status }));
}

function socketEvents(since: number): LogEntry[] {
  return standins.control.readLog(since).filter((entry) => entry.kind === "socket");
}

beforeEach(() => {
  for (const level of ["log", "warn", "error", "debug"] as const) vi.spyOn(console, level).mockImplementation(() => {});
});

afterEach(async () => {
  vi.useRealTimers();
  standins.control.clearMethodRules();
  standins.control.refuseSockets(null);
  standins.control.setRelease({ min_version: "0.0.0" });
  const sockets = harnesses.splice(0).flatMap((h) => {
    h.client.disconnect();
    return h.sockets;
  });
  // The next case counts the user's sockets on the server: let these go first.
  await vi.waitFor(() => expect(sockets.every((socket) => socket.ws.readyState === WebSocket.CLOSED)).toBe(true));
  vi.restoreAllMocks();
});

describe("liveness", () => {
  it("takes the server's answer to its ping as alive and then sends what waited behind it", async () => {
    const h = await connectedClient();
    const since = lastSeq();
    h.resume.dispatchEvent(new Event("focus"));
    // Made while the ping is in flight: it leaves only once the ping is answered.
    const me = h.client.rpc("getMe");
    expect(await me).toMatchObject({ id: alice });

    expect(h.sockets).toHaveLength(1);
    const [ping, getMe] = h.sockets[0]?.sent.slice(-2) ?? [];
    expect([ping?.method, getMe?.method]).toEqual(["ping", "getMe"]);
    expect(answered([ping?.id ?? "", getMe?.id ?? ""], since)).toEqual([
      { name: "ping", id: ping?.id, status: 0 },
      { name: "getMe", id: getMe?.id, status: 0 },
    ]);
    expect(h.statuses).toEqual([]);
    expect(h.client.status).toBe("connected");
  });

  it("gives up on a silent server and sends the stalled request again on the next socket under the same id", async () => {
    const h = await connectedClient();
    // Neither the request nor the ping it sets off is answered on this socket.
    standins.control.setMethodRule("getMe", { delayMs: 11_000, times: 1 });
    standins.control.setMethodRule("ping", { delayMs: 6_000, times: 1 });
    const since = lastSeq();
    const started = performance.now();
    const me = await h.client.rpc("getMe");
    const took = performance.now() - started;

    expect(me).toMatchObject({ id: alice });
    const [first, second] = h.sockets;
    const stalled = first?.sent.find((frame) => frame.method === "getMe");
    expect(first?.sent.at(-1)?.method).toBe("ping");
    expect(second?.sent).toEqual([{ ns: "rpc", id: stalled?.id, method: "getMe", params: {} }]);
    expect(answered([stalled?.id ?? ""], since)).toEqual([{ name: "getMe", id: stalled?.id, status: 0 }]);
    expect(new Set(socketEvents(since).map((entry) => entry.name))).toEqual(new Set(["closed", "open"]));
    expect(socketEvents(since)).toHaveLength(2);
    expect(h.statuses).toEqual(["disconnected", "connecting", "connected"]);
    expect(took).toBeGreaterThan(STALL_CHECK_MS + PING_TIMEOUT_MS - 100);
    expect(took).toBeLessThan(STALL_CHECK_MS + PING_TIMEOUT_MS + 2000);
    expect(h.client.status).toBe("connected");
  }, 20_000);
});

describe("close codes", () => {
  it("after close 4001 refreshes once and connects once more, with the new token", async () => {
    const h = await connectedClient();
    const oldToken = h.session.access;
    expect(standins.control.closeSockets(4001, "token revoked", alice)).toBe(1);
    await vi.waitFor(() => expect(h.sockets).toHaveLength(2));
    await h.client.rpc("ping");
    // Longer than the first back-off step: no further attempt follows.
    await sleep(1500);

    expect(h.session.refreshes).toBe(1);
    expect(h.sockets).toHaveLength(2);
    expect(h.session.access).not.toBe(oldToken);
    expect(h.sockets.map((socket) => socket.url.searchParams.get("token"))).toEqual([oldToken, h.session.access]);
    expect(h.client.status).toBe("connected");
  });

  it("stops for good when the server closes with 4426: focus and a new request open no socket, the request times out", async () => {
    standins.control.setRelease({ min_version: "9.0.0" });
    const since = lastSeq();
    const h = await startClient();
    await vi.waitFor(() => {
      expect(socketEvents(since).map((entry) => [entry.name, entry.status])).toEqual([["refused", 4426]]);
      expect(h.client.status).toBe("disconnected");
    });
    h.resume.dispatchEvent(new Event("focus"));
    await sleep(1500);
    expect(h.sockets).toHaveLength(1);

    // Nothing but the request's own timer is left to run: skip through it.
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const answer = h.client.rpc("getMe");
    const outcome = expect(answer).rejects.toThrow("RPC timeout: getMe");
    await vi.advanceTimersByTimeAsync(RPC_TIMEOUT_MS);
    await outcome;
    vi.useRealTimers();

    expect(h.sockets).toHaveLength(1);
    expect(socketEvents(since)).toHaveLength(1);
  }, 10_000);
});

describe("back-off", () => {
  it("tries again after 1, 2, 4 and 8 s while the server keeps refusing", async () => {
    const since = lastSeq();
    standins.control.refuseSockets(503);
    const h = await startClient();
    // 1 + 2 + 4 + 8 s of waiting, plus each refusal's round trip.
    await vi.waitFor(() => expect(h.sockets).toHaveLength(5), { timeout: 25_000, interval: 50 });

    const expected = [1000, 2000, 4000, 8000];
    const gaps = expected.map((_, i) => (h.sockets[i + 1]?.startedAt ?? NaN) - (h.sockets[i]?.startedAt ?? NaN));
    // A gap within the tolerance reads as the step; any other shows as measured.
    const TOLERANCE_MS = 400;
    expect(gaps.map((gap, i) => (Math.abs(gap - (expected[i] ?? 0)) <= TOLERANCE_MS ? expected[i] : gap))).toEqual(
      expected,
    );
    // The fifth upgrade request may still be on its way to the server.
    await vi.waitFor(() =>
      expect(socketEvents(since).map((entry) => [entry.name, entry.status])).toEqual(
        Array.from({ length: 5 }, () => ["refused", 503]),
      ),
    );
  }, 30_000);
});

describe("incoming frames", () => {
  it("delivers a push sent twice within a second once", async () => {
    const h = await connectedClient();
    const push = { type: "message.deleted", payload: { message_id: randomUUID(), channel_id: SEED.channels.aliceBob } };
    const after = { type: "channel.removed", payload: { channel_id: SEED.channels.teamGeneral } };
    expect(standins.control.injectPush(push, alice)).toBe(1);
    await sleep(500);
    expect(standins.control.injectPush(push, alice)).toBe(1);
    // Frames arrive in order: once this one is in, the repeat has been handled.
    standins.control.injectPush(after, alice);
    await vi.waitFor(() => expect(h.pushes).toContainEqual(after));
    expect(h.pushes).toEqual([push, after]);
  });

  it("skips frames it cannot use and goes on answering and delivering", async () => {
    const h = await connectedClient();
    standins.control.setMethodRule("getMe", { delayMs: 300, times: 1 });
    const me = h.client.rpc("getMe");
    const pendingId = h.sockets[0]?.sent.at(-1)?.id;
    const unusable = [
      "{not json",
      "",
      // Would answer the waiting request, but it is not an answer: no ns.
      JSON.stringify({ id: pendingId, result: { forged: true } }),
      JSON.stringify({ ns: "rpc", id: randomUUID(), result: { forged: true } }),
      JSON.stringify({ ns: "rpc", result: { forged: true } }),
      JSON.stringify({ type: 7, payload: {} }),
      "[1,2]",
      "null",
      '"text"',
    ];
    for (const text of unusable) expect(standins.control.injectRaw(text, alice)).toBe(1);
    const unknown = { type: "no.such.push", payload: { n: 1 } };
    const known = { type: "channel.removed", payload: { channel_id: SEED.channels.teamGeneral } };
    standins.control.injectPush(unknown, alice);
    standins.control.injectPush(known, alice);

    expect(await me).toMatchObject({ id: alice });
    expect(await me).not.toHaveProperty("forged");
    await vi.waitFor(() => expect(h.pushes).toContainEqual(known));
    // Listeners switch on the type: one the client does not know is theirs to skip.
    expect(h.pushes).toEqual([unknown, known]);
    expect(
      vi.mocked(console.warn).mock.calls.filter(([text]) => text === "Failed to parse WebSocket message"),
    ).toHaveLength(2);
    expect(await h.client.rpc("ping")).toEqual({});
    expect(h.sockets).toHaveLength(1);
    expect(h.statuses).toEqual([]);
  });
});
