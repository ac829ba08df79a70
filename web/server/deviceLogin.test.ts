import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LoginError } from "./browserLogin";
import {
  DEVICE_LOGIN_URL_BASE,
  deviceDisplayName,
  pollDeviceLogin,
  qrImageDataUrl,
  runQrPanel,
  startDeviceLogin,
  type QrPanelState,
} from "./deviceLogin";
import { serverConfig } from "./serverConfig";
import { setTokenFetcher } from "./tokens";

const USER = { id: "11111111-1111-4111-8111-111111111111", email: "a@example.test", nickname: "A" };
const T0 = 1_800_000_000_000;

type Reply = { status: number; body?: unknown; html?: string } | "throw";

function respond(reply: Reply): Promise<Response> {
  if (reply === "throw") return Promise.reject(new TypeError("network down"));
  if (reply.html !== undefined) return Promise.resolve(new Response(reply.html, { status: reply.status }));
  return Promise.resolve(Response.json(reply.body ?? {}, { status: reply.status }));
}

const PENDING: Reply = { status: 400, body: { error: "authorization_pending" } };
const SLOW_DOWN: Reply = { status: 400, body: { error: "slow_down" } };
const APPROVED: Reply = { status: 200, body: { access_token: "at", refresh_token: "rt", expires_in: 900 } };

function grant(extra: Record<string, unknown> = {}): Reply {
  return { status: 200, body: { device_code: "dc", user_code: "WDJB-MJHT", expires_in: 600, ...extra } };
}

/**
 * The auth and API servers: the start answer (or a queue of them, the last
 * one repeated), a queue of poll answers (then "pending"), the user.
 */
function fakeServers(start: Reply | Reply[], polls: Reply[] = []) {
  const starts = Array.isArray(start) ? start : [start];
  const startTimes: number[] = [];
  const pollTimes: number[] = [];
  const bodies: Record<string, string[]> = {};
  const fetcher = vi.fn((url: string, init?: RequestInit) => {
    const path = url.slice(url.lastIndexOf("/") + 1);
    (bodies[path] ??= []).push(typeof init?.body === "string" ? init.body : "");
    if (url === `${serverConfig.authUrl}device_authorization`) {
      startTimes.push(Date.now() - T0);
      return respond((starts.length > 1 ? starts.shift() : starts[0]) ?? { status: 500 });
    }
    if (url === `${serverConfig.authUrl}oauth/token`) {
      pollTimes.push(Date.now() - T0);
      return respond(polls.shift() ?? PENDING);
    }
    return respond({ status: 200, body: USER });
  });
  setTokenFetcher(fetcher);
  return { startTimes, pollTimes, bodies };
}

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

const running: (() => void)[] = [];

/** A panel run that the test's end cancels. */
function startPanel(onState: (state: QrPanelState) => void, onApproved: () => void): () => void {
  const cancel = runQrPanel({ onState, onApproved, renderQr: (text) => Promise.resolve(`qr:${text}`) });
  running.push(cancel);
  return cancel;
}

