// @vitest-environment happy-dom
import { act } from "react";
import { afterEach, describe, expect, it } from "vitest";

import type { Message } from "../server/records";
import { escapeStack } from "../widgets/escapeStack";
import { cleanup, pressKey, render } from "../widgets/testing/render";
import { createChatViewStore, type ChatViewState, type ChatViewStore } from "./chatViewStore";
import { escapeTarget, useEscapeOrder } from "./useEscapeOrder";

function View({ view }: { view: ChatViewStore }) {
  useEscapeOrder(view);
  return null;
}

const REPLY = { id: "m1" } as Message;
const ALL_OPEN: Partial<ChatViewState> = {
  deleteRequest: { msgIds: ["m1"], hasMine: true, hasOther: false },
  contextMenu: { msgId: "m1", x: 10, y: 10 },
  selectionMode: true,
  selectedIds: new Set(["m1", "m2"]),
  replyTarget: REPLY,
};

/** What is open, in the order Escape closes it. */
function openParts(view: ChatViewStore): string[] {
  const state = view.get();
  return [
    state.deleteRequest !== null && "deletePopup",
    state.contextMenu !== null && "contextMenu",
    state.selectionMode && `selectionMode(${state.selectedIds.size})`,
    state.replyTarget !== null && "replyTarget",
  ].filter((part): part is string => part !== false);
}

afterEach(cleanup);

describe("the view's Escape order", () => {
  it("closes the delete popup, the menu, selection mode with its selection, then the reply target", () => {
    const view = createChatViewStore();
    render(<View view={view} />);
    act(() => view.update(ALL_OPEN));
    const seen = [openParts(view)];
    for (let press = 0; press < 4; press++) {
      pressKey("Escape", document.body);
      seen.push(openParts(view));
    }
    expect(seen).toEqual([
      ["deletePopup", "contextMenu", "selectionMode(2)", "replyTarget"],
      ["contextMenu", "selectionMode(2)", "replyTarget"],
      ["selectionMode(2)", "replyTarget"],
      ["replyTarget"],
      [],
    ]);
    expect(escapeStack.size).toBe(0);
    // Nothing open: Escape is left to others.
    pressKey("Escape", document.body);
    expect(openParts(view)).toEqual([]);
  });

  it("a dialog opened after the reply target closes first; a menu opened over the dialog before it", () => {
    const view = createChatViewStore();
    render(<View view={view} />);
    act(() => view.update({ replyTarget: REPLY }));
    const closed: string[] = [];
    const removeDialog = escapeStack.push(() => {
      closed.push("dialog");
      removeDialog();
    });
    act(() => view.update({ contextMenu: { msgId: "m1", x: 0, y: 0 } }));
    for (let press = 0; press < 3; press++) {
      pressKey("Escape", document.body);
      closed.push(openParts(view).join(","));
    }
    expect(closed).toEqual(["replyTarget", "dialog", "replyTarget", ""]);
  });

  it.each<[string, Partial<ChatViewState>, ReturnType<typeof escapeTarget>]>([
    ["nothing open", {}, null],
    ["only a reply target", { replyTarget: REPLY }, "replyTarget"],
    ["selection mode with an empty selection", { selectionMode: true }, "selectionMode"],
    ["a menu in selection mode", { selectionMode: true, contextMenu: { msgId: "m", x: 0, y: 0 } }, "contextMenu"],
    [
      "the popup over a reply target",
      { replyTarget: REPLY, deleteRequest: { msgIds: ["m"], hasMine: false, hasOther: true } },
      "deletePopup",
    ],
  ])("with %s Escape closes %s", (_name, fields, target) => {
    const view = createChatViewStore();
    view.update(fields);
    expect(escapeTarget(view.get())).toBe(target);
  });
});
