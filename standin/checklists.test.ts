/**
 * The checklist methods: who may tick, complete and edit, what an edit keeps
 * and drops, and the "message.updated" push every member gets.
 */
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { SEED, startStandins } from "./index.ts";
import type { Standins } from "./index.ts";
import { connectAs } from "./testing/session.ts";
import type { TestSocket } from "./testing/socketClient.ts";

const { alice, bob, carol } = SEED.users;
const channelId = SEED.channels.teamGeneral;
let standins: Standins;
let bobSocket: TestSocket;

interface Checklist {
  title: string;
  items: { id: string; text: string }[];
  checks: Record<string, { user_id: string; at: string }>;
  completed: boolean;
  created_by: string;
  anyone_can_edit: boolean;
}

/** The answer of a call as that user: `result` or `error`, the other one undefined. */
function call(userId: string, method: string, params: Record<string, unknown>): { result?: unknown; error?: unknown } {
  return standins.control.rpcAs(userId, method, params);
}

function checklistOf(messageId: string): Checklist {
  return standins.world.messages.get(messageId)?.metadata as unknown as Checklist;
}

/** A new checklist of Alice's with items a, b, c; `anyone` lets others edit. */
function createChecklist(anyone = false): { id: string; items: string[] } {
  const answer = call(alice, "sendMessage", {
    channel_id: channelId,
    type: "checklist",
    content: "Trip",
    metadata: { title: "Trip", items: ["a", "b", "c"], ...(anyone ? { anyone_can_edit: true } : {}) },
  });
  const message = answer.result as { id: string; metadata: Checklist };
  return { id: message.id, items: message.metadata.items.map((item) => item.id) };
}

beforeAll(async () => {
  standins = await startStandins();
  bobSocket = await connectAs(standins, bob);
  // Answered once the server has taken the socket in, so it gets the pushes.
  await bobSocket.request("getMe");
});
afterAll(async () => {
  bobSocket.close();
  await standins.stop();
});
beforeEach(() => {
  bobSocket.pushes.length = 0;
});

describe("checklist methods", () => {
  it("gives the created items ids and names the creator", () => {
    const { id, items } = createChecklist();
    expect(new Set(items).size).toBe(3);
    expect(checklistOf(id)).toMatchObject({ created_by: alice, completed: false, anyone_can_edit: false, checks: {} });
  });

  it("ticks for any member and pushes the update to every member", async () => {
    const { id, items } = createChecklist();
    expect(
      call(carol, "checkChecklistItem", { message_id: id, item_id: items[1], checked: true }).error,
    ).toBeUndefined();
    const push = await bobSocket.push("message.updated");
    expect(push.payload).toMatchObject({ message: { id, metadata: { checks: { [items[1]]: { user_id: carol } } } } });
    call(bob, "checkChecklistItem", { message_id: id, item_id: items[1], checked: false });
    expect(checklistOf(id).checks).toEqual({});
  });

  it.each([
    ["a member completes", carol, "setChecklistCompleted", { completed: true }, 403],
    ["a tick of an unknown item", carol, "checkChecklistItem", { item_id: "nope", checked: true }, 404],
    ["a member edits without leave", bob, "updateChecklist", { title: "T", items: [{ id: "", text: "x" }] }, 403],
    ["an edit without items", alice, "updateChecklist", { title: "T", items: [] }, 400],
    ["an edit with a blank title", alice, "updateChecklist", { title: " ", items: [{ id: "", text: "x" }] }, 400],
    [
      "an item of 101 characters",
      alice,
      "updateChecklist",
      { title: "T", items: [{ id: "", text: "x".repeat(101) }] },
      400,
    ],
  ])("refuses %s", (_name, userId, method, params, code) => {
    const { id } = createChecklist();
    const before = JSON.stringify(checklistOf(id));
    expect(call(userId, method, { message_id: id, ...params }).error).toMatchObject({ code });
    expect(JSON.stringify(checklistOf(id))).toBe(before);
  });

  it("refuses checklist calls on a message of another type", () => {
    const text = call(alice, "sendMessage", { channel_id: channelId, type: "text", content: "hi" }).result as {
      id: string;
    };
    expect(call(alice, "setChecklistCompleted", { message_id: text.id, completed: true }).error).toMatchObject({
      code: 400,
    });
  });

  it("refuses ticks while completed, and lets only the creator reopen", () => {
    const { id, items } = createChecklist();
    call(alice, "setChecklistCompleted", { message_id: id, completed: true });
    expect(call(bob, "checkChecklistItem", { message_id: id, item_id: items[0], checked: true }).error).toMatchObject({
      code: 409,
    });
    expect(call(bob, "setChecklistCompleted", { message_id: id, completed: false }).error).toMatchObject({ code: 403 });
    call(alice, "setChecklistCompleted", { message_id: id, completed: false });
    expect(call(bob, "checkChecklistItem", { message_id: id, item_id: items[0], checked: true }).error).toBeUndefined();
  });

  it("lets anyone edit an open checklist when allowed, but not change who may, nor edit it completed", () => {
    const { id, items } = createChecklist(true);
    const edit = { message_id: id, title: "Trip!", items: [{ id: items[0], text: "a2" }] };
    expect(call(bob, "updateChecklist", { ...edit, anyone_can_edit: false }).error).toMatchObject({ code: 403 });
    expect(call(bob, "updateChecklist", edit).error).toBeUndefined();
    call(alice, "setChecklistCompleted", { message_id: id, completed: true });
    expect(call(bob, "updateChecklist", edit).error).toMatchObject({ code: 409 });
    expect(call(alice, "updateChecklist", { ...edit, anyone_can_edit: false }).error).toBeUndefined();
    expect(checklistOf(id)).toMatchObject({ title: "Trip!", anyone_can_edit: false, completed: true });
  });

  it("keeps the ids and ticks of kept items, gives new ones ids and drops the ticks of removed ones", () => {
    const { id, items } = createChecklist();
    for (const itemId of items) call(bob, "checkChecklistItem", { message_id: id, item_id: itemId, checked: true });
    call(alice, "updateChecklist", {
      message_id: id,
      title: "Trip",
      items: [
        { id: items[2], text: "c" },
        { id: "", text: " new " },
        { id: items[2], text: "c again" },
        { id: items[0], text: "a renamed" },
      ],
    });
    const checklist = checklistOf(id);
    expect(checklist.items.map((item) => item.text)).toEqual(["c", "new", "c again", "a renamed"]);
    expect(checklist.items[0].id).toBe(items[2]);
    expect(checklist.items[3].id).toBe(items[0]);
    expect(new Set(checklist.items.map((item) => item.id)).size).toBe(4);
    expect(Object.keys(checklist.checks).sort()).toEqual([items[0], items[2]].sort());
  });
});
