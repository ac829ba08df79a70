// One board attachment's way to storage: the presign with its one refresh,
// the bytes through the upload path, sizes, and a video's poster.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

interface Request {
  road: "api" | "upload";
  url: string;
  auth: string | null;
  body: unknown;
}

interface State {
  access: string | null;
  next: string | null;
  requests: Request[];
  answers: Response[];
  imageSize: { width: number; height: number } | null;
  poster: { image: Blob | null; width: number; height: number } | null;
}

const state = vi.hoisted((): State => ({
  access: "old",
  next: "new",
  requests: [],
  answers: [],
  imageSize: null,
  poster: null,
}));

function answer(road: Request["road"], url: string, init: RequestInit = {}): Promise<Response> {
  state.requests.push({ road, url, auth: new Headers(init.headers).get("Authorization"), body: init.body });
  return Promise.resolve(state.answers.shift() ?? new Response("nothing scripted", { status: 599 }));
}

vi.mock("../server/appFetch", () => ({
  appFetch: (url: string, init?: RequestInit) => answer("api", url, init),
  uploadFetch: (url: string, init?: RequestInit) => answer("upload", url, init),
}));
vi.mock("../server/tokens", () => ({
  getAccessToken: () => state.access,
  refreshAccessToken: () => {
    state.access = state.next;
    return Promise.resolve(state.next);
  },
}));
vi.mock("../media", () => ({
  stripImageLocation: (file: Blob) => Promise.resolve(new Blob(["stripped"], { type: file.type })),
  uploadPreparation: {
    imageSize: () => Promise.resolve(state.imageSize),
    captureVideoThumbnail: () => Promise.resolve(state.poster),
  },
}));

const { uploadBoardFile, posterName } = await import("./uploadBoardFile");

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });
const ticket = (n: number) => json({ upload_url: `http://objects.test/put/${n}`, file_path: `board/${n}` });
const stored = () => new Response(JSON.stringify({ data: {} }), { status: 200 });

function presignBody(request: Request | undefined): unknown {
  return typeof request?.body === "string" ? JSON.parse(request.body) : null;
}

async function formFile(request: Request | undefined): Promise<{ name: string; text: string }> {
  const entry = request?.body instanceof FormData ? request.body.get("file") : null;
  if (!(entry instanceof File)) throw new Error("no file field");
  return { name: entry.name, text: await entry.text() };
}

beforeEach(() => {
  state.access = "old";
  state.next = "new";
  state.requests = [];
  state.answers = [];
  state.imageSize = null;
  state.poster = null;
  vi.spyOn(console, "error").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  vi.restoreAllMocks();
});

