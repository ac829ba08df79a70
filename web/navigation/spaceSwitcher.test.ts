import { describe, expect, it } from "vitest";

import { normalizeTenant, PERSONAL_TENANT_ID, type Tenant } from "../server/records";
import { drawerGroups, unreadBadgeText, unreadElsewhere, workspaceInitial, workspaceTypeLine } from "./spaceSwitcher";

function tenant(id: string, fields: Record<string, unknown> = {}): Tenant {
  const record = normalizeTenant({ id, name: id, type: "business", ...fields });
  if (record === null) throw new Error("fixture tenant without id");
  return record;
}

const ME = "u-me";

describe("drawer order", () => {
  it("lists the personal space first and keeps the given order within each group", () => {
    const tenants = [tenant("w-b"), tenant(PERSONAL_TENANT_ID), tenant("w-a")];
    const { defaults, others } = drawerGroups(tenants);
    expect(defaults.map((entry) => entry.id)).toEqual([PERSONAL_TENANT_ID]);
    expect(others.map((entry) => entry.id)).toEqual(["w-b", "w-a"]);
  });
});

describe("unread marks", () => {
  it.each([
    [1, "1"],
    [99, "99"],
    [100, "99+"],
    [150, "99+"],
  ])("a count of %i reads %s", (count, shown) => {
    expect(unreadBadgeText(count)).toBe(shown);
  });

  it.each([
    ["only the current space has unread messages", "w-a", false],
    ["another space has unread messages", PERSONAL_TENANT_ID, true],
  ])("the button's dot when %s", (_, current, dot) => {
    const tenants = [tenant(PERSONAL_TENANT_ID), tenant("w-a", { unread_count: 150 }), tenant("w-b")];
    expect(unreadElsewhere(tenants, current)).toBe(dot);
  });
});

describe("a workspace's second line", () => {
  it.each([
    ["owned by the user", { slug: "northwind", owner_id: ME, owner_name: "Alice" }, "northwind · My team"],
    ["owned by someone else", { slug: "northwind", owner_id: "u-bob", owner_name: "Bob" }, "northwind · Bob"],
    ["without an owner", { slug: "northwind" }, "northwind"],
    ["without a slug", { owner_id: "u-bob", owner_name: "Bob" }, "Bob"],
    ["without anything", {}, ""],
  ])("%s", (_, fields, line) => {
    expect(workspaceTypeLine(tenant("w-a", fields), ME, { mine: "My team" })).toBe(line);
  });

  it("never calls a workspace the user's own when neither side has an id", () => {
    expect(workspaceTypeLine(tenant("w-a", { slug: "s", owner_name: "Bob" }), "", { mine: "My team" })).toBe("s · Bob");
  });
});

describe("a workspace's letter", () => {
  it.each([
    ["northwind", "N"],
    ["  émile", "É"],
    ["👩‍💻 devs", "👩‍💻"],
    ["", "W"],
  ])("%j -> %s", (name, letter) => {
    expect(workspaceInitial(name)).toBe(letter);
  });
});
