import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type Database from "better-sqlite3";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeShell, installFakeShell } from "../shell/testing/fakeShell";
import { serveCacheDatabase } from "./testing/cacheDatabase";
import { MemoryStorage } from "./testing/memoryStorage";

type Cache = typeof import("./localCache");

let sqlite: Database.Database;
let shell: FakeShell;
let uninstall: () => void = () => {};

async function openCache(inShell = true, file?: string): Promise<Cache> {
  vi.resetModules();
  if (inShell) {
    shell = new FakeShell();
    sqlite = serveCacheDatabase(shell, file);
    uninstall = installFakeShell(shell);
  }
  const cache = await import("./localCache");
  await cache.openLocalCache();
  return cache;
}

const channel = (id: string, at: string | null, extra: object = {}) => ({
  id,
  type: "group",
  owner_id: "u1",
  created_at: "2025-01-01T00:00:00Z",
  name: `Channel ${id}`,
  ...(at === null ? {} : { last_message: message(`m-${id}`, id, at) }),
  ...extra,
});

function message(id: string, channelId: string, at: string, extra: object = {}) {
  return { id, channel_id: channelId, sender_id: "u1", type: "text", content: `text ${id}`, created_at: at, ...extra };
}

const friend = (id: string, nickname: string) => ({ id, email: `${id}@example.test`, nickname });

beforeEach(() => {
  vi.stubGlobal("localStorage", new MemoryStorage());
});

