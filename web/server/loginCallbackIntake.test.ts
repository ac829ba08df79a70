import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { MemoryStorage } from "./testing/memoryStorage";

const storeLogin = vi.hoisted(() => vi.fn(() => Promise.resolve()));
vi.mock("./tokens", async (importOriginal) => ({ ...(await importOriginal<typeof import("./tokens")>()), storeLogin }));

const USER = { id: "11111111-1111-4111-8111-111111111111", email: "a@example.test", nickname: "A" };
const CALLBACK = "net.halvoren.desktop.app.client://oauth/callback";
const LOOPBACK = "http://127.0.0.1:4000/oauth/callback";

let shell: FakeShell;
let uninstall: () => void;
let session: MemoryStorage;

beforeEach(() => {
  session = new MemoryStorage();
  vi.stubGlobal("sessionStorage", session);
  vi.stubGlobal("localStorage", new MemoryStorage());
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  storeLogin.mockClear();
  shell = new FakeShell().handle("plugin:window|set_focus", () => null);
  uninstall = installFakeShell(shell);
});

afterEach(() => {
  uninstall();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

function openSignIn(redirectUri: string): void {
  session.setItem(
    "halvoren_oauth_pending",
    JSON.stringify({ state: "s1", verifier: "v", redirectUri, startedAt: Date.now() }),
  );
}

/** Starts the intake with servers that accept any code; answers what it reported. */
async function startIntake(startUrls: string[] | null, token: "ok" | "throw" = "ok") {
  shell.handle("plugin:deep-link|get_current", () => startUrls);
  vi.resetModules();
  await (await import("../appearance/i18n")).initTranslator("en");
  const tokens = await import("./tokens");
  tokens.setTokenFetcher((url) => {
    if (token === "throw") return Promise.reject(new TypeError("network down"));
    return Promise.resolve(
      Response.json(url.endsWith("oauth/token") ? { access_token: "at", refresh_token: "rt", expires_in: 9 } : USER),
    );
  });
  const { startLoginCallbackIntake } = await import("./loginCallbackIntake");
  const reports: string[] = [];
  const stop = startLoginCallbackIntake({
    onLogin: (user) => reports.push(`login ${user.id}`),
    onError: (message) => reports.push(`error ${message}`),
    onSettled: () => reports.push("settled"),
  });
  await vi.waitFor(() => expect(shell.listenerCount("deep-link://new-url")).toBe(1));
  return { reports, stop };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));

describe("the sign-in callback intake", () => {
  it("completes a sign-in from the loopback listener's event", async () => {
    openSignIn(LOOPBACK);
    const { reports, stop } = await startIntake(null);
    shell.emit("halvoren:oauth-callback", `${LOOPBACK}?code=c&state=s1`);
    await vi.waitFor(() => expect(reports).toEqual([`login ${USER.id}`, "settled"]));
    expect(storeLogin).toHaveBeenCalledWith(expect.objectContaining({ access_token: "at" }));
    expect(shell.callsOf("plugin:window|set_focus")).toHaveLength(1);
    stop();
  });

  it.each([
    ["ignores a start-up link of an older sign-in", `${CALLBACK}?code=c&state=old`, []],
    ["completes a start-up link of this sign-in", `${CALLBACK}?code=c&state=s1`, [`login ${USER.id}`, "settled"]],
    ["ignores a start-up link that is no callback", "halvoren://i/abc", []],
  ])("%s", async (_name, url, expected) => {
    openSignIn(CALLBACK);
    const { reports, stop } = await startIntake([url]);
    await settle();
    expect(reports).toEqual(expected);
    stop();
  });

  it("shows the mismatch of a later hand-over with another state", async () => {
    openSignIn(CALLBACK);
    const { reports, stop } = await startIntake(null);
    shell.emit("deep-link://new-url", ["halvoren://i/abc", `${CALLBACK}?code=c&state=old`]);
    await vi.waitFor(() =>
      expect(reports).toEqual(["error 로그인 요청이 만료되었거나 일치하지 않습니다. 다시 시도해 주세요.", "settled"]),
    );
    expect(console.error).toHaveBeenCalledWith("Dorvask login error:", expect.anything());
    stop();
  });

  it("shows the general failure text for a network failure", async () => {
    openSignIn(CALLBACK);
    const { reports, stop } = await startIntake(null, "throw");
    shell.emit("deep-link://new-url", [`${CALLBACK}?code=c&state=s1`]);
    await vi.waitFor(() => expect(reports).toEqual(["error Sign in failed. Please try again.", "settled"]));
    stop();
  });

  it("stops listening when stopped", async () => {
    const { stop } = await startIntake(null);
    stop();
    expect(shell.listenerCount("deep-link://new-url")).toBe(0);
    expect(shell.listenerCount("halvoren:oauth-callback")).toBe(0);
  });
});
