import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { shellFailure } from "./core";
import { fetch } from "./http";
import { FakeShell, installFakeShell } from "./testing/fakeShell";

const RID = 7;

interface FakeResponse {
  status?: number;
  headers?: [string, string][];
  url?: string;
  /** Body pieces, answered one per read; a text stands for a read error. */
  chunks?: (Uint8Array | { error: string })[];
}

function buffer(bytes: Uint8Array): ArrayBuffer {
  return bytes.slice().buffer;
}

/** Serves one request the way the shell's HTTP extension answers. */
function serve(shell: FakeShell, response: FakeResponse = {}): void {
  const chunks = [...(response.chunks ?? [])];
  shell
    .handle("plugin:http|fetch", () => RID)
    .handle("plugin:http|fetch_send", () => ({
      status: response.status ?? 200,
      statusText: "OK",
      url: response.url ?? "https://api.example.test/final",
      headers: response.headers ?? [["content-type", "text/plain"]],
      rid: RID,
    }))
    .handle("plugin:http|fetch_read_body", () => {
      const chunk = chunks.shift();
      if (chunk === undefined) return { done: true };
      if ("error" in chunk) shellFailure(chunk.error);
      return buffer(chunk);
    })
    .handle("plugin:http|fetch_cancel", () => null)
    .handle("plugin:http|fetch_cancel_body", () => null);
}

const never = () => new Promise<never>(() => {});

interface SentConfig {
  method: string;
  url: string;
  headers: [string, string][];
  maxRedirections?: number;
}

/** The clientConfig of the first fetch the shell received. */
function sentConfig(shell: FakeShell): SentConfig {
  return shell.callsOf("plugin:http|fetch")[0]?.args.clientConfig as SentConfig;
}

