// The ICE servers every one-to-one peer connection is made with: the list
// the server last gave, kept across runs in the secret store (it may carry
// TURN credentials), or two public STUN servers when there is none.
import { invoke } from "../shell/core";
import type { RealtimeClient } from "../server/realtimeClient";

/** One entry as a peer connection takes it. */
export interface IceServerEntry {
  urls: string[];
  username?: string;
  credential?: string;
}

export const ICE_SERVERS_KEY = "halvoren_ice_servers";

export const DEFAULT_ICE_SERVERS: readonly IceServerEntry[] = [
  { urls: ["stun:stun.l.google.com:19302", "stun:stun1.l.google.com:19302"] },
];

// A peer connection throws on a URL of any other scheme, so one bad entry
// from the server would make every call fail.
const ICE_SCHEME = /^(stun|turn|turns):/i;

function shapeEntry(raw: unknown): IceServerEntry | null {
  if (typeof raw !== "object" || raw === null || Array.isArray(raw)) return null;
  const source = raw as Record<string, unknown>;
  if (!Array.isArray(source.urls)) return null;
  const urls = source.urls.filter((url): url is string => typeof url === "string" && ICE_SCHEME.test(url));
  if (urls.length === 0) return null;
  const username = source.username;
  if (typeof username !== "string" || username === "") return { urls };
  const entry: IceServerEntry = { urls, username };
  if (typeof source.credential === "string") entry.credential = source.credential;
  return entry;
}

/**
 * A server's list as peer connections take it: only stun:, turn: and
 * turns: URLs, entries left without one dropped, the credential only
 * beside a user name. Used for the stored copy, the server's answer and a
 * meeting's list alike. Anything but a list shapes to an empty one.
 */
export function shapeIceServers(raw: unknown): IceServerEntry[] {
  if (!Array.isArray(raw)) return [];
  return raw.map(shapeEntry).filter((entry): entry is IceServerEntry => entry !== null);
}

/** Where the list is kept between runs. */
export interface SecretStore {
  get(key: string): Promise<unknown>;
  set(key: string, value: string): Promise<void>;
  remove(key: string): Promise<void>;
}

export const shellSecretStore: SecretStore = {
  get: (key) => invoke("secure_get", { key }),
  set: async (key, value) => {
    await invoke("secure_set", { key, value });
  },
  remove: async (key) => {
    await invoke("secure_delete", { key });
  },
};

export type IceServersLink = Pick<RealtimeClient, "rpc">;

export class IceServerList {
  private servers: IceServerEntry[] = [];

  constructor(private readonly store: SecretStore = shellSecretStore) {}

  /** The stored copy becomes the list when it holds a usable one; anything else is ignored. */
  async loadCached(): Promise<void> {
    let text: unknown;
    try {
      text = await this.store.get(ICE_SERVERS_KEY);
    } catch {
      // No stored list (or no secret store): the fallback serves until the first refresh.
      return;
    }
    if (typeof text !== "string") return;
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
    } catch {
      return;
    }
    const shaped = shapeIceServers(parsed);
    if (shaped.length > 0 && this.servers.length === 0) this.servers = shaped;
  }

  current(): IceServerEntry[] {
    const list = this.servers.length > 0 ? this.servers : DEFAULT_ICE_SERVERS;
    return list.map((entry) => ({ ...entry, urls: [...entry.urls] }));
  }

  async refresh(link: IceServersLink): Promise<void> {
    let answer: unknown;
    try {
      answer = await link.rpc("getIceServers", {});
    } catch (error) {
      console.warn("[ICE] 목록 갱신 실패 — 기존/폴백 사용:", error);
      return;
    }
    const raw = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>).ice_servers : null;
    const shaped = shapeIceServers(raw);
    if (shaped.length === 0) return;
    this.servers = shaped;
    try {
      await this.store.set(ICE_SERVERS_KEY, JSON.stringify(shaped));
    } catch (error) {
      // The list in use is fine; only the next run starts from an older copy.
      console.warn("[ICE] stored copy not written:", error);
    }
  }

  /**
   * Drops the list in use and the stored copy, for an account that no
   * longer exists: its TURN credentials must not outlive it. The fallback
   * serves from then on. Rejects when the stored copy could not be removed.
   */
  async forget(): Promise<void> {
    this.servers = [];
    await this.store.remove(ICE_SERVERS_KEY);
  }
}

export const iceServerList = new IceServerList();

let cacheLoad: Promise<void> | null = null;

/** Reads the stored copy once per page, however often it is asked. */
export function loadCachedIceServers(): Promise<void> {
  cacheLoad ??= iceServerList.loadCached();
  return cacheLoad;
}

export function currentIceServers(): IceServerEntry[] {
  return iceServerList.current();
}

export function refreshIceServers(link: IceServersLink): Promise<void> {
  return iceServerList.refresh(link);
}

/** Forgets the deleted account's list (see IceServerList.forget). */
export function forgetIceServers(): Promise<void> {
  return iceServerList.forget();
}
