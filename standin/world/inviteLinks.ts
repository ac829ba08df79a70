// Invite links: each user and each workspace has one code at a time, shared as
// the public web site's "/i/<code>" address. A new code replaces the old one,
// which is then refused.
import { randomInt } from "node:crypto";
import type { InviteTarget } from "./friends.ts";
import type { World } from "./world.ts";

const CODE_CHARACTERS = "abcdefghjkmnpqrstuvwxyz23456789";
const sites = new WeakMap<World, string>();

/** The public web site whose "/i/" addresses carry the codes (no trailing "/"). */
export function setInviteSite(world: World, siteUrl: string): void {
  sites.set(world, siteUrl.replace(/\/+$/, ""));
}

export function inviteUrl(world: World, code: string): string {
  const site = sites.get(world);
  if (site === undefined) throw new Error("the invite links' web site is not set");
  return `${site}/i/${code}`;
}

function sameTarget(a: InviteTarget, b: InviteTarget): boolean {
  return a.type === "friend"
    ? b.type === "friend" && a.userId === b.userId
    : b.type === "tenant" && a.tenantId === b.tenantId;
}

/** The target's current code, made on first use: "fr-<name>-xxxx" or "team-<name>-xxxx". */
export function inviteCodeOf(world: World, target: InviteTarget, name: string): string {
  for (const [code, existing] of world.inviteCodes) if (sameTarget(existing, target)) return code;
  return addCode(world, target, name);
}

/** Refuses the target's old codes from now on and answers a new one. */
export function replaceInviteCode(world: World, target: InviteTarget, name: string): string {
  for (const [code, existing] of [...world.inviteCodes])
    if (sameTarget(existing, target)) world.inviteCodes.delete(code);
  return addCode(world, target, name);
}

function addCode(world: World, target: InviteTarget, name: string): string {
  const prefix = `${target.type === "friend" ? "fr" : "team"}-${name.toLowerCase().replace(/[^a-z0-9]+/g, "") || "x"}`;
  for (;;) {
    let suffix = "";
    for (let i = 0; i < 4; i++) suffix += CODE_CHARACTERS[randomInt(CODE_CHARACTERS.length)];
    const code = `${prefix}-${suffix}`;
    if (!world.inviteCodes.has(code)) {
      world.inviteCodes.set(code, target);
      return code;
    }
  }
}
