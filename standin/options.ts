// Where the stand-ins listen and the values they share with the program's
// local server profile. The ports and the storage signing key are read from
// the profile file that the build uses, so the program built with the local
// profile and the stand-ins can never disagree.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

export interface Ports {
  auth: number;
  api: number;
  storage: number;
  objects: number;
  /** The public web site (an origin other than storage, for link-preview pictures). */
  site: number;
  control: number;
}

export interface ReleaseInfo {
  version: string;
  min_version: string;
  update_message: string;
  update_url: string;
}

export interface StandinOptions {
  /** 0 = any free port (tests). */
  ports: Ports;
  /** HMAC-SHA-256 key of storage URLs. */
  storageSigningKey: string;
  /** The user that the browser sign-in signs in without asking; null = the sign-in is refused. */
  signInUserId: string | null;
  /** Lifetime of access tokens, seconds. */
  accessTokenTtl: number;
  /** Lifetime of refresh tokens, seconds. */
  refreshTokenTtl: number;
  /** Lifetime of device codes, seconds. */
  deviceCodeTtl: number;
  /** Polling interval announced for device codes, seconds; faster polls are answered "slow_down". */
  devicePollInterval: number;
  /** The answer of the desktop version check; `min_version` also gates the socket (close 4426). */
  release: ReleaseInfo;
  /** Direct uploads up to this size get a single PUT, larger ones a multipart upload. */
  multipartThreshold: number;
  /** Size of each part of a multipart upload (the last one takes the rest). */
  partSize: number;
  /** Lifetime of pre-signed upload URLs, seconds. */
  uploadUrlTtl: number;
  /** The public web site whose "/i/<code>" addresses are the invite links `createInviteLink` answers. */
  webUrl: string;
  /** Seeded on top of the usual state at start: this many more friends of Alice ("Friend <n>"). */
  extraFriends: number;
  /** Seeded on top of the usual state at start: this many group channels in the personal workspace ("Group <n>"). */
  extraChannels: number;
}

export interface LocalProfile {
  ports: Omit<Ports, "control">;
  storageSigningKey: string;
  /** The public web site (download page). */
  webUrl: string;
}

const PROFILE_FILE = fileURLToPath(new URL("../context/server_profiles.json", import.meta.url));
const PACKAGE_FILE = fileURLToPath(new URL("../package.json", import.meta.url));

/** The control API is the stand-ins' own; the program never talks to it. */
export const DEFAULT_CONTROL_PORT = 8090;

function portOf(url: string): number {
  const port = Number(new URL(url.replace("/**", "/")).port);
  if (!Number.isInteger(port) || port <= 0) throw new Error(`no port in the local profile's ${url}`);
  return port;
}

function textMember(source: Record<string, unknown>, key: string): string {
  const value = source[key];
  if (typeof value !== "string") throw new Error(`the local profile has no text "${key}"`);
  return value;
}

export function readLocalProfile(file = PROFILE_FILE): LocalProfile {
  const parsed = JSON.parse(readFileSync(file, "utf8")) as { profiles?: Record<string, Record<string, unknown>> };
  const local = parsed.profiles?.local;
  if (local === undefined) throw new Error(`${file} has no local profile`);
  return {
    ports: {
      api: portOf(textMember(local, "api_url")),
      auth: portOf(textMember(local, "auth_url")),
      storage: portOf(textMember(local, "storage_url")),
      objects: portOf(textMember(local, "object_storage_pattern")),
      site: portOf(textMember(local, "web_url")),
    },
    storageSigningKey: textMember(local, "storage_signing_key"),
    webUrl: textMember(local, "web_url"),
  };
}

/** The program's own version: the release the version check announces by default. */
function programVersion(): string {
  const parsed = JSON.parse(readFileSync(PACKAGE_FILE, "utf8")) as { version?: unknown };
  return typeof parsed.version === "string" ? parsed.version : "0.0.0";
}

/** The options of the local run: the profile's ports and key, the first seeded user signing in. */
export function localRunOptions(signInUserId: string): StandinOptions {
  const profile = readLocalProfile();
  return { ...defaultOptions(signInUserId, profile), ports: { ...profile.ports, control: DEFAULT_CONTROL_PORT } };
}

/** Options on free ports, for tests. */
export function defaultOptions(signInUserId: string, profile = readLocalProfile()): StandinOptions {
  return {
    ports: { auth: 0, api: 0, storage: 0, objects: 0, site: 0, control: 0 },
    storageSigningKey: profile.storageSigningKey,
    signInUserId,
    accessTokenTtl: 3600,
    refreshTokenTtl: 14 * 24 * 3600,
    deviceCodeTtl: 600,
    devicePollInterval: 5,
    release: {
      version: programVersion(),
      min_version: "0.0.0",
      update_message: "",
      update_url: `${profile.webUrl}/download`,
    },
    multipartThreshold: 8 * 1024 * 1024,
    partSize: 5 * 1024 * 1024,
    uploadUrlTtl: 3600,
    webUrl: profile.webUrl,
    extraFriends: 0,
    extraChannels: 0,
  };
}

/** The bulk seeding asked for on the command line: `--friends <n>` and `--channels <n>`. */
export function bulkSeedingFromArgs(args: readonly string[]): Pick<StandinOptions, "extraFriends" | "extraChannels"> {
  const count = (flag: string): number => {
    const index = args.indexOf(flag);
    if (index < 0) return 0;
    const value = Number(args[index + 1]);
    if (!Number.isInteger(value) || value < 0 || value > MAX_BULK)
      throw new Error(`${flag} needs a whole number from 0 to ${MAX_BULK}`);
    return value;
  };
  return { extraFriends: count("--friends"), extraChannels: count("--channels") };
}

/** The most friends or channels one bulk seeding adds. */
export const MAX_BULK = 100_000;