describe("uploadBoardFile", () => {
  it("presigns with type board, PUTs the form through the upload path without a bearer, and answers the path", async () => {
    state.answers = [ticket(1), stored()];
    const result = await uploadBoardFile(new File(["%PDF"], "report.pdf", { type: "application/pdf" }));
    expect(result).toEqual({ path: "board/1" });
    expect(state.requests.map(({ road, url, auth }) => ({ road, url, auth }))).toEqual([
      { road: "api", url: "/api/v1/files/presign", auth: "Bearer old" },
      { road: "upload", url: "http://objects.test/put/1", auth: null },
    ]);
    expect(presignBody(state.requests[0])).toEqual({ filename: "report.pdf", type: "board" });
    expect(await formFile(state.requests[1])).toEqual({ name: "report.pdf", text: "%PDF" });
  });

  it("sends an image without its location data and with its decoded size", async () => {
    state.answers = [ticket(1), stored()];
    state.imageSize = { width: 300, height: 200 };
    const result = await uploadBoardFile(new File(["raw"], "p.jpg", { type: "image/jpeg" }));
    expect(result).toEqual({ path: "board/1", width: 300, height: 200 });
    expect(await formFile(state.requests[1])).toEqual({ name: "p.jpg", text: "stripped" });
  });

  it("refreshes once after a 401 and repeats with the new token", async () => {
    state.answers = [new Response("", { status: 401 }), ticket(2), stored()];
    expect(await uploadBoardFile(new File(["x"], "a.txt", { type: "text/plain" }))).toEqual({ path: "board/2" });
    expect(state.requests.map((request) => request.auth)).toEqual(["Bearer old", "Bearer new", null]);
  });

  it.each([
    { what: "no token at all: nothing is sent", access: null, next: "new", answers: [] as Response[], asked: 0 },
    { what: "an empty token counts as none", access: "", next: "new", answers: [], asked: 0 },
    {
      what: "the refresh after a 401 gives no token",
      access: "old",
      next: null,
      answers: [new Response("", { status: 401 })],
      asked: 1,
    },
    {
      what: "the refresh gives an empty token",
      access: "old",
      next: "",
      answers: [new Response("", { status: 401 })],
      asked: 1,
    },
  ])("fails as auth expired when $what, never sending an empty bearer", async ({ access, next, answers, asked }) => {
    state.access = access;
    state.next = next;
    state.answers = answers;
    await expect(uploadBoardFile(new File(["x"], "a.txt"))).rejects.toThrow("auth expired");
    expect(state.requests).toHaveLength(asked);
    expect(state.requests.every((request) => request.auth !== "Bearer ")).toBe(true);
  });

  it.each([
    {
      what: "a second 401",
      answers: () => [new Response("", { status: 401 }), new Response("again", { status: 401 })],
      error: "Presign failed: 401 again",
    },
    {
      what: "a refused presign",
      answers: () => [new Response("quota", { status: 413 })],
      error: "Presign failed: 413 quota",
    },
    {
      what: "an answer without a stored path",
      answers: () => [json({ upload_url: "http://objects.test/put/1" })],
      error: "Presign failed: 200",
    },
    {
      what: "a refused PUT",
      answers: () => [ticket(1), new Response("", { status: 403 })],
      error: "Upload failed: 403",
    },
  ])("fails on $what", async ({ answers, error }) => {
    state.answers = answers();
    await expect(uploadBoardFile(new File(["x"], "a.txt"))).rejects.toThrow(error);
  });

  it("uploads a video's poster as <name>_thumb.jpg and answers its path with the video's size", async () => {
    state.answers = [ticket(1), stored(), ticket(2), stored()];
    state.poster = { image: new Blob(["jpeg"], { type: "image/jpeg" }), width: 1280, height: 720 };
    const result = await uploadBoardFile(new File(["mp4"], "holiday.trip.mp4", { type: "video/mp4" }));
    expect(result).toEqual({ path: "board/1", width: 1280, height: 720, thumbnailPath: "board/2" });
    expect(presignBody(state.requests[2])).toEqual({ filename: "holiday.trip_thumb.jpg", type: "board" });
    const poster = state.requests[3]?.body instanceof FormData ? state.requests[3].body.get("file") : null;
    expect(poster instanceof File ? [poster.name, poster.type] : null).toEqual([
      "holiday.trip_thumb.jpg",
      "image/jpeg",
    ]);
  });

  it.each([
    {
      what: "the poster's upload fails",
      poster: { image: new Blob(["j"]), width: 640, height: 480 },
      log: "[Board] 동영상 썸네일 업로드 실패:",
    },
    {
      what: "no poster could be made",
      poster: { image: null, width: 640, height: 480 },
      log: "[Board] 동영상 썸네일 생성 실패(무시):",
    },
  ])("keeps the video when $what, and logs it", async ({ poster, log }) => {
    state.answers = [ticket(1), stored(), new Response("down", { status: 500 })];
    state.poster = poster;
    const result = await uploadBoardFile(new File(["mp4"], "v.mp4", { type: "video/mp4" }));
    expect(result).toEqual({ path: "board/1", width: 640, height: 480 });
    const logged = [...vi.mocked(console.error).mock.calls, ...vi.mocked(console.warn).mock.calls].map(
      (call): unknown => call[0],
    );
    expect(logged).toContain(log);
  });

  it.each([
    ["clip.mp4", "clip_thumb.jpg"],
    ["archive.tar.webm", "archive.tar_thumb.jpg"],
    ["noext", "noext_thumb.jpg"],
    [".hidden", ".hidden_thumb.jpg"],
  ])("names the poster of %s %s", (video, poster) => {
    expect(posterName(video)).toBe(poster);
  });
});
