/**
 * The conversation's checklist calls: a tick shown at once and undone alone
 * when refused, the edit sequence and what a failed edit puts back, and the
 * create call with its alert.
 */
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { initTranslator } from "../appearance/i18n";
import { checklistOf } from "./checklistRules";
import { createChecklist, saveChecklistEdit, toggleChecklistItem, type ChecklistSubmission } from "./checklistActions";
import { checklistMessage, CREATOR, MEMBER, recordingConversation } from "./testing/checklists";

beforeAll(() => initTranslator("en"));
beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

const NOW = new Date("2026-03-04T05:06:07.000Z");
const BOB_TICK = { user_id: "u-bob", at: "2026-01-02T00:00:00.000Z" };

function checksListed(listed: ReturnType<typeof recordingConversation>["listed"]) {
  return checklistOf(listed()[0]).checks;
}

describe("ticking", () => {
  it("ticks at once with the user and the time, and keeps it when the server agrees", async () => {
    const conversation = recordingConversation(MEMBER, [checklistMessage({ checks: { "i-2": BOB_TICK } })]);
    await toggleChecklistItem(conversation.deps, conversation.listed()[0], "i-1", true, () => NOW);
    expect(conversation.calls).toEqual([
      { method: "checkChecklistItem", params: { message_id: "m-1", item_id: "i-1", checked: true } },
    ]);
    expect(checksListed(conversation.listed)).toEqual({
      "i-1": { user_id: MEMBER, at: NOW.toISOString() },
      "i-2": BOB_TICK,
    });
  });

  it("shows the change before the server answers", () => {
    const conversation = recordingConversation(
      MEMBER,
      [checklistMessage({ checks: { "i-2": BOB_TICK } })],
      () => new Promise(() => undefined),
    );
    void toggleChecklistItem(conversation.deps, conversation.listed()[0], "i-2", false, () => NOW);
    expect(checksListed(conversation.listed)).toEqual({});
  });

  it.each([
    ["a refused tick", "i-1", true, undefined],
    ["a refused untick", "i-2", false, BOB_TICK],
  ])("%s puts back only that item's entry, keeping ticks made meanwhile", async (_name, itemId, checked, before) => {
    let refuse: (error: Error) => void = () => undefined;
    const conversation = recordingConversation(MEMBER, [checklistMessage({ checks: { "i-2": BOB_TICK } })], (method) =>
      method === "checkChecklistItem"
        ? new Promise((_resolve, reject) => {
            refuse = reject;
          })
        : Promise.resolve({}),
    );
    const pending = toggleChecklistItem(conversation.deps, conversation.listed()[0], itemId, checked, () => NOW);
    // Another item is ticked (by a push, say) while the call is out.
    const otherTick = { user_id: "u-carol", at: "2026-03-04T05:06:08.000Z" };
    conversation.deps.list.editMessages((messages) =>
      messages.map((message) => ({
        ...message,
        metadata: { ...message.metadata, checks: { ...checklistOf(message).checks, "i-3": otherTick } },
      })),
    );
    refuse(new Error("RPC Error 409: completed"));
    await pending;
    expect(checksListed(conversation.listed)).toEqual({
      ...(before === undefined ? {} : { [itemId]: before }),
      ...(itemId === "i-2" ? {} : { "i-2": BOB_TICK }),
      "i-3": otherTick,
    });
    expect(console.error).toHaveBeenCalledWith("[Checklist] 체크 실패:", expect.any(Error));
  });
});

const EDIT: ChecklistSubmission = {
  title: "Groceries",
  items: [
    { id: "i-1", text: "oat milk" },
    { id: "", text: "butter" },
  ],
  anyoneCanEdit: true,
  completed: true,
};

/** The calls of an edit, one line each. */
function callLines(calls: { method: string; params: unknown }[]): string[] {
  return calls.map(({ method, params }) => {
    const p = params as Record<string, unknown>;
    if (method === "setChecklistCompleted") return `${method} ${String(p.completed)}`;
    if (method === "updateChecklist") return `${method} anyone_can_edit=${String(p.anyone_can_edit)}`;
    return method;
  });
}

