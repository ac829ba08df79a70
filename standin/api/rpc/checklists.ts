// Ticking, completing and editing checklist messages. Every change is pushed
// as "message.updated" to each member of the channel.
import type { Uuid } from "../../records.ts";
import {
  editChecklist,
  isRefusal,
  readChecklist,
  setCompleted,
  tickItem,
  type ChecklistChange,
  type ChecklistRow,
} from "../../world/checklists.ts";
import { messageViewFor } from "../../world/views.ts";
import type { MessageRow } from "../../world/world.ts";
import { channelMemberIds, memberChannel, notFound, RpcFault } from "./core.ts";
import type { Params, RpcContext, RpcHandlers } from "./core.ts";

/** The checklist message, in a channel the user belongs to. */
function checklistMessage(ctx: RpcContext, params: Params): MessageRow {
  const message = ctx.world.messages.get(params.id("message_id"));
  if (message === undefined || message.hidden_for.has(ctx.userId)) throw notFound("message");
  memberChannel(ctx, message.channel_id);
  if (message.type !== "checklist") throw new RpcFault(400, "the message is no checklist", "invalid_params");
  return message;
}

/** Stores the changed checklist and pushes it, or answers the refusal. */
function store(ctx: RpcContext, message: MessageRow, change: (checklist: ChecklistRow) => ChecklistChange): void {
  const checklist = change(readChecklist(message.metadata, message.sender_id));
  if (isRefusal(checklist)) {
    const { code, message: text, reason } = checklist.refused;
    throw new RpcFault(code, text, reason);
  }
  message.metadata = { ...message.metadata, ...checklist };
  const channel = ctx.world.channels.get(message.channel_id);
  const memberIds: Uuid[] = channel === undefined ? [] : channelMemberIds(channel);
  for (const memberId of memberIds)
    ctx.push.toUsers([memberId], "message.updated", { message: messageViewFor(ctx.world, message, memberId) });
}

function itemList(params: Params): { id: string; text: string }[] {
  return params.list("items").map((item, index) => {
    const entry = typeof item === "object" && item !== null ? (item as Record<string, unknown>) : {};
    if (typeof entry.id !== "string" || typeof entry.text !== "string")
      throw new RpcFault(400, `items[${index}] must have a text id and text`, "invalid_params");
    return { id: entry.id, text: entry.text };
  });
}

function checkChecklistItem(ctx: RpcContext, params: Params): Record<string, never> {
  const message = checklistMessage(ctx, params);
  const itemId = params.text("item_id");
  const checked = params.bool("checked");
  store(ctx, message, (checklist) => tickItem(checklist, itemId, checked, ctx.userId, ctx.world.now()));
  return {};
}

function setChecklistCompleted(ctx: RpcContext, params: Params): Record<string, never> {
  const message = checklistMessage(ctx, params);
  const completed = params.bool("completed");
  store(ctx, message, (checklist) => setCompleted(checklist, completed, ctx.userId));
  return {};
}

function updateChecklist(ctx: RpcContext, params: Params): Record<string, never> {
  const message = checklistMessage(ctx, params);
  const edit = {
    title: params.text("title"),
    items: itemList(params),
    ...(params.has("anyone_can_edit") ? { anyoneCanEdit: params.bool("anyone_can_edit") } : {}),
  };
  store(ctx, message, (checklist) => editChecklist(checklist, edit, ctx.userId));
  return {};
}

export const checklistMethods: RpcHandlers = {
  checkChecklistItem,
  setChecklistCompleted,
  updateChecklist,
};
