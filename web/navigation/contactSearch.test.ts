import { describe, expect, it } from "vitest";

import { normalizeTenantMember, normalizeUser, type TenantMember, type User } from "../server/records";
import { mayRemove, searchContacts, workspacePeople } from "./contactSearch";

const person = (fields: Record<string, unknown>) => normalizeUser(fields) as User;
const nicknames = (users: readonly User[]) => users.map((user) => user.nickname);

describe("searchContacts", () => {
  const numbered = ["user1", "user10", "user2"].map((nickname) => person({ id: nickname, nickname }));
  const people = [
    person({ id: "a", nickname: "Zoe", email: "zoe@north.example" }),
    person({ id: "b", nickname: "adam", status_message: "On call TODAY" }),
    person({ id: "c", nickname: "Émile" }),
    // A record with no name, mail or status matches nothing, and breaks nothing.
    person({ id: "d" }),
  ];

  it.each([
    ["10", numbered, ["user10"]],
    ["user", numbered, ["user1", "user2", "user10"]],
    ["  USER1 ", numbered, ["user1", "user10"]],
    ["north.EXAMPLE", people, ["Zoe"]],
    ["today", people, ["adam"]],
    ["émile", people, ["Émile"]],
    ["null", people, []],
  ])("searching %j", (query, contacts, expected) => {
    expect(nicknames(searchContacts(contacts, query))).toEqual(expected);
  });

  it("leaves the loaded list in its own order", () => {
    searchContacts(numbered, "user");
    expect(nicknames(numbered)).toEqual(["user1", "user10", "user2"]);
  });
});

describe("workspacePeople", () => {
  it("lists the other members that carry a user, and the role of every member that has one", () => {
    const members = [
      { user_id: "me", role: "owner", user: { id: "me", nickname: "Me" } },
      { user_id: "u1", role: "admin", user: { id: "u1", nickname: "Ann" } },
      { user_id: "u2", role: "", user: { id: "u2", nickname: "Ben" } },
      { user_id: "u3", role: "member" },
    ].map((raw) => normalizeTenantMember(raw) as TenantMember);
    const { contacts, roles } = workspacePeople(members, "me");
    expect(nicknames(contacts)).toEqual(["Ann", "Ben"]);
    expect([...roles]).toEqual([
      ["me", "owner"],
      ["u1", "admin"],
      ["u3", "member"],
    ]);
  });
});

describe("mayRemove", () => {
  const roles = new Map([
    ["owner", "owner"],
    ["admin", "admin"],
    ["mate", "member"],
  ]);
  const rights = (personal: boolean, workspaceAdmin: boolean) => ({ personal, workspaceAdmin, myId: "me", roles });

  it.each([
    ["a friend", true, false, "mate", true],
    ["a member, by a non-admin", false, false, "mate", false],
    ["a member, by an admin", false, true, "mate", true],
    ["another admin, by an admin", false, true, "admin", true],
    ["the owner, by an admin", false, true, "owner", false],
    ["the user themself", false, true, "me", false],
  ])("%s: %s", (_, personal, admin, id, expected) => {
    expect(mayRemove(rights(personal, admin), person({ id }))).toBe(expected);
  });
});