afterEach(() => {
  for (const cancel of running.splice(0)) cancel();
  setTokenFetcher(null);
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("deviceDisplayName", () => {
  it.each([
    ["Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "Halvoren Desktop (Linux)"],
    ["Mozilla/5.0 (Windows NT 10.0; Win64; x64)", "Halvoren Desktop (Windows)"],
    ["Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", "Halvoren Desktop (macOS)"],
    ["something WINDOWS-ish", "Halvoren Desktop (Windows)"],
    ["Mozilla/5.0 (X11; FreeBSD amd64)", "Halvoren Desktop"],
  ])("%s -> %s", (agent, name) => {
    expect(deviceDisplayName(agent)).toBe(name);
  });
});

describe("startDeviceLogin", () => {
  it("asks for a grant and reads its answer", async () => {
    const servers = fakeServers(grant({ interval: 7 }));
    const login = await startDeviceLogin(() => T0);
    expect(login).toEqual({
      deviceCode: "dc",
      userCode: "WDJB-MJHT",
      qrUrl: `${DEVICE_LOGIN_URL_BASE}WDJB-MJHT`,
      expiresAt: T0 + 600_000,
      interval: 7,
    });
    expect(DEVICE_LOGIN_URL_BASE).toMatch(/^https?:\/\/[^/]+\/d\/$/);
    const form = new URLSearchParams(servers.bodies.device_authorization?.[0]);
    expect(form.get("client_id")).toBe("halvoren-desktop");
    expect(form.get("scope")).toBe("openid profile email offline_access");
    expect(form.get("device_name")).toMatch(/^Halvoren Desktop/);
  });

  it.each([
    ["absent", {}, 5],
    ["0", { interval: 0 }, 1],
    ["a text", { interval: "3" }, 5],
  ])("polls every default interval when it is %s", async (_name, extra, interval) => {
    fakeServers(grant(extra));
    await expect(startDeviceLogin()).resolves.toMatchObject({ interval });
  });

  it("encodes the user code into the QR address", async () => {
    fakeServers(grant({ user_code: "A/B?C" }));
    await expect(startDeviceLogin()).resolves.toMatchObject({ qrUrl: `${DEVICE_LOGIN_URL_BASE}A%2FB%3FC` });
  });

  it.each([
    [
      "an OAuth error",
      { status: 400, body: { error: "invalid_client", error_description: "No such client" } },
      "invalid_client",
      "No such client",
    ],
    [
      "an HTML error page",
      { status: 503, html: "<html>down</html>" },
      "device_start_failed",
      "QR 로그인 시작 실패 (503)",
    ],
    [
      "an answer without a user code",
      { status: 200, body: { device_code: "dc", expires_in: 600 } },
      "device_start_failed",
      "QR 로그인 시작 실패 (200)",
    ],
  ] satisfies [string, Reply, string, string][])("fails on %s", async (_name, reply, code, message) => {
    fakeServers(reply);
    const failure = startDeviceLogin();
    await expect(failure).rejects.toBeInstanceOf(LoginError);
    await expect(failure).rejects.toMatchObject({ code, message });
  });
});

describe("pollDeviceLogin", () => {
  it.each([
    ["authorization_pending", "pending"],
    ["slow_down", "slow_down"],
    ["expired_token", "expired"],
    ["access_denied", "denied"],
  ])("maps %s to %s", async (error, status) => {
    fakeServers(grant(), [{ status: 400, body: { error } }]);
    await expect(pollDeviceLogin("dc")).resolves.toEqual({ status });
  });

  it("sends the device grant and, once approved, fetches the user", async () => {
    const servers = fakeServers(grant(), [APPROVED]);
    await expect(pollDeviceLogin("d&c")).resolves.toMatchObject({
      status: "done",
      result: { access_token: "at", refresh_token: "rt", expires_in: 900, user: { id: USER.id } },
    });
    expect([...new URLSearchParams(servers.bodies.token?.[0])]).toEqual([
      ["grant_type", "urn:ietf:params:oauth:grant-type:device_code"],
      ["device_code", "d&c"],
      ["client_id", "halvoren-desktop"],
    ]);
  });

  it.each([
    [
      "another OAuth error",
      { status: 400, body: { error: "invalid_grant", error_description: "Gone" } },
      "invalid_grant",
      "Gone",
    ],
    ["an HTML error page", { status: 500, html: "<html>oops</html>" }, "device_poll_failed", "QR 로그인 실패 (500)"],
    [
      "an HTML page with status 200",
      { status: 200, html: "<html>portal</html>" },
      "device_poll_failed",
      "QR 로그인 실패 (200)",
    ],
  ] satisfies [string, Reply, string, string][])("throws a LoginError on %s", async (_name, reply, code, message) => {
    fakeServers(grant(), [reply]);
    const failure = pollDeviceLogin("dc");
    await expect(failure).rejects.toBeInstanceOf(LoginError);
    await expect(failure).rejects.toMatchObject({ code, message });
  });
});

describe("the QR panel's polling", () => {
  /** Runs a panel under fake timers for `ms`, answering what it reported. */
  async function runPanel(start: Reply | Reply[], polls: Reply[], ms: number) {
    vi.useFakeTimers({ now: T0 });
    const servers = fakeServers(start, polls);
    const states: QrPanelState["kind"][] = [];
    const approved = vi.fn();
    const cancel = startPanel((state) => states.push(state.kind), approved);
    await vi.advanceTimersByTimeAsync(ms);
    return { ...servers, states, approved, cancel };
  }

  it.each([
    ["without an interval, every 5 s", {}, [], [5000, 10000, 15000]],
    ["with interval 0, every 1 s", { interval: 0 }, [], [1000, 2000, 3000]],
    ["after a slow_down, 5 s slower for good", { interval: 2 }, [SLOW_DOWN], [2000, 9000, 16000]],
    ["after two slow_downs, 10 s slower", { interval: 1 }, [SLOW_DOWN, SLOW_DOWN], [1000, 7000, 18000, 29000]],
    ["through a network failure, on time", {}, ["throw"], [5000, 10000, 15000]],
  ] satisfies [string, Record<string, unknown>, Reply[], number[]][])(
    "polls %s",
    async (_name, extra, polls, times) => {
      const panel = await runPanel(grant(extra), polls, times.at(-1) ?? 0);
      expect(panel.pollTimes).toEqual(times);
      expect(panel.states).toEqual(["loading", "ready"]);
      panel.cancel();
    },
  );

  it("shows the grant's address as the QR code", async () => {
    vi.useFakeTimers({ now: T0 });
    fakeServers(grant());
    const states: QrPanelState[] = [];
    startPanel(
      (state) => states.push(state),
      () => {},
    );
    await vi.advanceTimersByTimeAsync(0);
    expect(states).toEqual([{ kind: "loading" }, { kind: "ready", image: `qr:${DEVICE_LOGIN_URL_BASE}WDJB-MJHT` }]);
  });

  it("draws the QR code as an SVG data URL, 220 px wide", async () => {
    const url = await qrImageDataUrl("https://example.test/d/WDJB-MJHT");
    const prefix = "data:image/svg+xml;charset=utf-8,";
    expect(url.startsWith(prefix)).toBe(true);
    const svg = decodeURIComponent(url.slice(prefix.length));
    expect(svg).toMatch(/^<svg [^>]*width="220"[^>]*height="220"/);
    expect(svg).toContain("<path");
  });

  it.each([
    ["the server says the code expired", [{ status: 400, body: { error: "expired_token" } }], "expired"],
    ["the phone denied", [{ status: 400, body: { error: "access_denied" } }], "denied"],
  ] satisfies [string, Reply[], string][])("stops when %s", async (_name, polls, last) => {
    const panel = await runPanel(grant(), polls, 60_000);
    expect(panel.states).toEqual(["loading", "ready", last]);
    expect(panel.pollTimes).toEqual([5000]);
  });

  it("turns expired by the clock without sending another poll", async () => {
    const panel = await runPanel(grant({ expires_in: 12 }), [], 60_000);
    expect(panel.pollTimes).toEqual([5000, 10000]);
    expect(panel.states).toEqual(["loading", "ready", "expired"]);
  });

  it("hands an approval on once and stops", async () => {
    const panel = await runPanel(grant(), [PENDING, APPROVED], 60_000);
    expect(panel.states).toEqual(["loading", "ready", "approved"]);
    expect(panel.approved).toHaveBeenCalledTimes(1);
    expect(panel.approved).toHaveBeenCalledWith(expect.objectContaining({ access_token: "at" }));
    expect(panel.pollTimes).toEqual([5000, 10000]);
  });

  it("shows unavailable when no grant can be started", async () => {
    const panel = await runPanel({ status: 500 }, [], 60_000);
    expect(panel.states).toEqual(["loading", "unavailable"]);
    expect(panel.pollTimes).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith("device login unavailable:", expect.any(LoginError));
  });

  it("tries again to start with a doubling wait capped at 30 s, and shows the code once a start works", async () => {
    const down: Reply = "throw";
    const panel = await runPanel([down, down, down, down, down, down, down, down, grant()], [], 130_000);
    expect(panel.startTimes).toEqual([0, 1000, 3000, 7000, 15000, 31000, 61000, 91000, 121000]);
    expect(panel.states).toEqual(["loading", "unavailable", "ready"]);
    expect(panel.pollTimes).toEqual([126000]);
  });

  it("stops trying to start once cancelled", async () => {
    const panel = await runPanel("throw", [], 4000);
    panel.cancel();
    await vi.advanceTimersByTimeAsync(120_000);
    expect(panel.startTimes).toEqual([0, 1000, 3000]);
    expect(panel.states).toEqual(["loading", "unavailable"]);
  });

  it("ends polling as expired when the server no longer knows the code (invalid_grant)", async () => {
    const answer: Reply = {
      status: 400,
      body: { error: "invalid_grant", error_description: "grant request is invalid" },
    };
    const panel = await runPanel(grant(), [answer], 60_000);
    expect(panel.pollTimes).toEqual([5000]);
    expect(panel.states).toEqual(["loading", "ready", "expired"]);
  });

  it("shows unavailable when the QR code cannot be drawn", async () => {
    vi.useFakeTimers({ now: T0 });
    const servers = fakeServers(grant());
    const states: string[] = [];
    const cancel = runQrPanel({
      onState: (state) => states.push(state.kind),
      onApproved: () => {},
      renderQr: () => Promise.reject(new Error("code too long")),
    });
    running.push(cancel);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(states).toEqual(["loading", "unavailable"]);
    expect(servers.pollTimes).toEqual([]);
  });

  it("stops polling and reporting once cancelled", async () => {
    const panel = await runPanel(grant(), [], 6000);
    panel.cancel();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(panel.pollTimes).toEqual([5000]);
    expect(panel.states).toEqual(["loading", "ready"]);
  });

  it("drops a poll answer that arrives after cancelling", async () => {
    vi.useFakeTimers({ now: T0 });
    let release: (response: Response) => void = () => {};
    setTokenFetcher((url) =>
      url.endsWith("device_authorization")
        ? respond(grant())
        : new Promise<Response>((resolve) => {
            release = resolve;
          }),
    );
    const states: string[] = [];
    const approved = vi.fn();
    const cancel = startPanel((state) => states.push(state.kind), approved);
    await vi.advanceTimersByTimeAsync(5000);
    cancel();
    release(Response.json({ error: "access_denied" }, { status: 400 }));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(states).toEqual(["loading", "ready"]);
  });
});
