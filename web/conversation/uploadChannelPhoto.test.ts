import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { serverConfig } from "../server/serverConfig";
import type { Rpc } from "./leaveDecision";

interface TokenState {
  access: string;
  next: string | null;
}
const tokens = vi.hoisted((): TokenState => ({ access: "old", next: "new" }));
vi.mock("../server/tokens", () => ({
  getAccessToken: () => tokens.access,
  refreshAccessToken: () => {
    if (tokens.next !== null) tokens.access = tokens.next;
    return Promise.resolve(tokens.next);
  },
}));

const { uploadChannelPhoto } = await import("./uploadChannelPhoto");

interface Seen {
  url: string;
  method: string;
  auth: string | null;
  body: unknown;
}

/** Answers each request with the next of `answers`; records what was asked. */
function stubServer(answers: Response[]): Seen[] {
  const seen: Seen[] = [];
  vi.stubGlobal(
    "fetch",
    vi.fn((url: string, init: RequestInit = {}) => {
      seen.push({
        url,
        method: init.method ?? "GET",
        auth: new Headers(init.headers).get("Authorization"),
        body: init.body,
      });
      return Promise.resolve(answers.shift() ?? new Response(null, { status: 500 }));
    }),
  );
  return seen;
}

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const TICKET = { upload_url: "http://objects.test/put/1", file_path: "avatars/ticket.jpg" };

function deps(refusal: Error | null = null) {
  const rpc = vi.fn(() => (refusal === null ? Promise.resolve({}) : Promise.reject(refusal)));
  const alert = vi.fn<(text: string) => void>();
  return { rpc: rpc as unknown as Rpc, calls: rpc, alert, now: () => 1700000000000 };
}

const apiUrlBefore = serverConfig.apiUrl;
beforeAll(() => initTranslator("en"));
afterAll(() => {
  serverConfig.apiUrl = apiUrlBefore;
});
beforeEach(() => {
  serverConfig.apiUrl = "http://api.test";
  tokens.access = "old";
  tokens.next = "new";
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("uploading a group photo", () => {
  it("stores the picture in an avatar slot and points the channel at the stored path", async () => {
    const seen = stubServer([json(TICKET), json({ data: { path: "avatars/stored.jpg" } })]);
    const d = deps();
    await expect(uploadChannelPhoto(new Blob(["jpeg"]), "c-1", d)).resolves.toBe(true);
    expect(seen[0]).toMatchObject({ url: "http://api.test/api/v1/files/presign", method: "POST", auth: "Bearer old" });
    expect(JSON.parse(String(seen[0]?.body))).toEqual({ filename: "group_avatar_1700000000000.jpg", type: "avatar" });
    expect(seen[1]).toMatchObject({ url: TICKET.upload_url, method: "PUT" });
    expect((seen[1]?.body as FormData).get("file")).toBeInstanceOf(Blob);
    expect(d.calls).toHaveBeenCalledWith("updateChannel", { channel_id: "c-1", avatar_url: "avatars/stored.jpg" });
    expect(d.alert).not.toHaveBeenCalled();
  });

  it("refreshes the token once after a 401 and takes the ticket's path when the store names none", async () => {
    const seen = stubServer([new Response(null, { status: 401 }), json(TICKET), json({})]);
    const d = deps();
    await expect(uploadChannelPhoto(new Blob(["jpeg"]), "c-1", d)).resolves.toBe(true);
    expect(seen.map((request) => request.auth)).toEqual(["Bearer old", "Bearer new", null]);
    expect(d.calls).toHaveBeenCalledWith("updateChannel", { channel_id: "c-1", avatar_url: TICKET.file_path });
  });

  it.each([
    ["a second 401", [new Response(null, { status: 401 }), new Response(null, { status: 401 })], "new", "presign 401"],
    ["no token after the 401", [new Response(null, { status: 401 })], null, "auth expired"],
    ["a refused ticket", [new Response("busy", { status: 503 })], "new", "presign 503"],
    ["a refused upload", [json(TICKET), new Response("full", { status: 413 })], "new", "upload 413"],
  ])("tells the user of %s and changes nothing", async (_name, answers, next, reason) => {
    tokens.next = next;
    stubServer(answers);
    const d = deps();
    await expect(uploadChannelPhoto(new Blob(["jpeg"]), "c-1", d)).resolves.toBe(false);
    expect(d.calls).not.toHaveBeenCalled();
    expect(d.alert).toHaveBeenCalledWith(`Failed to select photo: ${reason}`);
  });

  it("tells the user when the channel refuses the new path", async () => {
    stubServer([json(TICKET), json({ data: { path: "avatars/stored.jpg" } })]);
    const d = deps(new Error("RPC Error 403: not an admin"));
    await expect(uploadChannelPhoto(new Blob(["jpeg"]), "c-1", d)).resolves.toBe(false);
    expect(d.alert).toHaveBeenCalledWith("Failed to select photo: RPC Error 403: not an admin");
  });
});
