import { beforeEach, describe, expect, it, vi } from "vitest";

interface TokenState {
  access: string | null;
  next: string | null;
  refreshes: number;
}
const tokens = vi.hoisted((): TokenState => ({ access: "old", next: "new", refreshes: 0 }));
vi.mock("./tokens", () => ({
  getAccessToken: () => tokens.access,
  refreshAccessToken: () => {
    tokens.refreshes += 1;
    tokens.access = tokens.next;
    return Promise.resolve(tokens.next);
  },
}));

const { apiPath, authorizedFetch } = await import("./rest");

function server(statuses: number[]) {
  const seen: string[] = [];
  const fetcher = vi.fn((_url: string, init?: RequestInit) => {
    seen.push(new Headers(init?.headers).get("Authorization") ?? "");
    return Promise.resolve(new Response(null, { status: statuses.shift() ?? 200 }));
  });
  return { seen, fetcher };
}

beforeEach(() => {
  tokens.access = "old";
  tokens.next = "new";
  tokens.refreshes = 0;
});

describe("authorizedFetch", () => {
  it.each<[string, number[], string | null, string[], number | "auth expired"]>([
    ["an OK answer", [200], "new", ["Bearer old"], 200],
    ["a 401, then a refresh and a good repetition", [401, 200], "new", ["Bearer old", "Bearer new"], 200],
    ["a 401, then a second 401", [401, 401], "new", ["Bearer old", "Bearer new"], 401],
    ["a 401 whose refresh yields nothing", [401], null, ["Bearer old"], "auth expired"],
    ["another error status", [500], "new", ["Bearer old"], 500],
  ])("%s", async (_name, statuses, next, sent, outcome) => {
    tokens.next = next;
    const refreshes = statuses[0] === 401 ? 1 : 0;
    const { seen, fetcher } = server(statuses);
    const answer = authorizedFetch("/api/v1/files/presign", { method: "POST" }, { fetcher });
    if (outcome === "auth expired") await expect(answer).rejects.toThrow("auth expired");
    else expect((await answer).status).toBe(outcome);
    expect(seen).toEqual(sent);
    expect(tokens.refreshes).toBe(refreshes);
  });

  it("fails with the caller's text when the refresh yields nothing", async () => {
    tokens.next = null;
    const { fetcher } = server([401]);
    await expect(authorizedFetch("/x", {}, { fetcher, authExpiredText: "Session expired" })).rejects.toThrow(
      "Session expired",
    );
  });
});

describe("apiPath", () => {
  it("encodes every inserted value", () => {
    expect(apiPath`/api/v1/channels/${"a/../b?x=1#f"}/members`).toBe("/api/v1/channels/a%2F..%2Fb%3Fx%3D1%23f/members");
  });
});
