// The shape every RPC method handler shares: it reads its params through
// `Params`, acts on the world, sends the pushes its change causes and answers
// a result object, or throws an `RpcFault` that becomes the error answer.
import type { RpcErrorBody, RpcMethodName, RpcPushes, RpcPushType, RpcResult, Uuid } from "../../records.ts";
import type { ChannelRow, World } from "../../world/world.ts";

export class RpcFault extends Error {
  readonly code: number;
  readonly reason: string | undefined;
  readonly details: Record<string, unknown> | undefined;

  constructor(code: number, message: string, reason?: string, details?: Record<string, unknown>) {
    super(message);
    this.code = code;
    this.reason = reason;
    this.details = details;
  }

  body(): RpcErrorBody {
    const body: RpcErrorBody = { code: this.code, message: this.message };
    if (this.reason !== undefined) body.reason = this.reason;
    if (this.details !== undefined) body.details = this.details;
    return body;
  }
}

export interface Pusher {
  /** Sends a push to every open socket of each of the users. */
  toUsers<T extends RpcPushType>(userIds: Iterable<Uuid>, type: T, payload: RpcPushes[T]): void;
}

export interface RpcContext {
  world: World;
  /** The signed-in user of the socket. */
  userId: Uuid;
  /** The device id from the socket URL, when it had one. */
  deviceId: string | null;
  push: Pusher;
}

/** A method's handler answers what the shared catalogue says the client reads. */
export type RpcHandler<M extends RpcMethodName> = (ctx: RpcContext, params: Params) => RpcResult<M>;
export type RpcHandlers = { [M in RpcMethodName]?: RpcHandler<M> };
/**
 * A method whose answer waits on work outside the world, such as media
 * negotiation; the world may change meanwhile, so it checks again after
 * every wait.
 */
export type AsyncRpcHandler<M extends RpcMethodName> = (ctx: RpcContext, params: Params) => Promise<RpcResult<M>>;
export type AsyncRpcHandlers = { [M in RpcMethodName]?: AsyncRpcHandler<M> };

const UUID_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

function invalid(key: string, what: string): RpcFault {
  return new RpcFault(400, `${key} must be ${what}`, "invalid_params");
}

/** Typed reads of a method's params; a missing or mistyped required one answers 400. */
export class Params {
  readonly raw: Record<string, unknown>;

  constructor(raw: Record<string, unknown>) {
    this.raw = raw;
  }

  has(key: string): boolean {
    return this.raw[key] !== undefined;
  }

  text(key: string): string {
    const value = this.raw[key];
    if (typeof value !== "string") throw invalid(key, "a text");
    return value;
  }

  optionalText(key: string): string | undefined {
    const value = this.raw[key];
    if (value === undefined || value === null) return undefined;
    if (typeof value !== "string") throw invalid(key, "a text");
    return value;
  }

  id(key: string): Uuid {
    const value = this.text(key);
    if (!UUID_PATTERN.test(value)) throw invalid(key, "a UUID");
    return value.toLowerCase();
  }

  optionalId(key: string): Uuid | undefined {
    return this.has(key) && this.raw[key] !== null ? this.id(key) : undefined;
  }

  ids(key: string): Uuid[] {
    const value = this.raw[key];
    if (!Array.isArray(value) || !value.every((item) => typeof item === "string" && UUID_PATTERN.test(item))) {
      throw invalid(key, "a list of UUIDs");
    }
    return (value as string[]).map((item) => item.toLowerCase());
  }

  bool(key: string): boolean {
    const value = this.raw[key];
    if (typeof value !== "boolean") throw invalid(key, "true or false");
    return value;
  }

  number(key: string, fallback: number): number {
    const value = this.raw[key];
    if (value === undefined || value === null) return fallback;
    if (typeof value !== "number" || !Number.isFinite(value)) throw invalid(key, "a number");
    return value;
  }

  object(key: string): Record<string, unknown> {
    const value = this.raw[key];
    if (typeof value !== "object" || value === null || Array.isArray(value)) throw invalid(key, "an object");
    return value as Record<string, unknown>;
  }

  optionalObject(key: string): Record<string, unknown> | undefined {
    return this.has(key) && this.raw[key] !== null ? this.object(key) : undefined;
  }

  list(key: string): unknown[] {
    const value = this.raw[key];
    if (!Array.isArray(value)) throw invalid(key, "a list");
    return value;
  }
}

export function notFound(what: string): RpcFault {
  return new RpcFault(404, `${what} not found`, "not_found");
}

export function forbidden(message: string): RpcFault {
  return new RpcFault(403, message, "forbidden");
}

/** The channel, when the user is one of its members. */
export function memberChannel(ctx: RpcContext, channelId: Uuid): ChannelRow {
  const channel = ctx.world.channels.get(channelId);
  if (channel === undefined) throw notFound("channel");
  if (!channel.members.has(ctx.userId)) throw forbidden("not a member of this channel");
  return channel;
}

/** The user may manage the channel: its owner or one of its admins. */
export function requireChannelAdmin(ctx: RpcContext, channel: ChannelRow): void {
  if (channel.owner_id === ctx.userId) return;
  if (channel.members.get(ctx.userId)?.role !== "admin") throw forbidden("only the owner or an admin may do this");
}

export function channelMemberIds(channel: ChannelRow): Uuid[] {
  return [...channel.members.keys()];
}
