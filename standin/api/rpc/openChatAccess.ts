// What every open-chat method checks first: the caller accepted the rules,
// the room or DM exists, the caller is one of its members, and for some
// methods that the caller owns it or that it is still open. Refusals carry
// the reason codes the client tells apart.
import type { RpcPushes, RpcPushType, Uuid } from "../../records.ts";
import { activeMemberOf, activeMembers, openChatOf, statusOf } from "../../world/openChat.ts";
import type { OpenChatState, RoomRow, SpaceMemberRow, SpaceRow } from "../../world/openChat.ts";
import { forbidden, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext } from "./core.ts";

export function refused(code: number, reason: string, message: string): RpcFault {
  return new RpcFault(code, message, reason);
}

export function invalid(message: string): RpcFault {
  return new RpcFault(400, message, "invalid_params");
}

/** The open-chat state, once the caller has accepted the rules: nothing else is offered before. */
export function agreedState(ctx: RpcContext): OpenChatState {
  const state = openChatOf(ctx.world);
  if (!statusOf(state, ctx.userId).agreed) throw forbidden("the open-chat rules have not been accepted");
  return state;
}

export function spaceOf(state: OpenChatState, params: Params): SpaceRow {
  const space = state.spaces.get(params.id("room_id"));
  if (space === undefined) throw notFound("room");
  return space;
}

export function memberOf(ctx: RpcContext, space: SpaceRow): SpaceMemberRow {
  const member = activeMemberOf(space, ctx.userId);
  if (member === undefined) throw forbidden("not a member of this room");
  return member;
}

export interface Membership {
  state: OpenChatState;
  space: SpaceRow;
  me: SpaceMemberRow;
}

/** The room or DM of `room_id` and the caller's profile in it. */
export function membership(ctx: RpcContext, params: Params): Membership {
  const state = agreedState(ctx);
  const space = spaceOf(state, params);
  return { state, space, me: memberOf(ctx, space) };
}

export function requireRoom(space: SpaceRow): RoomRow {
  if (space.kind !== "room") throw invalid("this is a DM, not a room");
  return space;
}

export function requireOwner(member: SpaceMemberRow): void {
  if (member.role !== "owner") throw forbidden("only the room's owner may do this");
}

export function requireOpen(space: SpaceRow): void {
  if (space.closed) throw refused(409, "open_chat_closed", "this room is closed");
}

/** An active member of the space other than the caller, by member id. */
export function otherMember(space: SpaceRow, me: SpaceMemberRow, memberId: Uuid): SpaceMemberRow {
  const member = space.members.get(memberId);
  if (member === undefined || !member.active) throw refused(404, "open_chat_target_missing", "no such member here");
  if (member.member_id === me.member_id) throw invalid("that is you");
  return member;
}

/** One push per active member, each with the payload as that member sees it. */
export function pushToMembers<T extends RpcPushType>(
  ctx: RpcContext,
  space: SpaceRow,
  type: T,
  payloadFor: (member: SpaceMemberRow) => RpcPushes[T],
  except?: SpaceMemberRow,
): void {
  for (const member of activeMembers(space)) {
    if (member.member_id === except?.member_id) continue;
    ctx.push.toUsers([member.account_id], type, payloadFor(member));
  }
}

export function countedText(params: Params, key: string, limit: number, required: boolean): string {
  const text = params.text(key).trim();
  if (required && text === "") throw invalid(`${key} must not be empty`);
  if ([...text].length > limit) throw invalid(`${key} is longer than ${limit} characters`);
  return text;
}
