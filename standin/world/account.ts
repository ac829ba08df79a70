// What the server keeps about accounts beyond their user rows: password
// hashes, reset mails, phone verification tickets, help requests, feedback
// and the accounts deleted. Kept beside the world, one record per world.
import { randomBytes, scryptSync, timingSafeEqual } from "node:crypto";
import type { Uuid } from "../records.ts";
import { safetyOf } from "./safety.ts";
import type { World } from "./world.ts";

/** The password every seeded account that has one signs in with. */
export const SEED_PASSWORD = "harbour-lantern-42";

/** A verification ticket is good for this long after it was issued. */
export const PHONE_TICKET_TTL_MS = 15 * 60_000;
/** A second reset mail within this time is refused. */
export const RESET_MAIL_INTERVAL_MS = 60_000;

interface PasswordHash {
  salt: Buffer;
  hash: Buffer;
}

export interface ResetMail {
  userId: Uuid;
  email: string;
  at: number;
}

export interface PhoneTicket {
  userId: Uuid;
  expiresAt: number;
}

export interface PhoneHelpRequest {
  userId: Uuid;
  reason: string;
  note: string;
  stage: "code_sent" | "idle";
  appVersion: string;
}

export interface FeedbackEntry {
  userId: Uuid;
  content: string;
  appVersion: string;
}

export interface DeletedAccount {
  userId: Uuid;
  email: string;
  reason: string | null;
  reasonText: string | null;
}

export interface AccountState {
  /** Set passwords; an account with `has_password` and no entry has `SEED_PASSWORD`. */
  passwords: Map<Uuid, PasswordHash>;
  resetMails: ResetMail[];
  tickets: Map<string, PhoneTicket>;
  phoneHelp: PhoneHelpRequest[];
  feedback: FeedbackEntry[];
  deleted: DeletedAccount[];
  /** slug -> how long `checkTenantSlug` waits before answering for it. */
  slugDelays: Map<string, number>;
  /** Told after an account was deleted (the socket hub closes its sockets). */
  onAccountDeleted: (userId: Uuid) => void;
  /** Storage paths handed out for account photos (presign type "avatar") -> the account that asked. */
  avatarUploads: Map<string, Uuid>;
  /** Whether the storage server holds an object at the path (wired to the object store). */
  objectStored: (path: string) => boolean;
}

const states = new WeakMap<World, AccountState>();

export function accountOf(world: World): AccountState {
  let state = states.get(world);
  if (state === undefined) {
    state = {
      passwords: new Map(),
      resetMails: [],
      tickets: new Map(),
      phoneHelp: [],
      feedback: [],
      deleted: [],
      slugDelays: new Map(),
      onAccountDeleted: () => undefined,
      avatarUploads: new Map(),
      objectStored: () => false,
    };
    states.set(world, state);
  }
  return state;
}

function hashPassword(password: string, salt: Buffer): Buffer {
  return scryptSync(password, salt, 32);
}

export function setPassword(world: World, userId: Uuid, password: string): void {
  const salt = randomBytes(16);
  accountOf(world).passwords.set(userId, { salt, hash: hashPassword(password, salt) });
  const user = world.users.get(userId);
  if (user !== undefined) user.has_password = true;
}

/** Whether the password is the account's; false for an account without one. */
export function passwordMatches(world: World, userId: Uuid, password: string): boolean {
  const user = world.users.get(userId);
  if (user === undefined || !user.has_password) return false;
  const stored = accountOf(world).passwords.get(userId);
  if (stored === undefined) {
    const given = Buffer.from(password);
    const seed = Buffer.from(SEED_PASSWORD);
    return given.length === seed.length && timingSafeEqual(given, seed);
  }
  return timingSafeEqual(hashPassword(password, stored.salt), stored.hash);
}

/** Keeps who asked for an account-photo upload path. */
export function noteAvatarUpload(world: World, path: string, userId: Uuid): void {
  accountOf(world).avatarUploads.set(path, userId);
}

/**
 * Why `path` cannot become the account's photo, or null when it can: only
 * a photo the account itself uploaded through an avatar upload ticket, so
 * that nobody points their photo at another's file or a private path.
 */
export function avatarPathRefusal(world: World, userId: Uuid, path: string): string | null {
  const state = accountOf(world);
  if (state.avatarUploads.get(path) !== userId) return "avatar_url must be a photo uploaded by this account";
  if (!state.objectStored(path)) return "nothing was uploaded to avatar_url";
  return null;
}

export function issuePhoneTicket(world: World, userId: Uuid): string {
  const ticket = randomBytes(24).toString("base64url");
  accountOf(world).tickets.set(ticket, { userId, expiresAt: Date.now() + PHONE_TICKET_TTL_MS });
  return ticket;
}

/**
 * Removes the account and what only it owned: its workspaces (with their
 * channels), its memberships, friendships, blocks, devices and tickets.
 * Conversations it took part in stay for the others, showing a deleted peer.
 * Answers the users who shared a workspace with it, to be told.
 */
export function removeAccount(
  world: World,
  userId: Uuid,
): { deletedTenants: Map<Uuid, Uuid[]>; leftTenants: Map<Uuid, Uuid[]> } {
  const deletedTenants = new Map<Uuid, Uuid[]>();
  const leftTenants = new Map<Uuid, Uuid[]>();
  for (const tenant of [...world.tenants.values()]) {
    if (!tenant.members.has(userId)) continue;
    const members = [...tenant.members.keys()].filter((id) => id !== userId);
    if (tenant.owner_id === userId) {
      for (const channel of [...world.channels.values()])
        if (channel.tenant_id === tenant.id) world.deleteChannel(channel.id);
      world.tenants.delete(tenant.id);
      deletedTenants.set(tenant.id, members);
    } else {
      tenant.members.delete(userId);
      leftTenants.set(tenant.id, members);
    }
  }
  for (const friend of world.friends.of(userId)) world.friends.remove(userId, friend);
  const { blocked } = safetyOf(world);
  blocked.delete(userId);
  for (const theirs of blocked.values()) theirs.delete(userId);
  for (const [deviceId, device] of world.devices) if (device.user_id === userId) world.devices.delete(deviceId);
  const state = accountOf(world);
  for (const [ticket, entry] of state.tickets) if (entry.userId === userId) state.tickets.delete(ticket);
  state.passwords.delete(userId);
  world.currentTenant.delete(userId);
  world.users.delete(userId);
  return { deletedTenants, leftTenants };
}
