// The server's half of one-to-one call signalling. Clients send six
// fire-and-forget frames; each is checked against the call it names and
// passed on to the other party as the push they expect. The caller's device
// and, once answered, the callee's answering device are the call's two ends;
// until then every socket of the callee rings. Ends are devices rather than
// sockets, so that a socket that reconnects mid-call still reaches the other
// side. A call that ends (or is refused) goes into the personal workspace's
// call history.
import type { CallLog as ServerLog } from "../lib/log.ts";
import type { IsoTime, RpcPushes, RpcPushType, Uuid } from "../records.ts";
import { PERSONAL_TENANT_ID } from "../records.ts";
import type { World } from "../world/world.ts";
import type { Session } from "./socket.ts";

/** How the relay reaches sockets; the socket hub provides it. */
export interface SignalLink {
  /** The user's open sockets. */
  socketsOf(userId: Uuid): Session[];
  /** Sends the push to each of the sockets; answers how many were open. */
  deliver<T extends RpcPushType>(sessions: Iterable<Session>, type: T, payload: RpcPushes[T]): number;
}

/** A user on one device (null: sockets that named no device). */
interface End {
  userId: Uuid;
  deviceId: string | null;
}

function endOf(session: Session): End {
  return { userId: session.userId, deviceId: session.deviceId };
}

function isAt(session: Session, end: End): boolean {
  return session.userId === end.userId && session.deviceId === end.deviceId;
}

interface LiveCall {
  id: Uuid;
  callerId: Uuid;
  calleeId: Uuid;
  callType: "audio" | "video";
  /** The device that sent the offer: only it hears back. */
  caller: End;
  /** The device that answered; null while ringing. */
  callee: End | null;
  answeredAt: IsoTime | null;
}

const UUID_PATTERN = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** A frame that cannot be relayed; its text goes into the log. */
class Dropped extends Error {}

/** Typed reads of a frame's payload; anything missing or mistyped drops the frame. */
class Payload {
  private readonly raw: Record<string, unknown>;

  constructor(raw: unknown) {
    if (typeof raw !== "object" || raw === null || Array.isArray(raw)) throw new Dropped("payload is not an object");
    this.raw = raw as Record<string, unknown>;
  }

  text(key: string): string {
    const value = this.raw[key];
    if (typeof value !== "string" || value === "") throw new Dropped(`${key} is not a text`);
    return value;
  }

  optionalText(key: string): string | undefined {
    const value = this.raw[key];
    return typeof value === "string" ? value : undefined;
  }

  id(key: string): Uuid {
    const value = this.text(key);
    if (!UUID_PATTERN.test(value)) throw new Dropped(`${key} is not a UUID`);
    return value.toLowerCase();
  }

  bool(key: string): boolean {
    const value = this.raw[key];
    if (typeof value !== "boolean") throw new Dropped(`${key} is not true or false`);
    return value;
  }
}

export class CallRelay {
  private readonly calls = new Map<Uuid, LiveCall>();
  private readonly world: World;
  private readonly log: ServerLog;
  private readonly link: SignalLink;

  constructor(world: World, log: ServerLog, link: SignalLink) {
    this.world = world;
    this.log = log;
    this.link = link;
  }

  /** One client frame whose type begins with "call."; anything unusable is logged and dropped. */
  onFrame(session: Session, type: string, payload: unknown): void {
    const callId = typeof payload === "object" && payload !== null ? (payload as { call_id?: unknown }).call_id : null;
    const detail = { user_id: session.userId, ...(typeof callId === "string" ? { call_id: callId } : {}) };
    try {
      this.route(session, type, new Payload(payload));
      this.log.add({ server: "ws", kind: "frame", name: type, detail });
    } catch (error) {
      // A fault of ours must not take the socket down with it, but it must be seen.
      if (!(error instanceof Dropped)) console.error(`[relay] ${type} failed`, error);
      const cause = error instanceof Error ? error.message : String(error);
      this.log.add({ server: "ws", kind: "frame", name: type, detail: { ...detail, dropped: cause } });
    }
  }

  private route(session: Session, type: string, payload: Payload): void {
    switch (type) {
      case "call.offer":
        return this.offer(session, payload);
      case "call.answer":
        return this.answer(session, payload);
      case "call.ice":
        return this.ice(session, payload);
      case "call.video":
        return this.video(session, payload);
      case "call.reject":
        return this.reject(session, payload);
      case "call.end":
        return this.end(session, payload);
      default:
        throw new Dropped("unknown frame type");
    }
  }

