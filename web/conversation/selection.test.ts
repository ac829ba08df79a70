import { describe, expect, it } from "vitest";

import type { RowItem } from "./messageRows";
import {
  autoScrollStep,
  dragOver,
  endDrag,
  selectableIds,
  selectionDeleteRequest,
  startDrag,
  type PressModifiers,
} from "./selection";

const ORDER = ["r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9"];
const PLAIN: PressModifiers = { shift: false, toggle: false };
const SHIFT: PressModifiers = { shift: true, toggle: false };
const CTRL: PressModifiers = { shift: false, toggle: true };

interface Gesture {
  press: string;
  modifiers: PressModifiers;
  /** Rows the pointer passes over, in order, before the release. */
  over: string[];
  selected: string[];
  lastAnchor: string | null;
}

/** Press, pass over rows, release: the selection and the next anchor. */
function gesture({ press, modifiers, over, selected, lastAnchor }: Gesture) {
  let drag = startDrag(press, modifiers, new Set(selected), lastAnchor, ORDER);
  let selection = new Set(selected);
  for (const id of over) {
    const step = dragOver(drag, id, ORDER);
    if (step === null) continue;
    drag = step.drag;
    selection = step.selection;
  }
  const end = endDrag(drag, ORDER);
  return { selection: [...(end.selection ?? selection)].sort(), lastAnchor: end.lastAnchorId };
}

describe("drag selection", () => {
  it.each<[string, Gesture, string[], string]>([
    [
      "a drag from the third row to the seventh selects exactly those five",
      { press: "r3", modifiers: PLAIN, over: ["r4", "r5", "r6", "r7"], selected: ["r9"], lastAnchor: null },
      ["r3", "r4", "r5", "r6", "r7"],
      "r3",
    ],
    [
      "a range shrinks when the pointer comes back",
      { press: "r3", modifiers: PLAIN, over: ["r4", "r5", "r6", "r4"], selected: [], lastAnchor: null },
      ["r3", "r4"],
      "r3",
    ],
    [
      "a range dragged upwards",
      { press: "r6", modifiers: PLAIN, over: ["r5", "r4"], selected: [], lastAnchor: null },
      ["r4", "r5", "r6"],
      "r6",
    ],
    [
      "a drag back onto the pressed row leaves it alone selected",
      { press: "r3", modifiers: PLAIN, over: ["r4", "r3"], selected: ["r8"], lastAnchor: null },
      ["r3"],
      "r3",
    ],
    [
      "a plain press without moving selects an unselected row",
      { press: "r4", modifiers: PLAIN, over: ["r4"], selected: ["r1"], lastAnchor: null },
      ["r1", "r4"],
      "r4",
    ],
    [
      "a plain press without moving deselects a selected row",
      { press: "r4", modifiers: PLAIN, over: [], selected: ["r1", "r4"], lastAnchor: "r1" },
      ["r1"],
      "r4",
    ],
    [
      "a Shift-drag adds the range from the last anchor to the base",
      { press: "r5", modifiers: SHIFT, over: ["r6", "r7"], selected: ["r1", "r2"], lastAnchor: "r2" },
      ["r1", "r2", "r3", "r4", "r5", "r6", "r7"],
      "r5",
    ],
    [
      "a Shift-click extends from the last anchor",
      { press: "r6", modifiers: SHIFT, over: [], selected: ["r3"], lastAnchor: "r3" },
      ["r3", "r4", "r5", "r6"],
      "r6",
    ],
    [
      "a Shift-click without an anchor selects the pressed row",
      { press: "r6", modifiers: SHIFT, over: [], selected: [], lastAnchor: null },
      ["r6"],
      "r6",
    ],
    [
      "a Shift-click whose anchor left the list starts from the pressed row",
      { press: "r6", modifiers: SHIFT, over: [], selected: ["r2"], lastAnchor: "gone" },
      ["r2", "r6"],
      "r6",
    ],
    [
      "a Ctrl-drag over selected rows deselects them and keeps the rest",
      { press: "r3", modifiers: CTRL, over: ["r4", "r5"], selected: ["r2", "r3", "r4", "r5", "r6"], lastAnchor: null },
      ["r2", "r6"],
      "r3",
    ],
    [
      "a Ctrl-drag from an unselected row adds the range to the base",
      { press: "r5", modifiers: CTRL, over: ["r6", "r7"], selected: ["r1", "r6"], lastAnchor: null },
      ["r1", "r5", "r6", "r7"],
      "r5",
    ],
    [
      "a Ctrl-click toggles the pressed row only",
      { press: "r2", modifiers: CTRL, over: [], selected: ["r2", "r3"], lastAnchor: "r3" },
      ["r3"],
      "r2",
    ],
  ])("%s", (_name, input, selection, lastAnchor) => {
    expect(gesture(input)).toEqual({ selection, lastAnchor });
  });

  it("a row that is not selectable changes nothing while dragging", () => {
    const drag = startDrag("r3", PLAIN, new Set(), null, ORDER);
    expect(dragOver(drag, "pending-1", ORDER)).toBeNull();
  });

  it("the selectable rows leave out items being sent and system lines", () => {
    const item = (id: string, extra: Partial<RowItem> = {}) => ({ id, type: "text", ...extra }) as RowItem;
    const items = [
      item("a"),
      item("joined", { type: "system" }),
      item("b", { type: "image" }),
      item("local-1", { pending: { clientMsgId: "c", status: "sending", uploadProgress: 0 } }),
      item("c"),
    ];
    expect(selectableIds(items)).toEqual(["a", "b", "c"]);
  });
});

describe("auto-scroll while dragging", () => {
  const list = { top: 100, bottom: 600, left: 0, right: 400 };
  it.each([
    ["in the middle", 200, 350, 0],
    ["just outside the top zone", 200, 156, 0],
    ["at the top edge", 200, 100, -22],
    ["half way into the top zone", 200, 128, -11],
    ["one px into the top zone", 200, 155, -1],
    ["above the list", 200, 40, -22],
    ["half way into the bottom zone", 200, 572, 11],
    ["below the list", 200, 700, 22],
    ["left of the list, near the bottom", -5, 590, 0],
    ["right of the list, near the top", 405, 110, 0],
  ])("%s", (_name, x, y, step) => {
    expect(autoScrollStep(x, y, list)).toBe(step);
  });
});

describe("deleting the selection", () => {
  const items = [
    { id: "m1", sender_id: "me" },
    { id: "m2", sender_id: "bob" },
    { id: "m3", sender_id: "me" },
  ] as RowItem[];
  it.each([
    ["own and other people's", ["m3", "m2"], { msgIds: ["m2", "m3"], hasMine: true, hasOther: true }],
    ["own only", ["m1"], { msgIds: ["m1"], hasMine: true, hasOther: false }],
    ["others' only, one no longer listed", ["m2", "gone"], { msgIds: ["m2"], hasMine: false, hasOther: true }],
    ["nothing", [], null],
    ["only ids no longer listed", ["gone"], null],
  ])("%s", (_name, selected, request) => {
    expect(selectionDeleteRequest(new Set(selected), items, "me")).toEqual(request);
  });
});