describe("saving an edit", () => {
  it.each([
    {
      name: "the creator keeps a completed checklist completed: reopen, update, complete",
      user: CREATOR,
      metadata: { completed: true },
      submission: EDIT,
      expected: ["setChecklistCompleted false", "updateChecklist anyone_can_edit=true", "setChecklistCompleted true"],
    },
    {
      name: "the creator leaves an open checklist open",
      user: CREATOR,
      metadata: {},
      submission: { ...EDIT, completed: false },
      expected: ["updateChecklist anyone_can_edit=true"],
    },
    {
      name: "the creator completes an open checklist whatever is ticked",
      user: CREATOR,
      metadata: {},
      submission: EDIT,
      expected: ["updateChecklist anyone_can_edit=true", "setChecklistCompleted true"],
    },
    {
      name: "another member sends neither the flag nor a completion",
      user: MEMBER,
      metadata: { anyone_can_edit: true },
      submission: EDIT,
      expected: ["updateChecklist anyone_can_edit=undefined"],
    },
  ])("$name", async ({ user, metadata, submission, expected }) => {
    const alert = vi.fn(() => Promise.resolve());
    const conversation = recordingConversation(user, [checklistMessage(metadata)]);
    await saveChecklistEdit(conversation.deps, conversation.listed()[0], submission, alert);
    expect(callLines(conversation.calls)).toEqual(expected);
    expect(alert).not.toHaveBeenCalled();
  });

  it("sends the items in order with empty ids for new ones", async () => {
    const conversation = recordingConversation(CREATOR, [checklistMessage()]);
    await saveChecklistEdit(conversation.deps, conversation.listed()[0], { ...EDIT, completed: false });
    expect(conversation.calls[0].params).toEqual({
      message_id: "m-1",
      title: "Groceries",
      items: EDIT.items,
      anyone_can_edit: true,
    });
  });

  it.each([
    {
      name: "the update fails after the reopen",
      failing: 2,
      expected: ["setChecklistCompleted false", "updateChecklist anyone_can_edit=true", "setChecklistCompleted true"],
    },
    {
      name: "the final completion fails",
      failing: 3,
      expected: [
        "setChecklistCompleted false",
        "updateChecklist anyone_can_edit=true",
        "setChecklistCompleted true",
        "setChecklistCompleted true",
      ],
    },
  ])("completes the reopened checklist again and alerts when $name", async ({ failing, expected }) => {
    let count = 0;
    const conversation = recordingConversation(CREATOR, [checklistMessage({ completed: true })], () =>
      ++count === failing ? Promise.reject(new Error("RPC Error 500: boom")) : Promise.resolve({}),
    );
    const alert = vi.fn(() => Promise.resolve());
    await saveChecklistEdit(conversation.deps, conversation.listed()[0], EDIT, alert);
    expect(callLines(conversation.calls)).toEqual(expected);
    expect(alert).toHaveBeenCalledWith("Edit failed: RPC Error 500: boom");
    expect(console.error).toHaveBeenCalledWith("[Checklist] 수정 실패:", expect.any(Error));
  });

  it.each([
    ["the reopen itself fails", { completed: true }],
    ["the update of an open checklist fails", {}],
  ])("stops without a restore or an alert when %s", async (_name, metadata) => {
    const conversation = recordingConversation(CREATOR, [checklistMessage(metadata)], () =>
      Promise.reject(new Error("RPC Error 500: boom")),
    );
    const alert = vi.fn(() => Promise.resolve());
    await saveChecklistEdit(conversation.deps, conversation.listed()[0], EDIT, alert);
    expect(conversation.calls).toHaveLength(1);
    expect(alert).not.toHaveBeenCalled();
  });
});

describe("creating", () => {
  const submission: ChecklistSubmission = {
    title: "Trip",
    items: [
      { id: "", text: "tickets" },
      { id: "", text: "passport" },
    ],
    anyoneCanEdit: false,
    completed: false,
  };

  it.each([
    ["without the flag unless chosen", false, { title: "Trip", items: ["tickets", "passport"] }],
    [
      "with anyone_can_edit when chosen",
      true,
      { title: "Trip", items: ["tickets", "passport"], anyone_can_edit: true },
    ],
  ])("sends the item texts %s and lists the answer", async (_name, anyoneCanEdit, metadata) => {
    const stored = checklistMessage({}, "m-new");
    const conversation = recordingConversation(CREATOR, [], () => Promise.resolve(stored));
    await createChecklist(conversation.deps, { ...submission, anyoneCanEdit });
    expect(conversation.calls).toEqual([
      { method: "sendMessage", params: { channel_id: "c-1", type: "checklist", content: "Trip", metadata } },
    ]);
    expect(conversation.announced.map((message) => message.id)).toEqual(["m-new"]);
  });

  it("tells a failed creation in an alert and lists nothing", async () => {
    const conversation = recordingConversation(CREATOR, [], () => Promise.reject(new Error("RPC Error 403: no")));
    const alert = vi.fn(() => Promise.resolve());
    await createChecklist(conversation.deps, submission, alert);
    expect(alert).toHaveBeenCalledWith("Failed to save.");
    expect(conversation.announced).toEqual([]);
    expect(console.error).toHaveBeenCalledWith("체크리스트 전송 실패:", expect.any(Error));
  });
});