afterEach(() => {
  uninstall();
  uninstall = () => {};
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("outside the shell", () => {
  it("answers [] to every load and lets every write succeed without effect", async () => {
    const cache = await openCache(false);
    expect(cache.getLocalCacheDb()).toBeNull();
    await cache.replaceCachedChannels([channel("c1", null)]);
    await cache.saveCachedMessages([message("m1", "c1", "2025-01-01T00:00:00Z")]);
    await expect(cache.loadCachedChannels()).resolves.toEqual([]);
    await expect(cache.loadCachedMessages("c1")).resolves.toEqual([]);
    await expect(cache.loadCachedFriends()).resolves.toEqual([]);
    await expect(cache.loadPendingMessages()).resolves.toEqual([]);
    await expect(cache.loadCachedTenants()).resolves.toEqual([]);
  });
});

describe("over the real migrations", () => {
  it("orders channels by last message, those without one last, and reads empty texts back as the cache keeps them", async () => {
    const cache = await openCache();
    await cache.replaceCachedChannels([
      channel("old", "2025-01-01T00:00:00Z"),
      channel("none", null, { name: "", description: "" }),
      channel("new", "2025-03-01T00:00:00Z", { description: "About", members: [{ user_id: "u1" }] }),
    ]);
    const channels = await cache.loadCachedChannels();
    expect(channels.map((c) => c.id)).toEqual(["new", "old", "none"]);
    expect(channels[2]).toEqual({
      id: "none",
      type: "group",
      name: "",
      owner_id: "u1",
      members: [],
      unread_count: 0,
      created_at: "2025-01-01T00:00:00Z",
    });
    expect(channels[0]).toMatchObject({ description: "About", members: [{ user_id: "u1" }] });
    expect(channels[0]?.last_message?.id).toBe("m-new");
  });

  it.each([
    ["replaceCachedChannels([]) empties the channels", "cached_channels", 0],
    ["replaceCachedFriends([]) leaves the friends", "cached_friends", 1],
    ["replaceCachedTenants([]) empties the workspaces", "cached_tenants", 0],
  ] as const)("%s", async (_name, table, left) => {
    const cache = await openCache();
    await cache.replaceCachedChannels([channel("c1", null)]);
    await cache.replaceCachedFriends([friend("f1", "Fern")]);
    await cache.replaceCachedTenants([{ id: "t1", name: "T" } as never]);
    await cache.replaceCachedChannels(table === "cached_channels" ? [] : [channel("c1", null)]);
    if (table === "cached_friends") await cache.replaceCachedFriends([]);
    if (table === "cached_tenants") await cache.replaceCachedTenants([]);
    const row = sqlite.prepare(`SELECT COUNT(*) AS n FROM ${table}`).get() as { n: number };
    expect(row.n).toBe(left);
  });

  it("answers the newest 50 of 120 messages, oldest first", async () => {
    const cache = await openCache();
    const messages = Array.from({ length: 120 }, (_, i) =>
      message(`m${i}`, "c1", new Date(Date.UTC(2025, 0, 1, 0, i)).toISOString()),
    );
    await cache.saveCachedMessages(messages);
    const loaded = await cache.loadCachedMessages("c1");
    expect(loaded.map((m) => m.id)).toEqual(messages.slice(70).map((m) => m.id));
  });

  it("keeps one row with the later values when a message is saved twice, and reads optional columns back as absent", async () => {
    const cache = await openCache();
    await cache.saveCachedMessages([message("m1", "c1", "2025-01-01T00:00:00Z")]);
    await cache.saveCachedMessages([message("m1", "c1", "2025-01-01T00:00:00Z", { content: "edited", reactions: [] })]);
    expect(await cache.loadCachedMessages("c1")).toEqual([
      { ...message("m1", "c1", "2025-01-01T00:00:00Z"), content: "edited", reactions: [] },
    ]);
  });

  it("deletes a channel with its messages but not its pending sends", async () => {
    const cache = await openCache();
    await cache.replaceCachedChannels([channel("c1", null), channel("c2", null)]);
    await cache.saveCachedMessages([
      message("m1", "c1", "2025-01-01T00:00:00Z"),
      message("m2", "c2", "2025-01-01T00:00:00Z"),
    ]);
    const pending = {
      clientMsgId: "p1",
      channelId: "c1",
      senderId: "u1",
      type: "image",
      status: "failed",
      sources: [{ path: "/tmp/a.png" }],
      previewWidth: 40,
      createdAt: "2025-01-01T00:00:00Z",
    };
    await cache.savePendingMessage(pending);
    await cache.deleteCachedChannel("c1");
    expect((await cache.loadCachedChannels()).map((c) => c.id)).toEqual(["c2"]);
    expect(await cache.loadCachedMessages("c1")).toEqual([]);
    expect(await cache.loadPendingMessages()).toEqual([pending]);
  });

  it("reads friends in nickname order with the defaults filled in", async () => {
    const cache = await openCache();
    await cache.replaceCachedFriends([
      friend("f2", "Zed"),
      { ...friend("f1", "Amy"), username: "amy", status: "left" },
    ]);
    const friends = await cache.loadCachedFriends();
    expect(friends.map((f) => f.nickname)).toEqual(["Amy", "Zed"]);
    expect(friends[0]).toMatchObject({ username: "amy", status: "left", provider: "", has_password: false });
    expect(friends[1]?.status).toBe("active");
    expect(friends[1]).not.toHaveProperty("username");
  });

  it("skips a workspace row that cannot be parsed", async () => {
    const cache = await openCache();
    await cache.replaceCachedTenants([{ id: "t1" } as never, { id: "t2" } as never]);
    sqlite.prepare("UPDATE cached_tenants SET json = '{broken' WHERE id = 't1'").run();
    expect(await cache.loadCachedTenants()).toEqual([{ id: "t2" }]);
  });

  it("logs a failed write with the first line of its SQL and rethrows it", async () => {
    const cache = await openCache();
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const nameless = { id: "f1", email: "x@example.test" } as never;
    await expect(cache.replaceCachedFriends([nameless])).rejects.toThrow(/NOT NULL/);
    expect(error).toHaveBeenCalledWith(
      "[DB] write failed:",
      expect.anything(),
      "INSERT OR REPLACE INTO cached_friends (id, email, nickname, username, avatar_url, status_message, status, created_at)",
    );
  });

  it.each([
    ["everything", {}, 0],
    ["the cached copies, keeping the outbox", { keepPendingSends: true }, 1],
  ])("empties %s", async (_what, options, pendingLeft) => {
    const cache = await openCache();
    await cache.replaceCachedChannels([channel("c1", "2025-01-01T00:00:00Z")]);
    await cache.saveCachedMessages([message("m1", "c1", "2025-01-01T00:00:00Z")]);
    await cache.replaceCachedFriends([friend("f1", "Fern")]);
    await cache.savePendingMessage({
      clientMsgId: "p1",
      channelId: "c1",
      senderId: "u1",
      type: "text",
      status: "failed",
      sources: [],
      createdAt: "2025-01-01T00:00:00Z",
    });
    await cache.clearLocalCache(options);
    for (const table of ["cached_messages", "cached_channels", "cached_friends", "cached_tenants"]) {
      expect(sqlite.prepare(`SELECT COUNT(*) AS n FROM ${table}`).get()).toEqual({ n: 0 });
    }
    expect(sqlite.prepare("SELECT COUNT(*) AS n FROM pending_messages").get()).toEqual({ n: pendingLeft });
  });

  it.each([
    ["the same user", "u1", 1],
    ["another user", "u2", 0],
  ])("after a forced sign-out, a new session of %s finds %i cached channels", async (_name, next, left) => {
    const cache = await openCache();
    await cache.claimLocalCache("u1");
    await cache.replaceCachedChannels([channel("c1", null)]);
    // A forced sign-out clears the tokens and keeps the cache.
    await cache.claimLocalCache(next);
    expect(await cache.loadCachedChannels()).toHaveLength(left);
  });

  it("turns the cache off for the run when the other account's rows cannot be removed, and empties it next run", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const cache = await openCache();
    await cache.claimLocalCache("u1");
    await cache.replaceCachedChannels([channel("c1", null)]);
    await cache.saveCachedMessages([message("m1", "c1", "2025-01-01T00:00:00Z")]);
    sqlite.exec(
      "CREATE TRIGGER stuck BEFORE DELETE ON cached_messages BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END",
    );

    await expect(cache.claimLocalCache("u2")).resolves.toBeUndefined();
    expect(cache.getLocalCacheDb()).toBeNull();
    // The new session neither sees nor writes the cache.
    await expect(cache.loadCachedChannels()).resolves.toEqual([]);
    await cache.replaceCachedChannels([channel("c2", null)]);
    expect(localStorage.getItem(cache.CACHE_OWNER_KEY)).toBe("u1");
    expect(sqlite.prepare("SELECT id FROM cached_channels").all()).toEqual([{ id: "c1" }]);

    // The next start claims it for the same session again, now with success.
    sqlite.exec("DROP TRIGGER stuck");
    vi.resetModules();
    const next = await import("./localCache");
    await next.openLocalCache();
    await next.claimLocalCache("u2");
    await expect(next.loadCachedChannels()).resolves.toEqual([]);
    expect(localStorage.getItem(next.CACHE_OWNER_KEY)).toBe("u2");
  });
});

describe("replacing the channel list, in a database file", () => {
  let dir = "";
  beforeEach(() => {
    dir = mkdtempSync(join(tmpdir(), "halvoren-cache-"));
  });
  afterEach(() => {
    sqlite.close();
    rmSync(dir, { recursive: true, force: true });
  });

  const list = (prefix: string, count: number) =>
    Array.from({ length: count }, (_v, i) =>
      channel(`${prefix}${i}`, `2025-01-01T00:00:${String(i % 60).padStart(2, "0")}Z`),
    );
  const cachedIds = async (cache: Cache) => (await cache.loadCachedChannels()).map((c) => c.id).sort();

  it("keeps only the newer list when two replaces are given without waiting", async () => {
    const cache = await openCache(true, join(dir, "halvoren.db"));
    await cache.replaceCachedChannels(list("old", 2));
    // The previous workspace's list, then the current one's.
    const previous = cache.replaceCachedChannels(list("a", 3));
    const current = cache.replaceCachedChannels(list("b", 2));
    await Promise.all([previous, current]);
    expect(await cachedIds(cache)).toEqual(["b0", "b1"]);
  });

  it("skips replaces that a newer one overtook before they started", async () => {
    const cache = await openCache(true, join(dir, "halvoren.db"));
    await Promise.all(["a", "b", "c"].map((prefix) => cache.replaceCachedChannels(list(prefix, 2))));
    expect(await cachedIds(cache)).toEqual(["c0", "c1"]);
    expect(shell.callsOf("plugin:sql|batch")).toHaveLength(1);
  });

  it("writes a long list as one batch of a few statements with every row's values in place", async () => {
    const cache = await openCache(true, join(dir, "halvoren.db"));
    const channels = list("c", 450);
    await cache.replaceCachedChannels(channels);
    const [batch] = shell.callsOf("plugin:sql|batch");
    expect(batch?.args.statements).toHaveLength(1 + 3);
    const cached = await cache.loadCachedChannels();
    expect(cached).toHaveLength(450);
    expect(cached.find((c) => c.id === "c449")).toMatchObject({ name: "Channel c449", type: "group", owner_id: "u1" });
  });

  it("leaves the previous list whole when the new one cannot be written", async () => {
    const cache = await openCache(true, join(dir, "halvoren.db"));
    await cache.replaceCachedChannels(list("kept", 2));
    vi.spyOn(console, "error").mockImplementation(() => {});
    const broken = { ...channel("x", null), owner_id: null } as never;
    await expect(cache.replaceCachedChannels([channel("new", null), broken])).rejects.toThrow(/NOT NULL/);
    expect(await cachedIds(cache)).toEqual(["kept0", "kept1"]);
  });
});
