import { beforeAll, describe, expect, it } from "vitest";

import { initTranslator } from "../appearance/i18n";
import type { OpenChatMessage } from "../server/featureRecords";
import { layoutMessages, messageSummary, photoUrls, sameMessageGroup, wasEdited } from "./messageGroups";
import { message } from "./testing/fakeRoomController";

beforeAll(async () => {
  await initTranslator("en");
});

const local = (day: number, hour: number, minute: number) => new Date(2031, 2, day, hour, minute, 5).toISOString();

/** first/last/startsDay of each line, as "F", "L", "D" letters. */
function shape(items: OpenChatMessage[]): string[] {
  return layoutMessages(items, "m-me").map(
    (line) => `${line.startsDay ? "D" : ""}${line.first ? "F" : ""}${line.last ? "L" : ""}`,
  );
}

describe("grouping and day headers", () => {
  it.each<[string, OpenChatMessage[], string[]]>([
    [
      "three in one minute, a fourth a minute later",
      [
        message({ created_at: local(4, 10, 0) }),
        message({ created_at: local(4, 10, 0) }),
        message({ created_at: local(4, 10, 0) }),
        message({ created_at: local(4, 10, 1) }),
      ],
      ["DF", "", "L", "FL"],
    ],
    [
      "a hidden message between two of the same sender splits them",
      [
        message({ created_at: local(4, 10, 0) }),
        message({ created_at: local(4, 10, 0), moderated_by: "owner" }),
        message({ created_at: local(4, 10, 0) }),
      ],
      ["DFL", "FL", "FL"],
    ],
    [
      "a blocked sender's message stands alone",
      [message({ created_at: local(4, 10, 0), blocked_sender: true }), message({ created_at: local(4, 10, 0) })],
      ["DFL", "FL"],
    ],
    [
      "another sender or a system line starts a new group",
      [
        message({ created_at: local(4, 10, 0) }),
        message({ created_at: local(4, 10, 0), sender_id: "m-carol" }),
        message({ created_at: local(4, 10, 0), sender_id: "m-carol", type: "system" }),
      ],
      ["DFL", "FL", "FL"],
    ],
    [
      "the first message of a new local day gets a header and starts a group",
      [message({ created_at: local(4, 23, 59) }), message({ created_at: local(5, 0, 0) })],
      ["DFL", "DFL"],
    ],
  ])("%s", (_, items, expected) => {
    expect(shape(items)).toEqual(expected);
  });

  it("marks the user's own messages by member id", () => {
    const lines = layoutMessages([message({ sender_id: "m-me" }), message({ sender_id: "m-bob" })], "m-me");
    expect(lines.map((line) => line.mine)).toEqual([true, false]);
  });

  it("compares the minute of the server's time, not the second", () => {
    const a = message({ created_at: "2031-03-04T10:00:01.000Z" });
    const b = message({ created_at: "2031-03-04T10:00:59.000Z" });
    expect(sameMessageGroup(a, b)).toBe(true);
  });
});

describe("messageSummary", () => {
  it.each<[string, Partial<OpenChatMessage>, string]>([
    ["hidden by a moderator", { moderated_by: "admin", content: "x" }, "Hidden by a moderator"],
    ["hidden by the owner", { moderated_by: "owner", content: "x" }, "Hidden by the room owner"],
    ["a photo", { type: "image" }, "Photo"],
    ["an album", { type: "album" }, "Photo"],
    ["a sticker", { type: "sticker" }, "Sticker"],
    ["a poll with its question", { type: "poll", metadata: { question: "Lunch?" } }, "Lunch?"],
    ["a poll without one", { type: "poll", metadata: null }, "Poll"],
    ["a text", { type: "text", content: "<b>hi</b>" }, "<b>hi</b>"],
  ])("%s", (_, fields, expected) => {
    expect(messageSummary(message(fields))).toBe(expected);
  });
});

it("photoUrls leaves out attachments without a URL", () => {
  const attachment = (original_url: string) => ({
    id: original_url || "none",
    type: "image",
    mime_type: "image/jpeg",
    original_url,
    thumbnail_url: "",
    filename: "",
    size: 0,
  });
  expect(
    photoUrls(message({ type: "album", attachments: [attachment("a.jpg"), attachment(""), attachment("b.jpg")] })),
  ).toEqual(["a.jpg", "b.jpg"]);
});

it.each<[string, Partial<OpenChatMessage>, boolean]>([
  ["a text changed later", { updated_at: "2031-03-04T10:00:02.000Z" }, true],
  ["a text stamped at creation", { updated_at: "2031-03-04T10:00:01.000Z" }, false],
  ["a poll changed later (votes)", { type: "poll", updated_at: "2031-03-04T10:05:00.000Z" }, false],
])("edited mark: %s", (_, fields, expected) => {
  expect(wasEdited(message({ created_at: "2031-03-04T10:00:00.000Z", ...fields }))).toBe(expected);
});
