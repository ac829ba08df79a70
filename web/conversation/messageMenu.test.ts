import { describe, expect, it } from "vitest";

import { menuPosition, messageMenuEntries, type MenuFacts, type MenuItem } from "./messageMenu";
import type { RowItem } from "./messageRows";
import { BOB, ME, msg, optimistic } from "./testing/messages";

const NOW = Date.UTC(2026, 2, 1, 12);
const HOUR = 3_600_000;

function facts(fields: Partial<MenuFacts> = {}): MenuFacts {
  return {
    mine: false,
    botChannel: false,
    canPin: true,
    pinned: false,
    starred: false,
    forwardable: true,
    reportAvailable: true,
    retryable: false,
    now: NOW,
    ...fields,
  };
}

/** The menu as one line: actions, "|" for a divider, "✓" after a checked entry, "!" after a danger one. */
function shape(items: MenuItem[]): string {
  return items
    .map((item) =>
      item.kind === "divider"
        ? "|"
        : `${item.action}${item.checked === true ? "✓" : ""}${item.danger === true ? "!" : ""}`,
    )
    .join(" ");
}

const sentAgo = (hours: number) => new Date(NOW - hours * HOUR).toISOString();
const mineText = (hours: number, fields: Partial<RowItem> = {}) =>
  msg(1, { sender_id: ME, created_at: sentAgo(hours), ...fields });

describe("messageMenuEntries", () => {
  it.each<[string, RowItem, Partial<MenuFacts>, string]>([
    [
      "another's text",
      msg(1, { sender_id: BOB }),
      {},
      "reply copy forward | pin star | delete! | report block! | select",
    ],
    ["an own text 47 h old", mineText(47), { mine: true }, "reply copy forward | pin star | edit delete! | select"],
    ["an own text 49 h old", mineText(49), { mine: true }, "reply copy forward | pin star | delete! | select"],
    [
      "an own sticker, new",
      mineText(1, { type: "sticker" }),
      { mine: true },
      "reply forward | pin star | delete! | select",
    ],
    ["an own file, new", mineText(1, { type: "file" }), { mine: true }, "reply forward | pin star | delete! | select"],
    ["an own poll, new", mineText(1, { type: "poll" }), { mine: true }, "reply | pin star | delete! | select"],
    [
      "a checklist of another's",
      msg(1, { type: "checklist" }),
      {},
      "reply | pin star | delete! | report block! | select",
    ],
    ["a system message", msg(1, { type: "system" }), {}, "delete! | select"],
    ["another's text in a bot channel", msg(1), { botChannel: true }, "copy forward | star | delete! | select"],
    [
      "a channel where the user may not pin",
      msg(1),
      { canPin: false },
      "reply copy forward | star | delete! | report block! | select",
    ],
    [
      "a pinned and starred message",
      msg(1),
      { pinned: true, starred: true },
      "reply copy forward | pin✓ star✓ | delete! | report block! | select",
    ],
    [
      "no report screen yet",
      msg(1),
      { reportAvailable: false },
      "reply copy forward | pin star | delete! | block! | select",
    ],
    [
      "an empty text with nothing to forward",
      msg(1, { content: " " }),
      { forwardable: false },
      "reply copy | pin star | delete! | report block! | select",
    ],
    ["a text being sent", optimistic("c1", 1), { mine: true }, "cancelUpload!"],
    [
      "a failed file send",
      optimistic("c1", 1, { type: "file" }),
      { mine: true, retryable: true },
      "retry cancelUpload!",
    ],
  ])("%s", (_name, item, given, expected) => {
    expect(shape(messageMenuEntries(item, facts(given)))).toBe(expected);
  });
});

describe("menuPosition", () => {
  const window = { width: 1000, height: 700 };
  const menu = { width: 180, height: 300 };
  it.each([
    ["room enough: at the pointer", { x: 100, y: 100 }, 1, { left: 100, top: 100 }],
    ["near the bottom right corner: 8 px inside", { x: 990, y: 690 }, 1, { left: 812, top: 392 }],
    ["near the top left: at least 8 px in", { x: 2, y: 3 }, 1, { left: 8, top: 8 }],
    // Window pixels are divided by the zoom: the right edge lands at 992 window px.
    ["zoomed 1.25 near the corner", { x: 990, y: 690 }, 1.25, { left: 812 / 1.25, top: 392 / 1.25 }],
  ])("%s", (_name, pointer, zoom, expected) => {
    expect(menuPosition(pointer, menu, window, zoom)).toEqual(expected);
  });
});
