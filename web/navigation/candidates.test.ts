import { beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { normalizeUser, PERSONAL_TENANT_ID, type User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import {
  filterByNameOrEmail,
  filterByNickname,
  loadCandidates,
  meetingOverCapacity,
  toggleSelection,
  untitledGroupPreview,
} from "./candidates";

beforeAll(async () => {
  await initTranslator("en");
});

const TEAM = "team-1";

function person(id: string, nickname: string, email = ""): User {
  const user = normalizeUser({ id, nickname, email });
  if (user === null) throw new Error("the fixture user did not normalise");
  return user;
}

const ann = person("u-ann", "Ann", "ann@example.org");
const bert = person("u-bert", "Bert", "b.smith@example.org");
const nomail = person("u-cy", "Cy");

describe("loadCandidates", () => {
  const answers = {
    getFriends: {
      friends: [
        { id: "me", nickname: "Me" },
        { id: "u-ann", nickname: "Ann" },
        { nickname: "no id" },
        // Listed twice by the server: one row.
        { id: "u-ann", nickname: "Ann" },
      ],
    },
    getTenantMembers: {
      members: [
        { user_id: "me", user: { id: "me", nickname: "Me" } },
        { user_id: "u-bert", role: "admin", user: { id: "u-bert", nickname: "Bert" } },
        // A member record that carries no user is nobody to pick.
        { user_id: "u-ghost", role: "member" },
        { user_id: "u-cy", user: { nickname: "Cy" } },
      ],
    },
  };
  const asked: [string, unknown][] = [];
  const rpc = ((method: keyof typeof answers, params: unknown) => {
    asked.push([method, params]);
    return Promise.resolve(answers[method]);
  }) as RpcCall;

  it.each([
    ["the personal space", PERSONAL_TENANT_ID, ["getFriends", {}], ["u-ann"]],
    ["no space", "", ["getFriends", {}], ["u-ann"]],
    ["a workspace", TEAM, ["getTenantMembers", { tenant_id: TEAM }], ["u-bert", "u-cy"]],
  ])("in %s asks for the right people and leaves out the user", async (_, space, call, ids) => {
    asked.length = 0;
    const found = await loadCandidates(rpc, "me", space);
    expect(asked).toEqual([call]);
    expect(found.map((user) => user.id)).toEqual(ids);
  });
});

describe("searches", () => {
  const people = [ann, bert, nomail];
  it.each([
    ["", ["u-ann", "u-bert", "u-cy"], ["u-ann", "u-bert", "u-cy"]],
    ["  ANN ", ["u-ann"], ["u-ann"]],
    // An address matches only the name-or-email search.
    ["smith", ["u-bert"], []],
    ["example.org", ["u-ann", "u-bert"], []],
    ["c", ["u-cy"], ["u-cy"]],
    ["zz", [], []],
  ])("%j finds %j by name or e-mail and %j by nickname", (text, byNameOrEmail, byNickname) => {
    expect(filterByNameOrEmail(people, text).map((user) => user.id)).toEqual(byNameOrEmail);
    expect(filterByNickname(people, text).map((user) => user.id)).toEqual(byNickname);
  });

  it("leaves the excluded people out of the nickname search", () => {
    expect(filterByNickname(people, "", ["u-bert"]).map((user) => user.id)).toEqual(["u-ann", "u-cy"]);
  });
});

describe("selection", () => {
  it("keeps picking order and unpicks a person picked again", () => {
    let picked = toggleSelection([], bert);
    picked = toggleSelection(picked, ann);
    picked = toggleSelection(picked, nomail);
    expect(picked.map((user) => user.id)).toEqual(["u-bert", "u-ann", "u-cy"]);
    expect(toggleSelection(picked, ann).map((user) => user.id)).toEqual(["u-bert", "u-cy"]);
  });
});

describe("meetingOverCapacity", () => {
  it.each([
    [9, PERSONAL_TENANT_ID, false],
    [10, PERSONAL_TENANT_ID, true],
    [11, PERSONAL_TENANT_ID, true],
    [10, "", true],
    [50, TEAM, false],
  ])("%i picked in %j: %s", (picked, space, over) => {
    expect(meetingOverCapacity(picked, space)).toBe(over);
  });
});

describe("untitledGroupPreview", () => {
  const named = (...names: string[]) => names.map((name, i) => person(`u-${i}`, name));
  it.each([
    [[], null],
    [["Ann"], "Ann"],
    [["Ann", "Bert", "Cy"], "Ann, Bert, Cy"],
    [["Ann", "Bert", "Cy", "Dee", "Eve"], "Ann, Bert, Cy and 2 more"],
    // A person without a name is left out, as in the group's own name.
    [["", "Bert"], "Bert"],
  ])("%j -> %j", (names, preview) => {
    expect(untitledGroupPreview(named(...names))).toBe(preview);
  });
});
