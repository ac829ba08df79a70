import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  DEFAULT_ICE_SERVERS,
  ICE_SERVERS_KEY,
  IceServerList,
  shapeIceServers,
  type IceServersLink,
} from "./iceServers";

describe("shaping a list of ICE servers", () => {
  it.each([
    ["not a list", { urls: ["stun:a"] }, []],
    ["an entry without urls", [{ username: "u" }, { urls: ["stun:a"] }], [{ urls: ["stun:a"] }]],
    ["urls as one text", [{ urls: "stun:a" }], []],
    ["an empty urls list", [{ urls: [] }], []],
    ["entries that are not objects", [null, "stun:a", ["stun:a"]], []],
    [
      "only stun, turn and turns URLs",
      [{ urls: ["stun:a:19302", "http://a", "TURN:b:3478", 7, "turns:c:5349", "javascript:x"] }],
      [{ urls: ["stun:a:19302", "TURN:b:3478", "turns:c:5349"] }],
    ],
    ["an entry left without a usable URL", [{ urls: ["https://a"] }, { urls: ["turn:b"] }], [{ urls: ["turn:b"] }]],
    ["a user name without a credential", [{ urls: ["turn:b"], username: "u" }], [{ urls: ["turn:b"], username: "u" }]],
    ["a credential without a user name", [{ urls: ["turn:b"], credential: "secret" }], [{ urls: ["turn:b"] }]],
    ["an empty user name", [{ urls: ["turn:b"], username: "", credential: "secret" }], [{ urls: ["turn:b"] }]],
    [
      "both",
      [{ urls: ["turn:b"], username: "u", credential: "secret" }],
      [{ urls: ["turn:b"], username: "u", credential: "secret" }],
    ],
  ])("%s", (_name, raw, expected) => {
    expect(shapeIceServers(raw)).toEqual(expected);
  });
});

describe("the ICE server list", () => {
  let stored: Map<string, string>;
  let reads: () => Promise<unknown>;
  let writes: { key: string; value: string }[];
  let list: IceServerList;

  beforeEach(() => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    stored = new Map();
    writes = [];
    reads = () => Promise.resolve(stored.get(ICE_SERVERS_KEY) ?? null);
    list = new IceServerList({
      get: () => reads(),
      set: (key, value) => {
        writes.push({ key, value });
        stored.set(key, value);
        return Promise.resolve();
      },
      remove: (key) => {
        stored.delete(key);
        return Promise.resolve();
      },
    });
  });
  afterEach(() => vi.restoreAllMocks());

  const answering = (answer: () => Promise<unknown>): IceServersLink => ({ rpc: answer }) as unknown as IceServersLink;

  it("with nothing stored and a failing first refresh, gives exactly the two public STUN servers", async () => {
    await list.loadCached();
    await list.refresh(answering(() => Promise.reject(new Error("RPC timeout: getIceServers"))));

    expect(list.current()).toEqual(DEFAULT_ICE_SERVERS);
    expect(list.current()[0].urls).toHaveLength(2);
    expect(list.current()[0].urls.every((url) => url.startsWith("stun:") && url.endsWith(":19302"))).toBe(true);
    expect(console.warn).toHaveBeenCalledWith("[ICE] 목록 갱신 실패 — 기존/폴백 사용:", expect.any(Error));
  });

  it.each([
    ["an empty list", "[]"],
    ["not JSON", "{oops"],
    ["an object", '{"urls":["stun:a"]}'],
    ["entries with no usable URL", '[{"urls":["http://a"]}]'],
  ])("a stored copy that is %s is ignored", async (_name, text) => {
    stored.set(ICE_SERVERS_KEY, text);
    await list.loadCached();
    expect(list.current()).toEqual(DEFAULT_ICE_SERVERS);
  });

  it("a stored copy is shaped like the server's answer; an unreadable store is ignored", async () => {
    stored.set(ICE_SERVERS_KEY, JSON.stringify([{ urls: ["turn:t:3478", "ftp:x"], username: "u", credential: "c" }]));
    await list.loadCached();
    expect(list.current()).toEqual([{ urls: ["turn:t:3478"], username: "u", credential: "c" }]);

    const other = new IceServerList({
      get: () => Promise.reject(new Error("no secret service")),
      set: () => Promise.resolve(),
      remove: () => Promise.resolve(),
    });
    await other.loadCached();
    expect(other.current()).toEqual(DEFAULT_ICE_SERVERS);
  });

  it("a refresh replaces the list and the stored copy; an unusable answer keeps both", async () => {
    const good = [{ urls: ["turn:t:3478"], username: "u", credential: "c" }];
    await list.refresh(answering(() => Promise.resolve({ ice_servers: good })));
    expect(list.current()).toEqual(good);
    expect(writes).toEqual([{ key: ICE_SERVERS_KEY, value: JSON.stringify(good) }]);

    for (const answer of [{ ice_servers: [] }, { ice_servers: [{ urls: [] }] }, { ice_servers: "x" }, null])
      await list.refresh(answering(() => Promise.resolve(answer)));
    expect(list.current()).toEqual(good);
    expect(writes).toHaveLength(1);
  });

  it("forgetting drops the list in use and the stored copy, leaving the public STUN servers", async () => {
    const turn = [{ urls: ["turn:t:3478"], username: "u", credential: "c" }];
    await list.refresh(answering(() => Promise.resolve({ ice_servers: turn })));
    expect(stored.has(ICE_SERVERS_KEY)).toBe(true);
    await list.forget();
    expect(stored.has(ICE_SERVERS_KEY)).toBe(false);
    expect(list.current()).toEqual(DEFAULT_ICE_SERVERS);
  });

  it("a stored copy read after a refresh does not replace the fresh list", async () => {
    const old = JSON.stringify([{ urls: ["stun:old"] }]);
    let release = () => {};
    reads = () =>
      new Promise((resolve) => {
        release = () => resolve(old);
      });
    const loading = list.loadCached();
    await list.refresh(answering(() => Promise.resolve({ ice_servers: [{ urls: ["stun:new"] }] })));
    release();
    await loading;
    expect(list.current()).toEqual([{ urls: ["stun:new"] }]);
  });
});