  private offer(session: Session, payload: Payload): void {
    const calleeId = payload.id("target_user_id");
    const callId = payload.id("call_id");
    const sdp = payload.text("sdp");
    if (calleeId === session.userId) throw new Dropped("a call to oneself");
    const callee = this.world.users.get(calleeId);
    if (callee === undefined) throw new Dropped("unknown callee");
    if (this.calls.has(callId)) throw new Dropped("call id in use");
    const call: LiveCall = {
      id: callId,
      callerId: session.userId,
      calleeId,
      // As the callee reads it: anything but "video" is a voice call.
      callType: payload.optionalText("call_type") === "video" ? "video" : "audio",
      caller: endOf(session),
      callee: null,
      answeredAt: null,
    };
    this.calls.set(callId, call);
    const caller = this.world.users.get(session.userId);
    const rang = this.link.deliver(this.link.socketsOf(calleeId), "call.incoming", {
      call_id: callId,
      caller_user_id: session.userId,
      caller_nickname: caller?.nickname ?? "",
      caller_avatar_url: caller?.avatar_url ?? "",
      call_type: call.callType,
      sdp,
    });
    // Nobody to ring: the caller's own timeout ends the call.
    if (rang > 0) this.link.deliver(this.socketsAt(call.caller), "call.ringing", { call_id: callId });
  }

  private answer(session: Session, payload: Payload): void {
    const call = this.callOf(session, payload, "caller_user_id");
    if (session.userId !== call.calleeId) throw new Dropped("only the callee answers");
    if (call.callee !== null) throw new Dropped("already answered");
    const sdp = payload.text("sdp");
    call.callee = endOf(session);
    call.answeredAt = this.world.now();
    this.link.deliver(this.socketsAt(call.caller), "call.answered", { call_id: call.id, sdp });
    this.cancelOtherDevices(call, session, "answered_on_other_device");
  }

  private ice(session: Session, payload: Payload): void {
    const call = this.callOf(session, payload, "target_user_id");
    this.link.deliver(this.otherEnd(call, session), "call.ice", {
      call_id: call.id,
      candidate: payload.text("candidate"),
    });
  }

  private video(session: Session, payload: Payload): void {
    const call = this.callOf(session, payload, "target_user_id");
    this.link.deliver(this.otherEnd(call, session), "call.video", {
      call_id: call.id,
      enabled: payload.bool("enabled"),
    });
  }

  private reject(session: Session, payload: Payload): void {
    const call = this.callOf(session, payload, "caller_user_id");
    if (session.userId !== call.calleeId) throw new Dropped("only the callee rejects");
    const reason = payload.text("reason");
    this.finish(call);
    this.link.deliver(this.socketsAt(call.caller), "call.rejected", { call_id: call.id, reason });
    this.cancelOtherDevices(call, session, "rejected_on_other_device");
  }

  private end(session: Session, payload: Payload): void {
    const call = this.callOf(session, payload, "target_user_id");
    const others = this.otherEnd(call, session);
    this.finish(call);
    this.link.deliver(others, "call.ended", { call_id: call.id });
  }

  /**
   * The live call the frame names, when the sender is one of its two ends
   * and the frame's other party is the other one.
   */
  private callOf(session: Session, payload: Payload, partyKey: string): LiveCall {
    const call = this.calls.get(payload.id("call_id"));
    if (call === undefined) throw new Dropped("no such call");
    const party = payload.id(partyKey);
    const isCaller = isAt(session, call.caller);
    const isCallee = session.userId === call.calleeId && (call.callee === null || isAt(session, call.callee));
    if (!isCaller && !isCallee) throw new Dropped("not a party to this call");
    if (party !== (isCaller ? call.calleeId : call.callerId)) throw new Dropped(`${partyKey} is not the other party`);
    return call;
  }

  private socketsAt(end: End): Session[] {
    return this.link.socketsOf(end.userId).filter((session) => isAt(session, end));
  }

  /** The sockets that hear what one end says: the caller's, or the callee's (all of them while ringing). */
  private otherEnd(call: LiveCall, session: Session): Session[] {
    if (!isAt(session, call.caller)) return this.socketsAt(call.caller);
    return call.callee !== null ? this.socketsAt(call.callee) : this.link.socketsOf(call.calleeId);
  }

  private cancelOtherDevices(call: LiveCall, session: Session, reason: string): void {
    const others = this.link.socketsOf(call.calleeId).filter((other) => !isAt(other, endOf(session)));
    this.link.deliver(others, "call.cancelled", { call_id: call.id, reason });
  }

  private finish(call: LiveCall): void {
    this.calls.delete(call.id);
    const endedAt = this.world.now();
    this.world.callLogs.add({
      tenant_id: PERSONAL_TENANT_ID,
      caller_id: call.callerId,
      callee_id: call.calleeId,
      call_type: call.callType,
      connected_at: call.answeredAt,
      duration_seconds:
        call.answeredAt === null
          ? 0
          : Math.max(0, Math.round((Date.parse(endedAt) - Date.parse(call.answeredAt)) / 1000)),
      ended_at: endedAt,
    });
  }
}
