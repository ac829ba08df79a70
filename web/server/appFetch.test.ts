import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";

const shellFetch = vi.fn<(url: string, init?: RequestInit) => Promise<Response>>(() =>
  Promise.resolve(new Response("shell")),
);
vi.mock("../shell/http", () => ({ fetch: shellFetch }));

async function load(inShell: boolean) {
  vi.resetModules();
  if (inShell) installFakeShell(new FakeShell());
  return import("./appFetch");
}

afterEach(() => {
  Reflect.deleteProperty(globalThis, "window");
  vi.unstubAllGlobals();
  shellFetch.mockClear();
});

describe("appFetch", () => {
  it.each([
    [true, "shell"],
    [false, "web"],
  ])("inside the shell: %s -> goes through %s fetch", async (inShell, expected) => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(new Response("web"))),
    );
    const { appFetch } = await load(inShell);
    await expect((await appFetch("/api/v1/users/me")).text()).resolves.toBe(expected);
  });

  it("keeps REST paths relative outside the shell", async () => {
    vi.resetModules();
    const { serverConfig } = await import("./serverConfig");
    expect(serverConfig.apiUrl).toBe("");
    expect(serverConfig.wsUrl).toMatch(/\/ws$/);
  });
});

describe("uploadFetch", () => {
  const networkError = () => new TypeError("Load failed (cross-origin)");
  const abortError = () => new DOMException("aborted", "AbortError");

  it.each<[string, boolean, () => Error, boolean, "shell" | "rethrow"]>([
    ["a cross-origin failure inside the shell", true, networkError, false, "shell"],
    ["a failure outside the shell", false, networkError, false, "rethrow"],
    ["an abort error inside the shell", true, abortError, false, "rethrow"],
    ["any failure after the caller aborted", true, networkError, true, "rethrow"],
  ])("%s", async (_name, inShell, error, aborted, expected) => {
    const thrown = error();
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.reject(thrown)),
    );
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { uploadFetch } = await load(inShell);
    const controller = new AbortController();
    if (aborted) controller.abort();
    const sent = uploadFetch("http://objects.test/put", { method: "PUT", body: "x", signal: controller.signal });
    if (expected === "shell") {
      await expect((await sent).text()).resolves.toBe("shell");
      expect(shellFetch).toHaveBeenCalledTimes(1);
    } else {
      await expect(sent).rejects.toBe(thrown);
      expect(shellFetch).not.toHaveBeenCalled();
    }
  });

  it("answers an error status without falling back", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(() => Promise.resolve(new Response("", { status: 500 }))),
    );
    const { uploadFetch } = await load(true);
    expect((await uploadFetch("http://objects.test/put")).status).toBe(500);
    expect(shellFetch).not.toHaveBeenCalled();
  });
});
