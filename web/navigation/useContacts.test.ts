import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { CachedFriend, FriendToCache } from "../server/localCache";
import { normalizeUser, PERSONAL_TENANT_ID, type User } from "../server/records";
import { deferredServer, type DeferredServer } from "./testing/deferredServer";
import { createContactsLoader, EMPTY_CONTACTS, type ContactsData, type ContactsLoader } from "./useContacts";

const WORKSPACE = "space-north";
const OTHER_WORKSPACE = "space-south";
const friends = (...names: string[]) => ({ friends: names.map((name) => ({ id: `id-${name}`, nickname: name })) });
const cachedRow = (name: string): CachedFriend => ({
  id: `id-${name}`,
  email: "",
  nickname: name,
  status: "active",
  created_at: "",
  provider: "",
  has_password: false,
});
const person = (name: string) => normalizeUser({ id: `id-${name}`, nickname: name }) as User;

let server: DeferredServer;
let space: string;
let state: ContactsData;
let cacheRows: CachedFriend[];
let cacheWrites: FriendToCache[][];
let loader: ContactsLoader;

beforeEach(() => {
  server = deferredServer();
  space = PERSONAL_TENANT_ID;
  state = EMPTY_CONTACTS;
  cacheRows = [];
  cacheWrites = [];
  loader = makeLoader();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

function makeLoader(cache: Partial<Parameters<typeof createContactsLoader>[0]["cache"]> = {}) {
  return createContactsLoader({
    rpc: server.rpc,
    cache: {
      loadCachedFriends: () => Promise.resolve(cacheRows),
      replaceCachedFriends: (rows) => {
        cacheWrites.push([...rows]);
        return Promise.resolve();
      },
      ...cache,
    },
    currentSpace: () => space,
    myId: () => "me",
    update: (change) => {
      state = change(state);
    },
  });
}

afterEach(() => {
  vi.restoreAllMocks();
});

/** The names shown in the space on screen (another space's list is never shown). */
function shown() {
  return {
    names: state.space === space ? state.contacts.map((user) => user.nickname) : [],
    loading: state.loading,
  };
}

describe("loadContacts in the personal space", () => {
  it("shows the cached friends at once, then the server's, and stores those", async () => {
    cacheRows = [cachedRow("Ann"), cachedRow("Bob")];
    const load = loader.load();
    const call = await server.call(0);
    expect(call.method).toBe("getFriends");
    expect(shown()).toEqual({ names: ["Ann", "Bob"], loading: true });
    call.answer(friends("Bob", "Cy"));
    await load;
    expect(shown()).toEqual({ names: ["Bob", "Cy"], loading: false });
    expect(cacheWrites.map((rows) => rows.map((row) => row.nickname))).toEqual([["Bob", "Cy"]]);
  });

  it("keeps the cached friends and logs when the server fails", async () => {
    cacheRows = [cachedRow("Ann")];
    const load = loader.load();
    (await server.call(0)).refuse(new Error("RPC Error 503: down"));
    await load;
    expect(shown()).toEqual({ names: ["Ann"], loading: false });
    expect(console.error).toHaveBeenCalledWith("Failed to load contacts:", expect.any(Error));
    expect(cacheWrites).toEqual([]);
  });

  it("shows an empty answer as no friends, and reads an answer without a list as empty", async () => {
    cacheRows = [cachedRow("Ann")];
    const load = loader.load();
    (await server.call(0)).answer({});
    await load;
    expect(shown()).toEqual({ names: [], loading: false });
  });

  it("still asks the server when the cache cannot be read", async () => {
    loader = makeLoader({ loadCachedFriends: () => Promise.reject(new Error("no db")) });
    const load = loader.load();
    (await server.call(0)).answer(friends("Ann"));
    await load;
    expect(shown().names).toEqual(["Ann"]);
  });
});

describe("loadContacts in a workspace", () => {
  it("shows the other members that carry a user and keeps every role", async () => {
    space = WORKSPACE;
    const load = loader.load();
    const call = await server.call(0);
    expect(call).toMatchObject({ method: "getTenantMembers", params: { tenant_id: WORKSPACE } });
    call.answer({
      members: [
        { user_id: "me", role: "admin", user: { id: "me", nickname: "Me" } },
        { user_id: "u1", role: "owner", user: { id: "u1", nickname: "Olga" } },
        { user_id: "u2", role: "member" },
        null,
      ],
    });
    await load;
    expect(shown()).toEqual({ names: ["Olga"], loading: false });
    expect(state.roles.get("u1")).toBe("owner");
    expect(state.roles.get("me")).toBe("admin");
  });
});

describe("loadContacts after a space switch", () => {
  it("drops the left space's answer and clears the loading flag", async () => {
    space = WORKSPACE;
    const load = loader.load();
    space = OTHER_WORKSPACE;
    (await server.call(0)).answer({ members: [{ user_id: "u1", user: { id: "u1", nickname: "North" } }] });
    await load;
    expect(state.contacts).toEqual([]);
    expect(shown()).toEqual({ names: [], loading: false });
  });

  it("never shows the cached friends once the user has left the personal space", async () => {
    cacheRows = [cachedRow("Ann")];
    const load = loader.load();
    space = WORKSPACE;
    (await server.call(0)).answer(friends("Ann"));
    await load;
    expect(state.contacts).toEqual([]);
  });

  it.each([
    ["the earlier answer arrives first", [0, 1]],
    ["the earlier answer arrives last", [1, 0]],
  ])("shows only the later request's people when %s", async (_, order) => {
    space = WORKSPACE;
    const loads = [loader.load()];
    space = OTHER_WORKSPACE;
    loads.push(loader.load());
    const answers = [
      { members: [{ user_id: "u1", user: { id: "u1", nickname: "North" } }] },
      { members: [{ user_id: "u2", user: { id: "u2", nickname: "South" } }] },
    ];
    (await server.call(order[0])).answer(answers[order[0]]);
    await loads[order[0]];
    // The later request owns the loading flag until it answers.
    if (order[0] === 0) expect(shown()).toEqual({ names: [], loading: true });
    (await server.call(order[1])).answer(answers[order[1]]);
    await loads[order[1]];
    expect(shown()).toEqual({ names: ["South"], loading: false });
  });
});

describe("removeContact", () => {
  async function loaded(...names: string[]) {
    const load = loader.load();
    if (space === PERSONAL_TENANT_ID) (await server.call(0)).answer(friends(...names));
    else {
      const members = names.map((name) => ({ user_id: `id-${name}`, user: { id: `id-${name}`, nickname: name } }));
      (await server.call(0)).answer({ members });
    }
    await load;
  }

  it.each([
    ["personal", PERSONAL_TENANT_ID, { method: "removeFriend", params: { user_id: "id-Bob" } }],
    ["workspace", WORKSPACE, { method: "removeTenantMember", params: { tenant_id: WORKSPACE, user_id: "id-Bob" } }],
  ])("drops the person once the server agrees (%s)", async (_, current, expected) => {
    space = current;
    await loaded("Ann", "Bob");
    const removal = loader.remove(person("Bob"));
    const call = await server.call(1);
    expect(call).toMatchObject(expected);
    call.answer({});
    await removal;
    expect(shown().names).toEqual(["Ann"]);
  });

  it("keeps the row and logs when the server refuses", async () => {
    await loaded("Ann", "Bob");
    const removal = loader.remove(person("Bob"));
    (await server.call(1)).refuse(new Error("RPC Error 403: no"));
    await removal;
    expect(shown().names).toEqual(["Ann", "Bob"]);
    expect(console.error).toHaveBeenCalledWith("[Sidebar] removeContact failed:", expect.any(Error));
  });
});

describe("the already-added snapshot", () => {
  it("takes the loaded friends in the personal space without asking", async () => {
    expect(await loader.addedSnapshot([person("Ann")])).toEqual(new Set(["id-Ann"]));
    expect(server.calls).toEqual([]);
  });

  it("asks a workspace for its members, and answers an empty set when that fails", async () => {
    space = WORKSPACE;
    const first = loader.addedSnapshot([]);
    const call = await server.call(0);
    expect(call).toMatchObject({ method: "getTenantMembers", params: { tenant_id: WORKSPACE } });
    call.answer({ members: [{ user_id: "me" }, { user_id: "u1" }] });
    expect(await first).toEqual(new Set(["me", "u1"]));
    const second = loader.addedSnapshot([]);
    (await server.call(1)).refuse(new Error("RPC Error 500: down"));
    expect(await second).toEqual(new Set());
  });

  it("answers nothing once the user has left the space", async () => {
    space = WORKSPACE;
    const snapshot = loader.addedSnapshot([]);
    space = OTHER_WORKSPACE;
    (await server.call(0)).answer({ members: [{ user_id: "u1" }] });
    expect(await snapshot).toBeNull();
  });
});
