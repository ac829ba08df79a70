// Which servers this build talks to. The endpoint sets live in the build's
// profile file (context/server_profiles.json); the one in use is fixed when
// the program is configured, so a build only ever reaches its own servers.
import profileFile from "../../context/server_profiles.json";
import { isInsideShell } from "../shell/core";

/** True when the page runs inside the desktop shell. */
export const insideShell: boolean = isInsideShell();

export type ProfileName = "local" | "vpn" | "dev" | "production";

export interface ServerProfile {
  /** REST base without a trailing "/"; "" in a plain browser, so REST paths stay on the page's origin. */
  apiUrl: string;
  /** The API server's real-time socket, path "/ws". */
  wsUrl: string;
  /** The auth server's base, ending with "/". */
  authUrl: string;
  /** A public client: there is no client secret. */
  oauthClientId: string;
  /** The storage server's origin, without a trailing "/". */
  storageUrl: string;
}

export const OAUTH_CLIENT_ID = "halvoren-desktop";

type ProfileEntry = Readonly<Record<string, unknown>>;

function entryOf(name: ProfileName): ProfileEntry {
  const profiles: Readonly<Record<string, ProfileEntry>> = profileFile.profiles;
  const entry = profiles[name];
  if (entry === undefined) throw new Error(`no server profile "${name}"`);
  const alias = entry.same_as;
  return typeof alias === "string" ? entryOf(alias as ProfileName) : entry;
}

function text(entry: ProfileEntry, field: string): string {
  const value = entry[field];
  return typeof value === "string" ? value : "";
}

/** The endpoint set `name`, as the page uses it here (inside the shell or not). */
export function profileFor(name: ProfileName, inShell: boolean = insideShell): ServerProfile {
  const entry = entryOf(name);
  return {
    apiUrl: inShell ? text(entry, "api_url").replace(/\/+$/, "") : "",
    wsUrl: text(entry, "ws_url"),
    authUrl: text(entry, "auth_url"),
    oauthClientId: OAUTH_CLIENT_ID,
    storageUrl: text(entry, "storage_url").replace(/\/+$/, ""),
  };
}

export const SERVER_PROFILES: Readonly<Record<ProfileName, ServerProfile>> = {
  local: profileFor("local"),
  vpn: profileFor("vpn"),
  dev: profileFor("dev"),
  production: profileFor("production"),
};

export const ACTIVE_PROFILE: ProfileName = __HALVOREN_PROFILE__;

export const serverConfig: ServerProfile = SERVER_PROFILES[ACTIVE_PROFILE];

/** The public web site's origin (invite, device-login and meeting links), without a trailing "/". */
export function webSiteUrl(name: ProfileName = ACTIVE_PROFILE): string {
  return text(entryOf(name), "web_url").replace(/\/+$/, "");
}

/**
 * The storage server's URL-signing key: a build setting. The local profile
 * carries its test key in the profile file; the others get theirs from the
 * build environment and never from the repository.
 */
export function storageSigningKey(name: ProfileName = ACTIVE_PROFILE): string {
  const fromFile = text(entryOf(name), "storage_signing_key");
  if (fromFile !== "") return fromFile;
  const fromBuild: unknown = import.meta.env.VITE_HALVOREN_STORAGE_SIGNING_KEY;
  return typeof fromBuild === "string" ? fromBuild : "";
}

/**
 * The profile whose API server answers the update check. Releases are
 * announced by the production API server, whatever servers a build talks to
 * otherwise; only the local profile asks its own API stand-in, so the
 * update flow can be tried against it.
 */
export function versionCheckProfile(name: ProfileName = ACTIVE_PROFILE): ProfileName {
  return name === "local" ? "local" : "production";
}

/** The update check's address: "/api/v1/version/desktop" on the API server of `versionCheckProfile`. */
export function versionCheckUrl(name: ProfileName = ACTIVE_PROFILE, inShell: boolean = insideShell): string {
  return `${profileFor(versionCheckProfile(name), inShell).apiUrl}/api/v1/version/desktop`;
}
