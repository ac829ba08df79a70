/**
 * A photo's road to the storage server: the presign request, one token
 * refresh after a 401, the PUT as a form, and the path the answer gives.
 */
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { OpenChatLink } from "./openChatLink";

const tokens = vi.hoisted(() => ({ access: "old-token", refreshed: [] as (string | null)[] }));
vi.mock("../server/tokens", () => ({
  getAccessToken: () => tokens.access,
  refreshAccessToken: () => Promise.resolve(tokens.refreshed.shift() ?? null),
}));

const { bindOpenChatLink } = await import("./openChatLink");
const { uploadOpenChatFile } = await import("./upload");

const ROOM = "aaaaaaaa-0000-4000-8000-000000000001";
const UPLOAD_URL = "https://objects.test/put/1";

type Reply = { status: number; body?: unknown } | number;

interface Sent {
  url: string;
  method: string;
  authorization: string | null;
  json: unknown;
  form: FormData | null;
}

const net = { sent: [] as Sent[], presign: [] as Reply[], upload: [] as Reply[] };

function respond(reply: Reply | undefined): Response {
  const { status, body } = typeof reply === "number" ? { status: reply, body: undefined } : (reply ?? { status: 200 });
  const text = typeof body === "string" ? body : JSON.stringify(body ?? {});
  return new Response(text, { status });
}

const fetcher: OpenChatLink["fetch"] = (url, init = {}) => {
  net.sent.push({
    url,
    method: init.method ?? "GET",
    authorization: new Headers(init.headers).get("Authorization"),
    json: typeof init.body === "string" ? JSON.parse(init.body) : undefined,
    form: init.body instanceof FormData ? init.body : null,
  });
  return Promise.resolve(respond(url.endsWith("/api/v1/files/presign") ? net.presign.shift() : net.upload.shift()));
};

bindOpenChatLink({
  rpc: () => Promise.reject(new Error("no calls here")),
  onPush: () => () => {},
  fetch: fetcher,
});

const TICKET = { status: 200, body: { upload_url: UPLOAD_URL, file_path: "open_chat/ticket.jpg" } };
const photo = () => new Blob(["jpeg bytes"], { type: "image/jpeg" });

beforeEach(() => {
  net.sent = [];
  net.presign = [];
  net.upload = [];
  tokens.access = "old-token";
  tokens.refreshed = [];
});

describe("uploadOpenChatFile", () => {
  it("asks for a target in the room and PUTs the file as the form field without the token", async () => {
    net.presign = [TICKET];
    net.upload = [{ status: 200, body: { data: { path: "open_chat/stored.jpg", width: 640, height: 480 } } }];
    await expect(uploadOpenChatFile(ROOM, photo(), "p_1.jpg", "open_chat_avatar")).resolves.toEqual({
      path: "open_chat/stored.jpg",
      width: 640,
      height: 480,
    });
    const [presign, put] = net.sent;
    expect(presign).toMatchObject({ method: "POST", authorization: "Bearer old-token" });
    expect(presign?.json).toEqual({
      filename: "p_1.jpg",
      channel_id: ROOM,
      type: "open_chat_avatar",
    });
    expect(put).toMatchObject({ url: UPLOAD_URL, method: "PUT", authorization: null });
    expect([...(put?.form?.keys() ?? [])]).toEqual(["file"]);
    expect(put?.form?.get("file")).toMatchObject({ name: "p_1.jpg", size: 10 });
  });

  it("sends no type for a room photo message", async () => {
    net.presign = [TICKET];
    net.upload = [200];
    await uploadOpenChatFile(ROOM, photo(), "a.jpg");
    expect(net.sent[0]?.json).toEqual({ filename: "a.jpg", channel_id: ROOM });
  });

  it.each([
    ["no data.path", { data: {} }],
    ["an empty data.path", { data: { path: "" } }],
    ["an unreadable body", "<html>ok</html>"],
  ])("falls back to the ticket's file_path on %s", async (_name, body) => {
    net.presign = [TICKET];
    net.upload = [{ status: 200, body }];
    await expect(uploadOpenChatFile(ROOM, photo(), "a.jpg")).resolves.toEqual({ path: "open_chat/ticket.jpg" });
  });

  it("refreshes the token once after a 401 and repeats the request once", async () => {
    tokens.refreshed = ["new-token"];
    net.presign = [401, TICKET];
    net.upload = [200];
    await uploadOpenChatFile(ROOM, photo(), "a.jpg");
    expect(net.sent.map((sent) => sent.authorization)).toEqual(["Bearer old-token", "Bearer new-token", null]);
  });

  it.each<[string, Reply[], Reply[], (string | null)[], string]>([
    ["a refresh without a token", [401], [], [null], "auth expired"],
    ["a second 401", [401, 401], [], ["new-token"], "presign 401"],
    ["a refused presign", [500], [], [], "presign 500"],
    ["a ticket without an upload URL", [{ status: 200, body: { file_path: "x" } }], [], [], "presign 200"],
    ["a refused upload", [TICKET], [403], [], "upload 403"],
    ["no path anywhere", [{ status: 200, body: { upload_url: UPLOAD_URL } }], [200], [], "upload answered no path"],
  ])("fails on %s", async (_name, presign, upload, refreshed, message) => {
    net.presign = presign;
    net.upload = upload;
    tokens.refreshed = refreshed;
    await expect(uploadOpenChatFile(ROOM, photo(), "a.jpg")).rejects.toThrow(message);
    expect(net.sent.filter((sent) => sent.url.endsWith("/presign")).length).toBeLessThanOrEqual(2);
  });
});
