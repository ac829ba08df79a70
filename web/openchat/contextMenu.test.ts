import { describe, expect, it } from "vitest";

import { menuPosition, messageMenuEntries, showsQuickReactions, type MessageMenuContext } from "./contextMenu";
import { message } from "./testing/fakeRoomController";

const context = (fields: Partial<MessageMenuContext> = {}): MessageMenuContext => ({
  message: message(),
  mine: false,
  isOwner: false,
  isDM: false,
  closed: false,
  pinned: false,
  ...fields,
});

describe("context menu entries", () => {
  it.each<[string, Partial<MessageMenuContext>, string[]]>([
    ["someone else's text, as a member", {}, ["reply", "copy", "report"]],
    ["someone else's text, as the owner", { isOwner: true }, ["reply", "copy", "pin", "hide", "report"]],
    ["a pinned one, as the owner", { isOwner: true, pinned: true }, ["reply", "copy", "unpin", "hide", "report"]],
    ["my own text", { mine: true }, ["reply", "copy", "edit", "delete"]],
    ["my own photo", { mine: true, message: message({ type: "image", content: "" }) }, ["reply", "delete"]],
    ["my own text in a closed room", { mine: true, closed: true }, ["copy", "delete"]],
    ["someone else's text in a closed room, as owner", { isOwner: true, closed: true }, ["copy", "hide", "report"]],
    ["a DM: no owner tools even with the role", { isOwner: true, isDM: true }, ["reply", "copy", "report"]],
    [
      "hidden by the owner, seen by the owner",
      { isOwner: true, message: message({ moderated_by: "owner" }) },
      ["unhide"],
    ],
    ["hidden by a moderator, seen by the owner", { isOwner: true, message: message({ moderated_by: "admin" }) }, []],
    ["hidden by the owner, seen by a member", { message: message({ moderated_by: "owner" }) }, []],
    ["from someone I blocked", { isOwner: true, message: message({ blocked_sender: true }) }, []],
  ])("%s", (_, fields, expected) => {
    expect(messageMenuEntries(context(fields))).toEqual(expected);
  });

  it.each<[string, Partial<MessageMenuContext>, boolean]>([
    ["an open room", {}, true],
    ["a closed room", { closed: true }, false],
    ["a hidden message", { message: message({ moderated_by: "owner" }) }, false],
    ["a blocked sender", { message: message({ blocked_sender: true }) }, false],
  ])("quick reactions in %s: %s", (_, fields, expected) => {
    expect(showsQuickReactions(context(fields))).toBe(expected);
  });
});

describe("menuPosition", () => {
  const viewport = { width: 1000, height: 700 };
  it.each<[string, number, number, number, { left: number; top: number }]>([
    ["in the open, at the pointer", 100, 120, 3, { left: 100, top: 120 }],
    ["near the bottom right corner, moved inside", 990, 690, 3, { left: 700, top: 700 - (3 * 36 + 70) }],
  ])("%s", (_, x, y, entries, expected) => {
    expect(menuPosition(x, y, entries, viewport)).toEqual(expected);
  });
});
