import { beforeAll, describe, expect, it, vi } from "vitest";

import { PERSONAL_TENANT_ID } from "../app";
import { initTranslator } from "../appearance/i18n";
import { RpcError } from "../server/rpcError";
import type { Rpc } from "./leaveDecision";
import { addPeerAsContact, isKnownPeer } from "./nonContact";

beforeAll(() => initTranslator("en"));

const WORKSPACE = "44444444-4444-4444-8444-444444444444";

function server(answers: Record<string, () => Promise<unknown>>): Rpc & { asked: string[] } {
  const asked: string[] = [];
  const rpc = ((method: string) => {
    asked.push(method);
    return (answers[method] ?? (() => Promise.resolve({})))();
  }) as unknown as Rpc & { asked: string[] };
  rpc.asked = asked;
  return rpc;
}

describe("whether the peer is a contact", () => {
  it.each([
    ["a friend", { friends: [{ id: "u-bob" }] }, { members: [] }, WORKSPACE, true, ["getFriends"]],
    [
      "a stranger in the personal workspace",
      { friends: [] },
      { members: [{ user_id: "u-bob" }] },
      PERSONAL_TENANT_ID,
      false,
      ["getFriends"],
    ],
    [
      "a teammate",
      { friends: [] },
      { members: [{ user_id: "u-bob" }] },
      WORKSPACE,
      true,
      ["getFriends", "getTenantMembers"],
    ],
    [
      "a stranger to the workspace",
      { friends: [{ id: "u-carol" }] },
      { members: [{ user_id: "u-carol" }] },
      WORKSPACE,
      false,
      ["getFriends", "getTenantMembers"],
    ],
    ["a peer when the answers lack their lists", {}, {}, WORKSPACE, false, ["getFriends", "getTenantMembers"]],
  ])("knows %s", async (_name, friends, members, tenant, known, asked) => {
    const rpc = server({
      getFriends: () => Promise.resolve(friends),
      getTenantMembers: () => Promise.resolve(members),
    });
    await expect(isKnownPeer(rpc, "u-bob", tenant)).resolves.toBe(known);
    expect(rpc.asked).toEqual(asked);
  });
});

describe("adding the peer as a contact", () => {
  it.each([
    ["a 403", new RpcError({ code: 403, message: "they accept no requests" }), true, "they accept no requests"],
    ["another refusal", new RpcError({ code: 429, message: "slow down" }), false, "slow down"],
    ["a text of another form", new Error("RPC timeout: addFriend"), false, "Couldn't add to contacts."],
  ])(
    "after %s tells the server's words and offers adding again unless refused",
    async (_name, error, refused, alert) => {
      vi.spyOn(console, "warn").mockImplementation(() => {});
      const rpc = server({ addFriend: () => Promise.reject(error) });
      await expect(addPeerAsContact(rpc, "u-bob")).resolves.toEqual({ kind: "failed", refused, alert });
    },
  );

  it("is done when the server adds them", async () => {
    await expect(addPeerAsContact(server({}), "u-bob")).resolves.toEqual({ kind: "added" });
  });
});
