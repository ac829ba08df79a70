import { beforeAll, describe, expect, it } from "vitest";

import { StorageClient } from "../server/storage";
import { absoluteStorageUrl, formatBoardTime, signedStorageUrl } from "./boardDisplay";

beforeAll(() => {
  StorageClient.client().initialize("https://storage.test");
});

describe("storage addresses of attachments", () => {
  it.each([
    ["https://cdn.example.org/a.jpg", "https://cdn.example.org/a.jpg"],
    ["HTTP://cdn.example.org/a.jpg", "HTTP://cdn.example.org/a.jpg"],
    ["", ""],
  ])("%j stays %j", (input, output) => {
    expect(absoluteStorageUrl(input)).toBe(output);
  });

  it.each(["board/a.jpg", "file:///etc/passwd", "data:text/html,<b>x</b>", "javascript:alert(1)"])(
    "%j is read as a path on the storage server, never fetched as it is",
    (input) => {
      expect(absoluteStorageUrl(input).startsWith("https://storage.test/")).toBe(true);
    },
  );

  it.each([
    ["board/a b.jpg", "https://storage.test/board/a%20b.jpg"],
    ["board/a.jpg?v=2", "https://storage.test/board/a.jpg?v=2"],
  ])("%j becomes %j", (input, output) => {
    expect(absoluteStorageUrl(input)).toBe(output);
  });

  it("signs nothing for a missing address", () => {
    expect(signedStorageUrl(null)).toBe("");
    expect(signedStorageUrl(undefined)).toBe("");
  });
});

describe("board times", () => {
  const now = new Date(2026, 11, 19, 15, 0);
  it.each<[string, Date, RegExp]>([
    ["today: the time only", new Date(2026, 11, 19, 9, 5), /^\D*9:05\D*$/],
    ["this year: month, day and time", new Date(2026, 2, 4, 9, 5), /Mar.*4.*9:05/],
    ["another year: the year as well", new Date(2025, 2, 4, 9, 5), /2025/],
  ])("%s", (_case, time, pattern) => {
    expect(formatBoardTime(time.toISOString(), now)).toMatch(pattern);
  });

  it("answers nothing for an unreadable time", () => {
    expect(formatBoardTime("not a time", now)).toBe("");
  });
});