describe("fetch through the shell", () => {
  let shell: FakeShell;
  let uninstall: () => void;

  beforeEach(() => {
    shell = new FakeShell();
    uninstall = installFakeShell(shell);
  });
  afterEach(() => uninstall());

  it("streams the body chunk by chunk and reassembles it, also across a character split between chunks", async () => {
    const bytes = new TextEncoder().encode("Grüße, wörld");
    serve(shell, {
      status: 201,
      headers: [
        ["content-type", "text/plain; charset=utf-8"],
        ["etag", '"abc"'],
      ],
      chunks: [bytes.subarray(0, 3), bytes.subarray(3, 9), bytes.subarray(9)],
    });
    const response = await fetch("https://api.example.test/start");
    expect(response.status).toBe(201);
    expect(response.headers.get("etag")).toBe('"abc"');
    expect(response.url).toBe("https://api.example.test/final");
    await expect(response.text()).resolves.toBe("Grüße, wörld");
    expect(shell.callsOf("plugin:http|fetch_read_body")).toHaveLength(4);
    expect(shell.callsOf("plugin:http|fetch_read_body").every((call) => call.args.rid === RID)).toBe(true);
  });

  it.each([
    ["a text", "héllo", "text/plain;charset=UTF-8", "héllo"],
    [
      "form fields",
      new URLSearchParams({ grant_type: "refresh_token", token: "a b" }),
      "application/x-www-form-urlencoded;charset=UTF-8",
      "grant_type=refresh_token&token=a+b",
    ],
    ["raw bytes", new Uint8Array([0, 255, 10]), null, "\u0000\uFFFD\n"],
  ])(
    "sends %s as the raw bytes of the call, with the content type fetch gives it",
    async (_name, body, contentType, sent) => {
      serve(shell);
      await fetch("https://api.example.test/upload", { method: "PUT", body, headers: { Authorization: "Bearer t" } });
      const config = sentConfig(shell);
      const headers = new Map(config.headers);
      expect(config).toMatchObject({ method: "PUT", url: "https://api.example.test/upload" });
      expect(headers.get("authorization")).toBe("Bearer t");
      expect(headers.get("content-type") ?? null).toBe(contentType);
      expect(new TextDecoder().decode(shell.callsOf("plugin:http|fetch")[0]?.bytes)).toBe(sent);
    },
  );

  it("sends a form with a file as multipart bytes that read back as the same form", async () => {
    serve(shell);
    const picture = new Uint8Array([0xff, 0xd8, 0xff, 0x00, 0x0d, 0x0a, 0x2d, 0x2d]);
    const form = new FormData();
    form.append("note", 'line one\nsaid "hi"');
    form.append("file", new Blob([picture], { type: "image/jpeg" }), 'camera "1".jpg');
    await fetch("https://store.example.test/put", { method: "PUT", body: form });

    const contentType = new Map(sentConfig(shell).headers).get("content-type") ?? "";
    expect(contentType).toMatch(/^multipart\/form-data; boundary=\S+$/);
    const sent = shell.callsOf("plugin:http|fetch")[0]?.bytes ?? new Uint8Array(0);
    const parsed = await new Response(buffer(sent), { headers: { "content-type": contentType } }).formData();
    expect(parsed.get("note")).toBe('line one\r\nsaid "hi"');
    const file = parsed.get("file") as File;
    expect([file.name, file.type]).toEqual(['camera "1".jpg', "image/jpeg"]);
    expect(new Uint8Array(await file.arrayBuffer())).toEqual(picture);
  });

  it.each([
    ["follow", undefined, undefined],
    ["follow", 3, 3],
    ["manual", 3, 0],
  ] as const)(
    "with redirect %s and a limit of %s asks the client for at most %s redirects",
    async (redirect, limit, expected) => {
      serve(shell);
      await fetch("https://api.example.test/", { redirect, maxRedirections: limit });
      expect(sentConfig(shell).maxRedirections).toBe(expected);
    },
  );

  it("refuses a redirect answer when redirects are an error, and lets the request go", async () => {
    serve(shell, { status: 302, headers: [["location", "https://elsewhere.test/"]] });
    await expect(fetch("https://api.example.test/", { redirect: "error" })).rejects.toMatch(/redirect 302/);
    expect(shell.callsOf("plugin:http|fetch_cancel_body")).toHaveLength(1);
  });

  it("gives a bodiless status no body and lets the request go", async () => {
    serve(shell, { status: 204, chunks: [new Uint8Array([1])] });
    const response = await fetch("https://api.example.test/");
    expect(response.body).toBeNull();
    expect(shell.callsOf("plugin:http|fetch_cancel_body")).toHaveLength(1);
    expect(shell.callsOf("plugin:http|fetch_read_body")).toHaveLength(0);
  });

  it("ends the request in the shell when aborted while waiting for the answer", async () => {
    serve(shell);
    shell.handle("plugin:http|fetch_send", never);
    const controller = new AbortController();
    const pending = fetch("https://api.example.test/", { signal: controller.signal });
    await Promise.resolve();
    await new Promise((resolve) => setTimeout(resolve, 0));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.callsOf("plugin:http|fetch_cancel").map((call) => call.args)).toEqual([{ rid: RID }]);
  });

  it("ends the request in the shell when aborted before the shell has named it", async () => {
    serve(shell);
    let name: (rid: number) => void = () => {};
    shell.handle("plugin:http|fetch", () => new Promise<number>((resolve) => (name = resolve)));
    const controller = new AbortController();
    const pending = fetch("https://api.example.test/", { signal: controller.signal });
    await new Promise((resolve) => setTimeout(resolve, 0));
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    name(RID);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.callsOf("plugin:http|fetch_cancel").map((call) => call.args)).toEqual([{ rid: RID }]);
    expect(shell.callsOf("plugin:http|fetch_send")).toHaveLength(0);
  });

  it.each([
    ["the page aborts", (_response: Response, controller: AbortController) => controller.abort()],
    ["the reader cancels", (response: Response) => void response.body?.cancel()],
  ])("ends the body in the shell when %s while it streams", async (_name, stop) => {
    serve(shell, { chunks: [new Uint8Array([1])] });
    shell.handle("plugin:http|fetch_read_body", never);
    const controller = new AbortController();
    const response = await fetch("https://api.example.test/", { signal: controller.signal });
    stop(response, controller);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(shell.callsOf("plugin:http|fetch_cancel_body").map((call) => call.args)).toEqual([{ rid: RID }]);
  });

  it("fails the body with the shell's text when a read fails midway", async () => {
    serve(shell, { chunks: [new Uint8Array([65]), { error: "connection reset" }] });
    const response = await fetch("https://api.example.test/");
    await expect(response.text()).rejects.toBe("connection reset");
  });

  it("rejects with the shell's text when the request is refused", async () => {
    serve(shell);
    shell.handle("plugin:http|fetch", () => shellFailure("url not allowed on the configured scope: ftp://x.test/"));
    await expect(fetch("ftp://x.test/")).rejects.toBe("url not allowed on the configured scope: ftp://x.test/");
  });
});
