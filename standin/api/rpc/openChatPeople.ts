// Open-chat methods between people: DM requests made from a room, the
// relation two members have, answering a request (accepting opens the DM),
// refusing requests altogether, reports with their pre-check, and blocks.
// Two people are told apart by account behind the scenes (a DM or a request
// is between two accounts, whatever rooms they meet in), but every answer
// names them by member profile only.
import { randomUUID } from "node:crypto";
import type { OpenChatBlock, OpenChatDM, OpenChatRelation, OpenChatRequest, Uuid, Wire } from "../../records.ts";
import {
  addMember,
  blockedIn,
  blocksAccount,
  OPEN_CHAT_LIMITS,
  OPEN_CHAT_REPORT_REASONS,
  openDmOf,
  statusOf,
  today,
} from "../../world/openChat.ts";
import type {
  DmRequestRow,
  DmRow,
  OpenChatReportRow,
  OpenChatState,
  SpaceMemberRow,
  SpaceRow,
} from "../../world/openChat.ts";
import { dmView, requestView } from "../../world/openChatViews.ts";
import { forbidden, notFound } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";
import {
  agreedState,
  invalid,
  membership,
  otherMember,
  refused,
  requireOpen,
  requireRoom,
  spaceOf,
} from "./openChatAccess.ts";

function pendingBetween(state: OpenChatState, from: Uuid, to: Uuid): DmRequestRow | undefined {
  return state.requests.find(
    (request) => request.state === "pending" && request.from_account === from && request.to_account === to,
  );
}

/** A member of the space (present or gone) by member id, not the caller. */
function someoneIn(space: SpaceRow, me: SpaceMemberRow, memberId: Uuid): SpaceMemberRow {
  const member = space.members.get(memberId);
  if (member === undefined) throw refused(404, "open_chat_target_missing", "no such member here");
  if (member.account_id === me.account_id) throw invalid("that is you");
  return member;
}

function request(ctx: RpcContext, params: Params): Record<string, never> {
  const { state, space, me } = membership(ctx, params);
  const room = requireRoom(space);
  requireOpen(room);
  const target = otherMember(room, me, params.id("member_id"));
  if (openDmOf(state, me.account_id, target.account_id) !== undefined)
    throw refused(409, "open_chat_dm_exists", "you already have a DM with them");
  if (pendingBetween(state, me.account_id, target.account_id) !== undefined)
    throw refused(409, "open_chat_request_sent", "you already sent a DM request");
  if (pendingBetween(state, target.account_id, me.account_id) !== undefined)
    throw refused(409, "open_chat_request_incoming", "they already sent you a DM request");
  // Someone who blocked the caller looks exactly like someone who takes no requests: the block stays unknown.
  if (statusOf(state, target.account_id).requests_off || blocksAccount(state, target.account_id, me.account_id))
    throw refused(403, "open_chat_requests_off", "this person isn't accepting DM requests");
  const now = ctx.world.now();
  const sentToday = state.requests.filter((row) => row.from_account === me.account_id && today(row.created_at, now));
  if (sentToday.length >= state.requestsPerDay)
    throw refused(429, "open_chat_request_limit", "today's DM request limit is reached");
  const row: DmRequestRow = {
    id: randomUUID(),
    room_id: room.id,
    from_member_id: me.member_id,
    to_member_id: target.member_id,
    from_account: me.account_id,
    to_account: target.account_id,
    state: "pending",
    created_at: now,
  };
  state.requests.push(row);
  ctx.push.toUsers([target.account_id], "open_chat.request_new", {});
  ctx.push.toUsers([target.account_id], "open_chat.banner", {
    kind: "request",
    request_id: row.id,
    room_id: room.id,
    sender_name: me.nickname,
    room_name: room.name,
    is_dm: false,
  });
  return {};
}

