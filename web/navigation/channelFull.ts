// What a "channel_full" refusal says: how many people the room holds and
// whether the cap is the workspace's.
import { isObject } from "../server/jsonRead";

export interface ChannelFullInfo {
  cap: number;
  workspace: boolean;
}

function readCap(value: unknown): number {
  const cap = typeof value === "string" && value.trim() !== "" ? Number(value) : value;
  return typeof cap === "number" && Number.isFinite(cap) && cap >= 0 ? cap : 0;
}

/**
 * The cap and its scope when `error` is a refusal for a full room (an
 * `RpcError` or any error carrying the same `reason` and `details`); null for
 * every other error. Details that are missing or malformed read as cap 0 of
 * the room itself.
 */
export function channelFullInfo(error: unknown): ChannelFullInfo | null {
  if (!isObject(error) || error.reason !== "channel_full") return null;
  const fields = isObject(error.details) ? error.details : {};
  return { cap: readCap(fields.cap), workspace: fields.scope === "workspace" };
}
