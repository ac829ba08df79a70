import { beforeAll, describe, expect, it } from "vitest";

import { i18n, initTranslator } from "../appearance/i18n";
import { StorageClient } from "../server/storage";
import { absoluteStorageUrl, formatBoardTime, signedStorageUrl } from "./boardDisplay";

beforeAll(async () => {
  StorageClient.client().initialize("https://storage.test");
  await initTranslator("en");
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

  // The interface language decides the clock: German, French and Japanese count 24 hours.
  it.each([
    ["en", "7:29 PM"],
    ["de", "19:29"],
    ["fr", "19:29"],
    ["ja", "19:29"],
  ])("today's time in %s reads %s", async (language, text) => {
    await i18n.changeLanguage(language);
    expect(formatBoardTime(new Date(2026, 11, 19, 19, 29).toISOString(), now)).toBe(text);
    await i18n.changeLanguage("en");
  });

  it("answers nothing for an unreadable time", () => {
    expect(formatBoardTime("not a time", now)).toBe("");
  });
});