function relation(ctx: RpcContext, params: Params): Wire<OpenChatRelation> {
  const { state, space, me } = membership(ctx, params);
  const other = someoneIn(space, me, params.id("member_id"));
  const dm = openDmOf(state, me.account_id, other.account_id);
  if (dm !== undefined) return { state: "dm", dm_id: dm.id, request_id: "" };
  if (pendingBetween(state, me.account_id, other.account_id) !== undefined)
    return { state: "sent", dm_id: "", request_id: "" };
  const incoming = pendingBetween(state, other.account_id, me.account_id);
  if (incoming !== undefined) return { state: "incoming", dm_id: "", request_id: incoming.id };
  return { state: "none", dm_id: "", request_id: "" };
}

function openDm(state: OpenChatState, row: DmRequestRow, now: string): { dm: DmRow; mine: SpaceMemberRow } {
  const origin = state.spaces.get(row.room_id);
  const dm: DmRow = {
    kind: "dm",
    id: randomUUID(),
    origin_room_id: row.room_id,
    origin_name: origin?.kind === "room" ? origin.name : "",
    created_at: now,
    closed: false,
    members: new Map(),
    messages: [],
  };
  // Each comes in under the profile the other met them by.
  const profile = (memberId: Uuid, accountId: Uuid) => {
    const met = origin?.members.get(memberId);
    return addMember(dm, {
      account_id: accountId,
      nickname: met?.nickname ?? "",
      avatar_path: met?.avatar_path ?? null,
    });
  };
  profile(row.from_member_id, row.from_account);
  const mine = profile(row.to_member_id, row.to_account);
  state.spaces.set(dm.id, dm);
  return { dm, mine };
}

function respond(ctx: RpcContext, params: Params): Wire<{ dm: OpenChatDM }> {
  const state = agreedState(ctx);
  const id = params.id("request_id");
  const accept = params.bool("accept");
  // Someone else's request reads as unknown: its existence is not the caller's business.
  const row = state.requests.find((candidate) => candidate.id === id && candidate.to_account === ctx.userId);
  if (row === undefined || row.state !== "pending") throw notFound("request");
  if (!accept) {
    row.state = "declined";
    return {};
  }
  if (openDmOf(state, row.from_account, row.to_account) !== undefined)
    throw refused(409, "open_chat_dm_exists", "you already have a DM with them");
  const { dm, mine } = openDm(state, row, ctx.world.now());
  row.state = "accepted";
  row.dm_id = dm.id;
  ctx.push.toUsers([row.from_account, row.to_account], "open_chat.request_accepted", {});
  return { dm: dmView(dm, mine) };
}

function inbox(ctx: RpcContext): { requests: OpenChatRequest[]; sent: OpenChatRequest[] } {
  const state = agreedState(ctx);
  const pending = state.requests.filter((row) => row.state === "pending").reverse();
  return {
    requests: pending.filter((row) => row.to_account === ctx.userId).map((row) => requestView(state, row, "from")),
    sent: pending.filter((row) => row.from_account === ctx.userId).map((row) => requestView(state, row, "to")),
  };
}

interface ReportTargets {
  room_id?: Uuid;
  member_id?: Uuid;
  message_id?: Uuid;
  request_id?: Uuid;
}

/** The targets, each checked: a room the caller is or was in, someone and something of that room, a request of theirs. */
function reportTargets(ctx: RpcContext, state: OpenChatState, params: Params): ReportTargets {
  const targets: ReportTargets = {};
  const roomId = params.optionalId("room_id");
  const memberId = params.optionalId("member_id");
  const messageId = params.optionalId("message_id");
  const requestId = params.optionalId("request_id");
  if (roomId !== undefined) {
    const space = spaceOf(state, params);
    const mine = [...space.members.values()].find((member) => member.account_id === ctx.userId);
    if (mine === undefined) throw forbidden("not a member of this room");
    targets.room_id = space.id;
    if (memberId !== undefined) targets.member_id = someoneIn(space, mine, memberId).member_id;
    if (messageId !== undefined) {
      const message = state.messages.get(messageId);
      if (message?.space_id !== space.id) throw notFound("message");
      targets.message_id = message.id;
    }
  } else if (memberId !== undefined || messageId !== undefined) {
    throw invalid("a member or a message is reported with its room_id");
  }
  if (requestId !== undefined) {
    const row = state.requests.find(
      (candidate) =>
        candidate.id === requestId && (candidate.to_account === ctx.userId || candidate.from_account === ctx.userId),
    );
    if (row === undefined) throw notFound("request");
    targets.request_id = row.id;
  }
  if (Object.keys(targets).length === 0) throw invalid("a report needs a room, a member, a message or a request");
  return targets;
}

