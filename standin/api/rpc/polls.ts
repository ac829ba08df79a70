// Poll methods. The poll lives in its message's metadata; every change is
// pushed to the channel's members as "message.updated". Only the sender
// closes, edits or moves the deadline; nobody votes on a closed poll or
// after its deadline, and the question and options are fixed once voted on.
import type { Uuid } from "../../records.ts";
import { messageViewFor } from "../../world/views.ts";
import type { ChannelRow, MessageRow } from "../../world/world.ts";
import { channelMemberIds, forbidden, memberChannel, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

const MIN_OPTIONS = 2;
const MAX_OPTIONS = 10;

interface PollState {
  question: string;
  options: string[];
  multiple: boolean;
  closed: boolean;
  votes: Record<Uuid, number[]>;
  closes_at?: string;
}

interface PollTarget {
  message: MessageRow;
  channel: ChannelRow;
  poll: PollState;
}

function invalid(message: string): RpcFault {
  return new RpcFault(400, message, "invalid_params");
}

function refused(message: string, reason: string): RpcFault {
  return new RpcFault(409, message, reason);
}

/** The poll message of `message_id`, in a channel the caller belongs to, with its metadata read. */
function pollOf(ctx: RpcContext, params: Params): PollTarget {
  const message = ctx.world.messages.get(params.id("message_id"));
  if (message === undefined || message.hidden_for.has(ctx.userId) || message.type !== "poll") throw notFound("poll");
  const channel = memberChannel(ctx, message.channel_id);
  const raw = message.metadata ?? {};
  const votes: Record<Uuid, number[]> = {};
  if (typeof raw.votes === "object" && raw.votes !== null)
    for (const [voter, chosen] of Object.entries(raw.votes as Record<string, unknown>))
      if (Array.isArray(chosen)) votes[voter] = chosen.filter((index): index is number => Number.isInteger(index));
  const poll: PollState = {
    question: typeof raw.question === "string" ? raw.question : "",
    options: Array.isArray(raw.options) ? raw.options.map(String) : [],
    multiple: raw.multiple === true,
    closed: raw.closed === true,
    votes,
  };
  if (typeof raw.closes_at === "string" && raw.closes_at !== "") poll.closes_at = raw.closes_at;
  return { message, channel, poll };
}

function requireSender(ctx: RpcContext, target: PollTarget, what: string): void {
  if (target.message.sender_id !== ctx.userId) throw forbidden(`only the poll's sender may ${what}`);
}

function pastDeadline(poll: PollState): boolean {
  return poll.closes_at !== undefined && Date.parse(poll.closes_at) <= Date.now();
}

function store(ctx: RpcContext, target: PollTarget, poll: PollState): Record<string, never> {
  const { message, channel } = target;
  message.metadata = { ...message.metadata, ...poll };
  if (poll.closes_at === undefined) delete message.metadata.closes_at;
  message.updated_at = ctx.world.now();
  for (const memberId of channelMemberIds(channel))
    ctx.push.toUsers([memberId], "message.updated", { message: messageViewFor(ctx.world, message, memberId) });
  return {};
}

function optionIndices(params: Params, poll: PollState): number[] {
  const given = params.list("option_indices");
  if (
    !given.every(
      (index) => Number.isInteger(index) && (index as number) >= 0 && (index as number) < poll.options.length,
    )
  )
    throw invalid("option_indices must be indices of the poll's options");
  const chosen = [...new Set(given as number[])];
  if (chosen.length === 0) throw invalid("choose at least one option");
  if (!poll.multiple && chosen.length !== 1) throw invalid("this poll takes one option");
  return chosen;
}

function votePoll(ctx: RpcContext, params: Params): Record<string, never> {
  const target = pollOf(ctx, params);
  const { poll } = target;
  if (poll.closed) throw refused("the poll is closed", "poll_closed");
  if (pastDeadline(poll)) throw refused("the poll's deadline has passed", "poll_closed");
  const chosen = optionIndices(params, poll);
  return store(ctx, target, { ...poll, votes: { ...poll.votes, [ctx.userId]: chosen } });
}

function closePoll(ctx: RpcContext, params: Params): Record<string, never> {
  const target = pollOf(ctx, params);
  requireSender(ctx, target, "close it");
  if (target.poll.closed) return {};
  return store(ctx, target, { ...target.poll, closed: true });
}

function updatePoll(ctx: RpcContext, params: Params): Record<string, never> {
  const target = pollOf(ctx, params);
  requireSender(ctx, target, "edit it");
  if (target.poll.closed) throw refused("the poll is closed", "poll_closed");
  if (Object.keys(target.poll.votes).length > 0) throw refused("the poll has votes", "poll_has_votes");
  const question = params.text("question").trim();
  if (question === "") throw invalid("question must not be empty");
  const options = params.list("options");
  if (!options.every((option) => typeof option === "string" && option.trim() !== ""))
    throw invalid("options must be texts that are not empty");
  if (options.length < MIN_OPTIONS || options.length > MAX_OPTIONS)
    throw invalid(`a poll has ${MIN_OPTIONS} to ${MAX_OPTIONS} options`);
  return store(ctx, target, {
    ...target.poll,
    question,
    options: (options as string[]).map((option) => option.trim()),
    multiple: params.bool("multiple"),
  });
}

function setPollDeadline(ctx: RpcContext, params: Params): Record<string, never> {
  const target = pollOf(ctx, params);
  requireSender(ctx, target, "set its deadline");
  if (target.poll.closed) throw refused("the poll is closed", "poll_closed");
  const closesAt = params.text("closes_at");
  const next: PollState = { ...target.poll };
  if (closesAt === "") delete next.closes_at;
  else {
    const ms = Date.parse(closesAt);
    if (!Number.isFinite(ms)) throw invalid("closes_at must be an ISO-8601 time or empty");
    next.closes_at = new Date(ms).toISOString();
  }
  return store(ctx, target, next);
}

export const pollMethods: RpcHandlers = { votePoll, closePoll, updatePoll, setPollDeadline };
