/**
 * The list and detail time formats on a fixed clock, in the date locales of
 * Korean, English and a language downloaded as a pack (Italian, "it-IT").
 */
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";

import { i18n, initTranslator } from "../appearance/i18n";
import { formatDateTime, formatListTime, type TimeInput } from "./timeFormat";

// The date locale is the language helper's answer; here each case sets it.
const current = vi.hoisted(() => ({ locale: "en-US" }));
vi.mock("../appearance/language", () => ({ dateLocale: () => current.locale }));

const local = (...parts: [number, number, number, number?, number?]) =>
  new Date(parts[0], parts[1], parts[2], parts[3] ?? 0, parts[4] ?? 0);

beforeAll(async () => {
  await initTranslator("en");
  i18n.addResourceBundle("it", "translation", { sidebar: { yesterday: "Ieri" } }, true, true);
  vi.useFakeTimers({ toFake: ["Date"] });
});
afterAll(() => vi.useRealTimers());

const LOCALES = [
  { language: "ko", locale: "ko-KR" },
  { language: "en", locale: "en-US" },
  { language: "it", locale: "it-IT" },
] as const;

async function speak(language: string, locale: string): Promise<void> {
  current.locale = locale;
  await i18n.changeLanguage(language);
}

describe("formatListTime, on 14 March 2025 at 16:00", () => {
  const expected: Record<string, string[]> = {
    "ko-KR": ["PM 03:07", "AM 09:05", "AM 12:00", "어제", "어제", "3월 12일", "12월 3일"],
    "en-US": ["03:07 PM", "09:05 AM", "12:00 AM", "Yesterday", "Yesterday", "Mar 12", "Dec 3"],
    "it-IT": ["03:07 PM", "09:05 AM", "12:00 AM", "Ieri", "Ieri", "12 mar", "3 dic"],
  };
  const times: TimeInput[] = [
    local(2025, 2, 14, 15, 7).toISOString(),
    local(2025, 2, 14, 9, 5),
    local(2025, 2, 14, 0, 0).getTime(),
    local(2025, 2, 13, 23, 59),
    local(2025, 2, 13, 0, 0),
    local(2025, 2, 12, 23, 59),
    // Last year: month and day only.
    local(2024, 11, 3, 9, 5),
  ];

  it.each(LOCALES)("in $locale", async ({ language, locale }) => {
    vi.setSystemTime(local(2025, 2, 14, 16, 0));
    await speak(language, locale);
    expect(times.map(formatListTime)).toEqual(expected[locale]);
  });

  it.each<TimeInput>(["", null, undefined, "not a time"])("shows nothing for %j", (time) => {
    expect(formatListTime(time)).toBe("");
    expect(formatDateTime(time)).toBe("");
  });

  it("counts yesterday across the turn of the year", async () => {
    vi.setSystemTime(local(2025, 0, 1, 0, 30));
    await speak("en", "en-US");
    expect([local(2024, 11, 31, 23, 59), local(2024, 11, 30, 23, 59)].map(formatListTime)).toEqual([
      "Yesterday",
      "Dec 30",
    ]);
  });
});

describe("formatDateTime, on 14 March 2025", () => {
  const expected: Record<string, [string, string]> = {
    "ko-KR": ["3월 14일 PM 3:07", "2024년 12월 3일 AM 9:05"],
    "en-US": ["Mar 14, 3:07 PM", "Dec 3, 2024, 9:05 AM"],
    "it-IT": ["14 mar, 15:07", "3 dic 2024, 9:05"],
  };

  it.each(LOCALES)("in $locale, with the year only when it is not this one", async ({ language, locale }) => {
    vi.setSystemTime(local(2025, 2, 14, 16, 0));
    await speak(language, locale);
    expect([formatDateTime(local(2025, 2, 14, 15, 7)), formatDateTime(local(2024, 11, 3, 9, 5))]).toEqual(
      expected[locale],
    );
  });
});