/** What a report is about, by its most particular target: a second report of it is a repeat. */
function targetKey(targets: ReportTargets): string {
  if (targets.message_id !== undefined) return `message ${targets.message_id}`;
  if (targets.request_id !== undefined) return `request ${targets.request_id}`;
  if (targets.member_id !== undefined) return `member ${targets.room_id ?? ""} ${targets.member_id}`;
  return `room ${targets.room_id ?? ""}`;
}

function report(ctx: RpcContext, params: Params): { already: boolean } {
  const state = agreedState(ctx);
  const targets = reportTargets(ctx, state, params);
  const key = targetKey(targets);
  const already = state.reports.some((row) => row.reporter === ctx.userId && targetKey(row) === key);
  if (params.has("check") && params.bool("check")) return { already };
  const reason = params.text("reason");
  if (!OPEN_CHAT_REPORT_REASONS.includes(reason)) throw invalid("reason must be one of the report reasons");
  const detail = (params.optionalText("detail") ?? "").trim();
  if ([...detail].length > OPEN_CHAT_LIMITS.reportDetail)
    throw invalid(`detail is longer than ${OPEN_CHAT_LIMITS.reportDetail} characters`);
  if (already) return { already: true };
  const now = ctx.world.now();
  const madeToday = state.reports.filter((row) => row.reporter === ctx.userId && today(row.at, now));
  if (madeToday.length >= state.reportsPerDay)
    throw refused(429, "open_chat_report_limit", "today's report limit is reached");
  const row: OpenChatReportRow = { reporter: ctx.userId, ...targets, reason, detail, at: now };
  state.reports.push(row);
  return { already: false };
}

function block(ctx: RpcContext, params: Params): { blocked_member_ids: Uuid[] } {
  const { state, space, me } = membership(ctx, params);
  const target = someoneIn(space, me, params.id("member_id"));
  if (!blockedIn(state, ctx.userId, space.id).includes(target.member_id))
    state.blocks.push({
      id: randomUUID(),
      blocker: ctx.userId,
      space_id: space.id,
      member_id: target.member_id,
      at: ctx.world.now(),
    });
  return { blocked_member_ids: blockedIn(state, ctx.userId, space.id) };
}

function blockList(ctx: RpcContext): { blocks: OpenChatBlock[] } {
  const state = agreedState(ctx);
  const blocks = state.blocks
    .filter((row) => row.blocker === ctx.userId)
    .reverse()
    .map((row) => {
      const space = state.spaces.get(row.space_id);
      return {
        id: row.id,
        nickname: space?.members.get(row.member_id)?.nickname ?? "",
        room_name: space === undefined ? "" : space.kind === "room" ? space.name : space.origin_name,
      };
    });
  return { blocks };
}

function unblock(ctx: RpcContext, params: Params): Record<string, never> {
  const state = agreedState(ctx);
  const id = params.id("block_id");
  const index = state.blocks.findIndex((row) => row.id === id && row.blocker === ctx.userId);
  if (index < 0) throw notFound("block");
  state.blocks.splice(index, 1);
  return {};
}

export const openChatPeopleMethods: RpcHandlers = {
  openChatInbox: inbox,
  openChatRequest: request,
  openChatRelation: relation,
  openChatRespondRequest: respond,
  openChatSetRequestsOff: (ctx, params) => {
    statusOf(agreedState(ctx), ctx.userId).requests_off = params.bool("off");
    return {};
  },
  openChatReport: report,
  openChatBlock: block,
  openChatBlockList: blockList,
  openChatUnblock: unblock,
};
