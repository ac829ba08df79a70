// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initTranslator } from "../appearance/i18n";
import type { ConnectionStatus } from "../server/realtimeClient";
import { normalizeUser, type User } from "../server/records";
import { setTokenSaveState, type TokenSaveState } from "../server/tokenSaving";
import { cleanup, click, render } from "../widgets/testing/render";
import { App } from "./App";

const USER = normalizeUser({ id: "11111111-1111-4111-8111-111111111111", nickname: "Alice" });

const session = vi.hoisted(() => ({
  access: null as string | null,
  refresh: null as string | null,
  user: null as User | null,
  statusListeners: new Set<(status: ConnectionStatus) => void>(),
  authFailListeners: new Set<() => void>(),
  connect: vi.fn<(token: string) => void>(),
  retrySave: vi.fn(() => Promise.resolve()),
}));

vi.mock("../server/tokens", () => ({
  getAccessToken: () => session.access,
  getRefreshToken: () => session.refresh,
  getStoredUser: () => session.user,
  retryTokenSave: session.retrySave,
}));
vi.mock("../server/realtimeClient", () => ({
  realtimeClient: {
    connect: session.connect,
    onStatusChange: (listener: (status: ConnectionStatus) => void) => {
      session.statusListeners.add(listener);
      listener("connecting");
      return () => session.statusListeners.delete(listener);
    },
    onAuthFail: (listener: () => void) => {
      session.authFailListeners.add(listener);
      return () => session.authFailListeners.delete(listener);
    },
  },
}));
vi.mock("../server/LoginScreen", () => ({ LoginScreen: () => <div className="login-container" /> }));
vi.mock("../shell/window", () => ({ getCurrentWindow: () => ({ setTitle: () => Promise.resolve() }) }));

function report(status: ConnectionStatus): void {
  act(() => {
    for (const listener of session.statusListeners) listener(status);
  });
}

function advance(ms: number): void {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

beforeAll(() => initTranslator("en"));

beforeEach(() => {
  vi.useFakeTimers();
  session.access = "access-token";
  session.refresh = "refresh-token";
  session.user = USER;
  session.statusListeners.clear();
  session.authFailListeners.clear();
  session.connect.mockReset();
});

afterEach(() => {
  cleanup();
  setTokenSaveState("idle");
  vi.useRealTimers();
});

describe("who is signed in at start", () => {
  it.each([
    { stored: "user and both tokens", access: "a", refresh: "r", signedIn: true },
    { stored: "user and only a refresh token", access: null, refresh: "r", signedIn: true },
    { stored: "a user but no tokens", access: null, refresh: null, signedIn: false },
  ])("$stored: signed in = $signedIn", ({ access, refresh, signedIn }) => {
    session.access = access;
    session.refresh = refresh;
    const { container } = render(<App />);
    expect(container.querySelector(".empty-chat") !== null).toBe(signedIn);
    expect(container.querySelector(".login-container") !== null).toBe(!signedIn);
    expect(document.title).toBe(signedIn ? "Halvoren @ Alice" : "Halvoren");
  });

  it("connects with the stored access token, and not without one", () => {
    render(<App />);
    expect(session.connect).toHaveBeenCalledWith("access-token");
    cleanup();
    session.connect.mockReset();
    session.access = null;
    render(<App />);
    expect(session.connect).not.toHaveBeenCalled();
  });
});

describe("the connection banner", () => {
  const banner = (container: HTMLElement) => ({
    shown: container.querySelector(".connection-banner")?.textContent ?? null,
    hasBanner: container.querySelector(".app")?.classList.contains("has-banner") ?? false,
  });

  it("stays away during a 2 s outage", () => {
    const { container } = render(<App />);
    report("connected");
    report("disconnected");
    advance(2000);
    report("connected");
    advance(5000);
    expect(banner(container)).toEqual({ shown: null, hasBanner: false });
  });

  it("shows after 3 s of a longer outage and goes the moment the link is back", () => {
    const { container } = render(<App />);
    advance(2999);
    expect(banner(container).shown).toBeNull();
    advance(1);
    expect(banner(container)).toEqual({ shown: "Connecting to server...", hasBanner: true });
    report("connected");
    expect(banner(container)).toEqual({ shown: null, hasBanner: false });
  });
});

it("shows the sign-in screen when the server ends the session for good", () => {
  const { container } = render(<App />);
  act(() => {
    for (const listener of session.authFailListeners) listener();
  });
  expect(container.querySelector(".login-container")).not.toBeNull();
  expect(document.title).toBe("Halvoren");
});

describe("the notice of a session that could not be saved", () => {
  const notice = (container: HTMLElement) => container.querySelector(".session-save-notice")?.textContent ?? null;

  it.each<[TokenSaveState, boolean]>([
    ["saving", false],
    ["saved", false],
    ["failed", true],
  ])("save state %s: notice shown = %s", (state, shown) => {
    const { container } = render(<App />);
    act(() => setTokenSaveState(state));
    expect(notice(container) !== null).toBe(shown);
  });

  it("says the session will not be remembered, retries, and goes once a save works", () => {
    const { container } = render(<App />);
    act(() => setTokenSaveState("failed"));
    expect(notice(container)).toBe(
      "You're signed in, but this sign-in couldn't be saved, so you'll need to sign in again next time.Retry",
    );
    const retry = container.querySelector<HTMLButtonElement>(".session-save-notice-retry");
    if (retry === null) throw new Error("no retry button");
    click(retry);
    expect(session.retrySave).toHaveBeenCalledTimes(1);
    act(() => setTokenSaveState("saved"));
    expect(notice(container)).toBeNull();
  });
});
