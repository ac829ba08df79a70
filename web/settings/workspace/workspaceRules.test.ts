import { describe, expect, it } from "vitest";

import type { TenantMember } from "../../server/records";
import {
  createBlocked,
  createRequest,
  deleteBlocked,
  errorText,
  mayRemoveMember,
  normaliseSlug,
  saveBlocked,
  type SlugStatus,
} from "./workspaceRules";

describe("normaliseSlug", () => {
  it.each([
    ["My Team_1", "myteam1"],
    ["already-fine-42", "already-fine-42"],
    ["Ünïcödé ümlauts", "ncdmlauts"],
    ["  spaced out  ", "spacedout"],
    ["--__..--", "----"],
  ])("%j becomes %j", (typed, slug) => {
    expect(normaliseSlug(typed)).toBe(slug);
  });
});

describe("the create button", () => {
  const ready = { name: "Team", slug: "team", status: "available" as SlugStatus, busy: false };
  it.each<[string, Partial<typeof ready>, boolean]>([
    ["available", {}, false],
    ["check failed (still allowed)", { status: "checkFailed" }, false],
    ["idle", { status: "idle" }, false],
    ["busy", { busy: true }, true],
    ["blank name", { name: "   " }, true],
    ["two-character id", { slug: "ab" }, true],
    ["id taken", { status: "taken" }, true],
    ["check pending", { status: "checking" }, true],
  ])("%s", (_case, change, blocked) => {
    expect(createBlocked({ ...ready, ...change })).toBe(blocked);
  });

  it("sends trimmed fields, the description only when given, and refuses ids outside 3 to 50", () => {
    expect(createRequest({ name: " Team ", slug: " team ", description: "  " })).toEqual({
      name: "Team",
      slug: "team",
    });
    expect(createRequest({ name: "Team", slug: "team", description: " For us " })).toEqual({
      name: "Team",
      slug: "team",
      description: "For us",
    });
    expect(createRequest({ name: "Team", slug: "t".repeat(51), description: "" })).toBeNull();
    expect(createRequest({ name: "Team", slug: "t".repeat(50), description: "" })).not.toBeNull();
    expect(createRequest({ name: "Team", slug: "tt", description: "" })).toBeNull();
    expect(createRequest({ name: " ", slug: "team", description: "" })).toBeNull();
  });
});

describe("errorText", () => {
  it.each<[string, unknown, boolean, string]>([
    ["the server's message", new Error("RPC Error 409: slug taken"), true, "RPC Error 409: slug taken"],
    ["empty message", new Error(""), true, "fallback"],
    ["a time-out on create", new Error("RPC timeout: createTenant"), true, "fallback"],
    ["a time-out elsewhere keeps its text", new Error("RPC timeout: updateTenant"), false, "RPC timeout: updateTenant"],
    ["not an error", { odd: true }, false, "fallback"],
  ])("%s", (_case, error, timeoutFallback, shown) => {
    expect(errorText(error, "fallback", timeoutFallback)).toBe(shown);
  });
});

describe("the save button", () => {
  const stored = { storedName: "Team", storedDescription: "About", saving: false };
  it.each<[string, string, string, boolean, boolean]>([
    ["unchanged", "Team", "About", false, true],
    ["unchanged but for blanks", " Team ", "About  ", false, true],
    ["only the description changed", "Team", "About us", false, false],
    ["only the name changed", "Team 2", "About", false, false],
    ["empty name", "  ", "About us", false, true],
    ["saving", "Team 2", "About", true, true],
  ])("%s", (_case, name, description, saving, blocked) => {
    expect(saveBlocked({ ...stored, name, description, saving })).toBe(blocked);
  });
});

describe("the delete button", () => {
  it.each<[string, boolean, boolean]>([
    ["Acme", false, false],
    ["acme", false, true],
    ["Acme ", false, true],
    [" Acme", false, true],
    ["Acme", true, true],
  ])("typed %j while deleting=%s: blocked %s", (typed, deleting, blocked) => {
    expect(deleteBlocked(typed, "Acme", deleting)).toBe(blocked);
  });
});

describe("who may remove whom", () => {
  const member = (user_id: string, role: string): TenantMember => ({ user_id, role, user: null });
  const owner = member("o", "owner");
  const admin = member("a", "admin");
  const mate = member("m", "member");
  it.each<[string, string, string, TenantMember, boolean]>([
    ["an admin: the owner", "admin", "a", owner, false],
    ["an admin: the own row", "admin", "a", admin, false],
    ["an admin: a teammate", "admin", "a", mate, true],
    ["the owner: an admin", "owner", "o", admin, true],
    ["the owner: the own row", "owner", "o", owner, false],
    ["a teammate: anyone", "member", "m", admin, false],
  ])("%s", (_case, myRole, ownId, target, allowed) => {
    expect(mayRemoveMember({ my_role: myRole }, target, ownId)).toBe(allowed);
  });
});
