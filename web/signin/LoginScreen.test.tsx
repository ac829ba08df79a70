// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { initTranslator } from "../appearance/i18n";
import { cleanup, click, one, render } from "../widgets/testing/render";
import type { QrPanelOptions } from "../server/deviceLogin";
import { LoginScreen } from "./LoginScreen";
import { normalizeUser } from "../server/records";

const mocks = vi.hoisted(() => ({
  panels: [] as { options: QrPanelOptions; cancelled: boolean }[],
  begin: vi.fn<() => Promise<string>>(),
  cancel: vi.fn(() => Promise.resolve()),
  openUrl: vi.fn<(url: string) => Promise<void>>(),
  storeLogin: vi.fn(() => Promise.resolve()),
}));

vi.mock("../server/deviceLogin", () => ({
  runQrPanel: (options: QrPanelOptions) => {
    const panel = { options, cancelled: false };
    mocks.panels.push(panel);
    return () => {
      panel.cancelled = true;
    };
  },
}));
vi.mock("../server/browserLogin", () => ({ beginBrowserLogin: mocks.begin, cancelBrowserLogin: mocks.cancel }));
vi.mock("../shell/opener", () => ({ openUrl: mocks.openUrl }));
vi.mock("../server/loginCallbackIntake", () => ({ startLoginCallbackIntake: () => () => {} }));
vi.mock("../server/tokens", () => ({ storeLogin: mocks.storeLogin }));

const USER = normalizeUser({ id: "11111111-1111-4111-8111-111111111111", nickname: "A" });

beforeAll(() => initTranslator("en"));

beforeEach(() => {
  mocks.panels.length = 0;
  mocks.begin.mockReset().mockResolvedValue("https://auth.example.test/authorize?x=1");
  mocks.openUrl.mockReset().mockResolvedValue(undefined);
  mocks.cancel.mockClear();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function lastPanel() {
  const panel = mocks.panels.at(-1);
  if (panel === undefined) throw new Error("no QR panel run");
  return panel;
}

async function flush(): Promise<void> {
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

describe("LoginScreen", () => {
  it("starts one browser sign-in for two quick presses and shows the cancel button", async () => {
    render(<LoginScreen onLogin={() => {}} />);
    const button = one<HTMLButtonElement>(".login-button");
    click(button);
    click(button);
    await flush();
    expect(mocks.begin).toHaveBeenCalledTimes(1);
    expect(mocks.openUrl).toHaveBeenCalledWith("https://auth.example.test/authorize?x=1");
    expect(one(".login-cancel").textContent).toBe("Cancel sign in");
    click(one(".login-cancel"));
    expect(mocks.cancel).toHaveBeenCalledTimes(1);
    expect(one(".login-button").textContent).toBe("Get started with Halvoren");
  });

  it.each([
    ["an error object shows its message", new Error("Browser missing"), "Browser missing"],
    ["a shell error text shows the general text", "open_url refused", "Sign in failed. Please try again."],
  ])("a failed start: %s", async (_name, failure, shown) => {
    mocks.openUrl.mockRejectedValue(failure);
    render(<LoginScreen onLogin={() => {}} />);
    click(one(".login-button"));
    await flush();
    expect(one(".login-error").textContent).toBe(shown);
    expect(mocks.cancel).toHaveBeenCalledTimes(1);
    expect(one(".login-button").className).toBe("login-button");
  });

  it("restarts the QR panel after a denial, showing loading and then the new code", () => {
    render(<LoginScreen onLogin={() => {}} />);
    const first = lastPanel();
    expect(document.querySelector(".login-qr-placeholder")).not.toBeNull();
    act(() => first.options.onState({ kind: "denied" }));
    expect(one(".login-qr-overlay span").textContent).toBe("Denied on your phone");
    click(one(".login-qr-refresh"));
    expect(first.cancelled).toBe(true);
    const second = lastPanel();
    expect(second).not.toBe(first);
    act(() => second.options.onState({ kind: "loading" }));
    expect(document.querySelector(".login-qr-placeholder")).not.toBeNull();
    act(() => second.options.onState({ kind: "ready", image: "data:image/png;base64,AAAA" }));
    expect(one<HTMLImageElement>(".login-qr-box img").getAttribute("src")).toBe("data:image/png;base64,AAAA");
  });

  it("stores the session of a phone approval and hands the user on", async () => {
    const onLogin = vi.fn();
    render(<LoginScreen onLogin={onLogin} />);
    await act(() =>
      lastPanel().options.onApproved({ access_token: "at", refresh_token: "rt", expires_in: 9, user: USER }),
    );
    expect(mocks.storeLogin).toHaveBeenCalledTimes(1);
    expect(onLogin).toHaveBeenCalledWith(USER);
  });
});
